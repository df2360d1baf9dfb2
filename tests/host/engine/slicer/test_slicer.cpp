#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <set>

#include "nuv/slicer/slice.h"
#include "test_meshes.h"

namespace nuv::slicer {
namespace {

using testing::Area;
using testing::Box;
using testing::Icosphere;
using testing::Length;
using testing::MeshData;
using testing::Sheet;
using testing::Torus;
using testing::TotalLength;
using testing::Unit;

double PlaneDist(const Vec3& p, const Vec3& n, double c) {
  return p.x * n.x + p.y * n.y + p.z * n.z - c;
}

void ExpectOnPlane(const SliceResult& r, const Vec3& n, double c, double tol) {
  for (const Polyline& p : r.polylines)
    for (const Vec3& q : p.points) ASSERT_NEAR(PlaneDist(q, n, c), 0, tol);
}

bool Same(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// What every result promises: finite points, no point repeated next to itself, closed loops of
// two points or more, open ones of two or more.
void ExpectWellFormed(const SliceResult& r) {
  for (const Polyline& p : r.polylines) {
    ASSERT_GE(p.points.size(), 2u);
    for (std::size_t i = 0; i < p.points.size(); ++i) {
      const Vec3& q = p.points[i];
      ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
      if (i > 0) {
        ASSERT_FALSE(Same(q, p.points[i - 1]));
      }
    }
    if (p.closed) {
      ASSERT_FALSE(Same(p.points.front(), p.points.back()));
    }
  }
}

SliceResult Cut(const SliceAccel& a, const Vec3& n, double c, const Mat4d& m = Mat4d::Identity()) {
  const Vec3 u = Unit(n);
  SliceResult r = Slice(a, m, CutFace::Plane({u.x * c, u.y * c, u.z * c}, u));
  ExpectWellFormed(r);
  return r;
}

struct BoxCase {
  Vec3 normal;
  double offset;
  double area;
  double perimeter;
};

TEST(SlicerBox, OneClosedCounterClockwiseLoopWithTheAnalyticSection) {
  const MeshData box = Box({0, 0, 0}, {2, 3, 4}, 3);
  const auto accel = SliceAccel::Build(box.View());
  ASSERT_EQ(accel->Report().status, Status::kOk);
  EXPECT_TRUE(accel->IsClosed());
  const double s2 = std::sqrt(2.0);
  const BoxCase cases[] = {
      {{0, 0, 1}, 1.3, 6, 10},
      {{0, 0, -1}, -1.3, 6, 10},
      {{1, 0, 0}, 0.7, 12, 14},
      {{1, 1, 0}, 2.5 / s2, 2 * s2 * 4, 2 * (2 * s2 + 4)},
      // Through the grid's vertex layers (z = 4/3 · k is not exact, z = 2 is).
      {{0, 0, 1}, 2, 6, 10},
      {{0, 1, 0}, 1, 8, 12},
  };
  for (const BoxCase& bc : cases) {
    SCOPED_TRACE(::testing::Message()
                 << bc.normal.x << " " << bc.normal.y << " " << bc.normal.z << " @ " << bc.offset);
    const SliceResult r = Cut(*accel, bc.normal, bc.offset);
    ASSERT_EQ(r.status, Status::kOk);
    ASSERT_EQ(r.polylines.size(), 1u);
    EXPECT_TRUE(r.polylines[0].closed);
    EXPECT_TRUE(r.points.empty());
    EXPECT_NEAR(Area(r.polylines[0], Unit(bc.normal)), bc.area, 1e-12 * 16);
    EXPECT_NEAR(Length(r.polylines[0]), bc.perimeter, 1e-12 * 16);
    ExpectOnPlane(r, Unit(bc.normal), bc.offset, 1e-12 * 4);
  }
}

TEST(SlicerBox, PlaneThroughVerticesAndFacesKeepsLoopsClosed) {
  // Unit cube, one quad per face: x + y + z = 1 passes (up to rounding) through three corners.
  const auto cube = SliceAccel::Build(Box({0, 0, 0}, {1, 1, 1}, 1).View());
  SliceResult r = Cut(*cube, {1, 1, 1}, 1 / std::sqrt(3.0));
  ASSERT_EQ(r.polylines.size(), 1u);
  EXPECT_TRUE(r.polylines[0].closed);
  EXPECT_NEAR(Area(r.polylines[0], Unit({1, 1, 1})), std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(Length(r.polylines[0]), 3 * std::sqrt(2.0), 1e-12);

  // A face lying in the plane: its outline when the solid is on the negative side, else nothing.
  const auto grid = SliceAccel::Build(Box({0, 0, 0}, {1, 1, 1}, 4).View());
  r = Cut(*grid, {0, 0, 1}, 1);
  ASSERT_EQ(r.polylines.size(), 1u);
  EXPECT_TRUE(r.polylines[0].closed);
  EXPECT_NEAR(Area(r.polylines[0], {0, 0, 1}), 1, 1e-12);
  EXPECT_NEAR(Length(r.polylines[0]), 4, 1e-12);
  r = Cut(*grid, {0, 0, 1}, 0);
  EXPECT_TRUE(r.polylines.empty());
  EXPECT_TRUE(r.points.empty());
  r = Cut(*grid, {0, 0, -1}, 0);
  ASSERT_EQ(r.polylines.size(), 1u);
  EXPECT_NEAR(Area(r.polylines[0], {0, 0, -1}), 1, 1e-12);
  // Every vertex layer of the grid: the loop stays closed with the whole square.
  for (int k = 1; k < 4; ++k) {
    r = Cut(*grid, {0, 0, 1}, k / 4.0);
    ASSERT_EQ(r.polylines.size(), 1u) << k;
    EXPECT_TRUE(r.polylines[0].closed);
    EXPECT_NEAR(Area(r.polylines[0], {0, 0, 1}), 1, 1e-12);
  }
}

TEST(SlicerSphere, SectionAreaLiesBetweenInscribedAndCircumscribedDiscs) {
  const double radius = 5;
  const MeshData sphere = Icosphere(radius, 3);
  const auto accel = SliceAccel::Build(sphere.View());
  ASSERT_TRUE(accel->IsClosed());
  double inner = radius;
  for (std::size_t t = 0; t < sphere.idx.size(); t += 3) {
    const double* a = &sphere.pos[3 * sphere.idx[t]];
    const double* b = &sphere.pos[3 * sphere.idx[t + 1]];
    const double* c = &sphere.pos[3 * sphere.idx[t + 2]];
    const Vec3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Vec3 n =
        Unit({e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x});
    inner = std::min(inner, std::abs(n.x * a[0] + n.y * a[1] + n.z * a[2]));
  }
  const Vec3 normals[] = {{0, 0, 1}, Unit({1, 2, 3}), Unit({-3, 0.5, 1})};
  for (const Vec3& n : normals)
    for (double h : {0.0, 1.7, -3.2, 4.1}) {
      const SliceResult r = Cut(*accel, n, h);
      ASSERT_EQ(r.polylines.size(), 1u);
      ASSERT_TRUE(r.polylines[0].closed);
      const double area = Area(r.polylines[0], n);
      EXPECT_GE(area, std::numbers::pi * (inner * inner - h * h) * (1 - 1e-12));
      EXPECT_LE(area, std::numbers::pi * (radius * radius - h * h) * (1 + 1e-12));
      ExpectOnPlane(r, n, h, 1e-12 * radius);
    }
}

TEST(SlicerTorus, CutsGiveTwoLoopsWithTheRightOrientation) {
  const double big = 3, small = 1;
  const auto accel = SliceAccel::Build(Torus(big, small, 96, 48).View());
  ASSERT_TRUE(accel->IsClosed());
  // Across the axis: outer loop counter-clockwise, hole clockwise, annulus area.
  const double z = 0.3, a = std::sqrt(small * small - z * z);
  SliceResult r = Cut(*accel, {0, 0, 1}, z);
  ASSERT_EQ(r.polylines.size(), 2u);
  double pos = 0, neg = 0;
  for (const Polyline& p : r.polylines) {
    ASSERT_TRUE(p.closed);
    const double ar = Area(p, {0, 0, 1});
    (ar > 0 ? pos : neg) += ar;
  }
  EXPECT_NEAR(pos, std::numbers::pi * (big + a) * (big + a), 0.01 * pos);
  EXPECT_NEAR(-neg, std::numbers::pi * (big - a) * (big - a), 0.01 * -neg);
  // Through the axis: two discs, both counter-clockwise.
  r = Cut(*accel, {0, 1, 0}, 0);
  ASSERT_EQ(r.polylines.size(), 2u);
  for (const Polyline& p : r.polylines) {
    EXPECT_TRUE(p.closed);
    EXPECT_NEAR(Area(p, {0, 1, 0}), std::numbers::pi * small * small, 0.01);
  }
}

TEST(SlicerOpen, ChainsRunFromBoundaryToBoundary) {
  const auto sheet = SliceAccel::Build(Sheet(1, 8).View());
  EXPECT_FALSE(sheet->IsClosed());
  SliceResult r = Cut(*sheet, {1, 0, 0}, 0.3);
  ASSERT_EQ(r.polylines.size(), 1u);
  const Polyline& p = r.polylines[0];
  EXPECT_FALSE(p.closed);
  EXPECT_NEAR(Length(p), 2, 1e-12);
  EXPECT_NEAR(std::abs(p.points.front().y), 1, 1e-12);
  EXPECT_NEAR(std::abs(p.points.back().y), 1, 1e-12);
  // Sheet facing +z, cut normal +x: direction n × f = x × z = -y.
  EXPECT_GT(p.points.front().y, p.points.back().y);

  // A box without its top: a U from rim to rim, whichever triangle the walk starts from.
  const auto cup = SliceAccel::Build(Box({0, 0, 0}, {1, 1, 1}, 3, true).View());
  EXPECT_EQ(cup->Report().boundary_edges, 12u);
  for (double x : {0.4, 0.55, 0.9}) {
    r = Cut(*cup, {1, 0, 0}, x);
    ASSERT_EQ(r.polylines.size(), 1u);
    const Polyline& u = r.polylines[0];
    EXPECT_FALSE(u.closed);
    EXPECT_NEAR(Length(u), 3, 1e-12);
    EXPECT_NEAR(u.points.front().z, 1, 1e-15);
    EXPECT_NEAR(u.points.back().z, 1, 1e-15);
  }
}

TEST(SlicerFace, RectangleClipsLoopsIntoPiecesInside) {
  const auto accel = SliceAccel::Build(Box({0, 0, 0}, {2, 2, 2}, 4).View());
  struct Case {
    Vec3 corner, u, v;
    std::size_t pieces;
    double length;
    bool closed;
  };
  const Case cases[] = {
      // Covers the whole square section: the loop stays closed.
      {{-1, -1, 1}, {4, 0, 0}, {0, 4, 0}, 1, 8, true},
      // A band across: the sides x = 0 and x = 2 between y = 0.5 and 1.5.
      {{-1, 0.5, 1}, {4, 0, 0}, {0, 1, 0}, 2, 2, false},
      // A corner region: one L-shaped piece.
      {{1, 1, 1}, {3, 0, 0}, {0, 3, 0}, 1, 2, false},
      // The diamond |x - 1| + |y - 1| <= 1.2: the middle 0.4 of each side.
      {{1, -0.2, 1}, {1.2, 1.2, 0}, {-1.2, 1.2, 0}, 4, 4 * 0.4, false},
      // Beside the solid: nothing.
      {{3, 3, 1}, {1, 0, 0}, {0, 1, 0}, 0, 0, false},
  };
  for (const Case& c : cases) {
    const CutFace face = CutFace::Rectangle(c.corner, c.u, c.v);
    const SliceResult r = Slice(*accel, Mat4d::Identity(), face);
    ASSERT_EQ(r.status, Status::kOk);
    ExpectWellFormed(r);
    ASSERT_EQ(r.polylines.size(), c.pieces);
    EXPECT_NEAR(TotalLength(r), c.length, 1e-12);
    for (const Polyline& p : r.polylines) {
      EXPECT_EQ(p.closed, c.closed);
      for (const Vec3& q : p.points) {
        // In-rectangle coordinates (u, v orthogonal and horizontal here).
        const Vec3 d{q.x - c.corner.x, q.y - c.corner.y, q.z - c.corner.z};
        const double s = (d.x * c.u.x + d.y * c.u.y) / (c.u.x * c.u.x + c.u.y * c.u.y);
        const double t = (d.x * c.v.x + d.y * c.v.y) / (c.v.x * c.v.x + c.v.y * c.v.y);
        EXPECT_GE(s, -1e-12);
        EXPECT_LE(s, 1 + 1e-12);
        EXPECT_GE(t, -1e-12);
        EXPECT_LE(t, 1 + 1e-12);
      }
    }
  }
}

TEST(SlicerPoints, TouchingAVertexGivesAnIsolatedPoint) {
  MeshData oct;
  const double pts[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& p : pts) oct.Add(p[0], p[1], p[2]);
  const std::uint32_t f[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                 {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  for (const auto& t : f) oct.Tri(t[0], t[1], t[2]);
  const auto accel = SliceAccel::Build(oct.View());
  ASSERT_TRUE(accel->IsClosed());
  for (double z : {1.0, -1.0}) {
    SliceResult r = Cut(*accel, {0, 0, 1}, z);
    EXPECT_TRUE(r.polylines.empty()) << z;
    ASSERT_EQ(r.points.size(), 1u) << z;
    EXPECT_EQ(r.points[0].z, z);
    EXPECT_EQ(r.points[0].x, 0);
    SliceOptions no_points;
    no_points.isolated_points = false;
    r = Slice(*accel, Mat4d::Identity(), CutFace::Plane({0, 0, z}, {0, 0, 1}), no_points);
    EXPECT_TRUE(r.points.empty());
    // A face beside the apex drops it.
    r = Slice(*accel, Mat4d::Identity(), CutFace::Rectangle({0.5, 0.5, z}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_TRUE(r.points.empty());
  }
  // The equator passes through four vertices: a closed square, no isolated point.
  const SliceResult r = Cut(*accel, {0, 0, 1}, 0);
  ASSERT_EQ(r.polylines.size(), 1u);
  EXPECT_EQ(r.polylines[0].points.size(), 4u);
  EXPECT_NEAR(Area(r.polylines[0], {0, 0, 1}), 2, 1e-15);
  EXPECT_TRUE(r.points.empty());
}

TEST(SlicerInput, BadTrianglesAreSkippedAndNeverYieldNonFinitePoints) {
  MeshData m = Box({0, 0, 0}, {1, 1, 1}, 2);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::uint32_t bad_nan = m.Add(nan, 0.5, 0.5), bad_inf = m.Add(0.5, inf, 0.5),
                      bad_big = m.Add(0.5, 0.5, 1e300);
  const std::uint32_t a = m.Add(0.2, 0.2, 0.5), b = m.Add(0.4, 0.4, 0.5), c = m.Add(0.8, 0.8, 0.5);
  const std::uint32_t count = static_cast<std::uint32_t>(m.pos.size() / 3);
  m.Tri(a, bad_nan, b);
  m.Tri(bad_inf, a, b);
  m.Tri(a, b, bad_big);
  m.Tri(a, b, count + 5);               // index past the array
  m.Tri(a, b, c);                       // zero area, loose inside the box
  m.Tri(a, a, b);                       // two corners the same
  m.Tri(m.idx[3], m.idx[4], m.idx[5]);  // a copy of the second box triangle
  m.Tri(m.idx[4], m.idx[5], m.idx[3]);  // the same again, rotated
  const auto accel = SliceAccel::Build(m.View());
  const BuildReport& rep = accel->Report();
  EXPECT_EQ(rep.status, Status::kOk);
  EXPECT_EQ(rep.skipped_non_finite, 3u);
  EXPECT_EQ(rep.skipped_bad_index, 1u);
  EXPECT_EQ(rep.skipped_degenerate, 1u);
  EXPECT_EQ(rep.skipped_duplicate, 2u);
  EXPECT_EQ(rep.triangles, 6u * 8u + 1u);
  for (double z : {0.3, 0.5, 0.5 + 1e-17, 0.75}) {
    const SliceResult r = Cut(*accel, {0, 0, 1}, z);
    ASSERT_EQ(r.status, Status::kOk);
    double closed_area = 0;
    for (const Polyline& p : r.polylines) {
      for (const Vec3& q : p.points) ASSERT_TRUE(std::isfinite(q.x + q.y + q.z));
      if (p.closed) closed_area += Area(p, {0, 0, 1});
    }
    // The box's own loop is intact; the loose sliver only adds a degenerate piece.
    EXPECT_NEAR(closed_area, 1, 1e-12) << z;
  }

  // Only garbage: an empty structure and empty cuts.
  MeshData junk;
  junk.Add(nan, nan, nan);
  junk.Add(1, 2, 3);
  junk.Add(1, 2, 3);
  junk.Tri(0, 1, 2);
  junk.Tri(1, 2, 1);
  junk.Tri(1, 2, 9);
  const auto empty = SliceAccel::Build(junk.View());
  EXPECT_TRUE(empty->Empty());
  EXPECT_EQ(Cut(*empty, {0, 0, 1}, 2).polylines.size(), 0u);

  const double partial[4] = {0, 0, 0, 1};
  const auto malformed = SliceAccel::Build({partial, {}});
  EXPECT_EQ(malformed->Report().status, Status::kInvalidInput);
  EXPECT_FALSE(malformed->Report().message.empty());
  EXPECT_TRUE(malformed->Empty());
}

// Dropped triangles are taken out in runs of 32768: a whole run of them must leave the box of
// the mesh, and with it the weld tolerance, as the kept triangles give it.
TEST(SlicerInput, LongRunsOfDroppedTrianglesLeaveTheBoxAndTheWeldAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MeshData shaken = Box({0, 0, 0}, {1, 1, 1}, 2);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> jitter(-1e-9, 1e-9);
  for (double& v : shaken.pos) v += jitter(rng);
  for (const int kind : {0, 1}) {  // non-finite corners, then two corners the same
    SCOPED_TRACE(kind == 0 ? "non-finite" : "degenerate");
    MeshData m;
    const std::uint32_t p = m.Add(kind == 0 ? nan : 0.5, 0.5, 0.5), q = m.Add(3, 0.5, 0.5);
    for (int t = 0; t < 70000; ++t) m.Tri(p, q, q);
    m.Append(shaken);
    for (const double tolerance : {0.0, 1e-7}) {
      BuildOptions o;
      o.weld_tolerance = tolerance;
      const auto accel = SliceAccel::Build(m.View(), o);
      ASSERT_EQ(accel->Report().triangles, 6u * 8u) << tolerance;
      EXPECT_NEAR(accel->BoxMin().x, 0, 1e-8);
      EXPECT_NEAR(accel->BoxMax().x, 1, 1e-8);
      EXPECT_NEAR(accel->BoxMax().z, 1, 1e-8);
      EXPECT_EQ(accel->IsClosed(), tolerance > 0) << tolerance;
    }
  }
}

TEST(SlicerInput, ZeroAreaTrianglesInsideTheSurfaceKeepLoopsClosed) {
  // Unit cube whose top front edge carries a midpoint: the front face is closed off by a
  // zero-area triangle along that edge, the top face fans around the midpoint.
  MeshData m;
  const double c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  for (const auto& p : c) m.Add(p[0], p[1], p[2]);
  const std::uint32_t mid = m.Add(0.5, 0, 1);
  const std::uint32_t tris[][3] = {
      {0, 2, 1},   {0, 3, 2},                  // bottom
      {0, 1, 5},   {0, 5, 4},   {4, 5, mid},   // front, then the sliver along the top edge
      {1, 2, 6},   {1, 6, 5},                  // right
      {2, 3, 7},   {2, 7, 6},                  // back
      {3, 0, 4},   {3, 4, 7},                  // left
      {4, mid, 7}, {mid, 6, 7}, {mid, 5, 6}};  // top
  for (const auto& t : tris) m.Tri(t[0], t[1], t[2]);
  const auto accel = SliceAccel::Build(m.View());
  ASSERT_TRUE(accel->IsClosed());
  for (double x : {0.3, 0.5, 0.7}) {
    const SliceResult r = Cut(*accel, {1, 0, 0}, x);
    ASSERT_EQ(r.polylines.size(), 1u) << x;
    EXPECT_TRUE(r.polylines[0].closed);
    EXPECT_NEAR(Area(r.polylines[0], {1, 0, 0}), 1, 1e-12);
  }
}

TEST(SlicerTopology, NonManifoldEdgeAndWeldingChoices) {
  // Two cubes sharing one edge (x = y = 1): the section is two squares touching at a point.
  MeshData twin = Box({0, 0, 0}, {1, 1, 1}, 1);
  twin.Append(Box({1, 1, 0}, {2, 2, 1}, 1));
  const auto accel = SliceAccel::Build(twin.View());
  EXPECT_EQ(accel->Report().non_manifold_edges, 1u);
  EXPECT_EQ(accel->Report().boundary_edges, 0u);
  for (double z : {0.25, 0.5, 0.8}) {
    const SliceResult r = Cut(*accel, {0, 0, 1}, z);
    double area = 0;
    for (const Polyline& p : r.polylines) {
      EXPECT_TRUE(p.closed);
      area += Area(p, {0, 0, 1});
    }
    EXPECT_FALSE(r.polylines.empty());
    EXPECT_NEAR(area, 2, 1e-12);
    EXPECT_NEAR(TotalLength(r), 8, 1e-12);
  }

  // Corners shaken by 1e-9: an exact weld leaves cracks, a tolerant weld closes them.
  MeshData shaken = Box({0, 0, 0}, {1, 1, 1}, 2);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-1e-9, 1e-9);
  for (double& v : shaken.pos) v += jitter(rng);
  const auto cracked = SliceAccel::Build(shaken.View());
  EXPECT_GT(cracked->Report().boundary_edges, 0u);
  BuildOptions weld;
  weld.weld_tolerance = 1e-7;
  const auto welded = SliceAccel::Build(shaken.View(), weld);
  EXPECT_TRUE(welded->IsClosed());
  const SliceResult r = Cut(*welded, {0, 0, 1}, 0.3);
  ASSERT_EQ(r.polylines.size(), 1u);
  EXPECT_TRUE(r.polylines[0].closed);
  EXPECT_NEAR(Area(r.polylines[0], {0, 0, 1}), 1, 1e-7);
}

TEST(SlicerTopology, MixedWindingFollowsTheSmallestTriangle) {
  // Box faces come x = 0 first (holding triangle 0), then x = 1, ...; 8 triangles per face.
  for (const std::size_t flipped_face : {1u, 0u}) {
    MeshData m = Box({0, 0, 0}, {1, 1, 1}, 2);
    for (std::size_t t = 8 * flipped_face; t < 8 * (flipped_face + 1); ++t)
      std::swap(m.idx[3 * t + 1], m.idx[3 * t + 2]);
    const auto accel = SliceAccel::Build(m.View());
    EXPECT_TRUE(accel->IsClosed());
    for (double z : {0.3, 0.5, 0.8}) {
      const SliceResult r = Cut(*accel, {0, 0, 1}, z);
      ASSERT_EQ(r.polylines.size(), 1u);
      EXPECT_TRUE(r.polylines[0].closed);
      EXPECT_NEAR(Area(r.polylines[0], {0, 0, 1}), flipped_face == 0 ? -1 : 1, 1e-12);
    }
  }
}

TEST(SlicerTopology, FinOnASheetGivesOpenPiecesOfTheRightLength) {
  // A vertical fin standing on the sheet's line x = 0: that line's edges have three triangles.
  MeshData m = Sheet(1, 8);
  MeshData fin;
  for (int j = 0; j <= 8; ++j)
    for (int k = 0; k <= 4; ++k) fin.Add(0, -1 + 2.0 * j / 8, k / 4.0);
  for (int j = 0; j < 8; ++j)
    for (int k = 0; k < 4; ++k) {
      const auto at = [](int a, int b) { return static_cast<std::uint32_t>(a * 5 + b); };
      fin.Tri(at(j, k), at(j + 1, k), at(j + 1, k + 1));
      fin.Tri(at(j, k), at(j + 1, k + 1), at(j, k + 1));
    }
  m.Append(fin);
  const auto accel = SliceAccel::Build(m.View());
  EXPECT_EQ(accel->Report().non_manifold_edges, 8u);
  const SliceResult r = Cut(*accel, {0, 1, 0}, 0.3);
  ASSERT_FALSE(r.polylines.empty());
  EXPECT_LE(r.polylines.size(), 2u);
  EXPECT_NEAR(TotalLength(r), 3, 1e-12);
  for (const Polyline& p : r.polylines) {
    EXPECT_FALSE(p.closed);
    // Every end lies on the mesh's boundary or at the junction x = z = 0.
    for (const Vec3& q : {p.points.front(), p.points.back()})
      EXPECT_TRUE(std::abs(std::abs(q.x) - 1) < 1e-12 || std::abs(q.z - 1) < 1e-12 ||
                  (q.x == 0 && q.z == 0));
  }
}

bool SameBits(const std::vector<SliceResult>& a, const std::vector<SliceResult>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].polylines.size() != b[i].polylines.size() || a[i].points.size() != b[i].points.size())
      return false;
    for (std::size_t j = 0; j < a[i].polylines.size(); ++j) {
      const auto& p = a[i].polylines[j];
      const auto& q = b[i].polylines[j];
      if (p.closed != q.closed || p.points.size() != q.points.size()) return false;
      if (std::memcmp(p.points.data(), q.points.data(), p.points.size() * sizeof(Vec3)) != 0)
        return false;
    }
    if (!a[i].points.empty() &&
        std::memcmp(a[i].points.data(), b[i].points.data(), a[i].points.size() * sizeof(Vec3)) != 0)
      return false;
  }
  return true;
}

Vec3 Scale(const Vec3& a, double k) {
  return {a.x * k, a.y * k, a.z * k};
}

Mat4d Rotation(const Vec3& axis, double angle, const Vec3& t) {
  const Vec3 a = Unit(axis);
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  Mat4d m;
  const double r[3][3] = {{c + a.x * a.x * k, a.x * a.y * k - a.z * s, a.x * a.z * k + a.y * s},
                          {a.y * a.x * k + a.z * s, c + a.y * a.y * k, a.y * a.z * k - a.x * s},
                          {a.z * a.x * k - a.y * s, a.z * a.y * k + a.x * s, c + a.z * a.z * k}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = r[i][j];
  m(0, 3) = t.x;
  m(1, 3) = t.y;
  m(2, 3) = t.z;
  return m;
}

TEST(SlicerTransform, MeshToWorldMatrixPlacesTheSection) {
  const MeshData torus = Torus(3, 1, 64, 32);
  const auto local = SliceAccel::Build(torus.View());
  const Mat4d m = Rotation({1, 2, 3}, 0.7, {5, -2, 7});
  MeshData moved = torus;
  for (std::size_t i = 0; i < moved.pos.size(); i += 3) {
    const double x = torus.pos[i], y = torus.pos[i + 1], z = torus.pos[i + 2];
    for (int r = 0; r < 3; ++r)
      moved.pos[i + r] = m(r, 0) * x + m(r, 1) * y + m(r, 2) * z + m(r, 3);
  }
  const auto world = SliceAccel::Build(moved.View());
  const Vec3 n = Unit({0.3, -1, 0.45});
  const double c = 0.5 * (n.x * 5 - n.y * 2 + n.z * 7) + 0.123;
  const SliceResult a = Cut(*local, n, c, m);
  const SliceResult b = Cut(*world, n, c);
  ASSERT_FALSE(a.polylines.empty());
  ASSERT_EQ(a.polylines.size(), b.polylines.size());
  for (std::size_t i = 0; i < a.polylines.size(); ++i) {
    EXPECT_EQ(a.polylines[i].closed, b.polylines[i].closed);
    EXPECT_NEAR(Length(a.polylines[i]), Length(b.polylines[i]), 1e-9);
    EXPECT_NEAR(Area(a.polylines[i], n), Area(b.polylines[i], n), 1e-9);
  }
  ExpectOnPlane(a, n, c, 1e-12 * 20);

  // A mirror keeps outer loops counter-clockwise about the cutting normal.
  const auto box = SliceAccel::Build(Box({0, 0, 0}, {2, 3, 4}, 2).View());
  Mat4d mirror;
  mirror(0, 0) = -1;
  mirror(0, 3) = 10;
  const SliceResult mr = Cut(*box, {0, 0, 1}, 1.1, mirror);
  ASSERT_EQ(mr.polylines.size(), 1u);
  EXPECT_NEAR(Area(mr.polylines[0], {0, 0, 1}), 6, 1e-12);
  for (const Vec3& q : mr.polylines[0].points) {
    EXPECT_GE(q.x, 8 - 1e-12);
    EXPECT_LE(q.x, 10 + 1e-12);
  }
}

TEST(SlicerFace, AdjacentFacesSplitTheCutOfTheirUnion) {
  // A placed torus cut by two faces side by side and by the face they make together.
  const auto accel = SliceAccel::Build(Torus(3, 1, 64, 32).View());
  const Mat4d m = Rotation({2, -1, 1}, 1.1, {-4, 3, 2});
  const Vec3 o{-8, 1, 3}, u{5, 2, 1}, v{-1, 3, -1};  // not orthogonal: a parallelogram
  const Vec3 u2{2 * u.x, 2 * u.y, 2 * u.z};
  const Vec3 mid{o.x + u.x, o.y + u.y, o.z + u.z};
  const SliceResult left = Slice(*accel, m, CutFace::Rectangle(o, u, v));
  const SliceResult right = Slice(*accel, m, CutFace::Rectangle(mid, u, v));
  const SliceResult both = Slice(*accel, m, CutFace::Rectangle(o, u2, v));
  for (const SliceResult* r : {&left, &right, &both}) ExpectWellFormed(*r);
  ASSERT_FALSE(left.polylines.empty());
  ASSERT_FALSE(right.polylines.empty());
  EXPECT_NEAR(TotalLength(left) + TotalLength(right), TotalLength(both), 1e-9);
  // A face around everything equals the unbounded plane, bit for bit.
  const Vec3 n = Unit({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
  const Vec3 big_u = Scale(Unit(u), 100),
             big_v = Scale(
                 Unit({n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x}), 100);
  const Vec3 corner{o.x - 0.5 * (big_u.x + big_v.x), o.y - 0.5 * (big_u.y + big_v.y),
                    o.z - 0.5 * (big_u.z + big_v.z)};
  const auto plane = SliceMany(*accel, m, std::vector<CutFace>{{corner, big_u, big_v, false}});
  const auto face =
      SliceMany(*accel, m, std::vector<CutFace>{CutFace::Rectangle(corner, big_u, big_v)});
  ASSERT_FALSE(plane[0].polylines.empty());
  EXPECT_TRUE(SameBits(plane, face));
}

TEST(SlicerInput, BadMatrixOrFaceIsReportedNotCut) {
  const auto accel = SliceAccel::Build(Box({0, 0, 0}, {1, 1, 1}, 1).View());
  Mat4d nan_m;
  nan_m(1, 2) = std::numeric_limits<double>::quiet_NaN();
  Mat4d projective;
  projective(3, 0) = 0.5;
  const CutFace plane = CutFace::Plane({0, 0, 0.5}, {0, 0, 1});
  for (const Mat4d& m : {nan_m, projective}) {
    const SliceResult r = Slice(*accel, m, plane);
    EXPECT_EQ(r.status, Status::kInvalidInput);
    EXPECT_FALSE(r.message.empty());
    EXPECT_TRUE(r.polylines.empty());
  }
  const CutFace flat = CutFace::Rectangle({0, 0, 0.5}, {1, 1, 0}, {2, 2, 0});
  EXPECT_EQ(Slice(*accel, Mat4d::Identity(), flat).status, Status::kInvalidInput);
  EXPECT_EQ(Slice(*accel, Mat4d::Identity(), CutFace::Plane({0, 0, 0}, {0, 0, 0})).status,
            Status::kInvalidInput);
  Mat4d huge;
  huge(0, 0) = 1.5e308;
  huge(0, 1) = 1.5e308;
  EXPECT_EQ(Slice(*accel, huge, CutFace::Plane({0, 0, 0.5}, {0, 0, 1})).status,
            Status::kInvalidInput);
  // A null job gives an empty result in its slot.
  const SliceJob jobs[2] = {{nullptr, Mat4d::Identity(), plane},
                            {accel.get(), Mat4d::Identity(), plane}};
  const auto rs = SliceMany(jobs);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_TRUE(rs[0].polylines.empty());
  EXPECT_EQ(rs[1].polylines.size(), 1u);
}

TEST(SlicerTopology, TangledSoupKeepsEverySegmentOnce) {
  // Random triangles over few vertices: edges shared by many triangles, mixed windings. Each
  // triangle the plane crosses must give its one segment, whatever the chaining did.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int round = 0; round < 20; ++round) {
    MeshData m;
    for (int i = 0; i < 30; ++i) m.Add(u(rng), u(rng), u(rng));
    std::uniform_int_distribution<std::uint32_t> pick(0, 29);
    std::set<std::array<std::uint32_t, 3>> seen;
    while (m.idx.size() < 3 * 150) {
      std::array<std::uint32_t, 3> t{pick(rng), pick(rng), pick(rng)};
      if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
      std::array<std::uint32_t, 3> key = t;
      std::sort(key.begin(), key.end());
      if (!seen.insert(key).second) continue;
      m.Tri(t[0], t[1], t[2]);
    }
    const auto accel = SliceAccel::Build(m.View());
    ASSERT_EQ(accel->TriangleCount(), 150u);
    const Vec3 n = Unit({u(rng), u(rng), u(rng)});
    const double c = 0.5 * u(rng);
    // Near ends of random pieces are not cracks: joining them would move points.
    SliceOptions keep;
    keep.join_tolerance = 0;
    const SliceResult r = Slice(*accel, Mat4d::Identity(), CutFace::Plane(Scale(n, c), n), keep);
    ExpectWellFormed(r);
    double expected = 0;
    for (std::size_t t = 0; t < m.idx.size(); t += 3) {
      Vec3 hits[2];
      int count = 0;
      for (int k = 0; k < 3; ++k) {
        const double* a = &m.pos[3 * m.idx[t + k]];
        const double* b = &m.pos[3 * m.idx[t + (k + 1) % 3]];
        const double da = a[0] * n.x + a[1] * n.y + a[2] * n.z - c;
        const double db = b[0] * n.x + b[1] * n.y + b[2] * n.z - c;
        if ((da < 0) == (db < 0)) continue;
        const double s = da / (da - db);
        hits[count++] = {a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]),
                         a[2] + s * (b[2] - a[2])};
      }
      if (count == 2) expected += testing::Dist(hits[0], hits[1]);
    }
    EXPECT_NEAR(TotalLength(r), expected, 1e-9) << round;
  }
}

TEST(SlicerDeterminism, SameBitsForAnyThreadCount) {
  // Large enough for the parallel build paths, shuffled as soup so welding does real work.
  const MeshData torus = Torus(3, 1, 320, 160);
  MeshData soup;
  for (std::uint32_t i : torus.idx)
    soup.Add(torus.pos[3 * i], torus.pos[3 * i + 1], torus.pos[3 * i + 2]);
  for (std::uint32_t i = 0; i < torus.idx.size(); i += 3) soup.Tri(i, i + 1, i + 2);
  BuildOptions one;
  one.max_threads = 1;
  const auto serial = SliceAccel::Build(soup.View(), one);
  const auto parallel = SliceAccel::Build(soup.View());
  ASSERT_TRUE(serial->IsClosed());
  EXPECT_EQ(serial->VertexCount(), 320u * 160u);

  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<CutFace> faces;
  for (int i = 0; i < 24; ++i) {
    const Vec3 n = Unit({u(rng), u(rng), u(rng)});
    const Vec3 p{2 * u(rng), 2 * u(rng), 0.5 * u(rng)};
    if (i % 3 == 0) {
      faces.push_back(CutFace::Rectangle(p, {3 * n.y, -3 * n.x, 0},
                                         {n.x * n.z, n.y * n.z, -(n.x * n.x + n.y * n.y)}));
    } else {
      faces.push_back(CutFace::Plane(p, n));
    }
  }
  faces.push_back(CutFace::Plane({0, 0, 0}, {0, 0, 1}));  // through a vertex ring
  const Mat4d m = Rotation({1, -1, 2}, 0.4, {1, 2, 3});
  const auto ref = SliceMany(*serial, m, faces, {}, 1);
  for (const SliceResult& r : ref) ExpectWellFormed(r);
  EXPECT_TRUE(SameBits(ref, SliceMany(*serial, m, faces, {}, 0)));
  EXPECT_TRUE(SameBits(ref, SliceMany(*parallel, m, faces, {}, 5)));
  std::vector<SliceResult> one_by_one;
  for (const CutFace& f : faces) one_by_one.push_back(Slice(*parallel, m, f));
  EXPECT_TRUE(SameBits(ref, one_by_one));
  // The soup lists its corners in order, which the build takes as the welded triangles; with the
  // list given twice (the triangles on the first copy) it goes the general way, to the same
  // structure.
  MeshData twice = soup;
  for (std::size_t i = 0; i < soup.pos.size(); i += 3)
    twice.Add(soup.pos[i], soup.pos[i + 1], soup.pos[i + 2]);
  const auto general = SliceAccel::Build(twice.View(), one);
  EXPECT_EQ(general->VertexCount(), serial->VertexCount());
  for (const auto& a : {serial, parallel}) {
    EXPECT_EQ(a->BoxMin().x, general->BoxMin().x);
    EXPECT_EQ(a->BoxMin().y, general->BoxMin().y);
    EXPECT_EQ(a->BoxMin().z, general->BoxMin().z);
    EXPECT_EQ(a->BoxMax().x, general->BoxMax().x);
    EXPECT_EQ(a->BoxMax().y, general->BoxMax().y);
    EXPECT_EQ(a->BoxMax().z, general->BoxMax().z);
    EXPECT_EQ(a->SphereRadius(), general->SphereRadius());
  }
  EXPECT_TRUE(SameBits(ref, SliceMany(*general, m, faces, {}, 1)));
  std::size_t lines = 0;
  for (const SliceResult& r : ref) lines += r.polylines.size();
  EXPECT_GT(lines, faces.size() / 2);
}

}  // namespace
}  // namespace nuv::slicer

namespace nuv::slicer {
namespace {

// The box [-1, 1]³ with its +x face made apart from the rest: that face as a finer grid (its
// vertices in the middle of the neighbours' edges: T-junctions), pushed out by gap.
MeshData CrackedBox(int fine, double gap) {
  const MeshData coarse = testing::Box({-1, -1, -1}, {1, 1, 1}, 1);
  const MeshData dense = testing::Box({-1, -1, -1}, {1, 1, 1}, fine);
  MeshData m;
  const auto on_x_face = [](const MeshData& d, std::size_t t) {
    for (int k = 0; k < 3; ++k)
      if (d.pos[3 * d.idx[t + k]] != 1.0) return false;
    return true;
  };
  for (std::size_t t = 0; t < coarse.idx.size(); t += 3) {
    if (on_x_face(coarse, t)) continue;
    std::uint32_t v[3];
    for (int k = 0; k < 3; ++k) {
      const double* p = &coarse.pos[3 * coarse.idx[t + k]];
      v[k] = m.Add(p[0], p[1], p[2]);
    }
    m.Tri(v[0], v[1], v[2]);
  }
  for (std::size_t t = 0; t < dense.idx.size(); t += 3) {
    if (!on_x_face(dense, t)) continue;
    std::uint32_t v[3];
    for (int k = 0; k < 3; ++k) {
      const double* p = &dense.pos[3 * dense.idx[t + k]];
      v[k] = m.Add(p[0] + gap, p[1], p[2]);
    }
    m.Tri(v[0], v[1], v[2]);
  }
  return m;
}

TEST(SlicerCracks, PiecesWhoseEndsMeetCloseTheLoop) {
  const double diagonal = 2 * std::sqrt(3.0);
  struct Case {
    int fine;
    double gap;  // fraction of the diagonal
  };
  for (const Case c :
       {Case{1, 1e-14}, Case{1, 1e-6}, Case{1, 1e-4}, Case{3, 0.0}, Case{3, 1e-6}, Case{4, 1e-4}}) {
    const MeshData m = CrackedBox(c.fine, c.gap * diagonal);
    const auto accel = SliceAccel::Build(m.View());
    ASSERT_FALSE(accel->IsClosed());
    for (const double z : {0.1, -0.5, 0.0}) {
      const SliceResult r = Cut(*accel, {0, 0, 1}, z);
      ASSERT_EQ(r.polylines.size(), 1u) << c.fine << " " << c.gap << " z " << z;
      EXPECT_TRUE(r.polylines[0].closed) << c.fine << " " << c.gap << " z " << z;
      EXPECT_NEAR(testing::Area(r.polylines[0], {0, 0, 1}), 4.0, 4.0 * 4 * c.gap * diagonal + 1e-12)
          << c.fine << " " << c.gap << " z " << z;
    }
  }
}

TEST(SlicerCracks, FarEndsStayOpen) {
  // A gap of a hundredth of the size is a hole in the surface, not a crack.
  const MeshData m = CrackedBox(1, 0.01 * 2 * std::sqrt(3.0));
  const auto accel = SliceAccel::Build(m.View());
  const SliceResult r = Cut(*accel, {0, 0, 1}, 0.1);
  ASSERT_EQ(r.polylines.size(), 2u);
  EXPECT_FALSE(r.polylines[0].closed);
  EXPECT_FALSE(r.polylines[1].closed);
}

}  // namespace
}  // namespace nuv::slicer

namespace nuv::slicer {
namespace {

// The box [-1, 1]³ and a flap hanging from its vertical edge at x = y = 1: that edge has three
// triangles. The flap comes first in the mesh so its pieces have the smallest keys.
MeshData BoxWithFlap(bool flap_reversed) {
  MeshData m;
  const std::uint32_t a = m.Add(1, 1, -1), b = m.Add(1, 1, 1), c = m.Add(2, 2, 1),
                      d = m.Add(2, 2, -1);
  if (flap_reversed) {
    m.Tri(a, c, b);
    m.Tri(a, d, c);
  } else {
    m.Tri(a, b, c);
    m.Tri(a, c, d);
  }
  m.Append(testing::Box({-1, -1, -1}, {1, 1, 1}, 1));
  return m;
}

TEST(SlicerNonManifold, JunctionPrefersTheContinuationThatClosesALoop) {
  for (const bool reversed : {false, true}) {
    const auto accel = SliceAccel::Build(BoxWithFlap(reversed).View());
    ASSERT_EQ(accel->Report().non_manifold_edges, 1u);
    for (const double z : {0.1, -0.3, 0.7}) {
      const SliceResult r = Cut(*accel, {0, 0, 1}, z);
      ASSERT_EQ(r.polylines.size(), 2u) << reversed << " z " << z;
      const Polyline* loop = nullptr;
      const Polyline* flap = nullptr;
      for (const Polyline& p : r.polylines) (p.closed ? loop : flap) = &p;
      ASSERT_TRUE(loop && flap) << reversed << " z " << z;
      EXPECT_NEAR(testing::Area(*loop, {0, 0, 1}), 4.0, 1e-12) << reversed << " z " << z;
      EXPECT_NEAR(testing::Length(*flap), std::sqrt(2.0), 1e-12) << reversed << " z " << z;
    }
  }
}

}  // namespace
}  // namespace nuv::slicer

namespace nuv::slicer {
namespace {

TEST(SlicerCracks, ScanJoinsLikeTheStructureWhenThePlaneMeetsAPartOnly) {
  // A cracked box (gap 0.01) and, far off, a small triangle the plane misses: given the mesh's
  // size, the scan joins as the structure does.
  MeshData m = CrackedBox(1, 0.01);
  const std::uint32_t a = m.Add(100, 100, 100), b = m.Add(101, 100, 100), c = m.Add(100, 101, 100);
  m.Tri(a, b, c);
  const auto accel = SliceAccel::Build(m.View());
  const CutFace face = CutFace::Plane({0, 0, 0.1}, {0, 0, 1});
  const SliceResult built = Slice(*accel, Mat4d::Identity(), face);
  SliceOptions whole;
  whole.join_size = std::sqrt(3.0) * 102;  // the mesh's box diagonal, about
  const SliceResult scanned = SliceScan(m.View(), Mat4d::Identity(), face, whole);
  ASSERT_EQ(built.polylines.size(), 1u);
  EXPECT_TRUE(built.polylines[0].closed);
  ASSERT_EQ(scanned.polylines.size(), built.polylines.size());
  EXPECT_EQ(scanned.polylines[0].closed, built.polylines[0].closed);
  EXPECT_EQ(scanned.polylines[0].points.size(), built.polylines[0].points.size());
}

}  // namespace
}  // namespace nuv::slicer
