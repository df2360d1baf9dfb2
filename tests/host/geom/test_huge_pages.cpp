#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "nuv/geom/huge_pages.h"

namespace {

// Aligned to 2 MB and usable to the last byte, whatever the size asked for.
TEST(GeomHugePages, BlocksAreAlignedAndWhollyUsable) {
  constexpr std::size_t kPage = std::size_t{2} << 20;
  const std::size_t sizes[] = {1, kPage - 1, kPage, kPage + 1, 5 * kPage + 12345};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    auto* p = static_cast<unsigned char*>(nuv::geom::AcquireHuge(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kPage, 0u);
    std::memset(p, 0xab, size);
    EXPECT_EQ(p[0], 0xab);
    EXPECT_EQ(p[size - 1], 0xab);
    nuv::geom::ReleaseHuge(p, size);
  }
  nuv::geom::ReleaseHuge(nullptr, kPage);
}

TEST(GeomHugePages, ImpossibleSizesThrow) {
  EXPECT_THROW(nuv::geom::AcquireHuge(~std::size_t{0} - 10), std::bad_alloc);
}

}  // namespace
