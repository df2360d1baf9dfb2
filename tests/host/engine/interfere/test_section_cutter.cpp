// The section computation on real representation graphs: closed and open cuts, areas against
// the analytic values, cuts spread over several faces, placements, caching, bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DPrimitives.h"
#include "NUVSectionCutter.h"
#include "rep_meshes.h"

using nuvtest::AreaVector;
using nuvtest::Length;
using nuvtest::MakeFaceRep;
using nuvtest::MakeRep;

namespace {

// Owns the reps of one test (the chains hold plain pointers).
struct Scene {
  std::vector<NUVRep*> owned;
  ~Scene() {
    for (NUVRep* r : owned) r->Release();
  }
  template <class R>
  R* Keep(R* r) {
    owned.push_back(r);
    return r;
  }
  // A face in the plane z = height covering [-half, half]^2.
  NUVRepChain HorizontalFace(double height, double half) {
    return {Keep(MakeFaceRep(NUVMathPoint(-half, -half, height), NUVMathVector(2 * half, 0, 0),
                             NUVMathVector(0, 2 * half, 0)))};
  }
};

double PolygonArea(const NUVCutPolyline& p) {
  return AreaVector(p.points).Norm();
}

TEST(SectionCutter, SphereSectionAreaMatchesTheCircle) {
  Scene s;
  const double r = 50.0;
  const int slices = 96, stacks = 48;
  NUVSurfacicRep* sphere = s.Keep(MakeRep(nuvtest::Sphere(r, slices, stacks)));
  for (double z : {0.0, 13.7, -31.0}) {
    auto out = NUVCutSection({{sphere}}, {s.HorizontalFace(z, 2 * r)}, {});
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].polylines.size(), 1u);
    const NUVCutPolyline& loop = out[0].polylines[0];
    EXPECT_TRUE(loop.closed);
    EXPECT_EQ(out[0].mode, kNUVCutClosed);
    EXPECT_EQ(loop.points.front().x, loop.points.back().x);
    for (const auto& p : loop.points) EXPECT_NEAR(p.z, z, 1e-9 * r);
    // The faceted sphere lies inside the true one, at most one sagitta of its largest step away.
    const double rho = std::sqrt(r * r - z * z);
    const double step = 2 * std::numbers::pi / slices;
    const double sagitta = r * (1 - std::cos(step));
    const double exact = std::numbers::pi * rho * rho;
    const double area = PolygonArea(loop);
    EXPECT_LT(area, exact);
    EXPECT_GT(area, exact - 2 * std::numbers::pi * rho * sagitta - 1e-9 * exact);
    // Outer loops of an outward-wound body turn counter-clockwise about the face normal.
    EXPECT_GT(AreaVector(loop.points).z, 0.0);
  }
}

TEST(SectionCutter, OpenMeshGivesOpenChains) {
  Scene s;
  NUVSurfacicRep* cup = s.Keep(MakeRep(nuvtest::Sphere(10.0, 32, 16, /*openTop=*/true)));
  // A vertical face through the axis crosses the missing cap: the cut cannot close.
  NUVRepChain face = {s.Keep(
      MakeFaceRep(NUVMathPoint(-20, 0, -20), NUVMathVector(40, 0, 0), NUVMathVector(0, 0, 40)))};
  auto out = NUVCutSection({{cup}}, {face}, {});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].mode, kNUVCutOpen);
  ASSERT_EQ(out[0].polylines.size(), 1u);
  EXPECT_FALSE(out[0].polylines[0].closed);
  const auto& pts = out[0].polylines[0].points;
  EXPECT_GT((pts.front() - pts.back()).Norm(), 1.0);
}

TEST(SectionCutter, BoxOfFacesChainsPiecesAcrossFaces) {
  Scene s;
  NUVSurfacicRep* cube = s.Keep(MakeRep(nuvtest::Box({-10, -10, -10}, {10, 10, 10})));
  // A box volume x in [-20, 20], y in [-5, 5], z in [0, 5]: its faces z = 0, z = 5, y = -5 and
  // y = 5 each cut the cube's sides x = +-10; together they make two rectangles 10 x 5.
  std::vector<NUVRepChain> faces;
  auto add = [&](NUVMathPoint c, NUVMathVector u, NUVMathVector v) {
    faces.push_back({s.Keep(MakeFaceRep(c, u, v))});
  };
  add({-20, -5, 0}, {40, 0, 0}, {0, 10, 0});
  add({-20, -5, 5}, {40, 0, 0}, {0, 10, 0});
  add({-20, -5, 0}, {0, 0, 5}, {0, 10, 0});
  add({20, -5, 0}, {0, 10, 0}, {0, 0, 5});
  add({-20, -5, 0}, {40, 0, 0}, {0, 0, 5});
  add({-20, 5, 0}, {0, 0, 5}, {40, 0, 0});
  NUVCutReport report;
  auto out = NUVCutSection({{cube}}, faces, {}, &report);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].polylines.size(), 2u);
  EXPECT_EQ(out[0].mode, kNUVCutClosed);
  EXPECT_EQ(out[0].faceMask, 0b110011u);
  for (const auto& pl : out[0].polylines) {
    EXPECT_TRUE(pl.closed);
    EXPECT_NEAR(Length(pl.points), 30.0, 1e-9);
    EXPECT_NEAR(PolygonArea(pl), 50.0, 1e-9);
    EXPECT_NEAR(std::abs(pl.points[0].x), 10.0, 1e-12);
  }
  // Without chaining the same cut stays in pieces, one per face and side.
  NUVCutSettings pieces;
  pieces.chain = false;
  auto raw = NUVCutSection({{cube}}, faces, pieces);
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(raw[0].polylines.size(), 8u);
  EXPECT_EQ(raw[0].mode, kNUVCutOpen);
}

TEST(SectionCutter, NestedPlacementsComposeFromTheTop) {
  Scene s;
  NUVSurfacicRep* cube = s.Keep(MakeRep(nuvtest::Box({-1, -1, -1}, {1, 1, 1})));
  // Top bag translates by (100, 0, 0); the bag under it rotates a quarter turn about z and
  // stretches nothing; the cube ends up centred at (100, 0, 0), so z = 0.5 cuts a 2 x 2 square.
  auto* top = s.Keep(new NUV3DBagRep());
  top->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(100, 0, 0)));
  auto* turn = s.Keep(new NUV3DBagRep());
  turn->SetMatrix(
      NUV4x4Matrix::Rotation(std::numbers::pi / 2, NUVMathVector(0, 0, 1), NUVMathPoint(0, 5, 0)));
  top->AddChild(turn);
  turn->AddChild(cube);
  auto out = NUVCutSection({{top, turn}}, {s.HorizontalFace(0.5, 200)}, {});
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].polylines.size(), 1u);
  // Rotation about (0, 5, 0) moves the centre to (5, 5, 0); then the translation: (105, 5).
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  for (const auto& p : out[0].polylines[0].points) {
    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
  }
  EXPECT_NEAR(0.5 * (lo[0] + hi[0]), 105.0, 1e-9);
  EXPECT_NEAR(0.5 * (lo[1] + hi[1]), 5.0, 1e-9);
  EXPECT_NEAR(PolygonArea(out[0].polylines[0]), 4.0, 1e-9);
}

TEST(SectionCutter, StructuresAreReusedUntilTheRepChanges) {
  Scene s;
  NUVCutClearCache();
  NUVSurfacicRep* sphere = s.Keep(MakeRep(nuvtest::Sphere(5.0, 16, 8)));
  NUVCutReport first, second, third;
  NUVCutSection({{sphere}}, {s.HorizontalFace(1.0, 20)}, {}, &first);
  NUVCutSection({{sphere}}, {s.HorizontalFace(2.0, 20)}, {}, &second);
  EXPECT_EQ(first.structuresBuilt, 1u);
  EXPECT_EQ(second.structuresBuilt, 0u);
  // A new face replaces the geometry: the next cut builds again and sees the new shape.
  sphere->Empty();
  NUVSurfacicRep* box = MakeRep(nuvtest::Box({-1, -1, -1}, {1, 1, 1}));
  sphere->AddGeomFace(box->GeomFace(0));
  box->Release();
  auto out = NUVCutSection({{sphere}}, {s.HorizontalFace(0.0, 20)}, {}, &third);
  EXPECT_EQ(third.structuresBuilt, 1u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(PolygonArea(out[0].polylines[0]), 4.0, 1e-9);
  // Reps that are gone leave the cache at the next cut.
  NUVSurfacicRep* temp = MakeRep(nuvtest::Box({0, 0, 0}, {1, 1, 1}));
  NUVCutSection({{temp}}, {s.HorizontalFace(0.5, 20)}, {});
  const std::size_t withTemp = NUVCutCachedStructures();
  temp->Release();
  NUVCutSection({{sphere}}, {s.HorizontalFace(0.5, 20)}, {});
  EXPECT_EQ(NUVCutCachedStructures(), withTemp - 1);
}

TEST(SectionCutter, OutputDoesNotDependOnTheThreadCount) {
  Scene s;
  std::vector<NUVRepChain> products;
  for (int i = 0; i < 12; ++i) {
    auto* bag = s.Keep(new NUV3DBagRep());
    bag->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(3.0 * i, 0.1 * i, 0.01 * i)));
    bag->AddChild(s.Keep(MakeRep(nuvtest::Sphere(1.0 + 0.1 * i, 24 + i, 12))));
    products.push_back({bag});
  }
  NUVCutSettings one, all;
  one.threads = 1;
  all.threads = 0;
  auto a = NUVCutSection(products, {s.HorizontalFace(0.3, 100)}, one);
  auto b = NUVCutSection(products, {s.HorizontalFace(0.3, 100)}, all);
  ASSERT_EQ(a.size(), 12u);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].polylines.size(), b[i].polylines.size());
    for (std::size_t k = 0; k < a[i].polylines.size(); ++k) {
      const auto& pa = a[i].polylines[k].points;
      const auto& pb = b[i].polylines[k].points;
      ASSERT_EQ(pa.size(), pb.size());
      for (std::size_t j = 0; j < pa.size(); ++j) {
        EXPECT_EQ(pa[j].x, pb[j].x);
        EXPECT_EQ(pa[j].y, pb[j].y);
        EXPECT_EQ(pa[j].z, pb[j].z);
      }
    }
  }
}

TEST(SectionCutter, BadTrianglesAreSkippedAndBadFacesReported) {
  Scene s;
  nuvtest::Mesh m = nuvtest::Box({-1, -1, -1}, {1, 1, 1});
  const int nan = m.Add(std::numeric_limits<double>::quiet_NaN(), 0, 0);
  const int inf = m.Add(std::numeric_limits<double>::infinity(), 1, 1);
  m.Tri(0, nan, inf);  // non-finite
  m.Tri(0, 0, 1);      // degenerate
  m.Tri(0, 2, 3);      // duplicate of the first triangle
  NUVSurfacicRep* rep = s.Keep(MakeRep(m));
  // A face of three vertices cannot cut.
  const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int idx[3] = {0, 3, 6};
  auto* gp = new NUV3DFaceGP(tri, 9, nullptr, 0, idx, 1, nullptr, 0, nullptr, nullptr, 0, nullptr);
  auto* badFace = s.Keep(new NUVSurfacicRep());
  badFace->AddGeomFace(gp);
  gp->Release();
  NUVCutReport report;
  auto out =
      NUVCutSection({{rep}, {}, {nullptr}}, {{badFace}, s.HorizontalFace(0.25, 10)}, {}, &report);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].product, 0);
  ASSERT_EQ(out[0].polylines.size(), 1u);
  EXPECT_TRUE(out[0].polylines[0].closed);
  EXPECT_NEAR(PolygonArea(out[0].polylines[0]), 4.0, 1e-12);
  EXPECT_FALSE(report.messages.empty());
}

TEST(SectionCutter, SeparatePointsFromTouchesAndWires) {
  Scene s;
  // A tetrahedron standing on its apex at the origin touches the plane z = 0 in one point.
  nuvtest::Mesh t;
  const int apex = t.Add(0, 0, 0);
  const int a = t.Add(1, 0, 1), b = t.Add(-0.5, 0.8, 1), c = t.Add(-0.5, -0.8, 1);
  t.Tri(apex, b, a);
  t.Tri(apex, c, b);
  t.Tri(apex, a, c);
  t.Tri(a, b, c);
  NUVSurfacicRep* tet = s.Keep(MakeRep(t));
  // A wire of the product crossing the plane at (3, 4, 0).
  const float line[6] = {3, 4, -1, 3, 4, 1};
  auto* poly = new NUV3DPolylineGP(line, 2);
  auto* wire = s.Keep(new NUV3DCustomRep(poly, NUVGraphicAttributeSet()));
  poly->Release();
  auto* bag = s.Keep(new NUV3DBagRep());
  bag->AddChild(tet);
  bag->AddChild(wire);
  NUVCutSettings withPoints;
  withPoints.points = true;
  withPoints.wirePoints = true;
  auto out = NUVCutSection({{bag}}, {s.HorizontalFace(0.0, 10)}, withPoints);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].mode, kNUVCutPointsOnly);
  ASSERT_EQ(out[0].points.size(), 2u);
  EXPECT_EQ(out[0].points[0].x, 0.0);
  EXPECT_NEAR(out[0].points[1].x, 3.0, 1e-12);
  EXPECT_NEAR(out[0].points[1].y, 4.0, 1e-12);
  // Without points the product is not cut at all.
  EXPECT_TRUE(NUVCutSection({{bag}}, {s.HorizontalFace(0.0, 10)}, {}).empty());
}

TEST(SectionCutter, FarProductsAreCulledByTheSpheres) {
  Scene s;
  auto* bag = s.Keep(new NUV3DBagRep());
  bag->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(500, 0, 0)));
  bag->AddChild(s.Keep(MakeRep(nuvtest::Sphere(5.0, 16, 8))));
  NUVCutReport report;
  // The plane z = 0 passes through the sphere's centre, but the face ends 400 mm before it.
  auto out = NUVCutSection({{bag}}, {s.HorizontalFace(0.0, 100)}, {}, &report);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(report.culled, 1u);
  EXPECT_EQ(report.jobs, 0u);
}

}  // namespace
