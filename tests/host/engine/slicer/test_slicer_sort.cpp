#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "accel_data.h"

namespace nuv::slicer::detail {
namespace {

struct Item {
  std::uint64_t code;
  std::uint32_t index;
};

// Codes drawn from a few patterns that exercise every digit of the sort: many equal codes (ties
// by index), codes that differ only in the top bits, only in the low bits (below what the keys
// keep of them: input order), and anywhere.
std::vector<Item> Items(std::size_t n, int pattern, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  const std::uint64_t mask = (std::uint64_t{1} << 63) - 1;
  std::vector<std::uint64_t> few(7);
  for (std::uint64_t& c : few) c = rng() & mask;
  std::vector<Item> items(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t c = rng() & mask;
    if (pattern == 1) c = few[rng() % few.size()];
    if (pattern == 2) c = (c & (std::uint64_t{0x7FF} << 52)) | 12345;
    if (pattern == 3) c &= 0x3FF;
    if (pattern == 4) c = 42;
    if (pattern == 5) c &= 0xFFFFF;
    items[i] = {c, static_cast<std::uint32_t>(i)};
  }
  return items;
}

TEST(SlicerMortonSort, SortsByTheKeptCodeBitsThenIndexLikeAComparisonSort) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{37},
                              std::size_t{5000}, std::size_t{200000}})
    for (int pattern = 0; pattern < 6; ++pattern) {
      SCOPED_TRACE(testing::Message() << "n " << n << " pattern " << pattern);
      const std::vector<Item> items = Items(n, pattern, 1000 * n + pattern);
      // 2^18 > 200000: the keys keep the code's top 64 - 18 bits, the last 17 go.
      const int dropped = n <= 1 ? 0 : std::bit_width(n - 1) - 1;
      std::vector<Item> expected = items;
      for (Item& e : expected) e.code >>= dropped;
      std::sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) {
        return a.code != b.code ? a.code < b.code : a.index < b.index;
      });
      detail::Buffer<std::uint64_t> codes(n);
      for (std::size_t i = 0; i < n; ++i) codes[i] = items[i].code;
      detail::Buffer<std::uint32_t> order;
      SortMorton(codes, order);
      ASSERT_EQ(codes.size(), n);
      ASSERT_EQ(order.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(codes[i], expected[i].code) << "at " << i;
        ASSERT_EQ(order[i], expected[i].index) << "at " << i;
      }
    }
}

}  // namespace
}  // namespace nuv::slicer::detail
