#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "NUV2DPrimitives.h"
#include "NUV2DReps.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVSceneTraversal.h"
#include "NUVSurfacicRep.h"

namespace {

// Deterministic pseudo-random coordinates.
struct Lcg {
  uint64_t s = 12345;
  double Next(double lo, double hi) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * double(s >> 11) / double(1ull << 53);
  }
};

// A body whose vertices all lie on the sphere of radius scale (pairs of opposite points, so its
// own sphere is exactly that one): any underestimate of a placement's stretch leaves one out.
NUVSurfacicRep* MakeBody(double scale, int triangles) {
  std::vector<double> xyz;
  std::vector<int> idx;
  const int n = 3 * triangles / 2;
  for (int i = 0; i < n; ++i) {
    const double z = 1.0 - (2.0 * i + 1.0) / n, r = std::sqrt(1.0 - z * z);
    const double a = i * std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (double sign : {1.0, -1.0}) {
      idx.push_back(int(xyz.size()));
      xyz.insert(xyz.end(), {sign * scale * r * std::cos(a), sign * scale * r * std::sin(a),
                             sign * scale * z});
    }
  }
  std::vector<float> f(xyz.begin(), xyz.end());
  auto* face = new NUV3DFaceGP(f.data(), int(f.size()), nullptr, 0, idx.data(), int(idx.size() / 3),
                               nullptr, 0, nullptr, nullptr, 0, nullptr);
  face->SetModelPositions(xyz.data(), int(xyz.size()));
  auto* rep = new NUVSurfacicRep();
  rep->AddGeomFace(face, NUVGraphicAttributeSet());
  face->Release();
  return rep;
}

// Every world vertex of the scene lies in the top's sphere, and every vertex below a rep lies in
// that rep's sphere (in its parent's coordinates).
void ExpectSpheresContainEveryVertex(NUVRep* top, double tol) {
  const NUVWorldGeometry g = NUVCollectWorldGeometry(top);
  const NUV3DBoundingSphere& s = top->GetBoundingElement();
  std::vector<NUVMathPoint> all = g.points;
  for (const auto& seg : g.segments) all.insert(all.end(), seg.begin(), seg.end());
  for (const auto& t : g.triangles) all.insert(all.end(), t.begin(), t.end());
  EXPECT_FALSE(all.empty());
  for (const auto& p : all) EXPECT_TRUE(s.Contains(p, tol)) << p.x << " " << p.y << " " << p.z;

  NUVTraverseScene(top, [&](const NUVSceneItem& item) {
    NUVPrimitiveGeometry local;
    item.primitive->GetGeometry(local);
    std::vector<NUVMathPoint> pts = local.points;
    for (const auto& seg : local.segments) pts.insert(pts.end(), seg.begin(), seg.end());
    for (const auto& t : local.triangles) pts.insert(pts.end(), t.begin(), t.end());
    // Rep k of the path sees the primitive through the placements of reps k .. last - 1.
    const auto& path = *item.path;
    for (size_t k = 0; k < path.size(); ++k) {
      const std::vector<NUVRep*> tail(path.begin() + long(k), path.end());
      NUV4x4Matrix m = NUVPathPlacement(tail);
      for (const auto& p : pts) EXPECT_TRUE(path[k]->GetBoundingElement().Contains(m * p, tol));
    }
  });
}

TEST(Bounds, SpheresContainEveryVertexThroughPlacements) {
  Lcg rng;
  auto* top = new NUV3DBagRep();
  auto* moved = new NUV3DBagRep();
  // Rotation, non-uniform scale and shear: the stretch is not the longest column.
  NUV4x4Matrix m = NUV4x4Matrix::Rotation(0.7, NUVMathVector(1, 2, 3)) *
                   NUV4x4Matrix(NUVMathVector(3, 0, 0), NUVMathVector(2, 0.5, 0),
                                NUVMathVector(0, 0, 1), NUVMathPoint(100, -50, 20));
  moved->SetMatrix(m);
  NUVSurfacicRep* body = MakeBody(40.0, 400);
  moved->AddChild(body);
  top->AddChild(moved);

  auto* custom = new NUV3DCustomRep();
  std::vector<float> line;
  for (int i = 0; i < 20; ++i)
    for (int c = 0; c < 3; ++c) line.push_back(float(rng.Next(-500, 500)));
  auto* poly = new NUV3DPolylineGP(line.data(), 20);
  custom->AddGP(poly, NUVGraphicAttributeSet());
  // A declared sphere that is too small still ends up containing the geometry.
  custom->SetBoundingElement(NUV3DBoundingSphere(NUVMathPointf(0, 0, 0), 1.0f));
  top->AddChild(custom);

  const float xy[] = {0, 0, 30, 0, 30, 30, 0, 30};
  const int size[] = {4};
  auto* fill = new NUV2DPolyPolygonGP(xy, 1, size);
  auto* c2d = new NUV2DCustomRep(fill, NUVGraphicAttributeSet());
  auto* placed = new NUV2DTo3DRep(c2d, NUVMathPoint(-300, 0, 0), NUVMathVector(0, 1, 0),
                                  NUVMathVector(0, 0, 1));
  top->AddChild(placed);
  auto* point = new NUV3DPointRep(NUVMathPointf(0, 0, 900));
  top->AddChild(point);

  ExpectSpheresContainEveryVertex(top, 1e-4);

  // Growing the scene invalidates the spheres above the change.
  const float before = top->GetBoundingElement().GetRadius();
  auto* far = new NUV3DPointRep(NUVMathPointf(5000, 0, 0));
  moved->AddChild(far);
  EXPECT_GT(top->GetBoundingElement().GetRadius(), before);
  ExpectSpheresContainEveryVertex(top, 1e-3);
  moved->RemoveChild(far);
  EXPECT_NEAR(top->GetBoundingElement().GetRadius(), before, 1e-3);

  for (NUVBaseUnknown* o : std::initializer_list<NUVBaseUnknown*>{moved, body, custom, poly, fill,
                                                                  c2d, placed, point, far, top})
    o->Release();
}

TEST(Bounds, ComputeBoundingElementDeclaresTheChildrenUnion) {
  auto* bag = new NUV3DBagRep();
  auto* a = new NUV3DPointRep(NUVMathPointf(-10, 0, 0));
  auto* b = new NUV3DPointRep(NUVMathPointf(10, 0, 0));
  bag->AddChild(a);
  bag->AddChild(b);
  bag->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(0, 0, 7)));
  bag->ComputeBoundingElement(1);
  const NUV3DBoundingSphere& s = bag->GetDeclaredBoundingElement();
  EXPECT_NEAR(s.GetCenter().z, 7, 1e-6) << "a bag's sphere includes its matrix";
  EXPECT_NEAR(s.GetRadius(), 10, 1e-5);
  EXPECT_TRUE(NUV3DBoundingSphere().IsEmpty());
  a->Release();
  b->Release();
  bag->Release();
}

TEST(Bounds, SphereUnionContainsBoth) {
  NUV3DBoundingSphere s(NUVMathPointf(0, 0, 0), 1);
  s.AddSphere(NUV3DBoundingSphere(NUVMathPointf(10, 0, 0), 2));
  EXPECT_TRUE(s.Contains(NUV3DBoundingSphere(NUVMathPointf(0, 0, 0), 1)));
  EXPECT_TRUE(s.Contains(NUV3DBoundingSphere(NUVMathPointf(10, 0, 0), 2)));
  EXPECT_NEAR(s.GetRadius(), 6.5, 1e-5);
  const NUV3DBoundingSphere big(NUVMathPointf(0, 0, 0), 100);
  NUV3DBoundingSphere t = big;
  t.AddSphere(NUV3DBoundingSphere(NUVMathPointf(3, 0, 0), 1));
  EXPECT_EQ(t, big) << "a contained sphere changes nothing";
}

}  // namespace

namespace {

// A primitive's bounds points give the sphere of all of its geometry's points: a polyline, a
// face with a vertex no triangle uses (left out either way), a single point.
TEST(Bounds, BoundsPointsGiveTheSphereOfTheGeometry) {
  const float line[] = {0, 0, 0, 10, 0, 0, 10, 5, 2, -3, 4, 1};
  const float face[] = {0, 0, 0, 4, 0, 0, 0, 3, 0, 100, 100, 100};
  const int triangles[] = {0, 3, 6};
  const float normal[] = {0, 0, 1};
  NUVVar<NUVGraphicPrimitive> polyline =
      NUVVar<NUVGraphicPrimitive>::Adopt(new NUV3DPolylineGP(line, 4, 1));
  NUVVar<NUVGraphicPrimitive> dot =
      NUVVar<NUVGraphicPrimitive>::Adopt(new NUV3DPolylineGP(line + 6, 1, 1));
  NUVVar<NUVGraphicPrimitive> planar = NUVVar<NUVGraphicPrimitive>::Adopt(new NUV3DPlanarFaceGP(
      face, 12, normal, triangles, 1, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 3, 21));
  // Strips and fans too; a vertex only a degenerate triangle uses is left out like an unused one.
  const float mixed[] = {0, 0, 0, 50, 50, 50, 4, 0, 0, 0, 3, 0, -7, 1, 0, 1, 1, 9};
  const int listed[] = {0, 3, 3, 0, 6, 9};
  const int strip[] = {0, 6, 15}, stripSizes[] = {3};
  const int fan[] = {0, 9, 12}, fanSizes[] = {3};
  NUVVar<NUVGraphicPrimitive> stripped = NUVVar<NUVGraphicPrimitive>::Adopt(new NUV3DPlanarFaceGP(
      mixed, 18, normal, listed, 2, strip, 1, stripSizes, fan, 1, fanSizes, nullptr, 3, 21));
  for (NUVGraphicPrimitive* gp : {polyline.get(), dot.get(), planar.get(), stripped.get()}) {
    NUVPrimitiveGeometry g;
    gp->GetGeometry(g);
    std::vector<NUVMathPoint> all = g.points;
    for (const auto& s : g.segments) all.insert(all.end(), s.begin(), s.end());
    for (const auto& t : g.triangles) all.insert(all.end(), t.begin(), t.end());
    std::vector<NUVMathPoint> bounds;
    gp->GetBoundsPoints(bounds);
    ASSERT_FALSE(all.empty());
    const NUV3DBoundingSphere a = NUV3DBoundingSphere::FromPoints(all);
    const NUV3DBoundingSphere b = NUV3DBoundingSphere::FromPoints(bounds);
    EXPECT_EQ(a.GetCenter().x, b.GetCenter().x);
    EXPECT_EQ(a.GetCenter().y, b.GetCenter().y);
    EXPECT_EQ(a.GetCenter().z, b.GetCenter().z);
    EXPECT_EQ(a.GetRadius(), b.GetRadius());
  }
  std::vector<NUVMathPoint> used;
  planar->GetBoundsPoints(used);
  EXPECT_EQ(used.size(), 3u) << "the vertices the triangle uses, each once";
  used.clear();
  stripped->GetBoundsPoints(used);
  EXPECT_EQ(used.size(), 5u) << "the list's, the strip's and the fan's vertices, each once";
}

// The sphere of points: centred on the middle of their box (in float), with the smallest float
// radius that reaches the farthest point from that centre.
TEST(Bounds, SphereOfPointsIsTheTightestFloatCoverFromTheBoxCentre) {
  std::vector<NUVMathPoint> pts;
  unsigned seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) / 4294967296.0; };
  for (int i = 0; i < 500; ++i)
    pts.emplace_back(1000 * next() - 300, 0.001 * next(), 77.7 + 3 * next());
  NUVMathPoint lo = pts[0], hi = pts[0];
  for (const NUVMathPoint& p : pts) {
    lo = NUVMathPoint(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = NUVMathPoint(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  const NUV3DBoundingSphere s = NUV3DBoundingSphere::FromPoints(pts);
  const NUVMathPoint c(s.GetCenter());
  EXPECT_EQ(s.GetCenter().x, float(0.5 * (lo.x + hi.x)));
  EXPECT_EQ(s.GetCenter().y, float(0.5 * (lo.y + hi.y)));
  EXPECT_EQ(s.GetCenter().z, float(0.5 * (lo.z + hi.z)));
  double farthest = 0;
  for (const NUVMathPoint& p : pts) farthest = std::max(farthest, c.DistanceTo(p));
  EXPECT_GE(double(s.GetRadius()), farthest);
  EXPECT_LT(double(std::nextafter(s.GetRadius(), 0.0f)), farthest);
}

}  // namespace
