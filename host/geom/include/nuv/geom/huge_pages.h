// Big arrays on 2 MB pages where the system grants them: one page-table entry per 2 MB instead
// of per 4 kB keeps random access out of the page walker, and a fresh array faults in 512 times
// fewer pieces.
#pragma once

#include <cstddef>
#include <vector>

namespace nuv::geom {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
// bytes rounded up to whole 2 MB pages: what a block of that size takes.
inline constexpr std::size_t HugeRounded(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Memory for at least bytes, aligned to 2 MB, uninitialised; throws std::bad_alloc. Give it back
// with ReleaseHuge and the same size.
void* AcquireHuge(std::size_t bytes);
void ReleaseHuge(void* p, std::size_t bytes) noexcept;
// Part of a block that was never written: straight back to the system, even where blocks are
// kept for reuse (they would be taken as memory already paid for). p and bytes are multiples
// of 2 MB inside a block from AcquireHuge.
void DiscardHuge(void* p, std::size_t bytes) noexcept;

// While one lives on a thread, the blocks that thread gives back are kept and handed out again
// to its later requests: a run of passes, each freeing what the next one needs, touches fresh
// memory (a page fault and the zeroing of every page) only up to its peak instead of its total.
// What is still kept goes back to the system when it ends. An inner one on the same thread
// leaves the outer one in charge.
class HugeReuse {
 public:
  HugeReuse();
  ~HugeReuse();
  HugeReuse(const HugeReuse&) = delete;
  HugeReuse& operator=(const HugeReuse&) = delete;

  struct Block {
    void* p;
    std::size_t size;
  };

 private:
  bool owner_ = false;
  std::vector<Block> kept_;
};

}  // namespace nuv::geom
