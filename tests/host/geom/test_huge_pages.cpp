#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include <sys/mman.h>

#include "nuv/geom/huge_pages.h"

namespace {

constexpr std::size_t kPage = nuv::geom::kHugePage;

// Aligned to 2 MB and usable to the last byte, whatever the size asked for.
TEST(GeomHugePages, BlocksAreAlignedAndWhollyUsable) {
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

bool Mapped(const void* p, std::size_t size) {
  return msync(const_cast<void*>(p), size, MS_ASYNC) == 0;
}

// Within a scope a given-back block serves the next request that fits, from its start, and its
// tail the one after; pages moved into a larger request keep what was written on them; what is
// left at the end of the scope is unmapped.
TEST(GeomHugePages, ReuseHandsBackGivenBlocksAndUnmapsTheRestAtTheEnd) {
  unsigned char* big = nullptr;
  unsigned char* grown = nullptr;
  {
    const nuv::geom::HugeReuse reuse;
    auto* a = static_cast<unsigned char*>(nuv::geom::AcquireHuge(6 * kPage));
    std::memset(a, 0x5a, 6 * kPage);
    nuv::geom::ReleaseHuge(a, 6 * kPage);
    auto* b = static_cast<unsigned char*>(nuv::geom::AcquireHuge(4 * kPage - 100));
    EXPECT_EQ(b, a);
    EXPECT_EQ(b[4 * kPage - 101], 0x5a);
    auto* c = static_cast<unsigned char*>(nuv::geom::AcquireHuge(kPage));
    EXPECT_EQ(c, a + 4 * kPage);
    // One page of a is still kept; a request larger than it takes it as its first page.
    nuv::geom::ReleaseHuge(b, 4 * kPage - 100);
    big = static_cast<unsigned char*>(nuv::geom::AcquireHuge(7 * kPage));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % kPage, 0u);
    EXPECT_EQ(big[0], 0x5a);
    EXPECT_EQ(big[4 * kPage - 1], 0x5a);  // b's four pages, then a's last one
    EXPECT_EQ(big[5 * kPage - 1], 0x5a);
    std::memset(big, 1, 7 * kPage);
    EXPECT_FALSE(Mapped(a + 5 * kPage, kPage));  // moved away from where it was
    nuv::geom::ReleaseHuge(c, kPage);
    {
      // An inner scope leaves the outer one in charge: the kept page is still there.
      const nuv::geom::HugeReuse inner;
      grown = static_cast<unsigned char*>(nuv::geom::AcquireHuge(kPage));
      EXPECT_EQ(grown, c);
      nuv::geom::ReleaseHuge(grown, kPage);
    }
    EXPECT_TRUE(Mapped(c, kPage));
    ASSERT_TRUE(Mapped(big, 7 * kPage));
    nuv::geom::ReleaseHuge(big, 7 * kPage);
  }
  EXPECT_FALSE(Mapped(big, 7 * kPage));
  EXPECT_FALSE(Mapped(grown, kPage));
  // Outside a scope a block goes straight back.
  auto* d = static_cast<unsigned char*>(nuv::geom::AcquireHuge(kPage));
  nuv::geom::ReleaseHuge(d, kPage);
  EXPECT_FALSE(Mapped(d, kPage));
}

// Pages never written go straight back even inside a scope; the written head is kept and
// handed out again.
TEST(GeomHugePages, DiscardedPagesAreNotKept) {
  const nuv::geom::HugeReuse reuse;
  auto* p = static_cast<unsigned char*>(nuv::geom::AcquireHuge(4 * kPage));
  std::memset(p, 7, kPage);
  nuv::geom::DiscardHuge(p + 2 * kPage, 2 * kPage);
  EXPECT_FALSE(Mapped(p + 2 * kPage, 2 * kPage));
  nuv::geom::ReleaseHuge(p, 2 * kPage);
  EXPECT_TRUE(Mapped(p, 2 * kPage));
  auto* q = static_cast<unsigned char*>(nuv::geom::AcquireHuge(2 * kPage));
  EXPECT_EQ(q, p);
  EXPECT_EQ(q[kPage - 1], 7);
  nuv::geom::ReleaseHuge(q, 2 * kPage);
}

// A scope is its thread's own: another thread's blocks come and go as without one.
TEST(GeomHugePages, ReuseIsPerThread) {
  const nuv::geom::HugeReuse reuse;
  bool still_mapped = true;
  std::thread([&] {
    void* other = nuv::geom::AcquireHuge(kPage);
    nuv::geom::ReleaseHuge(other, kPage);
    // Checked at once: the thread's exit may map something else there.
    still_mapped = Mapped(other, kPage);
  }).join();
  EXPECT_FALSE(still_mapped);
}

TEST(GeomHugePages, ImpossibleSizesThrow) {
  EXPECT_THROW(nuv::geom::AcquireHuge(~std::size_t{0} - 10), std::bad_alloc);
}

}  // namespace
