// The planar contour set: hole detection, orientation and the single-precision crossing test.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "NUVSiLaSectionContour.h"

namespace {

using Ring = std::vector<std::pair<float, float>>;

// Closed square (closing point repeated), counter-clockwise unless cw.
Ring Square(float x0, float y0, float size, bool cw = false) {
  // Square(2, 2, 3) gives (2,2), (5,2), (5,5), (2,5), (2,2): five points with the first edge going
  // right. As both ends are the same point, the reversed ring still starts at (2,2), but its first
  // edge goes up.
  Ring r{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
  if (cw) std::reverse(r.begin(), r.end());
  return r;
}

// Lays the points out flat as x, y, x, y. The array is not freed here: Set hands it to the contour
// set's constructor and keeps no pointer to it.
float* NewArray(const Ring& r) {
  auto* a = new float[2 * r.size()];
  for (std::size_t i = 0; i < r.size(); ++i) a[2 * i] = r[i].first, a[2 * i + 1] = r[i].second;
  return a;
}

// Owns one contour set for a test and releases it at the end. The first ring goes in through the
// constructor and the others through AddContour, so at least one ring is needed; the set numbers
// them from 1 in that order.
struct Set {
  NUVSiLaSectionContour* set = nullptr;
  explicit Set(const std::vector<Ring>& rings) {
    set = new NUVSiLaSectionContour(int(rings[0].size()), NewArray(rings[0]));
    for (std::size_t k = 1; k < rings.size(); ++k) {
      std::vector<float> pts;
      for (auto [x, y] : rings[k]) pts.push_back(x), pts.push_back(y);
      // pts dies at the end of this pass, so the set has to copy the points it is given here.
      set->AddContour(int(rings[k].size()), pts.data());
    }
  }
  ~Set() { set->Release(); }

  // Signed area (shoelace, closed implicitly) of every contour as the set holds it now.
  std::vector<double> Areas() const {
    int nb = 0, total = 0;
    int* sizes = nullptr;
    float* pts = nullptr;
    set->GetContourData(nb, sizes, total, pts);
    std::vector<double> out;
    // Counts points, not floats: all contours lie one after another in pts, and this is where the
    // current one starts.
    int at = 0;
    for (int k = 0; k < nb; ++k) {
      double a = 0;
      for (int i = 0; i < sizes[k]; ++i) {
        const int j = (i + 1) % sizes[k];
        // For Square(0, 0, 4) the edges add 0, 16, 16 and 0, which halves to +16; clockwise it is
        // -16. A repeated point adds 0, so closed rings and rings with a doubled start need no
        // special care.
        a += double(pts[2 * (at + i)]) * pts[2 * (at + j) + 1] -
             double(pts[2 * (at + j)]) * pts[2 * (at + i) + 1];
      }
      out.push_back(a / 2);
      at += sizes[k];
    }
    return out;
  }
};

// The ray that the module's original hole test casts from a contour's first point: the first
// edge turned clockwise by 1.57 * 79 / 80.
std::pair<float, float> SpecRayDirection(const Ring& r) {
  const float a = 1.57f * 79.0f / 80.0f;
  const float dx = r[1].first - r[0].first, dy = r[1].second - r[0].second;
  // For a first edge of (0,1) this gives about (0.9998, 0.0204): almost a right turn, but slightly
  // upward. The first two points must differ, or the direction is zero.
  return {std::cos(a) * dx + std::sin(a) * dy, std::cos(a) * dy - std::sin(a) * dx};
}

struct OrientCase {
  std::string name;
  std::vector<Ring> rings;
  std::vector<int> holes;  // expected IsInsideOtherContour per contour
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const OrientCase& c, std::ostream* os) {
  *os << c.name;
}

class SectionContourOrient : public ::testing::TestWithParam<OrientCase> {};

// After orientation every outer contour runs clockwise (negative area) and every hole
// counter-clockwise, whatever orientation the contours came in.
TEST_P(SectionContourOrient, MaterialLiesToTheRight) {
  const OrientCase& c = GetParam();
  Set s(c.rings);
  const auto before = s.Areas();
  for (int k = 1; k <= int(c.rings.size()); ++k)
    EXPECT_EQ(s.set->IsInsideOtherContour(k), c.holes[std::size_t(k - 1)]) << "contour " << k;
  // The hole flags are checked before this call, on the contours as they were given, so they may
  // not depend on the incoming orientation.
  s.set->OrientContours();
  const auto after = s.Areas();
  for (std::size_t k = 0; k < c.rings.size(); ++k) {
    // Orienting may only change the order of the points, so the size of each area stays while its
    // sign may flip.
    EXPECT_DOUBLE_EQ(std::fabs(after[k]), std::fabs(before[k])) << "contour " << k + 1;
    if (c.holes[k])
      EXPECT_GT(after[k], 0.0) << "hole " << k + 1 << " must run counter-clockwise";
    else
      EXPECT_LT(after[k], 0.0) << "outer " << k + 1 << " must run clockwise";
  }
}

Ring Grazer() {
  // A small square outside a triangle whose lowest vertex lies exactly on the square's original
  // hole-test ray; both edges at that vertex go up, so the ray only grazes it.
  return Square(0, 0, 1, true);  // first edge goes up
}

Ring GrazedTriangle() {
  const auto [rx, ry] = SpecRayDirection(Grazer());
  // The ray starts at (0,0), so any multiple of its direction lies on it: at x = 10 the vertex is
  // at about y = 0.204. The other two corners are 5 higher, on either side of it.
  const float vx = 10.0f, vy = vx * ry / rx;
  return {{vx + 5, vy + 5}, {vx, vy}, {vx - 5, vy + 5}, {vx + 5, vy + 5}};
}

Ring RepeatedStart(Ring r) {
  // Makes the first edge zero length: (2,2), (5,2), ... becomes (2,2), (2,2), (5,2), ... The ring
  // is taken by value, so the caller's stays as it was.
  r.insert(r.begin(), r.front());
  return r;
}

// The expected flag follows the number of enclosing contours, not mere containment. In
// "island_in_hole" the innermost square lies inside two others and is expected as 0, an outer
// contour again, while the middle one lies inside one and is a hole.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionContourOrient,
    ::testing::Values(
        OrientCase{"single_ccw", {Square(0, 0, 4)}, {0}},
        OrientCase{"single_cw", {Square(0, 0, 4, true)}, {0}},
        OrientCase{"nested_both_ccw", {Square(0, 0, 10), Square(2, 2, 3)}, {0, 1}},
        OrientCase{"nested_both_cw", {Square(0, 0, 10, true), Square(2, 2, 3, true)}, {0, 1}},
        OrientCase{"hole_given_first", {Square(2, 2, 3), Square(0, 0, 10)}, {1, 0}},
        OrientCase{
            "island_in_hole", {Square(0, 0, 20), Square(2, 2, 16), Square(6, 6, 4)}, {0, 1, 0}},
        OrientCase{"two_outers_side_by_side", {Square(0, 0, 4), Square(10, 0, 4)}, {0, 0}},
        OrientCase{"outers_touching_at_a_corner", {Square(0, 0, 4), Square(4, 4, 4)}, {0, 0}},
        // The hole's first point lies on the outer contour: it is located by its next point.
        OrientCase{"hole_touching_outer", {Square(0, 0, 10), Square(0, 3, 3)}, {0, 1}},
        OrientCase{"ray_grazes_a_vertex", {GrazedTriangle(), Grazer()}, {0, 0}},
        // Repeated points among the first three must not blind the tests.
        OrientCase{"hole_with_repeated_first_point",
                   {Square(0, 0, 10), RepeatedStart(Square(2, 2, 3))},
                   {0, 1}},
        OrientCase{"outer_with_repeated_first_point",
                   {RepeatedStart(Square(0, 0, 10, false)), Square(2, 2, 3, true)},
                   {0, 1}},
        OrientCase{"two_holes_in_one_outer",
                   {Square(0, 0, 10, true), Square(1, 1, 2, true), Square(6, 6, 2)},
                   {0, 1, 1}}),
    [](const auto& p) { return p.param.name; });

TEST(SectionContour, GrazingFixtureFoolsTheOldRule) {
  // Guards the fixture above: the triangle's vertex is on the original ray, within the 1e-5
  // tolerance of the crossing test, and that test counts the grazing touch as a crossing.
  const Ring tri = GrazedTriangle();
  const Ring sq = Grazer();
  Set s({sq});
  const auto [rx, ry] = SpecRayDirection(sq);
  // A ray is passed as start point and direction, a segment as its two end points.
  const float ray[4] = {sq[0].first, sq[0].second, rx, ry};
  int crossings = 0, cont = 1;
  for (std::size_t i = 0; i + 1 < tri.size(); ++i) {
    int beyond, next, parallel;
    const float seg[4] = {tri[i].first, tri[i].second, tri[i + 1].first, tri[i + 1].second};
    if (cont) crossings += s.set->IntersectRaySegment(ray, seg, beyond, next, parallel);
    // A crossing at a segment's end clears next, and the following segment is then skipped once.
    // Here the first edge ends on the ray and counts 1, the second starts at that vertex and is
    // skipped, and the third misses. One is odd, which would place the square inside the triangle.
    cont = cont ? next : 1;
  }
  EXPECT_EQ(crossings, 1) << "the old rule miscounts this touch; the contour set must not use it";
}

TEST(SectionContour, InteriorOnRightFollowsTheArea) {
  // Contour 3 has its start point three times in a row. Contour 5 has four points on one line,
  // enough to get past the limit on the point count, so that the missing area decides.
  Set s({Square(0, 0, 4, true), Square(0, 0, 4),
         RepeatedStart(RepeatedStart(Square(0, 0, 4, true))), Ring{{0, 0}, {1, 0}, {0, 0}},
         Ring{{0, 0}, {4, 0}, {8, 0}, {0, 0}}});
  EXPECT_EQ(s.set->IsInteriorOnRight(1), 1);
  EXPECT_EQ(s.set->IsInteriorOnRight(2), 0);
  EXPECT_EQ(s.set->IsInteriorOnRight(3), 1) << "repeated first points";
  EXPECT_EQ(s.set->IsInteriorOnRight(4), 0) << "three points or fewer";
  EXPECT_EQ(s.set->IsInteriorOnRight(5), 0) << "no area";
  // Contours are numbered from 1, so with five of them both 0 and 6 are out of range and answer 0.
  EXPECT_EQ(s.set->IsInteriorOnRight(0), 0);
  EXPECT_EQ(s.set->IsInteriorOnRight(6), 0);
}

TEST(SectionContour, ReverseTouchesOnlyItsContour) {
  Set s({Square(0, 0, 4), Square(10, 0, 2), Square(20, 0, 1)});
  int nb, total;
  int* sizes;
  float* pts;
  s.set->GetContourData(nb, sizes, total, pts);
  // A copy, so that the comparison does not depend on what pts refers to after the reversal.
  const std::vector<float> before(pts, pts + 2 * total);
  s.set->ReverseContour(2);
  s.set->ReverseContour(9);  // out of range: nothing
  s.set->GetContourData(nb, sizes, total, pts);
  ASSERT_EQ(nb, 3);
  ASSERT_EQ(total, 15);
  // Each contour has 5 points, or 10 floats: 0 to 9 belong to the first, 10 to 19 to the reversed
  // one and 20 to 29 to the third.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(pts[i], before[std::size_t(i)]);
  for (int i = 20; i < 30; ++i) EXPECT_EQ(pts[i], before[std::size_t(i)]);
  for (int j = 0; j < 5; ++j) {
    // Points swap places but each keeps its x before its y: for j = 0, floats 10 and 11 must equal
    // the old 18 and 19.
    EXPECT_EQ(pts[10 + 2 * j], before[std::size_t(10 + 2 * (4 - j))]);
    EXPECT_EQ(pts[11 + 2 * j], before[std::size_t(11 + 2 * (4 - j))]);
  }
}

TEST(SectionContour, GrowsByExactAppends) {
  Set s({Square(0, 0, 1)});
  // A count of zero or less adds no contour at all, not even an empty one, so the triangle below
  // becomes contour 2.
  s.set->AddContour(0, nullptr);
  s.set->AddContour(-3, nullptr);
  const float three[6] = {0, 0, 1, 0, 0, 1};
  s.set->AddContour(3, three);
  int nb, total;
  int* sizes;
  float* pts;
  s.set->GetContourData(nb, sizes, total, pts);
  ASSERT_EQ(nb, 2);
  EXPECT_EQ(sizes[0], 5);
  EXPECT_EQ(sizes[1], 3);
  EXPECT_EQ(total, 8);
  // The first contour fills floats 0 to 9, so float 10 is the x of the triangle's first point and
  // float 12 that of its second.
  EXPECT_EQ(pts[10], 0.0f);
  EXPECT_EQ(pts[12], 1.0f);
  EXPECT_STREQ(s.set->GetMetaObject()->GetClassName(), "NUVSiLaSectionContour");
}

TEST(SectionContour, EmptyFirstContourIsHarmless) {
  // Four points are announced but no array is given: the contour still counts as one, with no
  // points in it.
  auto* set = new NUVSiLaSectionContour(4, nullptr);
  EXPECT_EQ(set->GetNbContours(), 1);
  EXPECT_EQ(set->GetTotalPoints(), 0);
  set->OrientContours();
  EXPECT_EQ(set->IsInsideOtherContour(1), 0);
  set->Release();
}

struct RayCase {
  std::string name;
  float ray[4];
  float segment[4];
  // The end point of a segment belongs to it and the start point does not, so a vertex shared by
  // two segments is counted once. With the ray along x, a segment ending at (5,0) gives result 1
  // and cont 0; one starting there gives result 0 and beyond 1.
  int result, beyond, cont, parallel;
};
void PrintTo(const RayCase& c, std::ostream* os) {
  *os << c.name;
}

class SectionContourRay : public ::testing::TestWithParam<RayCase> {};

TEST_P(SectionContourRay, CrossingFlags) {
  const RayCase& c = GetParam();
  Set s({Square(0, 0, 1)});
  // The expected flags are 0 or 1, so a flag that the call leaves unset keeps its -1 and fails.
  int beyond = -1, cont = -1, parallel = -1;
  EXPECT_EQ(s.set->IntersectRaySegment(c.ray, c.segment, beyond, cont, parallel), c.result);
  EXPECT_EQ(beyond, c.beyond);
  EXPECT_EQ(cont, c.cont);
  EXPECT_EQ(parallel, c.parallel);
}

// In "oblique" the ray (t, 2t) meets the line x + y = 4 at t = 4/3, the point (1.33, 2.67), ahead
// of the start and within the segment. In "inside_behind" the lines meet at x = -5: no crossing,
// yet beyond stays 0, as that flag concerns the segment and not the ray.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionContourRay,
    ::testing::Values(RayCase{"inside_ahead", {0, 0, 1, 0}, {5, -1, 5, 1}, 1, 0, 1, 0},
                      RayCase{"inside_behind", {0, 0, 1, 0}, {-5, -1, -5, 1}, 0, 0, 1, 0},
                      RayCase{"at_end_point", {0, 0, 1, 0}, {5, -1, 5, 0}, 1, 0, 0, 0},
                      RayCase{"at_start_point", {0, 0, 1, 0}, {5, 0, 5, 1}, 0, 1, 1, 0},
                      RayCase{"outside_ahead", {0, 0, 1, 0}, {5, 1, 5, 2}, 0, 1, 1, 0},
                      RayCase{"parallel", {0, 0, 1, 1}, {0, 1, 2, 3}, 0, 0, 1, 1},
                      RayCase{"mirrored_counts_parallel", {0, 0, 1, 1}, {0, 5, 2, 3}, 0, 0, 1, 1},
                      RayCase{"degenerate_segment", {0, 0, 1, 0}, {5, 5, 5, 5}, 0, 0, 1, 0},
                      RayCase{"zero_ray", {0, 0, 0, 0}, {5, -1, 5, 1}, 0, 0, 1, 0},
                      RayCase{"vertical_ray", {0, 0, 0, 1}, {-1, 3, 1, 5}, 1, 0, 1, 0},
                      RayCase{"oblique", {0, 0, 1, 2}, {0, 4, 4, 0}, 1, 0, 1, 0}),
    [](const auto& p) { return p.param.name; });

}  // namespace
