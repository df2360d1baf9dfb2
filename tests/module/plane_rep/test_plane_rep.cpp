// The section plane's 3D representation: parts per style and cut, sizes in the plane's frame,
// attribute words, the hidden plane and a drawing of the outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSurfacicRep.h"
#include "NUVViewer.h"
#include "nuv/raster/canvas.h"
#include "visu_fixture.h"

namespace {

using nuv_visu_test::VisuTest;

// Googletest runs this TearDown once, after the last test of the program. The text caches
// therefore stay filled between tests and are released only when nothing draws any more.
class TextCacheEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { nuv::raster::ReleaseTextCaches(); }
};
// Googletest takes ownership of the environment and deletes it, so nothing here may. The constant
// exists only to make the registration run during static initialisation, before the tests start.
const auto* const kTextEnv = ::testing::AddGlobalTestEnvironment(new TextCacheEnvironment);

// The expected coordinates below come from this plane: 200 high, 100 wide and 10 thick, centred on
// its own origin. Its corners lie at x = -100 or 100 and y = -50 or 50, and the far side at z =
// 10.
class PlaneRepTest : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    // Both variables change what gets built: one exchanges the sides, the other selects the
    // alternative look with its longer child list. A value inherited from the shell or another
    // test would break the indexes and coordinates expected here.
    unsetenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
    unsetenv("NUV_LOOK_W6");
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    plane_->SetHeight(200, 0);
    plane_->SetWidth(100, 0);
    plane_->SetThickness(10, 0);
  }
  void TearDown() override {
    unsetenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
    // The plane is let go before the base fixture takes down what it lives in.
    plane_ = nullptr;
    VisuTest::TearDown();
  }
  // A fresh representation of the plane (the caller's reference, released by the holder).
  NUVVar<NUV3DBagRep> Build(int style, int cut) {
    plane_->SetSectionStyle(style);
    plane_->Set3DCutMode(cut);
    NUVI3DGeoVisu_var visu(plane_->GetImpl());
    if (!visu) return NUVVar<NUV3DBagRep>();
    NUVRep* rep = visu->BuildRep();
    auto* bag = dynamic_cast<NUV3DBagRep*>(rep);
    // A representation of another type still carries the caller's reference, which must be given
    // back here because the holder then receives null. The caller sees an empty holder and its
    // assertion fails.
    if (!bag && rep) rep->Release();
    return NUVVar<NUV3DBagRep>::Adopt(bag);
  }
  // Gives null when child i is not a single line. The bag keeps ownership, so the pointer must not
  // be released or used after the bag is gone.
  static NUV3DLineRep* Line(NUV3DBagRep* bag, int i) {
    return dynamic_cast<NUV3DLineRep*>(bag->GetChild(i));
  }
  NUVISiSectionPlane_var plane_;
};

// The points are single floats, so they are compared with a small tolerance rather than exactly.
void ExpectPoint(const NUVMathPointf& p, float x, float y, float z) {
  EXPECT_NEAR(p.GetX(), x, 1e-4f);
  EXPECT_NEAR(p.GetY(), y, 1e-4f);
  EXPECT_NEAR(p.GetZ(), z, 1e-4f);
}

// The flags say which groups of children follow the seven common ones, and children is the total.
// For style 3 without cut: 3 triad parts, 4 outline lines, 2 faces, 1 far outline, 4 edges and 4
// walls make 18.
struct StyleCase {
  int style, cut, children;
  bool face, diagonals, farOutline;
  int walls;
};

// The child order is part of what is tested: triad, outline, then diagonals or faces, far outline,
// edges, walls. Cut mode 1 replaces the faces by two diagonals and drops the walls.
TEST_F(PlaneRepTest, PartsPerStyleAndCut) {
  const StyleCase cases[] = {
      {1, 0, 8, true, false, false, 0}, {1, 1, 9, false, true, false, 0},
      {2, 0, 10, true, false, true, 0}, {2, 1, 10, false, true, true, 0},
      {3, 0, 18, true, false, true, 4}, {3, 1, 14, false, true, true, 0},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " cut " << c.cut);
    NUVVar<NUV3DBagRep> bag = Build(c.style, c.cut);
    ASSERT_TRUE(bag);
    ASSERT_EQ(bag->GetChildCount(), c.children);
    for (int i = 0; i < 3; ++i) {
      auto* triad = dynamic_cast<NUV3DCustomRep*>(bag->GetChild(i));
      ASSERT_NE(triad, nullptr);
      ASSERT_EQ(triad->GetGPSize(), 2);
      EXPECT_NE(dynamic_cast<NUV3DFixedArrowGP*>(triad->GetGP(0)), nullptr);
      EXPECT_NE(dynamic_cast<NUV3DArcCircleGP*>(triad->GetGP(1)), nullptr);
    }
    // Outline C0->C1, C1->C3, C3->C2, C2->C0: a closed loop round the 200 x 100 rectangle.
    NUVMathPointf a, b, first;
    // Each line has to start where the previous one ended, and after the loop the last end has to
    // meet the remembered first point. A swapped or reversed line breaks this chain even when the
    // count is right.
    for (int i = 3; i < 7; ++i) {
      NUV3DLineRep* line = Line(bag.get(), i);
      ASSERT_NE(line, nullptr);
      NUVMathPointf p, q;
      line->GetPoints(p, q);
      if (i == 3) first = p;
      if (i > 3) ExpectPoint(p, b.GetX(), b.GetY(), b.GetZ());
      a = p, b = q;
    }
    ExpectPoint(b, first.GetX(), first.GetY(), first.GetZ());
    ExpectPoint(first, -100, -50, 0);
    // From here next is the index of the first child not yet checked: 3 triad parts and 4 outline
    // lines put it at 7.
    int next = 7;
    if (c.diagonals) {
      NUVMathPointf p, q;
      ASSERT_NE(Line(bag.get(), 7), nullptr);
      Line(bag.get(), 7)->GetPoints(p, q);
      ExpectPoint(p, -100, -50, 0);
      ExpectPoint(q, 100, 50, 0);
      // The diagonals are children 7 and 8. Only the ends of the first are compared; the second is
      // skipped over.
      next = 9;
    }
    if (c.face) {
      auto* face = dynamic_cast<NUVSurfacicRep*>(bag->GetChild(7));
      ASSERT_NE(face, nullptr);
      // The bounding radius is half the rectangle's diagonal: sqrt(200 * 200 + 100 * 100) / 2,
      // about 111.8.
      EXPECT_NEAR(face->GetBoundingElement().GetRadius(), std::sqrt(200.0 * 200 + 100 * 100) / 2,
                  1e-3);
      next = 8;
      // Styles 2 and 3 have a second face at the far side, one thickness away from the first.
      if (c.style >= 2) {
        auto* farFace = dynamic_cast<NUVSurfacicRep*>(bag->GetChild(next++));
        ASSERT_NE(farFace, nullptr);
        EXPECT_NEAR(farFace->GeomFace(0)->GetVertex(0).GetZ(), 10.0, 1e-5);
      }
    }
    if (c.farOutline) {
      auto* outline = dynamic_cast<NUV3DCustomRep*>(bag->GetChild(next++));
      ASSERT_NE(outline, nullptr);
      auto* poly = dynamic_cast<NUV3DPolylineGP*>(outline->GetGP(0));
      ASSERT_NE(poly, nullptr);
      // Four corners and the first one again close the polyline. The repeated point starts at
      // float 3 * 4 = 12, hence the comparison of 0 with 12 and 1 with 13 below.
      ASSERT_EQ(poly->GetNbPoints(), 5);
      const float* xyz = poly->GetPoints();
      for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(xyz[3 * k + 2], 10.0f) << "slab from 0 to t";
      EXPECT_FLOAT_EQ(xyz[0], xyz[12]);
      EXPECT_FLOAT_EQ(xyz[1], xyz[13]);
    }
    if (c.style == 3) {
      for (int k = 0; k < 4; ++k) {
        NUV3DLineRep* edge = Line(bag.get(), next++);
        ASSERT_NE(edge, nullptr);
        NUVMathPointf p, q;
        edge->GetPoints(p, q);
        // An edge runs along the thickness: its end keeps the x and y of its start and reaches z =
        // 10.
        ExpectPoint(q, p.GetX(), p.GetY(), 10);
      }
      for (int k = 0; k < c.walls; ++k)
        EXPECT_NE(dynamic_cast<NUVSurfacicRep*>(bag->GetChild(next++)), nullptr);
    }
    // Ending exactly at the child count proves that no child was left over or counted twice.
    EXPECT_EQ(next, c.children);
  }
}

// Only the exact text "1" exchanges the sides; a blank before or after it leaves them alone. The
// same plane is rebuilt after each change of the variable, so the switch has to be read at every
// build.
TEST_F(PlaneRepTest, SwapSwitchExchangesHeightAndWidth) {
  const struct {
    const char* value;
    float x0, y0;
  } cases[] = {{"1", -50, -100}, {"0", -100, -50}, {" 1", -100, -50}, {"1 ", -100, -50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH", c.value, 1);
    NUVVar<NUV3DBagRep> bag = Build(1, 1);
    ASSERT_TRUE(bag);
    NUVMathPointf p, q;
    // With style 1 and cut 1, child 7 is the diagonal, whose two ends show the half sizes
    // directly: (-50, -100) when exchanged, (-100, -50) otherwise.
    Line(bag.get(), 7)->GetPoints(p, q);
    ExpectPoint(p, c.x0, c.y0, 0);
    ExpectPoint(q, -c.x0, -c.y0, 0);
  }
}

// Style 3 without cut is used because it has every kind of surface: the near face is child 7, the
// far face child 8 and the walls children 14 to 17.
TEST_F(PlaneRepTest, AttributeWords) {
  NUVVar<NUV3DBagRep> bag = Build(3, 0);
  ASSERT_TRUE(bag);
  auto* w = dynamic_cast<NUV3DCustomRep*>(bag->GetChild(2));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetAttribut(0)->GetColor(), 247u);
  EXPECT_EQ(w->GetAttribut(0)->GetThickness(), 3u) << "W arrow";
  EXPECT_EQ(w->GetAttribut(1)->GetThickness(), 1u);
  auto* u = dynamic_cast<NUV3DCustomRep*>(bag->GetChild(0));
  EXPECT_EQ(u->GetAttribut(0)->GetThickness(), 1u);
  EXPECT_EQ(u->GetAttribut(0)->GetType(), 0u);

  NUV3DLineRep* edge = Line(bag.get(), 3);
  EXPECT_EQ(edge->GetGraphicAttributeSet().GetColor(), 247u);
  EXPECT_EQ(edge->GetGraphicAttributeSet().GetThickness(), 2u);

  auto* face = dynamic_cast<NUVSurfacicRep*>(bag->GetChild(7));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->GetGraphicAttributeSet().GetType(), 2u);
  const NUVGraphicAttributeSet* fa = face->GeomFaceAttribut(0);
  ASSERT_NE(fa, nullptr);
  EXPECT_EQ(fa->GetType(), 2u);
  EXPECT_EQ(fa->GetColor(), 255u);
  EXPECT_EQ(fa->GetTransparentMode(), 1);
  EXPECT_EQ(fa->GetWord(1) & 255u, 128u) << "alpha";

  auto* farFace = dynamic_cast<NUVSurfacicRep*>(bag->GetChild(8));
  const uint32_t farWord = farFace->GeomFaceAttribut(0)->GetWord(0);
  // The mask 5 picks bits 0 and 2. The far face has both set, while the wall below has only bit 2.
  EXPECT_EQ(farWord & 5u, 5u);
  EXPECT_EQ(farWord >> 24, 247u);
  auto* wall = dynamic_cast<NUVSurfacicRep*>(bag->GetChild(14));
  ASSERT_NE(wall, nullptr);
  const uint32_t wallWord = wall->GeomFaceAttribut(0)->GetWord(0);
  EXPECT_EQ(wallWord & 5u, 4u);
  EXPECT_EQ(wall->GeomFaceAttribut(0)->GetTransparentMode(), 1);

  // A colour change recolours every surface, translucent.
  NUVI3DGeoVisu_var visu(plane_->GetImpl());
  NUVVisPropertiesValues values;
  values.SetColor(10, 200, 30);
  visu->SetMeshGraphicAttribute(bag.get(), NUVPropertyColor, values);
  // One surface of each kind. The far face started with 247 in its top byte, yet ends with colour
  // index 255 like the others, the new colour being carried by the RGBA values.
  for (int i : {7, 8, 14}) {
    auto* s = dynamic_cast<NUVSurfacicRep*>(bag->GetChild(i));
    unsigned r = 0, g = 0, b = 0, alpha = 0;
    s->GeomFaceAttribut(0)->GetColorRGBA(r, g, b, alpha);
    EXPECT_EQ(r, 10u);
    EXPECT_EQ(g, 200u);
    EXPECT_EQ(alpha, 128u);
    EXPECT_EQ(s->GeomFaceAttribut(0)->GetColor(), 255u);
  }
}

// A hidden plane gives an empty bag, not a null one. With PlaneInNoShow on it is built in full,
// but every child is in show mode 1.
TEST_F(PlaneRepTest, HiddenPlanePerPlaneInNoShow) {
  NUVVisPropertiesValues hide;
  hide.SetShow(NUVNoShow);
  NUVIVisProperties_var vp(plane_->GetImpl());
  ASSERT_TRUE(vp);
  ASSERT_EQ(vp->SetPropertiesAtt(hide, NUVPropertyShow, NUVGeomObject), S_OK);

  NUVVar<NUV3DBagRep> hidden = Build(1, 0);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->GetChildCount(), 0);

  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository", 0, 1);
  ASSERT_NE(repo, nullptr);
  const int on = 1;
  ASSERT_EQ(repo->WriteSetting("PlaneInNoShow", &on, 1), S_OK);
  NUVVar<NUV3DBagRep> full = Build(1, 0);
  ASSERT_TRUE(full);
  ASSERT_EQ(full->GetChildCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(full->GetChild(i)->GetShowMode(), 1) << i;
  // Switched off again so that the last build depends on the plane's own show state alone.
  const int off = 0;
  ASSERT_EQ(repo->WriteSetting("PlaneInNoShow", &off, 1), S_OK);

  NUVVisPropertiesValues show;
  show.SetShow(NUVShow);
  vp->SetPropertiesAtt(show, NUVPropertyShow, NUVGeomObject);
  NUVVar<NUV3DBagRep> shown = Build(1, 0);
  ASSERT_EQ(shown->GetChildCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shown->GetChild(i)->GetShowMode(), 0) << i;
}

TEST_F(PlaneRepTest, PlaneGivesItsRepresentation) {
  plane_->SetSectionStyle(1);
  plane_->Set3DCutMode(1);
  auto* bag = dynamic_cast<NUV3DBagRep*>(plane_->GetRep());
  ASSERT_NE(bag, nullptr);
  EXPECT_EQ(bag->GetChildCount(), 9);
}

TEST_F(PlaneRepTest, OutlineIsDrawn) {
  NUVVar<NUV3DBagRep> bag = Build(1, 1);
  ASSERT_TRUE(bag);
  auto* viewer = new NUV3DViewer("plane", 160, 160);
  // On black, only pixels drawn by the representation can pass the colour test below.
  viewer->SetBackgroundColor(0, 0, 0);
  ASSERT_EQ(viewer->AddRep(bag.get()), S_OK);
  // Reframing has to follow AddRep, since it fits the view to what the viewer already holds.
  viewer->Reframe();
  nuv::raster::Image image;
  std::string why;
  ASSERT_EQ(viewer->RenderImage(image, &why, 1), S_OK) << why;
  int orange = 0;
  // Each comparison adds 0 or 1, so the sum counts the strongly orange pixels. Faint pixels at
  // line borders are left out, which is why the limit is a loose 100.
  for (const auto& p : image.pixels) orange += p.r > 200 && p.g > 120 && p.g < 220 && p.b < 60;
  viewer->Release();
  EXPECT_GT(orange, 100) << "the plane's lines in palette colour 247";
}

}  // namespace

namespace {

// Freezing stops only the cached size. The geometry still follows the plane: after the height goes
// from 200 to 300 the cache says 200, while the corner moves to x = -150.
TEST_F(PlaneRepTest, FrozenResultKeepsTheCachedSize) {
  NUVI3DGeoVisu_var visu(plane_->GetImpl());
  auto* impl = dynamic_cast<NUVSiLaSectionPlane_3DGeoVisu*>(visu.get());
  ASSERT_NE(impl, nullptr);
  // This build fills the cache while the result is not yet frozen; without it there would be no
  // 200 to keep.
  ASSERT_TRUE(Build(1, 1));
  EXPECT_EQ(impl->GetCachedHeight(), 200.0);
  EXPECT_EQ(impl->GetCachedThickness(), 10.0);
  ASSERT_EQ(ResultOf(plane_.get())->SetFreezeMode(1), S_OK);
  plane_->SetHeight(300, 0);
  NUVVar<NUV3DBagRep> bag = Build(1, 1);
  ASSERT_TRUE(bag);
  EXPECT_EQ(impl->GetCachedHeight(), 200.0) << "frozen: the last unfrozen size";
  NUVMathPointf p, q;
  Line(bag.get(), 7)->GetPoints(p, q);
  ExpectPoint(p, -150, -50, 0);
}

}  // namespace
