// The section plane's alternative look: the ruler's step and label for sizes and units, its
// ticks, the corner marks and the read-out, and no hang at degenerate sizes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DPrimitives.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVIVisu.h"
#include "NUVIZEBSnap.h"
#include "NUVSiLaPlaneInfoGP.h"
#include "NUVSiLaPlaneLook.h"
#include "NUVSurfacicRep.h"
#include "visu_fixture.h"

namespace {

using nuv_look::MakeRuler;
using nuv_visu_test::VisuTest;

struct RulerCase {
  float h, w;
  double f;
  const char* unit;
  int k;
  bool ticks;
  const char* label;
};

TEST(PlaneRuler, StepAndLabelBySizeAndUnit) {
  const std::string longName(100, 'u');
  const RulerCase cases[] = {
      {200, 100, 1, "mm", 10, true, "10*mm\n"},
      {200, 100, 10, "cm", 1, true, "cm\n"},
      {200, 100, 1000, "m", 0, false, "m\n"},  // a step of 0 units draws no ticks
      {5000, 5000, 1, "mm", 1000, true, "1000*mm\n"},
      {2.5e5f, 2.5e5f, 1, "mm", 10000, true, "10000*mm\n"},  // exactly 10^4
      {2000, 1000, 25.4, "in", 1, true, "in\n"},
      {200, 100, 25.4, "in", 0, false, "in\n"},
      {200, 100, 1, nullptr, 10, true, ""},
      {200, 100, 1, "", 10, true, ""},
      {0, 100, 1, "mm", 0, false, "mm\n"},  // log10(0)
      {1e-30f, 1e-30f, 1000, "m", 0, false, "m\n"},
      {std::nanf(""), 100, 1, "mm", 0, false, "mm\n"},
      {1e6f, 1, 1, "mm", 0, false, "mm\n"},  // would need millions of ticks
  };
  for (const RulerCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + " x " + std::to_string(c.w) + " " +
                 (c.unit ? c.unit : "(none)"));
    const nuv_look::Ruler r = MakeRuler(c.h, c.w, c.f, c.unit);
    EXPECT_EQ(r.k, c.k);
    EXPECT_EQ(r.ticks, c.ticks);
    EXPECT_EQ(r.label, c.label);
    if (r.ticks) {
      EXPECT_FLOAT_EQ(r.step, float(c.k * c.f));
    }
  }
  const nuv_look::Ruler named = MakeRuler(200, 100, 1, longName.c_str());
  EXPECT_EQ(named.label, "10*" + std::string(32, 'u') + "\n") << "the unit name is not bounded";
}

class PlaneLookTest : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    unsetenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
    setenv("NUV_LOOK_W6", "1", 1);
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
  }
  void TearDown() override {
    unsetenv("NUV_LOOK_W6");
    plane_ = nullptr;
    VisuTest::TearDown();
  }
  void SetUnit(const char* unit) {
    std::filesystem::create_directories(root_ / "settings");
    std::ofstream(root_ / "settings" / "Units.toml") << "LENGTH = \"" << unit << "\"\n";
  }
  NUVVar<NUV3DBagRep> Build(double height, double width) {
    plane_->SetHeight(height, 0);
    plane_->SetWidth(width, 0);
    NUVI3DGeoVisu_var visu(plane_->GetImpl());
    NUVRep* rep = visu ? visu->BuildRep() : nullptr;
    auto* bag = dynamic_cast<NUV3DBagRep*>(rep);
    if (!bag && rep) rep->Release();
    return NUVVar<NUV3DBagRep>::Adopt(bag);
  }
  // Tick segments of the line representations from child first on, by thickness 1, 2, 3.
  static std::array<int, 3> Ticks(NUV3DBagRep* bag, int first, int count) {
    std::array<int, 3> n{};
    for (int i = first; i < first + count && i < bag->GetChildCount(); ++i) {
      auto* rep = dynamic_cast<NUV3DCustomRep*>(bag->GetChild(i));
      if (!rep || rep->GetGPSize() != 1) continue;
      // Children that are not single lines (faces, texts) carry no ticks; the counts asserted by
      // the callers fail when a tick line is missing.
      const auto* line = dynamic_cast<NUV3DLineGP*>(rep->GetGP(0));
      const int t = rep->GetAttribut(0) ? int(rep->GetAttribut(0)->GetThickness()) : 0;
      if (line && t >= 1 && t <= 3) n[t - 1] += line->GetNbPoints() / 4;
    }
    return n;
  }
  NUVISiSectionPlane_var plane_;
};

TEST_F(PlaneLookTest, TicksInMillimetresAlongBothEdges) {
  SetUnit("mm");
  NUVVar<NUV3DBagRep> bag = Build(400, 200);
  ASSERT_TRUE(bag);
  // 8 parts of the plane, 4 chamfers, 4 corner triangles, the read-out, the label, 3 + 3 ticks.
  ASSERT_EQ(bag->GetChildCount(), 24);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bag->GetChild(i)->GetShowMode(), 1) << "triad " << i;
  // Along U: ticks every 10 mm from -160 to 160 (n = 4 .. 36): 3 long (n = 10, 20, 30), 4
  // middle (5, 15, 25, 35), 26 short. Along V: -80 .. 80 (n = 2 .. 18): 1, 2, 14.
  const std::array<int, 3> u = Ticks(bag, 18, 3), v = Ticks(bag, 21, 3);
  EXPECT_EQ(u, (std::array<int, 3>{26, 4, 3}));
  EXPECT_EQ(v, (std::array<int, 3>{14, 2, 1}));
}

TEST_F(PlaneLookTest, CentimetresGiveAStepOfOneUnit) {
  SetUnit("cm");
  NUVVar<NUV3DBagRep> bag = Build(400, 200);
  ASSERT_TRUE(bag);
  // min(h, w) / 5 = 20 mm = 2 cm: step 1 cm = 10 mm, the same ticks as above.
  ASSERT_EQ(bag->GetChildCount(), 24);
  EXPECT_EQ(Ticks(bag, 18, 3), (std::array<int, 3>{26, 4, 3}));
}

TEST_F(PlaneLookTest, SmallPlanesInLargeUnitsAndDegenerateSizesDrawNoTicks) {
  SetUnit("km");
  for (double size : {400.0, 1e-6, 1e-300}) {
    SCOPED_TRACE(size);
    NUVVar<NUV3DBagRep> bag = Build(size, size);
    ASSERT_TRUE(bag);
    // Without ticks: 8 + 4 + 4 + read-out + label.
    EXPECT_EQ(bag->GetChildCount(), 18);
  }
}

TEST_F(PlaneLookTest, TheReadOutShowsTheSnapPointWhileThePlaneSnaps) {
  SetUnit("mm");
  NUVVar<NUV3DBagRep> bag = Build(400, 200);
  ASSERT_TRUE(bag);
  auto* readOut = dynamic_cast<NUV3DBagRep*>(bag->GetChild(16));
  ASSERT_NE(readOut, nullptr);
  auto* holder = dynamic_cast<NUV3DCustomRep*>(readOut->GetChild(0));
  ASSERT_NE(holder, nullptr);
  auto* info = dynamic_cast<NUVSiLaPlaneInfoGP*>(holder->GetGP(0));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->CurrentText(), "") << "nothing while the plane does not snap";
  NUVIZEBSnap_var snap(plane_->GetImpl());
  ASSERT_TRUE(snap);
  // On the inch grid the point is (25.4, -25.4, 4.5): x and y shown truncated towards zero.
  SetUnit("in");
  int snapped = 0;
  snap->Snap(NUVMathAxis(NUVMathPoint(30, -1, 4.5)), snapped);
  ASSERT_EQ(snapped, 1);
  EXPECT_EQ(info->CurrentText(), "X=25 Y=-25 Z=4.500000");
  // A snap that does not snap hides the read-out again.
  const NUVMathAxis far(NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(0, 0.6, 0.8),
                        NUVMathVector(0, -0.8, 0.6));
  snap->Snap(far, snapped);
  ASSERT_EQ(snapped, 0);
  EXPECT_EQ(info->CurrentText(), "");
  // At corner C2 (-h, w) of the plane.
  const NUV4x4Matrix* m = readOut->GetMatrix();
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(m->Get(0, 3), -200);
  EXPECT_DOUBLE_EQ(m->Get(1, 3), 100);
}

// The snap state shows on the faces of the plane in its alternative look: blue once snapped, red
// after a snap that did not snap.
TEST_F(PlaneLookTest, TheSnapStateColoursTheFaces) {
  SetUnit("mm");
  NUVIZEBSnap_var snap(plane_->GetImpl());
  ASSERT_TRUE(snap);
  auto faceColours = [this](unsigned& r, unsigned& g, unsigned& b) {
    NUVVar<NUV3DBagRep> bag = Build(400, 200);
    int faces = 0;
    for (int i = 0; bag && i < bag->GetChildCount(); ++i)
      if (auto* surface = dynamic_cast<NUVSurfacicRep*>(bag->GetChild(i)))
        for (int k = 0; k < surface->GeomNumberOfFaces(); ++k, ++faces) {
          unsigned a = 0;
          surface->GeomFaceAttribut(k)->GetColorRGBA(r, g, b, a);
        }
    return faces;
  };
  const NUVMathAxis tilted(NUVMathPoint(3, 4, 5), NUVMathVector(1, 0, 0),
                           NUVMathVector(0, 0.9999, 0.0141), NUVMathVector(0, -0.0141, 0.9999));
  int snapped = 0;
  snap->Snap(tilted, snapped);
  ASSERT_EQ(snapped, 1);
  unsigned r = 1, g = 1, b = 1;
  ASSERT_GT(faceColours(r, g, b), 0);
  EXPECT_EQ((std::array<unsigned, 3>{r, g, b}), (std::array<unsigned, 3>{0, 0, 255}));
  const NUVMathAxis far(NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(0, 0.6, 0.8),
                        NUVMathVector(0, -0.8, 0.6));
  snap->Snap(far, snapped);
  ASSERT_EQ(snapped, 0);
  ASSERT_GT(faceColours(r, g, b), 0);
  EXPECT_EQ((std::array<unsigned, 3>{r, g, b}), (std::array<unsigned, 3>{255, 0, 0}));
}

}  // namespace
