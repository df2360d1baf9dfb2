// Tessellation of ring sets: coverage invariants on a table of shapes, refusals on broken input,
// and the inputs of corpus.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "nuv/tess/rings.h"
#include "nuv/tess/tessellate.h"

namespace nuv::tess {
namespace {

using Ring = std::vector<Point2>;

// Rings laid end to end, the form the tessellator takes. Ring k has sizes[k] points and starts at
// the sum of the sizes before it, and a triangle's corners index points across all rings. For a
// square with a square hole, 0 to 3 are the outer's corners and 4 to 7 the hole's.
struct Flat {
  std::vector<Point2> points;
  std::vector<int> sizes;
};

Flat Flatten(const std::vector<Ring>& rings) {
  Flat f;
  for (const Ring& r : rings) {
    f.points.insert(f.points.end(), r.begin(), r.end());
    // An empty ring adds no points but still records a size of 0, so ring numbers stay aligned
    // with roles and hole flags, and the empty ring reaches the tessellator to be refused.
    f.sizes.push_back(static_cast<int>(r.size()));
  }
  return f;
}

// Counter-clockwise from (x0, y0) as long as x0 < x1 and y0 < y1. The corner order matters to
// callers that pick points by index.
Ring Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Ring Moved(Ring r, double dx, double dy) {
  for (Point2& p : r) p = {p.x + dx, p.y + dy};
  return r;
}

Ring Reversed(Ring r) {
  std::reverse(r.begin(), r.end());
  return r;
}

// An inscribed polygon of n points whose first point is not repeated at the end. Its area is a
// little less than that of the true circle, so the tables take areas from the points and not from
// pi times the radius squared.
Ring Circle(double cx, double cy, double radius, int n) {
  Ring r;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    r.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
  }
  return r;
}

// Teeth pointing up along the top of a bar: many split-free merges at equal heights.
Ring Comb(int teeth) {
  // The base runs left to right and the teeth are then added from right to left, which makes the
  // ring counter-clockwise. Each tooth with its piece of bar has area 2 + 6 = 8, so 60 teeth fill
  // 480.
  Ring r{{0, 0}, {2.0 * teeth, 0}};
  for (int i = teeth - 1; i >= 0; --i) {
    r.push_back({2.0 * i + 2, 1});
    r.push_back({2.0 * i + 1.5, 5});
    r.push_back({2.0 * i + 0.5, 5});
    // The next tooth starts at this same point: tooth i ends at (2i, 1) and tooth i - 1 begins at
    // (2(i - 1) + 2, 1). The foot between two teeth is thus listed twice in a row, and the comb
    // also tests repeated points.
    r.push_back({2.0 * i, 1});
  }
  return r;
}

// Square whose sides carry `per` exactly collinear points each.
Ring SubdividedSquare(double size, int per) {
  Ring r;
  for (int side = 0; side < 4; ++side) {
    for (int i = 0; i < per; ++i) {
      // i = 0 gives the corner and i stops before per, so the end corner comes from the next side
      // and no point is doubled. With size 8 and per 16 the step is 0.5 and the ring has 64
      // points. One coordinate stays constant along a side, which keeps the points exactly
      // collinear.
      const double t = size * i / per;
      switch (side) {
        case 0:
          r.push_back({t, 0});
          break;
        case 1:
          r.push_back({size, t});
          break;
        case 2:
          r.push_back({size - t, size});
          break;
        default:
          r.push_back({0, size - t});
          break;
      }
    }
  }
  return r;
}

// Star with alternating radii: every inner vertex is reflex.
Ring Star(int spikes, double rOut, double rIn) {
  Ring r;
  for (int i = 0; i < 2 * spikes; ++i) {
    const double t = std::numbers::pi * i / spikes + 0.1;
    // Even points lie on the outer radius and odd ones on the inner, so 25 spikes make a ring of
    // 50 points.
    const double rad = i % 2 == 0 ? rOut : rIn;
    r.push_back({rad * std::cos(t), rad * std::sin(t)});
  }
  return r;
}

// A thin zig-zag band going left and right as it rises: many split and merge vertices.
Ring ZigZagBand(int turns) {
  Ring left, right;
  for (int i = 0; i <= turns; ++i) {
    // The two chains bend together and stay 1 apart in x at each height. With 30 turns the band
    // rises to y = 60 and has area 60.
    const double x = i % 2 == 0 ? 0 : 10;
    left.push_back({x, 2.0 * i});
    right.push_back({x + 1, 2.0 * i});
  }
  Ring r = right;
  // Up the right chain and back down the left one closes the band counter-clockwise. Adding left
  // in its own order would make the ring cross itself.
  for (auto it = left.rbegin(); it != left.rend(); ++it) r.push_back(*it);
  return r;
}

Ring Spiral(int turns, int perTurn) {
  Ring outer, inner;
  for (int i = 0; i <= turns * perTurn; ++i) {
    const double t = 2 * std::numbers::pi * i / perTurn;
    // The radius grows by 0.5 per radian, about 3.14 per turn, while the band is only 0.3 wide, so
    // neighbouring windings stay well apart and the ring does not touch itself.
    const double rad = 1 + 0.5 * t;
    outer.push_back({(rad + 0.3) * std::cos(t), (rad + 0.3) * std::sin(t)});
    inner.push_back({rad * std::cos(t), rad * std::sin(t)});
  }
  Ring r = outer;
  for (auto it = inner.rbegin(); it != inner.rend(); ++it) r.push_back(*it);
  return r;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "concave L"
// becomes "concave_L". Names within one table must still differ after this replacement, because
// duplicates are rejected when the tests are registered.
std::string TestName(const char* text) {
  std::string name;
  for (const char* p = text; *p; ++p) {
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can hold.
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

// Dropping the sign makes the area independent of the ring's direction; whether it is added or
// subtracted is decided by the ring's role.
double AbsArea(const Ring& r) {
  return std::abs(RingSignedArea(r));
}

// Half the cross product of two sides, positive for a counter-clockwise triangle: (0,0), (1,0),
// (0,1) gives 0.5. The sign is kept, so a flipped triangle would lower the sum instead of hiding
// in it.
double TriangleArea(const std::vector<Point2>& pts, const std::array<int, 3>& t) {
  const Point2& a = pts[static_cast<std::size_t>(t[0])];
  const Point2& b = pts[static_cast<std::size_t>(t[1])];
  const Point2& c = pts[static_cast<std::size_t>(t[2])];
  return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Every invariant a correct fill must meet: counter-clockwise non-degenerate triangles on input
// points, centroids in the region, the expected total area, and each sample point of a grid over
// the region covered by exactly one triangle (zero outside).
void ExpectCovers(const Flat& f, const Tessellation& t, double expectedArea) {
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
  // statement.
  ASSERT_TRUE(t.ok()) << TessStatusName(t.status) << ": " << t.reason;
  double sum = 0;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Point2& p : f.points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  for (const auto& tri : t.triangles) {
    for (const int i : tri) {
      // Both bounds are asserted before the index is used as a subscript, so a bad index ends the
      // check instead of reading outside the points.
      ASSERT_GE(i, 0);
      ASSERT_LT(static_cast<std::size_t>(i), f.points.size());
    }
    const Point2& a = f.points[static_cast<std::size_t>(tri[0])];
    const Point2& b = f.points[static_cast<std::size_t>(tri[1])];
    const Point2& c = f.points[static_cast<std::size_t>(tri[2])];
    ASSERT_EQ(Orientation(a, b, c), 1) << "triangle not counter-clockwise or degenerate";
    // The centroid is strictly inside its triangle, so it exposes a triangle that lies in a hole
    // or a notch. One that only pokes out of the region can pass here and is left to the area and
    // the grid.
    const Point2 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
    EXPECT_EQ(LocateInRings(centroid, f.points, f.sizes), Location::kInside)
        << "centroid " << centroid.x << ", " << centroid.y << " outside the region";
    sum += TriangleArea(f.points, tri);
  }
  // The tolerance is relative because the areas range from about 1e-3 to several hundred.
  EXPECT_NEAR(sum, expectedArea, 1e-9 * expectedArea);

  // The grid gives 1369 samples over the bounding box of all rings. It finds what the area sum
  // can't: an overlap and a gap of equal size cancel in the sum, but show here as a sample covered
  // twice and another not covered.
  constexpr int kGrid = 37;
  for (int i = 0; i < kGrid; ++i) {
    for (int j = 0; j < kGrid; ++j) {
      // Irrational offsets keep the samples off the shapes' edges and vertices.
      const Point2 s{x0 + (x1 - x0) * (i + 0.5 + 0.1 * std::numbers::sqrt2) / kGrid,
                     y0 + (y1 - y0) * (j + 0.5 - 0.1 * std::numbers::sqrt3) / kGrid};
      const Location where = LocateInRings(s, f.points, f.sizes);
      // On the boundary neither 0 nor 1 is the right count, so such a sample proves nothing.
      if (where == Location::kBoundary) continue;
      int covering = 0;
      bool onEdge = false;
      for (const auto& tri : t.triangles) {
        const Point2& a = f.points[static_cast<std::size_t>(tri[0])];
        const Point2& b = f.points[static_cast<std::size_t>(tri[1])];
        const Point2& c = f.points[static_cast<std::size_t>(tri[2])];
        const int o1 = Orientation(a, b, s), o2 = Orientation(b, c, s), o3 = Orientation(c, a, s);
        // Orientation is 0 anywhere on the infinite line through a side, so this also drops
        // samples that are merely in line with an edge of some distant triangle. Skipping too many
        // is harmless; counting a sample on a shared edge would give 0 where 1 is expected.
        if (o1 == 0 || o2 == 0 || o3 == 0) onEdge = true;
        if (o1 > 0 && o2 > 0 && o3 > 0) ++covering;
      }
      if (onEdge) continue;
      EXPECT_EQ(covering, where == Location::kInside ? 1 : 0)
          << "sample " << s.x << ", " << s.y << " covered " << covering << " times";
    }
  }
}

// One row of the fill table. roles[k] belongs to rings[k], so both lists must have the same
// length. A negative area is replaced by the computed one before FillCases returns.
struct FillCase {
  const char* name;
  std::vector<Ring> rings;
  std::vector<RingRole> roles;  // what each ring is by nesting
  double area;                  // < 0: outers minus holes from the ring areas and roles
};

// GoogleTest finds this overload through the namespace of FillCase and prints the row's name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<FillCase> FillCases() {
  const Ring outer = Rect(0, 0, 10, 10);
  Ring repeated = Rect(0, 0, 4, 3);
  // Corners A B C D become A B C C D here and A A B C C D after the next insert: six points for
  // the same 4 by 3 rectangle, so the area stays 12.
  repeated.insert(repeated.begin() + 2, repeated[2]);
  repeated.insert(repeated.begin(), repeated[0]);
  Ring closed = Circle(0, 0, 3, 40);
  // The closing edge from the last point to the first now has zero length.
  closed.push_back(closed.front());
  const auto O = RingRole::kOuter;
  const auto H = RingRole::kHole;
  // For rings whose parts differ in role. The computed area can't serve them: the bow-tie's two
  // lobes have opposite signs and cancel to 0, though 2 is filled, so these rows must state their
  // area.
  const auto M = RingRole::kMixed;
  // Stated areas follow the even-odd rule. The two crossing 4 by 4 squares share a 2 by 2 corner
  // that is left empty, so 16 + 16 - 2 * 4 = 24. The island touching its hole is a diamond of area
  // 4, so 100 - 64 + 4 = 40.
  std::vector<FillCase> cases = {
      {"square", {Rect(0, 0, 1, 1)}, {O}, 1},
      {"concave L", {{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}}, {O}, 6},
      {"comb 60 teeth", {Comb(60)}, {O}, -1},
      {"square with square hole", {outer, Rect(2, 2, 5, 6)}, {O, H}, 88},
      {"disc with hole", {Circle(0, 0, 10, 96), Circle(1, 0.5, 4, 64)}, {O, H}, -1},
      {"outer, hole, island in the hole",
       {outer, Rect(1, 1, 9, 9), Rect(3, 3, 6, 7)},
       {O, H, O},
       100 - 64 + 12},
      {"several disjoint outers",
       {Rect(0, 0, 1, 1), Circle(5, 5, 2, 30), Rect(-4, 2, -1, 3)},
       {O, O, O},
       -1},
      {"collinear runs",
       {SubdividedSquare(8, 16), Reversed(Moved(SubdividedSquare(2, 5), 3, 3))},
       {O, H},
       60},
      {"repeated consecutive points", {repeated}, {O}, 12},
      {"repeated first point at the end", {closed}, {O}, -1},
      {"clockwise outer, counter-clockwise hole",
       {Reversed(outer), Reversed(Rect(2, 2, 5, 6))},
       {O, H},
       88},
      {"both rings counter-clockwise", {outer, Rect(2, 2, 5, 6)}, {O, H}, 88},
      {"hole touching the outer at a shared vertex",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, {{0, 5}, {4, 3}, {4, 7}}},
       {O, H},
       100 - 8},
      {"hole vertex on an outer edge", {outer, {{0, 5}, {4, 3}, {4, 7}}}, {O, H}, 100 - 8},
      {"hole touching the outer at four points",
       {outer, {{0, 5}, {5, 0}, {10, 5}, {5, 10}}},
       {O, H},
       50},
      {"island touching its hole",
       {outer, Rect(1, 1, 9, 9), {{1, 5}, {3, 4}, {5, 5}, {3, 6}}},
       {O, H, O},
       40},
      {"two outers sharing a corner", {Rect(0, 0, 2, 2), Rect(2, 2, 5, 4)}, {O, O}, 10},
      {"ring pinched at one vertex (figure eight)",
       {{{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}}},
       {O},
       8},
      {"squares crossing at shared vertices (even-odd)",
       {{{0, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}},
        {{2, 2}, {4, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 4}}},
       {M, M},
       24},
      {"bow-tie crossing at its own vertex",
       {{{0, 0}, {1, 1}, {2, 2}, {2, 0}, {1, 1}, {0, 2}}},
       {M},
       2},
      {"star", {Star(25, 10, 3)}, {O}, -1},
      {"zig-zag band", {ZigZagBand(30)}, {O}, -1},
      {"spiral band", {Spiral(4, 60)}, {O}, -1},
      {"staircase",
       {{{0, 0},
         {5, 0},
         {5, 1},
         {4, 1},
         {4, 2},
         {3, 2},
         {3, 3},
         {2, 3},
         {2, 4},
         {1, 4},
         {1, 5},
         {0, 5}}},
       {O},
       15},
      {"far from the origin",
       {Rect(1e7, 1e7, 1e7 + 1, 1e7 + 1e-3), Circle(-1e7, 3e6, 1e-3, 50)},
       {O, O},
       -1},
  };
  for (FillCase& c : cases) {
    if (c.area >= 0) continue;
    // Summing the stored points matters far from the origin: near 1e7 doubles are about 1.9e-9
    // apart, so a height written as 1e-3 is rounded by more than the 1e-9 relative tolerance
    // allows.
    c.area = 0;
    for (std::size_t k = 0; k < c.rings.size(); ++k) {
      c.area += (c.roles[k] == RingRole::kHole ? -1 : 1) * AbsArea(c.rings[k]);
    }
  }
  return cases;
}

class FillTable : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTable, CoversTheEvenOddRegionExactly) {
  const FillCase& c = GetParam();
  const Flat f = Flatten(c.rings);
  // No hole flags are passed, so the roles compared below are the ones the tessellator derives
  // from the nesting alone, whatever direction the rings run in.
  const Tessellation t = Tessellate(f.points, f.sizes);
  ExpectCovers(f, t, c.area);
  EXPECT_EQ(t.ringRoles, c.roles);
}

TEST_P(FillTable, HoleFlagsAreAcceptedWhenTheyMatchTheNesting) {
  // A ring that is partly outer and partly hole matches no flag.
  const FillCase& c = GetParam();
  const bool mixed = std::find(c.roles.begin(), c.roles.end(), RingRole::kMixed) != c.roles.end();
  const Flat f = Flatten(c.rings);
  std::vector<std::uint8_t> holes;
  // A mixed ring gets flag 0 like an outer, and the call must still be refused.
  for (const RingRole r : c.roles) holes.push_back(r == RingRole::kHole ? 1 : 0);
  const Tessellation t = Tessellate(f.points, f.sizes, {holes});
  EXPECT_EQ(t.status, mixed ? TessStatus::kHoleMismatch : TessStatus::kOk) << t.reason;
}

INSTANTIATE_TEST_SUITE_P(TessShapes, FillTable, ::testing::ValuesIn(FillCases()),
                         [](const ::testing::TestParamInfo<FillCase>& param) {
                           return TestName(param.param.name);
                         });

TEST(Tessellate, TouchingHoleSharesTheVertexInTheTriangles) {
  // The hole's tip on the outer's left edge must be used by triangles on both sides of it.
  const Flat f = Flatten({Rect(0, 0, 10, 10), {{0, 5}, {4, 3}, {4, 7}}});
  const Tessellation t = Tessellate(f.points, f.sizes);
  ASSERT_TRUE(t.ok()) << t.reason;
  // Index 4 is the hole's first point, (0, 5), because the outer takes 0 to 3.
  int uses = 0;
  for (const auto& tri : t.triangles)
    uses += static_cast<int>(std::count(tri.begin(), tri.end(), 4));
  // The tip splits the left edge, so one triangle must end there from below and another from
  // above. A count of 0 or 1 would mean that a triangle runs along the edge past the tip without
  // using it.
  EXPECT_GE(uses, 2);
}

TEST(Tessellate, SameInputSameTrianglesWhateverRanBefore) {
  // The reused tessellator runs another shape and a refused bow-tie in between.
  const Flat f = Flatten({Circle(0, 0, 10, 200), Star(20, 5, 2), Rect(20, 0, 30, 5)});
  const Flat other = Flatten({Comb(7)});
  const Flat broken = Flatten({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, Rect(5, 5, 6, 6)});
  Tessellator reused;
  Tessellation first, scratch, second;
  reused.Run(f.points, f.sizes, first);
  reused.Run(other.points, other.sizes, scratch);
  // The refusal stops a run partway, so anything it leaves behind in the tessellator would show in
  // the next result.
  EXPECT_EQ(reused.Run(broken.points, broken.sizes, scratch), TessStatus::kEdgesCross);
  reused.Run(f.points, f.sizes, second);
  // Without this, two failed runs with empty triangle lists would compare equal.
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.triangles, second.triangles);
  // Indices and order must match a fresh run too, not just the area covered.
  EXPECT_EQ(first.triangles, Tessellate(f.points, f.sizes).triangles);
}

// No rings at all is a valid empty region, unlike a listed ring without points, which the refusal
// table expects to be degenerate.
TEST(Tessellate, EmptySetIsAnEmptyFill) {
  const Tessellation t = Tessellate({}, {});
  EXPECT_TRUE(t.ok());
  EXPECT_TRUE(t.triangles.empty());
}

struct RefusalCase {
  const char* name;
  std::vector<Ring> rings;
  TessStatus status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<RefusalCase> RefusalCases() {
  const double nan = std::nan("");
  // What decides between refusal and fill is whether rings meet only at points. The bow-tie's
  // diagonals cross at (1, 1), which is no vertex here, so it is refused; the fill table lists (1,
  // 1) on both strands and is filled. Three collinear points are distinct but fold back on
  // themselves, so they count as an overlap and not as a degenerate ring.
  return {
      {"bow-tie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, TessStatus::kEdgesCross},
      {"overlapping squares", {Rect(0, 0, 4, 4), Rect(2, 2, 6, 6)}, TessStatus::kEdgesCross},
      {"hole sticking out of the outer",
       {Rect(0, 0, 4, 4), Rect(1, 1, 3, 5)},
       TessStatus::kEdgesCross},
      {"crossing far along thin rings",
       {{{0, 0}, {1000, 0.5}, {1000, 0.6}, {0, 0.1}}, {{500, -1}, {501, -1}, {501, 2}}},
       TessStatus::kEdgesCross},
      {"same ring twice",
       {Rect(0, 0, 1, 1), Reversed(Rect(0, 0, 1, 1))},
       TessStatus::kEdgesOverlap},
      {"hole sharing part of an outer edge",
       {Rect(0, 0, 4, 4), Rect(0, 1, 2, 2)},
       TessStatus::kEdgesOverlap},
      {"zero-width spike",
       {{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 7}, {2, 4}, {0, 4}}},
       TessStatus::kEdgesOverlap},
      {"collinear ring", {{{0, 0}, {1, 1}, {3, 3}}}, TessStatus::kEdgesOverlap},
      {"two distinct points", {{{0, 0}, {1, 0}, {1, 0}, {0, 0}}}, TessStatus::kDegenerateRing},
      {"empty ring", {Rect(0, 0, 1, 1), {}}, TessStatus::kDegenerateRing},
      {"not-a-number", {{{0, 0}, {1, nan}, {0, 1}}}, TessStatus::kInvalidInput},
      {"huge coordinate", {{{0, 0}, {1e200, 0}, {0, 1}}}, TessStatus::kInvalidInput},
  };
}

class RefusalTable : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTable, FailsWithAReasonAndNoTriangles) {
  const RefusalCase& c = GetParam();
  const Flat f = Flatten(c.rings);
  const Tessellation t = Tessellate(f.points, f.sizes);
  EXPECT_EQ(t.status, c.status) << TessStatusName(t.status) << ": " << t.reason;
  // A refusal must explain itself and must not hand out a partial fill.
  EXPECT_FALSE(t.reason.empty());
  EXPECT_TRUE(t.triangles.empty());
}

INSTANTIATE_TEST_SUITE_P(TessBroken, RefusalTable, ::testing::ValuesIn(RefusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& param) {
                           return TestName(param.param.name);
                         });

TEST(Tessellate, SizesThatDoNotMatchThePointsAreRefused) {
  const Ring r = Rect(0, 0, 1, 1);
  const std::vector<int> tooMany{5};
  // The sizes add up to 4, the true number of points, so checking the sum alone would let this
  // through; the negative entry itself has to be refused.
  const std::vector<int> negative{-1, 5};
  EXPECT_EQ(Tessellate(r, tooMany).status, TessStatus::kInvalidInput);
  EXPECT_EQ(Tessellate(r, negative).status, TessStatus::kInvalidInput);
}

TEST(Tessellate, HoleFlagsThatDisagreeWithNestingAreRefused) {
  const Flat f = Flatten({Rect(0, 0, 10, 10), Rect(2, 2, 5, 6)});
  const std::vector<std::uint8_t> swapped{1, 0};
  // One flag for two rings is malformed input, reported differently from well-formed flags that
  // contradict the nesting.
  const std::vector<std::uint8_t> tooShort{0};
  const Tessellation t = Tessellate(f.points, f.sizes, {swapped});
  EXPECT_EQ(t.status, TessStatus::kHoleMismatch);
  EXPECT_TRUE(t.triangles.empty());
  EXPECT_EQ(Tessellate(f.points, f.sizes, {tooShort}).status, TessStatus::kInvalidInput);
}

// corpus.txt: blocks of
//   case <name> <ok|cross|overlap|degenerate|invalid> [area]
//   ring x y x y ...
struct CorpusCase {
  std::string name;
  std::string expect;
  double area = -1;
  std::vector<Ring> rings;
};

std::vector<CorpusCase> ReadCorpus() {
  // A file that can't be opened makes the first getline fail and gives an empty list, which the
  // test reports as a missing corpus.
  std::ifstream in(std::string(NUV_SOURCE_DIR) + "/tests/host/visu/tess/corpus.txt");
  std::vector<CorpusCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    if (!(s >> word) || word[0] == '#') continue;
    if (word == "case") {
      cases.emplace_back();
      s >> cases.back().name >> cases.back().expect;
      // The area is optional. A failed read of text that is no number stores 0, so -1 is put back
      // to mean "compute it from the rings".
      if (!(s >> cases.back().area)) cases.back().area = -1;
    } else if (word == "ring" && !cases.empty()) {
      // Points belong to the latest case line; a ring before the first case is ignored.
      Ring r;
      double x, y;
      while (s >> x >> y) r.push_back({x, y});
      cases.back().rings.push_back(r);
    }
  }
  return cases;
}

TEST(TessCorpus, EveryInputThatOnceBrokeIsFilledOrRefusedAsRecorded) {
  const std::vector<CorpusCase> cases = ReadCorpus();
  ASSERT_FALSE(cases.empty()) << "corpus.txt missing";
  for (const CorpusCase& c : cases) {
    // Adds the case name to every failure below, including those raised inside ExpectCovers.
    SCOPED_TRACE(c.name);
    const Flat f = Flatten(c.rings);
    const Tessellation t = Tessellate(f.points, f.sizes);
    if (c.expect != "ok") {
      // Words other than the three tested here, "invalid" among them, expect kInvalidInput.
      const TessStatus want = c.expect == "cross"        ? TessStatus::kEdgesCross
                              : c.expect == "overlap"    ? TessStatus::kEdgesOverlap
                              : c.expect == "degenerate" ? TessStatus::kDegenerateRing
                                                         : TessStatus::kInvalidInput;
      EXPECT_EQ(t.status, want) << t.reason;
      continue;
    }
    double area = c.area;
    if (area < 0) {
      // The file holds no roles, so the nesting decides which rings are subtracted. A failed
      // ASSERT here ends the whole test, not just this case.
      const RingNesting nesting = ClassifyRings(f.points, f.sizes);
      ASSERT_TRUE(nesting.ok) << nesting.reason;
      area = 0;
      for (std::size_t k = 0; k < c.rings.size(); ++k) {
        area += (nesting.IsHole(static_cast<int>(k)) ? -1 : 1) * AbsArea(c.rings[k]);
      }
    }
    ExpectCovers(f, t, area);
  }
}

// Section-like ring sets of a few thousand points, in the shapes the slicer gives: wavy rings,
// long thin bands that rise and fall many times, many small holes.
Ring Wavy(double cx, double cy, double radius, double wave, int n, double phase = 0) {
  Ring r;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    // The radius stays within 1.2 * wave of its base, which keeps nested rings apart: base 10 with
    // wave 0.5 never falls below 9.4, and base 7 never rises above 7.6. Rings with equal wave,
    // phase and n keep a constant radial gap, 0.2 in the annulus.
    const double rad = radius + wave * std::sin(7 * t + phase) + 0.2 * wave * std::sin(57 * t);
    r.push_back({cx + rad * std::cos(t), cy + rad * std::sin(t)});
  }
  return r;
}

Ring WavyBand(double length, double width, int perChain) {
  Ring r;
  for (int i = 0; i <= perChain; ++i) {
    const double x = length * i / perChain;
    r.push_back({x, std::sin(x) - width / 2});
  }
  for (int i = perChain; i >= 0; --i) {
    const double x = length * i / perChain;
    // The thickness varies by 5 percent, from 0.285 to 0.315 for width 0.3, so the chains never
    // meet. Both take x from the same formula, so their points lie exactly above each other.
    r.push_back({x, std::sin(x) + width / 2 + 0.05 * width * std::sin(5 * x)});
  }
  return r;
}

struct LargeCase {
  const char* name;
  std::vector<Ring> rings;
};

void PrintTo(const LargeCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<LargeCase> LargeCases() {
  std::vector<Ring> gear{Wavy(0, 0, 10, 0.4, 1300)};
  for (int k = 0; k < 30; ++k) {
    const double t = 2 * std::numbers::pi * k / 30;
    // Neighbouring centres are 12 * sin(6 degrees), about 1.25, apart, more than the 0.9 diameter,
    // so the holes are disjoint. They reach out to 6.45, well inside the wavy rim.
    gear.push_back(Reversed(Circle(6 * std::cos(t), 6 * std::sin(t), 0.45, 24)));
  }
  return {
      {"thin wavy annulus", {Wavy(3, -2, 10, 0.3, 1000), Reversed(Wavy(3, -2, 9.8, 0.3, 1000))}},
      {"long wavy band", {WavyBand(60, 0.3, 1000)}},
      {"outer, hole, island",
       {Wavy(0, 0, 10, 0.5, 900), Wavy(0, 0, 7, 0.5, 700, 1), Wavy(0, 0, 4, 0.5, 500, 2)}},
      {"gear with 30 round holes", gear},
  };
}

class LargeTable : public ::testing::TestWithParam<LargeCase> {};

// Exact invariants instead of samples: every triangle counter-clockwise, non-degenerate and inside;
// no directed edge used twice (two triangles on the same side of an edge overlap) and every edge
// used once a ring edge; every point a corner; and the total area the rings' within 1e-12.
TEST_P(LargeTable, FillsEveryPointWithoutOverlapAndWithTheRingsArea) {
  const LargeCase& c = GetParam();
  const Flat f = Flatten(c.rings);
  const Tessellation t = Tessellate(f.points, f.sizes);
  ASSERT_TRUE(t.ok()) << TessStatusName(t.status) << ": " << t.reason;
  // Packs a directed edge into one sortable number, a in the high half and b in the low: (1, 2)
  // becomes 4294967298. The unsigned cast keeps b from spilling into the high half.
  const auto key = [](int a, int b) { return (static_cast<long long>(a) << 32) | unsigned(b); };
  std::vector<long long> ringEdges;
  std::size_t start = 0;
  long double ringArea = 0;  // shoelace, with the sign each ring's nesting gives it
  for (std::size_t k = 0; k < f.sizes.size(); ++k) {
    const int n = f.sizes[k];
    long double twice = 0;
    for (int i = 0; i < n; ++i) {
      const int a = static_cast<int>(start) + i;
      // The modulo closes the ring onto its own first point; without it the last edge would run
      // into the next ring.
      const int b = static_cast<int>(start) + (i + 1) % n;
      const Point2& p = f.points[static_cast<std::size_t>(a)];
      const Point2& q = f.points[static_cast<std::size_t>(b)];
      twice += static_cast<long double>(p.x) * q.y - static_cast<long double>(q.x) * p.y;
      // Stored smaller index first, because a ring may run either way along the triangles' edges.
      ringEdges.push_back(key(std::min(a, b), std::max(a, b)));
    }
    const bool hole = t.ringRoles[k] == RingRole::kHole;
    ringArea += (hole ? -1 : 1) * std::abs(twice) / 2;
    start += static_cast<std::size_t>(n);
  }
  std::sort(ringEdges.begin(), ringEdges.end());
  std::vector<long long> directed;
  std::vector<int> corners(f.points.size(), 0);
  long double area = 0;
  for (const auto& tri : t.triangles) {
    const Point2& a = f.points[static_cast<std::size_t>(tri[0])];
    const Point2& b = f.points[static_cast<std::size_t>(tri[1])];
    const Point2& c3 = f.points[static_cast<std::size_t>(tri[2])];
    ASSERT_EQ(Orientation(a, b, c3), 1) << "triangle not counter-clockwise or degenerate";
    const Point2 centroid{(a.x + b.x + c3.x) / 3, (a.y + b.y + c3.y) / 3};
    ASSERT_EQ(LocateInRings(centroid, f.points, f.sizes), Location::kInside);
    area += ((static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c3.y) - a.y) -
             (static_cast<long double>(b.y) - a.y) * (static_cast<long double>(c3.x) - a.x)) /
            2;
    for (int e = 0; e < 3; ++e) {
      ++corners[static_cast<std::size_t>(tri[static_cast<std::size_t>(e)])];
      // Direction is kept: counter-clockwise triangles on opposite sides of an edge run along it
      // in opposite directions, so the same directed edge twice means two on one side.
      directed.push_back(key(tri[static_cast<std::size_t>(e)], tri[(e + 1) % 3]));
    }
  }
  std::sort(directed.begin(), directed.end());
  EXPECT_EQ(std::adjacent_find(directed.begin(), directed.end()), directed.end())
      << "two triangles on the same side of an edge";
  std::size_t unpaired = 0, unpairedOnRings = 0;
  for (const long long d : directed) {
    const int a = static_cast<int>(d >> 32), b = static_cast<int>(d & 0xffffffff);
    // An inner edge is present in both directions and is skipped. A square cut by its diagonal has
    // 6 directed edges, 2 of them paired, which leaves the 4 ring edges.
    if (std::binary_search(directed.begin(), directed.end(), key(b, a))) continue;
    ++unpaired;
    if (std::binary_search(ringEdges.begin(), ringEdges.end(), key(std::min(a, b), std::max(a, b))))
      ++unpairedOnRings;
  }
  EXPECT_EQ(unpaired, ringEdges.size()) << "every ring edge bounds exactly one triangle";
  // Together with the count above, this makes the unpaired edges exactly the ring edges, since no
  // directed edge is repeated.
  EXPECT_EQ(unpairedOnRings, unpaired) << "an edge inside the region bounds one triangle only";
  EXPECT_EQ(std::count(corners.begin(), corners.end(), 0), 0) << "a point is no corner";
  EXPECT_LE(std::abs(area - ringArea), 1e-12L * std::abs(ringArea));
}

INSTANTIATE_TEST_SUITE_P(TessSections, LargeTable, ::testing::ValuesIn(LargeCases()),
                         [](const ::testing::TestParamInfo<LargeCase>& param) {
                           return TestName(param.param.name);
                         });

}  // namespace
}  // namespace nuv::tess
