// Contact loops: the grouping of contact pieces, and the contact pieces of real meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>

#include "NUVCheckContact.h"
#include "NUVClashGeometry.h"
#include "clash_shapes.h"

namespace {

// What Measure finds for one loop. A loop without points keeps these starting values.
struct LoopShape {
  double area = 0;                          // of the polygon through the loop's points, in order
  double perimeter = 0;                     // closing edge included
  double minRadius = 1e300, maxRadius = 0;  // distance to (cx, cy) in the xy plane
};

// Treats the loop as a closed polygon. nx, ny and nz add up to twice its area vector (Newell's
// method), so the area is right for a plane of any tilt and either direction of travel. For the
// square (0,0), (1,0), (1,1), (0,1) the nz terms are 0, 0, 2, 0, which gives 0.5 * 2 = 1.
LoopShape Measure(const NUVCheckContact& c, int loop, double cx = 0, double cy = 0) {
  const NUVRawCollint idx = c.GetListOfPointsInALoop(loop);
  const double* p = c.GetPoints();
  LoopShape s;
  double nx = 0, ny = 0, nz = 0;
  const int m = idx.Size();
  for (int i = 1; i <= m; ++i) {
    const double* a = p + 3 * idx[i];
    // The index list counts from 1, hence i % m + 1 for the next point: with m = 4, i = 3 gives 4
    // and i = 4 wraps to 1, the closing edge.
    const double* b = p + 3 * idx[i % m + 1];
    nx += (a[1] - b[1]) * (a[2] + b[2]);
    ny += (a[2] - b[2]) * (a[0] + b[0]);
    nz += (a[0] - b[0]) * (a[1] + b[1]);
    s.perimeter += std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    const double r = std::hypot(a[0] - cx, a[1] - cy);
    s.minRadius = std::min(s.minRadius, r), s.maxRadius = std::max(s.maxRadius, r);
  }
  s.area = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
  return s;
}

// Every loop point lies on the plane x = value (or y, z).
bool AllOnPlane(const NUVCheckContact& c, int loop, int axis, double value, double tol) {
  const NUVRawCollint idx = c.GetListOfPointsInALoop(loop);
  for (int i : idx)
    if (std::fabs(c.GetPoints()[3 * i + axis] - value) > tol) return false;
  // An empty list fails, so a loop number that does not exist cannot pass as lying on the plane.
  return idx.Size() > 0;
}

}  // namespace

TEST(CheckContact, ShuffledReversedSegmentsOfTwoSquaresGiveTwoClosedLoops) {
  // Two squares, 4 pieces per side, given in random order and direction.
  std::vector<std::array<double, 6>> pieces;
  auto square = [&](double x0, double y0, double side) {
    const double c[5][2] = {
        {x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
    for (int e = 0; e < 4; ++e)
      for (int k = 0; k < 4; ++k) {
        // Quarter steps are exact in doubles, so neighbouring pieces share their end exactly: k =
        // 1 ends at 0.5, where k = 2 starts.
        const double t0 = k / 4.0, t1 = (k + 1) / 4.0;
        auto at = [&](double t, int d) { return c[e][d] + (c[e + 1][d] - c[e][d]) * t; };
        pieces.push_back({at(t0, 0), at(t0, 1), 0.0, at(t1, 0), at(t1, 1), 0.0});
      }
  };
  square(0, 0, 1000);
  square(3000, 0, 500);
  std::mt19937 rng(7);
  std::shuffle(pieces.begin(), pieces.end(), rng);
  std::vector<double> pts;
  for (auto& p : pieces) {
    if (rng() & 1) std::swap_ranges(p.begin(), p.begin() + 3, p.begin() + 3);
    pts.insert(pts.end(), p.begin(), p.end());
  }
  NUVCheckContact c;
  ASSERT_EQ(c.Process(int(pts.size() / 3), pts.data(), NUVCheckContact::kSegments), 2);
  std::multiset<double> areas;
  for (int l = 0; l < 2; ++l) {
    EXPECT_EQ(c.IsLoopClosed(l), 1);
    // A square's 16 pieces bring 32 points, and each position is given by two pieces, so 16 remain
    // once coincident points merge.
    EXPECT_EQ(c.GetListOfPointsInALoop(l).Size(), 16);
    areas.insert(Measure(c, l).area);
  }
  // The multiset sorts the areas, 500 * 500 before 1000 * 1000, so the check does not depend on
  // which loop is numbered first.
  EXPECT_NEAR(*areas.begin(), 250000.0, 1e-6);
  EXPECT_NEAR(*areas.rbegin(), 1000000.0, 1e-6);
  // Same input, same output.
  NUVCheckContact again;
  again.Process(int(pts.size() / 3), pts.data(), NUVCheckContact::kSegments);
  for (int l = 0; l < 2; ++l)
    EXPECT_EQ(c.GetListOfPointsInALoop(l), again.GetListOfPointsInALoop(l));
}

TEST(CheckContact, GraphKindsAndInvalidInput) {
  // One input and what Process must make of it. In the table, mode 1 takes the points in pairs as
  // segments and mode 0 joins them in sequence; first holds indices into points.
  struct Case {
    const char* name;
    std::vector<double> points;
    int mode;
    int loops;
    std::vector<int> first;  // points of loop 0
    int closed;
  };
  const double nan = std::nan("");
  // Merged points go by the index of the earliest one. In the open chain points 1 and 2 coincide,
  // so the path is 0, 1, 3; in the star points 0, 2 and 4 are the centre, which leaves 0 and the
  // tips 1, 3 and 5. In the tolerance case both segments join points 0 and 1, and one edge given
  // twice does not count as a closed loop.
  const std::vector<Case> cases = {
      {"open chain from its lower end", {2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}, 1, 1, {0, 1, 3}, 0},
      {"polyline closing on itself", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0}, 0, 1, {0, 1, 2}, 1},
      {"branching star",
       {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0},
       1,
       1,
       {0, 1, 3, 5},
       0},
      {"degenerate segment is one point", {5, 5, 5, 5, 5, 5}, 1, 1, {0}, 0},
      {"non-finite point left out", {0, 0, 0, nan, 0, 0, 3, 3, 3}, 1, 2, {0}, 0},
      {"odd last point stands alone", {0, 0, 0, 1, 0, 0, 9, 9, 9}, 1, 2, {0, 1}, 0},
      {"points within tolerance merge",
       {0, 0, 0, 100, 0, 0, 100, 1e-9, 0, 0, 0, 1e-9},
       1,
       1,
       {0, 1},
       0},
      {"empty", {}, 1, 0, {}, 0},
  };
  for (const Case& k : cases) {
    NUVCheckContact c;
    EXPECT_EQ(c.Process(int(k.points.size() / 3), k.points.data(), k.mode), k.loops) << k.name;
    if (k.loops > 0) {
      NUVRawCollint got = c.GetListOfPointsInALoop(0);
      EXPECT_EQ(std::vector<int>(got.begin(), got.end()), k.first) << k.name;
      EXPECT_EQ(c.IsLoopClosed(0), k.closed) << k.name;
    }
  }
  NUVCheckContact c;
  EXPECT_EQ(c.Process(-1, nullptr, 1), -1);
  EXPECT_EQ(c.Process(2, nullptr, 1), -1);
  const double p[6] = {0, 0, 0, 1, 1, 1};
  EXPECT_EQ(c.Process(2, p, 7), -1);
  // This object has been given only refused input, so it holds no loop; asking for loop 0, -1 or 3
  // gives an empty list or 0.
  EXPECT_EQ(c.GetNumOfLoops(), 0);
  EXPECT_EQ(c.GetListOfPointsInALoop(0).Size(), 0);
  EXPECT_EQ(c.GetListOfPointsInALoop(-1).Size(), 0);
  EXPECT_EQ(c.IsLoopClosed(3), 0);
}

TEST(ClashContact, TouchingBoxesGiveTheBoundaryOfTheSharedFace) {
  // B rests on A's face x = 10 over the square y, z in [2.5, 7.5]: the contact is that square's
  // boundary, whatever the diagonals of the two faces.
  const NUVClashMesh a = clash_shapes::Box(0, 0, 0, 10, 10, 10);
  const NUVClashMesh b = clash_shapes::Box(10, 2.5, 2.5, 20, 7.5, 7.5);
  const std::vector<double> seg = NUVClashContactSegments(a, b);
  ASSERT_FALSE(seg.empty());
  NUVCheckContact c;
  ASSERT_EQ(c.Process(int(seg.size() / 3), seg.data(), NUVCheckContact::kSegments), 1);
  EXPECT_EQ(c.IsLoopClosed(0), 1);
  EXPECT_TRUE(AllOnPlane(c, 0, 0, 10.0, 1e-9));
  const LoopShape s = Measure(c, 0);
  EXPECT_NEAR(s.area, 25.0, 1e-9);
  EXPECT_NEAR(s.perimeter, 20.0, 1e-9);
}

TEST(ClashContact, PenetratingAndSeparateContactsGiveOneLoopEach) {
  // One mesh of two boxes: the first sinks 1 mm into A's top face, the second rests on A's side.
  const NUVClashMesh a = clash_shapes::Box(0, 0, 0, 100, 100, 100);
  NUVClashMesh b;
  clash_shapes::AddBox(b, 10, 10, 99, 30, 40, 120);
  // AddBox offsets its indices by the vertices already present, so this box uses vertices 8 to 15
  // of the same mesh.
  clash_shapes::AddBox(b, 100, 60, 60, 150, 70, 90);
  const std::vector<double> seg = NUVClashContactSegments(a, b);
  NUVCheckContact c;
  // The sunk box gives its loop where its side walls cross A's top at z = 100. Its bottom at z =
  // 99 is inside A and touches no face, so it adds no loop.
  ASSERT_EQ(c.Process(int(seg.size() / 3), seg.data(), NUVCheckContact::kSegments), 2);
  std::vector<double> areas;
  for (int l = 0; l < 2; ++l) {
    EXPECT_EQ(c.IsLoopClosed(l), 1) << l;
    areas.push_back(Measure(c, l).area);
  }
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 300.0, 1e-9);  // 10 x 30 on x = 100
  EXPECT_NEAR(areas[1], 600.0, 1e-9);  // 20 x 30 on z = 100
}

TEST(ClashContact, RingThroughAPlateGivesItsTwoCircles) {
  const int n = 48;
  const double inner = 30, outer = 50;
  const NUVClashMesh plate = clash_shapes::Box(-100, -100, -10, 100, 100, 0);
  const NUVClashMesh ring = clash_shapes::Ring(0, 0, inner, outer, -5, 20, n);
  // The ring runs from z = -5 to 20, so its outer and inner walls cross the plate's top at z = 0,
  // while its lower end stays inside the plate, above the face at z = -10.
  const std::vector<double> seg = NUVClashContactSegments(plate, ring);
  NUVCheckContact c;
  ASSERT_EQ(c.Process(int(seg.size() / 3), seg.data(), NUVCheckContact::kSegments), 2);
  std::vector<LoopShape> shapes;
  for (int l = 0; l < 2; ++l) {
    EXPECT_EQ(c.IsLoopClosed(l), 1);
    EXPECT_TRUE(AllOnPlane(c, l, 2, 0.0, 1e-9));
    shapes.push_back(Measure(c, l));
  }
  std::sort(shapes.begin(), shapes.end(),
            [](const LoopShape& x, const LoopShape& y) { return x.area < y.area; });
  // Each circle is the ring's n-gon: its points lie between the apothem and the radius, and its
  // area is the n-gon's.
  const double k = 0.5 * n * std::sin(2 * std::numbers::pi / n);
  for (int i = 0; i < 2; ++i) {
    const double r = i == 0 ? inner : outer;
    // A point need not be a corner of the n-gon: the diagonal of a wall quad crosses z = 0 a fifth
    // of the way along a side, having climbed 5 of its 25. Such a point is on the chord, so for r
    // = 30 the distance may fall to 30 * cos(pi / 48), about 29.94, but no lower.
    EXPECT_GE(shapes[size_t(i)].minRadius, r * std::cos(std::numbers::pi / n) - 1e-9);
    EXPECT_LE(shapes[size_t(i)].maxRadius, r + 1e-9);
    EXPECT_NEAR(shapes[size_t(i)].area, k * r * r, 1e-9 * r * r);
  }
}

TEST(ClashDistance, SeparatedBoxesAndTouchingOnes) {
  double d[7];
  const NUVClashMesh a = clash_shapes::Box(0, 0, 0, 10, 10, 10);
  ASSERT_TRUE(NUVClashMinimumDistance(a, clash_shapes::Box(13, 14, 2, 20, 20, 8), d));
  EXPECT_NEAR(d[0], 5.0, 1e-12);  // corner edge (10, 10) to edge (13, 14)
  // After the distance, d holds the nearest point of the first mesh and then that of the second.
  EXPECT_NEAR(std::hypot(d[4] - d[1], d[5] - d[2], d[6] - d[3]), d[0], 1e-12);
  // The gap is 3 in x and 4 in y. In z the boxes overlap from 2 to 8, so any height there is
  // equally near and z is left unchecked.
  EXPECT_NEAR(d[1], 10.0, 1e-12);
  EXPECT_NEAR(d[4], 13.0, 1e-12);
  ASSERT_TRUE(NUVClashMinimumDistance(a, clash_shapes::Box(10, 2, 2, 12, 4, 4), d));
  EXPECT_EQ(d[0], 0.0);
  EXPECT_FALSE(NUVClashMinimumDistance(a, NUVClashMesh{}, d));
}

TEST(ClashContact, InvalidTrianglesAreIgnored) {
  NUVClashMesh bad = clash_shapes::Box(10, 2.5, 2.5, 20, 7.5, 7.5);
  bad.AddTriangle(0, 0, 1);   // repeated vertex
  bad.AddTriangle(0, 1, 99);  // out of range
  bad.AddTriangle(-1, 1, 2);  // negative
  // The box has vertices 0 to 7, so v is 8: an index in range whose x is not a number.
  const int v = bad.AddVertex(std::nan(""), 0, 0);
  bad.AddTriangle(0, 1, v);  // non-finite vertex
  const std::vector<double> seg =
      NUVClashContactSegments(clash_shapes::Box(0, 0, 0, 10, 10, 10), bad);
  NUVCheckContact c;
  EXPECT_EQ(c.Process(int(seg.size() / 3), seg.data(), NUVCheckContact::kSegments), 1);
  EXPECT_NEAR(Measure(c, 0).area, 25.0, 1e-9);
}
