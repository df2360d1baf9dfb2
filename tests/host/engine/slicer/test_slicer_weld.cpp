#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "accel_data.h"
#include "nuv/geom/weld.h"

namespace nuv::slicer::detail {
namespace {

// The first index of every position, from an ordered map: what the exact weld must give.
std::vector<std::uint32_t> FirstOccurrences(const std::vector<double>& pos,
                                            const std::vector<bool>& valid) {
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>, std::uint32_t> first;
  std::vector<std::uint32_t> rep(valid.size(), kNone);
  for (std::size_t i = 0; i < valid.size(); ++i) {
    if (!valid[i]) continue;
    const auto key =
        std::make_tuple(geom::PositionBits(pos[3 * i]), geom::PositionBits(pos[3 * i + 1]),
                        geom::PositionBits(pos[3 * i + 2]));
    rep[i] = first.emplace(key, static_cast<std::uint32_t>(i)).first->second;
  }
  return rep;
}

std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Repeats near each other (as in a soup, where the weld copies the welded positions out) or
// hardly any (as in an indexed mesh), repeats far apart (across the weld's chunks of 2^18
// vertices, and after the recent-vertex table has forgotten the first one), -0 beside +0, and
// vertices left out for a coordinate that is not finite or too large.
TEST(SlicerWeld, ExactWeldGivesTheFirstOccurrenceOfEveryPosition) {
  struct Case {
    std::size_t pool;  // distinct positions
    std::size_t run;   // vertices in a row that share one
    bool compact;      // whether the weld should copy the positions out
  };
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -2 * kMaxCoordinate};
  for (const Case& c :
       {Case{3, 6, true}, Case{5000, 6, true}, Case{60000, 6, true}, Case{700000, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "distinct positions " << c.pool << ", runs of " << c.run);
    std::mt19937_64 rng(c.pool);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> distinct;
    for (std::size_t i = 0; i < c.pool; ++i) distinct.insert(distinct.end(), {u(rng), u(rng), 0.0});
    const std::size_t n = 700000;
    std::vector<double> pos;
    std::vector<bool> valid(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Mostly a recent position, sometimes any of the pool.
      const std::size_t near = (i / c.run) % c.pool;
      const std::size_t k = rng() % 4 == 0 ? rng() % c.pool : near;
      const double z = rng() % 2 ? -0.0 : 0.0;
      pos.insert(pos.end(), {distinct[3 * k], distinct[3 * k + 1], z});
      valid[i] = rng() % 50 != 0;
      if (!valid[i]) pos[3 * i + rng() % 3] = bad[rng() % 3];
    }
    const std::vector<std::uint32_t> expected = FirstOccurrences(pos, valid);
    for (const int threads : {1, 0}) {
      const ExactWeld weld = WeldExact(pos, threads);
      ASSERT_EQ(weld.rep.size(), n);
      ASSERT_EQ(!weld.compact.empty(), c.compact);
      if (!c.compact) {
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(weld.rep[i], expected[i]) << "vertex " << i;
        continue;
      }
      // One place per position, holding the first occurrence's coordinates bit for bit.
      std::map<std::uint32_t, std::uint32_t> first_at;
      for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] == kNone) {
          ASSERT_EQ(weld.rep[i], kNone) << "vertex " << i;
          continue;
        }
        const std::uint32_t at = weld.rep[i];
        ASSERT_LT(3 * std::size_t{at}, weld.compact.size()) << "vertex " << i;
        ASSERT_EQ(first_at.emplace(at, expected[i]).first->second, expected[i]) << "vertex " << i;
        if (expected[i] != i) {
          ASSERT_EQ(at, weld.rep[expected[i]]) << "vertex " << i;
        }
        for (int a = 0; a < 3; ++a)
          ASSERT_EQ(Bits(weld.compact[3 * std::size_t{at} + a]), Bits(pos[3 * expected[i] + a]))
              << "vertex " << i;
      }
    }
  }
}

}  // namespace
}  // namespace nuv::slicer::detail
