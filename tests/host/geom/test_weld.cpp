/*
 * Checks the two building blocks of welding: turning a coordinate into bits that serve as its
 * identity, and grouping indices into sets. Coordinates weld only when equal, with both zeros
 * counted as one, and each set answers with its lowest index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "nuv/geom/weld.h"

namespace {

using nuv::geom::PositionBits;
using nuv::geom::UnionFind;

// Expects each value to differ in bits from its next neighbour upward, its negative and zero. Zero
// itself must not be passed, because its negative welds with it.
template <class T>
void ExpectApart(std::initializer_list<T> values) {
  for (T v : values) {
    SCOPED_TRACE(v);
    EXPECT_NE(PositionBits(v), PositionBits(std::nextafter(v, std::numeric_limits<T>::infinity())));
    EXPECT_NE(PositionBits(v), PositionBits(-v));
    EXPECT_NE(PositionBits(v), PositionBits(T(0)));
  }
}

TEST(GeomWeld, PositionBitsWeldSignedZerosOnly) {
  EXPECT_EQ(PositionBits(-0.0), PositionBits(0.0));
  EXPECT_EQ(PositionBits(-0.0f), PositionBits(0.0f));
  EXPECT_EQ(PositionBits(0.0), 0u);
  EXPECT_EQ(PositionBits(0.0f), 0u);
  // The smallest steps away from a value, and the sign of anything but zero, stay apart.
  ExpectApart<double>({1.0, -1.0, 1e-300, std::numeric_limits<double>::denorm_min(), 3.25e12});
  ExpectApart<float>({1.0f, -1.0f, 1e-30f, std::numeric_limits<float>::denorm_min(), 3.25e12f});
  // Not a number is no coordinate of the origin.
  EXPECT_NE(PositionBits(std::numeric_limits<double>::quiet_NaN()), PositionBits(0.0));
  EXPECT_NE(PositionBits(std::numeric_limits<float>::quiet_NaN()), PositionBits(0.0f));
}

// Every set is named by its lowest member, whatever the order of the unions.
TEST(GeomWeld, UnionFindRootsAreLowestMembers) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> unions;
    std::vector<std::uint32_t> roots;  // of 0 .. 7
  };
  // In "two sets joined high", {5, 7} has root 5 and {2, 6} has root 2. Uniting 7 with 6 joins the
  // sets through members that are not roots, and 2 then names all four.
  const Case cases[] = {
      {"none", {}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"chain upward", {{0, 1}, {1, 2}, {2, 3}}, {0, 0, 0, 0, 4, 5, 6, 7}},
      {"chain downward", {{7, 6}, {6, 5}, {5, 4}}, {0, 1, 2, 3, 4, 4, 4, 4}},
      {"two sets joined high", {{5, 7}, {2, 6}, {7, 6}}, {0, 1, 2, 3, 4, 2, 2, 2}},
      {"repeated and self", {{3, 3}, {1, 4}, {4, 1}, {4, 1}}, {0, 1, 2, 3, 1, 5, 6, 7}},
      {"star into the last", {{7, 0}, {7, 1}, {7, 2}, {7, 3}}, {0, 0, 0, 0, 4, 5, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnionFind sets(8);
    for (const auto& [a, b] : c.unions) sets.Unite(a, b);
    std::vector<std::uint32_t> roots;
    for (std::uint32_t i = 0; i < 8; ++i) roots.push_back(sets.Find(i));
    EXPECT_EQ(roots, c.roots);
  }
}

}  // namespace
