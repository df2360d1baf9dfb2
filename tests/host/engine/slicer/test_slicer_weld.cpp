#include <gtest/gtest.h>

#include <cmath>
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
                                            const Buffer<std::uint8_t>& valid) {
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

// Repeats near each other (as in a soup) and far apart (across the weld's chunks of 2^18
// vertices, and after the recent-vertex table has forgotten the first one), -0 beside +0, and
// vertices left out as invalid.
TEST(SlicerWeld, ExactWeldGivesTheFirstOccurrenceOfEveryPosition) {
  for (const std::size_t pool : {std::size_t{3}, std::size_t{5000}, std::size_t{60000}}) {
    SCOPED_TRACE(testing::Message() << "distinct positions " << pool);
    std::mt19937_64 rng(pool);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> distinct;
    for (std::size_t i = 0; i < pool; ++i) distinct.insert(distinct.end(), {u(rng), u(rng), 0.0});
    const std::size_t n = 700000;
    std::vector<double> pos;
    Buffer<std::uint8_t> valid(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Mostly a recent position, sometimes any of the pool.
      const std::size_t near = (i / 6) % pool;
      const std::size_t k = rng() % 4 == 0 ? rng() % pool : near;
      const double z = rng() % 2 ? -0.0 : 0.0;
      pos.insert(pos.end(), {distinct[3 * k], distinct[3 * k + 1], z});
      valid[i] = rng() % 50 != 0;
    }
    const std::vector<std::uint32_t> expected = FirstOccurrences(pos, valid);
    for (const int threads : {1, 0}) {
      const Buffer<std::uint32_t> rep = WeldExact(pos, valid, threads);
      ASSERT_EQ(rep.size(), n);
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(rep[i], expected[i]) << "vertex " << i;
    }
  }
}

}  // namespace
}  // namespace nuv::slicer::detail
