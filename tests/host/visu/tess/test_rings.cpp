// Ring helpers: exact orientation, signed area, the half-open parity test and nesting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nuv/tess/rings.h"

namespace nuv::tess {
namespace {

TEST(TessOrientation, IsExactForNearlyCollinearPoints) {
  // With r = (24, 24) and q = (12, 12), the exact sign is sign(p.y - p.x); plain double
  // arithmetic gets a good part of this grid wrong.
  const Point2 q{12, 12};
  const Point2 r{24, 24};
  for (int i = 0; i < 32; ++i) {
    for (int j = 0; j < 32; ++j) {
      const Point2 p{0.5 + i * 0x1p-53, 0.5 + j * 0x1p-53};
      const int want = j > i ? 1 : (j < i ? -1 : 0);
      ASSERT_EQ(Orientation(p, q, r), want) << i << ", " << j;
      ASSERT_EQ(Orientation(q, r, p), want);
      ASSERT_EQ(Orientation(q, p, r), -want);
    }
  }
}

TEST(TessRingSignedArea, SignFollowsOrientationAndIgnoresRepeats) {
  const std::vector<Point2> ccw{{0, 0}, {3, 0}, {3, 2}, {0, 2}};
  const std::vector<Point2> cw{{0, 0}, {0, 2}, {0, 2}, {3, 2}, {3, 0}, {0, 0}};
  EXPECT_DOUBLE_EQ(RingSignedArea(ccw), 6);
  EXPECT_DOUBLE_EQ(RingSignedArea(cw), -6);
  // Far from the origin the digits survive.
  std::vector<Point2> far;
  for (const Point2& p : ccw) far.push_back({p.x + 1e9, p.y - 3e9});
  EXPECT_NEAR(RingSignedArea(far), 6, 1e-6);
}

TEST(TessLocateInRing, RayThroughAVertexCountsOnce) {
  // The ray y = 2 from an inside point passes through the notch tip (4, 2), whose neighbours both
  // lie above: a grazing touch that must not flip the parity.
  const std::vector<Point2> notched{{0, 0}, {6, 0}, {6, 4}, {4, 2}, {2, 4}, {0, 4}};
  EXPECT_EQ(LocateInRing({1, 2}, notched), Location::kInside);
  EXPECT_EQ(LocateInRing({5, 2}, notched), Location::kInside);
  EXPECT_EQ(LocateInRing({-1, 2}, notched), Location::kOutside);
  EXPECT_EQ(LocateInRing({4, 3}, notched), Location::kOutside);
  // The ray y = 0 runs along the bottom edge from a point left of the ring.
  EXPECT_EQ(LocateInRing({-1, 0}, notched), Location::kOutside);
  // A ray passing through a vertex where the boundary crosses it counts once.
  const std::vector<Point2> diamond{{2, 0}, {4, -2}, {6, 0}, {4, 2}};
  EXPECT_EQ(LocateInRing({0, 0}, diamond), Location::kOutside);
  EXPECT_EQ(LocateInRing({3, 0}, diamond), Location::kInside);
  EXPECT_EQ(LocateInRing({7, 0}, diamond), Location::kOutside);
}

TEST(TessLocateInRing, PointsOnTheRingAreBoundary) {
  const std::vector<Point2> ring{{0, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}};
  EXPECT_EQ(LocateInRing({2, 0}, ring), Location::kBoundary);  // horizontal edge
  EXPECT_EQ(LocateInRing({4, 1}, ring), Location::kBoundary);  // vertical edge
  EXPECT_EQ(LocateInRing({4, 4}, ring), Location::kBoundary);  // repeated vertex
  EXPECT_EQ(LocateInRing({0, 0}, ring), Location::kBoundary);  // closing vertex
  EXPECT_EQ(LocateInRing({0, 2}, ring), Location::kBoundary);  // closing edge
  EXPECT_EQ(LocateInRing({2, 2}, ring), Location::kInside);
}

TEST(TessLocateInRings, FollowsTheEvenOddRule) {
  // Outer, hole, island in the hole.
  const std::vector<Point2> pts{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 2}, {8, 2},
                                {8, 8}, {2, 8},  {4, 4},   {6, 4},  {6, 6}, {4, 6}};
  const std::vector<int> sizes{4, 4, 4};
  EXPECT_EQ(LocateInRings({1, 1}, pts, sizes), Location::kInside);
  EXPECT_EQ(LocateInRings({3, 3}, pts, sizes), Location::kOutside);
  EXPECT_EQ(LocateInRings({5, 5}, pts, sizes), Location::kInside);
  EXPECT_EQ(LocateInRings({11, 5}, pts, sizes), Location::kOutside);
  EXPECT_EQ(LocateInRings({8, 5}, pts, sizes), Location::kBoundary);
  const std::vector<int> bad{4, 4};
  EXPECT_EQ(LocateInRings({1, 1}, pts, bad), Location::kOutside);
}

TEST(TessClassifyRings, CountsNestingDepth) {
  // Outer, hole, island; a second outer; a hole touching the first outer at a vertex.
  const std::vector<Point2> pts{{0, 0},  {10, 0}, {10, 10}, {0, 10},  {2, 2},   {8, 2},
                                {8, 8},  {2, 8},  {4, 4},   {6, 4},   {6, 6},   {4, 6},
                                {20, 0}, {22, 0}, {21, 1},  {10, 10}, {9.5, 9}, {9.8, 9.2}};
  const std::vector<int> sizes{4, 4, 4, 3, 3};
  const RingNesting n = ClassifyRings(pts, sizes);
  ASSERT_TRUE(n.ok) << n.reason;
  EXPECT_EQ(n.depth, (std::vector<int>{0, 1, 2, 0, 1}));
  EXPECT_FALSE(n.IsHole(0));
  EXPECT_TRUE(n.IsHole(1));
  EXPECT_FALSE(n.IsHole(2));
  EXPECT_TRUE(n.IsHole(4));
}

TEST(TessClassifyRings, RingLyingOnAnotherIsUnknown) {
  const std::vector<Point2> pts{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}};
  const std::vector<int> sizes{4, 3};
  const RingNesting n = ClassifyRings(pts, sizes);
  EXPECT_FALSE(n.ok);
  EXPECT_FALSE(n.reason.empty());
  const std::vector<int> mismatch{4, 4};
  EXPECT_FALSE(ClassifyRings(pts, mismatch).ok);
}

}  // namespace
}  // namespace nuv::tess
