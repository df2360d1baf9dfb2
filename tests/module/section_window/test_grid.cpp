// The grid primitive, the grid rep and the coordinate labels, checked by what they draw.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "NUVSiLaGridGP.h"
#include "NUVSiLaGridRep.h"
#include "NUVSiLaTextRep.h"
#include "NUVViewpoint.h"
#include "recording_render.h"

namespace {

// The labels are in the user's length unit: millimetres from a settings folder of this process
// alone, whatever other programs write into the user's own.
class OwnSettings : public ::testing::Environment {
 public:
  void SetUp() override {
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     ("nuv_grid_settings_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("NUV_SETTINGS_DIR", dir.c_str(), 1);
  }
};
const auto* const kOwnSettings = ::testing::AddGlobalTestEnvironment(new OwnSettings);

NUVVar<NUVSiLaGridRep> Grid(float s1, float s2, float e1, float e2) {
  return NUVVar<NUVSiLaGridRep>::Adopt(new NUVSiLaGridRep(s1, s2, e1, e2, 0));
}

// Lines of constant s (both ends share s) and of constant t.
std::multiset<float> ConstantS(const RecordingRender& r) {
  std::multiset<float> out;
  for (const auto& l : r.lines)
    if (l[0].y == l[1].y && l[0].z != l[1].z) out.insert(l[0].y);
  return out;
}
std::multiset<float> ConstantT(const RecordingRender& r) {
  std::multiset<float> out;
  for (const auto& l : r.lines)
    if (l[0].z == l[1].z && l[0].y != l[1].y) out.insert(l[0].z);
  return out;
}

TEST(GridGP, RelativeLinesAndLabelsOfATable) {
  struct Case {
    float s1, s2, e1, e2;
    int display;
    float mm;  // model length per screen millimetre
    std::multiset<float> s, t;
  };
  const Case cases[] = {
      // Extents (1000, 400), steps 100: s = 0, ±100 ... ±400 (500 is the frame, not below it).
      {100,
       100,
       1000,
       400,
       0,
       1,
       {-500, -400, -300, -200, -100, 0, 100, 200, 300, 400, 500},
       {-200, -100, 0, 100, 200}},
      // Thinning: 10 mm on screen = 250 model units: s at 0, ±300 only.
      {100, 100, 1000, 400, 1, 25, {-500, -300, 0, 300, 500}, {-200, 0, 200}},
  };
  for (const Case& c : cases) {
    auto grid = Grid(c.s1, c.s2, c.e1, c.e2);
    grid->SetCoordMode(1);
    grid->SetDisplayMode(c.display);
    RecordingRender r;
    r.mmRatio = c.mm;
    grid->GetGridGP()->ImmediateDraw(r, nullptr, nullptr);
    // The frame gives s = ±e1/2 twice... once each as vertical sides, t = ±e2/2 as the others.
    EXPECT_EQ(ConstantS(r), c.s) << c.display;
    EXPECT_EQ(ConstantT(r), c.t) << c.display;
  }
}

TEST(GridGP, RelativeLabelsAreRightAlignedInTheUserUnit) {
  auto grid = Grid(100, 100, 1000, 400);
  grid->SetCoordMode(1);
  grid->SetDisplayMode(0);
  RecordingRender r;
  grid->GetGridGP()->ImmediateDraw(r, nullptr, nullptr);
  std::multiset<std::string> texts;
  for (const auto& t : r.texts) texts.insert(t.text);
  EXPECT_EQ(texts.count("Relative."), 1u);
  EXPECT_EQ(texts.count(" 100"), 4u);  // s = 100 at both ends, t = 100 at both ends
  EXPECT_EQ(texts.count("-400"), 2u);
  EXPECT_EQ(texts.count(" 500"), 0u);
  // Labels of a constant-s line sit on the frame's t bounds, above (4) and below (7).
  int top = 0, bottom = 0;
  for (const auto& t : r.texts)
    if (t.text == " 300") {
      if (t.at.z == 200 && t.anchor == 4) ++top;
      if (t.at.z == -200 && t.anchor == 7) ++bottom;
    }
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 1);
}

TEST(GridGP, DegenerateStepsDrawTheFrameOnlyAndTinyStepsAreBounded) {
  struct Case {
    float s1, s2;
    size_t maxLines;
  };
  const Case cases[] = {{std::nanf(""), 100, 4 + 2 * 5 + 1},
                        {1e-6f, 1e-6f, 4 + 4 * NUVSiLaGridGP::kMaxLines}};
  for (const Case& c : cases) {
    auto* gp = new NUVSiLaGridGP(c.s1, c.s2, 100, 100, 0, 1, 0);
    gp->SetBounds(NUVMathPointf(0, -50, -50), NUVMathPointf(0, 50, 50));
    RecordingRender r;
    gp->ImmediateDraw(r, nullptr, nullptr);
    EXPECT_GE(r.lines.size(), 4u);
    EXPECT_LE(r.lines.size(), c.maxLines);
    gp->Release();
  }
  // A negative step draws like its size.
  auto* neg = new NUVSiLaGridGP(-50, -50, 100, 100, 0, 1, 0);
  neg->SetBounds(NUVMathPointf(0, -50, -50), NUVMathPointf(0, 50, 50));
  RecordingRender r;
  neg->ImmediateDraw(r, nullptr, nullptr);
  EXPECT_EQ(ConstantS(r), (std::multiset<float>{-50, 0, 50}));
  neg->Release();
}

TEST(GridRep, ConstructorStepFallbackAndSetterRefusals) {
  auto grid = Grid(0, 0, 500, 200);
  float s1 = 0, s2 = 0;
  grid->GetStepsGrid(s1, s2);
  EXPECT_EQ(s1, 50);
  EXPECT_EQ(s2, 20);
  grid->SetStepsGrid(-10, -10);
  grid->GetStepsGrid(s1, s2);
  EXPECT_EQ(s1, -10);
  grid->SetStepsGrid(-10, 10);
  grid->GetStepsGrid(s1, s2);
  EXPECT_EQ(s2, -10);
  grid->SetSizeGrid(0, 10);
  float e1 = 0, e2 = 0;
  grid->GetSizeGrid(e1, e2);
  EXPECT_EQ(e1, 500);
  grid->SetStyle(3);
  EXPECT_EQ(grid->GetStyle(), 0);
}

TEST(GridRep, SnapsPickedPointsToTheSteps) {
  auto grid = Grid(10, 10, 100, 100);
  grid->SetCoordMode(1);
  grid->SetMatrix(NUV4x4Matrix());
  struct Case {
    float s, t, es, et;
  };
  // The plane frame's first two axes are the grid's s and t.
  for (const Case& c :
       {Case{14.9f, -15, 10, -10}, Case{15.1f, -15.1f, 20, -20}, Case{25, 35, 20, 30}}) {
    const NUVMathPointf q = grid->GetIntersection(NUVMathPointf(c.s, c.t, 0));
    EXPECT_EQ(q.y, c.es) << c.s;
    EXPECT_EQ(q.z, c.et) << c.t;
  }
}

TEST(GridRep, AbsoluteModeShiftsTheGridOntoWorldMultiplesOfTheSteps) {
  auto grid = Grid(100, 100, 1000, 1000);
  grid->SetCoordMode(0);
  const NUV4x4Matrix plane(NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1),
                           NUVMathPoint(123, 47, 0));
  grid->SetMatrix(plane);
  EXPECT_EQ(grid->GetGridGP()->GetAxisAlignedKind(), 3);
  const NUVMathPoint gridOrigin = grid->GetPlacement() * NUVMathPoint(0, 0, 0);
  EXPECT_NEAR(gridOrigin.x, 100, 1e-4);
  EXPECT_NEAR(gridOrigin.y, 0, 1e-4);
  EXPECT_NEAR(gridOrigin.z, 0, 1e-9);
  // The frame stays on the plane's rectangle: its corners map to the plane's corners.
  RecordingRender r;
  grid->GetGridGP()->ImmediateDraw(r, nullptr, nullptr);
  float sMin = 1e9, sMax = -1e9;
  for (const auto& l : r.lines)
    sMin = std::min({sMin, l[0].y, l[1].y}), sMax = std::max({sMax, l[0].y, l[1].y});
  EXPECT_NEAR((grid->GetPlacement() * NUVMathPoint(0, sMin, 0)).x, 123 - 500, 1e-3);
  EXPECT_NEAR((grid->GetPlacement() * NUVMathPoint(0, sMax, 0)).x, 123 + 500, 1e-3);
  // The drawing's sphere holds the whole frame, shifted as it is.
  const NUV3DBoundingSphere& sphere = grid->GetBoundingElement();
  const NUVMathPointf c = sphere.GetCenter();
  for (float s : {-500.0f, 500.0f})
    for (float t : {-500.0f, 500.0f}) {
      const NUVMathPoint w(123 + s, 47 + t, 0);
      EXPECT_LE(std::hypot(w.x - c.x, w.y - c.y, w.z - c.z), sphere.GetRadius() + 1e-3);
    }
  // Relative mode: back on the plane's origin.
  grid->SetCoordMode(1);
  const NUVMathPoint rel = grid->GetPlacement() * NUVMathPoint(0, 0, 0);
  EXPECT_NEAR(rel.x, 123, 1e-6);
  EXPECT_NEAR(rel.y, 47, 1e-6);
}

TEST(GridGP, AbsoluteTitlesAndPrefixesOnAPlaneNormalToWorldY) {
  auto grid = Grid(100, 100, 1000, 1000);
  grid->SetDisplayMode(0);
  grid->SetCoordMode(0);
  // Normal along world Y, first axis along world X, second along Z (right-handed: X x Z = -Y).
  const NUV4x4Matrix plane(NUVMathVector(1, 0, 0), NUVMathVector(0, 0, 1), NUVMathVector(0, -1, 0),
                           NUVMathPoint(0, 250, 0));
  grid->SetMatrix(plane);
  EXPECT_EQ(grid->GetGridGP()->GetAxisAlignedKind(), 2);
  RecordingRender r;
  grid->GetGridGP()->ImmediateDraw(r, nullptr, nullptr);
  std::set<std::string> texts;
  for (const auto& t : r.texts) texts.insert(t.text);
  EXPECT_TRUE(texts.count("Absolute, Y=250.0"));
  EXPECT_TRUE(texts.count("X=   0"));
  EXPECT_TRUE(texts.count("Z=   0"));
  EXPECT_TRUE(texts.count(" 100"));
  // A tilted plane: no labels, plain title, no shift.
  auto tilted = Grid(100, 100, 1000, 1000);
  tilted->SetCoordMode(0);
  const double k = std::sqrt(0.5);
  tilted->SetMatrix(NUV4x4Matrix(NUVMathVector(k, k, 0), NUVMathVector(-k, k, 0),
                                 NUVMathVector(0, 0, 1), NUVMathPoint(10, 20, 0)));
  RecordingRender r2;
  tilted->GetGridGP()->ImmediateDraw(r2, nullptr, nullptr);
  ASSERT_EQ(r2.texts.size(), 1u);
  EXPECT_EQ(r2.texts[0].text, "Absolute.");
  EXPECT_TRUE(tilted->GetChildMatrix().GetTranslation().IsNull(1e-9));
}

TEST(GridGP, CrossesReachEveryCrossingFromBothFamilies) {
  auto grid = Grid(100, 100, 400, 400);
  grid->SetCoordMode(1);
  grid->SetDisplayMode(0);
  grid->SetStyle(1);
  RecordingRender r;
  grid->GetGridGP()->ImmediateDraw(r, nullptr, nullptr);
  EXPECT_EQ(r.lines.size(), 4u);  // the frame only
  // Crossings at s, t in {-100, 0, 100}: 9, each reached from both families.
  std::map<std::pair<float, float>, int> hits;
  for (const auto& m : r.markers) ++hits[{m.y, m.z}];
  EXPECT_EQ(hits.size(), 9u);
  for (const auto& [k, n] : hits) EXPECT_EQ(n, 2) << k.first << "," << k.second;
}

TEST(Labels, CoordinateLabelLinesAndScreenSpacing) {
  auto label = NUVVar<NUVSiLaCoordRep>::Adopt(new NUVSiLaCoordRep(NUVMathPointf(12.5f, -2, 0.25f)));
  label->RebuildGeometry();
  ASSERT_EQ(label->GetTextGP()->GetLineCount(), 3);
  EXPECT_EQ(label->GetTextGP()->GetLine(0), "X=12.50");
  EXPECT_EQ(label->GetTextGP()->GetLine(1), "Y=-2.00");
  EXPECT_EQ(label->GetTextGP()->GetLine(2), "Z=0.25");
  auto vp = NUVVar<NUV3DViewpoint>::Adopt(new NUV3DViewpoint());
  for (float mm : {0.5f, 3.0f}) {
    RecordingRender r;
    r.mmRatio = mm;
    label->GetTextGP()->ImmediateDraw(r, vp.get(), nullptr);
    ASSERT_EQ(r.texts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r.texts[size_t(i)].at.y, -2 - (i + 1) * 4 * mm, 1e-4);  // up is +y
      EXPECT_EQ(r.texts[size_t(i)].anchor, 3);
    }
  }
}

TEST(Labels, APointlessLabelWithOneLineGetsExactlyThreeBoundedLines) {
  auto label = NUVVar<NUVSiLaCoordRep>::Adopt(new NUVSiLaCoordRep());
  label->AddText(std::string(200, 'x').c_str());
  EXPECT_EQ(label->GetLine(0).size(), NUVSiLaTextLineMax);
  label->SetPosition(NUVMathPointf(1, 2, 3));
  ASSERT_EQ(label->GetLineCount(), 3);
  EXPECT_EQ(label->GetLine(2), "Z=3.00");
  label->SetDisplayedCoordinates(NUVMathPointf(7, 8, 9));
  EXPECT_EQ(label->GetTextGP()->GetLine(0), "X=7.00");
  label->RebuildGeometry();  // the rep's own lines come back
  EXPECT_EQ(label->GetTextGP()->GetLine(0), "X=1.00");
  // Huge values stay inside a line.
  label->SetDisplayedCoordinates(NUVMathPointf(3e38f, -3e38f, 0));
  EXPECT_LE(label->GetTextGP()->GetLine(0).size(), NUVSiLaTextLineMax);
}

TEST(GridRep, PointerLabelComesAndGoesAndFixedLabelsFollowTheMode) {
  auto grid = Grid(10, 10, 100, 100);
  grid->SetCoordMode(1);
  grid->SetMatrix(NUV4x4Matrix(NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0),
                               NUVMathVector(0, 0, 1), NUVMathPoint(1000, 0, 0)));
  grid->SetFurtivesCoordinates(NUVMathPointf(1012, 19, 0));
  ASSERT_NE(grid->GetPointerLabel(), nullptr);
  EXPECT_EQ(grid->GetPointerLabel()->GetTextGP()->GetLine(0), "X=10.00");  // plane frame
  EXPECT_EQ(grid->GetPointerLabel()->GetTextGP()->GetLine(1), "Y=20.00");
  grid->EndFurtivesCoordinates();
  EXPECT_EQ(grid->GetPointerLabel(), nullptr);
  grid->EndFurtivesCoordinates();  // again: nothing
  grid->SetCoordinates(NUVMathPointf(1031, -42, 0));
  ASSERT_NE(grid->GetFixedLabels(), nullptr);
  auto* fixed = dynamic_cast<NUVSiLaCoordRep*>(grid->GetFixedLabels()->GetSubRep(0));
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->GetTextGP()->GetLine(0), "X=30.00");
  grid->SetCoordMode(0);  // absolute: world coordinates
  EXPECT_EQ(fixed->GetTextGP()->GetLine(0), "X=1030.00");
  grid->CleanCoordinates();
  EXPECT_EQ(grid->GetFixedLabels(), nullptr);
}

}  // namespace
