/*
 * Runs small scenes through NUVTraverseScene and NUVCollectWorldGeometry and checks what comes out
 * at the leaves. The traversal hands its callback one item per drawable leaf or primitive,
 * carrying the path from the root, the attributes resolved along it and whether it is 2D. The
 * tests record those items and compare order, skipped branches, placement and inheritance.
 * Geometry collection gives the same scenes as world segments and triangles, so matrices are
 * checked on actual points.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "NUV2DPrimitives.h"
#include "NUV2DReps.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DSimpleReps.h"
#include "NUVSceneTraversal.h"

namespace {

// Near 10 a float resolves about 1e-6, so this leaves some room above rounding.
constexpr double kTol = 1e-5;  // float geometry of unit size

void ExpectNear(const NUVMathPoint& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, kTol);
  EXPECT_NEAR(p.y, y, kTol);
  EXPECT_NEAR(p.z, z, kTol);
}

// translated bag (10, 0, 0) > rotated bag (90 degrees about z) > line from (1, 0, 0) to (2, 0, 0).
struct NestedScene {
  NUV3DBagRep* top = new NUV3DBagRep();
  NUV3DBagRep* rotated = new NUV3DBagRep();
  NUV3DLineRep* line = new NUV3DLineRep(NUVMathPointf(1, 0, 0), NUVMathPointf(2, 0, 0));
  NestedScene() {
    top->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(10, 0, 0)));
    rotated->SetMatrix(NUV4x4Matrix::Rotation(std::numbers::pi / 2, NUVMathK));
    rotated->AddChild(line);
    top->AddChild(rotated);
  }
  ~NestedScene() {
    // The bags hold their own references, so these calls give up just the test's; the release of
    // top then frees the whole chain.
    line->Release();
    rotated->Release();
    top->Release();
  }
};

TEST(Traversal, RotatedBagUnderTranslatedBagComposesParentTimesChild) {
  NestedScene s;
  const NUVWorldGeometry g = NUVCollectWorldGeometry(s.top);
  ASSERT_EQ(g.segments.size(), 1u);
  // Rotate first (inner), then translate: (1, 0, 0) -> (0, 1, 0) -> (10, 1, 0).
  ExpectNear(g.segments[0][0], 10, 1, 0);
  // The opposite order would send (2, 0, 0) to (12, 0, 0) and then to (0, 12, 0), so a swapped
  // product cannot pass.
  ExpectNear(g.segments[0][1], 10, 2, 0);

  std::vector<NUVRep*> path;
  // Copies the path out of the item so that it can be read after the traversal. It holds top,
  // rotated and line, in that order.
  NUVTraverseScene(s.top, [&](const NUVSceneItem& item) { path = *item.path; });
  ASSERT_EQ(path.size(), 3u);
  EXPECT_TRUE(
      NUVPathPlacement(path).IsEqual(NUV4x4Matrix::Translation(NUVMathVector(10, 0, 0)) *
                                         NUV4x4Matrix::Rotation(std::numbers::pi / 2, NUVMathK),
                                     1e-12));
}

TEST(Traversal, VisitsDepthFirstInOrderAndSkipsHiddenBranches) {
  auto* top = new NUV3DBagRep();
  auto* a = new NUV3DBagRep();
  auto* hidden = new NUV3DBagRep();
  NUV3DPointRep* p[4];
  // Points 0 and 1 go under a, 2 under the hidden bag and 3 directly under top.
  for (int i = 0; i < 4; ++i) p[i] = new NUV3DPointRep(NUVMathPointf(float(i), 0, 0));
  a->AddChild(p[0]);
  a->AddChild(p[1]);
  hidden->AddChild(p[2]);
  // Here 1 means hidden, not shown.
  hidden->SetShowMode(1);
  top->AddChild(a);
  top->AddChild(hidden);
  top->AddChild(p[3]);

  std::vector<NUVRep*> seen;
  auto record = [&](const NUVSceneItem& item) { seen.push_back(item.rep); };
  NUVTraverseScene(top, record);
  // Both leaves of a come before p[3], a later child of top. The bags themselves are not reported.
  EXPECT_EQ(seen, (std::vector<NUVRep*>{p[0], p[1], p[3]}));
  seen.clear();
  NUVTraverseScene(top, record, {.includeHidden = true});
  EXPECT_EQ(seen, (std::vector<NUVRep*>{p[0], p[1], p[2], p[3]}));
  seen.clear();
  // Here 1 takes the branch out of picking, so p[0] and p[1] drop out; p[2] stays out because
  // hidden branches are still skipped. That leaves p[3].
  a->SetPickMode(1);
  NUVTraverseScene(top, record, {.pickableOnly = true});
  EXPECT_EQ(seen, (std::vector<NUVRep*>{p[3]}));

  for (NUVRep* r : {static_cast<NUVRep*>(a), static_cast<NUVRep*>(hidden)}) r->Release();
  for (NUV3DPointRep* r : p) r->Release();
  top->Release();
}

TEST(Traversal, PrimitivesWithoutColourOrThicknessInheritFromAbove) {
  auto* product = new NUV3DBagRep();
  product->SetColorRGBA(10, 20, 30, 255);
  auto* cr = new NUV3DCustomRep();
  cr->SetThickness(3);
  const float xyz[6] = {0, 0, 0, 1, 0, 0};
  auto* plain = new NUV3DPolylineGP(xyz, 2);
  auto* red = new NUV3DPolylineGP(xyz, 2);
  cr->AddGP(plain, NUVGraphicAttributeSet());
  cr->AddGP(
      red,
      NUVMakeGraphicAttributeSet(
          {.colorRule = NUVColorRule::kAlways, .red = 255, .green = 0, .blue = 0, .thickness = 1}));
  product->AddChild(cr);

  std::vector<NUVGraphicAttributeSet> attrs;
  NUVTraverseScene(product, [&](const NUVSceneItem& item) { attrs.push_back(item.attributes); });
  ASSERT_EQ(attrs.size(), 2u);
  EXPECT_TRUE(attrs[0].HasOwnColor());
  // One byte per channel with red highest: 10, 20, 30, 255 are 0A, 14, 1E, FF.
  EXPECT_EQ(attrs[0].GetWord(1), 0x0A141EFFu) << "colour of the product bag";
  EXPECT_EQ(attrs[0].GetThickness(), 3u) << "thickness of the custom rep";
  EXPECT_EQ(attrs[1].GetWord(1), 0xFF0000FFu);
  // Its own thickness 1 wins over the 3 of the custom rep, just as its red wins over the bag's
  // colour.
  EXPECT_EQ(attrs[1].GetThickness(), 1u);

  plain->Release();
  red->Release();
  cr->Release();
  product->Release();
}

TEST(Traversal, TwoDRepPlacedInThreeDLandsInItsPlane) {
  // A unit square in a 2D bag shifted by (1, 0), placed with x along +Y and y along +Z at (0,0,5).
  const float xy[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  // One contour of four points; the array gives the point count per contour.
  const int sizes[1] = {4};
  auto* square = new NUV2DPolyPolygonGP(xy, 1, sizes);
  auto* custom = new NUV2DCustomRep(square, NUVGraphicAttributeSet());
  auto* bag2d = new NUV2DBagRep();
  bag2d->SetMatrix(
      NUV3x3Matrix(NUVMathVector2D(1, 0), NUVMathVector2D(0, 1), NUVMathPoint2D(1, 0)));
  bag2d->AddChild(custom);
  // A 2D point (x, y) lands at (0, x, 5 + y). The corner (1, 1) is first shifted to (2, 1) by the
  // bag and ends at (0, 2, 6), hence the ranges checked below.
  auto* placed = new NUV2DTo3DRep(bag2d, NUVMathPointf(0, 0, 5), NUVMathJf, NUVMathKf, 1);

  bool in2D = false;
  NUVTraverseScene(placed, [&](const NUVSceneItem& item) { in2D = item.in2D; });
  EXPECT_TRUE(in2D);
  const NUVWorldGeometry g = NUVCollectWorldGeometry(placed);
  ASSERT_FALSE(g.triangles.empty());
  double area = 0;
  for (const auto& t : g.triangles) {
    // The length of this cross product is twice the triangle's area, and its sign along x tells
    // which way the triangle faces.
    const NUVMathVector n = (t[1] - t[0]).Cross(t[2] - t[0]);
    EXPECT_GT(n.x, 0) << "counter-clockwise in 2D faces +X = Y x Z";
    area += n.Norm() / 2;
    for (const NUVMathPoint& p : t) {
      EXPECT_NEAR(p.x, 0, kTol);
      EXPECT_GE(p.y, 1 - kTol);
      EXPECT_LE(p.y, 2 + kTol);
      EXPECT_GE(p.z, 5 - kTol);
      EXPECT_LE(p.z, 6 + kTol);
    }
  }
  // A square cut into two triangles sums to 1; losing one would give 0.5 and drawing one twice
  // 1.5.
  EXPECT_NEAR(area, 1.0, kTol);

  square->Release();
  custom->Release();
  bag2d->Release();
  placed->Release();
}

}  // namespace
