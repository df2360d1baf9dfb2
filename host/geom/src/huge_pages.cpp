#include "nuv/geom/huge_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace nuv::geom {
namespace {

thread_local std::vector<HugeReuse::Block>* t_kept = nullptr;  // this thread's live HugeReuse

void* MapAligned(std::size_t size) {
  // Over-map by one page so that an aligned run of size fits, then give back the ends.
  void* raw =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > begin) munmap(raw, aligned - begin);
  const std::uintptr_t end = begin + size + kHugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  void* p = reinterpret_cast<void*>(aligned);
  // Advice only: without 2 MB pages the memory works the same on 4 kB ones.
  madvise(p, size, MADV_HUGEPAGE);
  return p;
}

// A kept block for size bytes (a multiple of kHugePage): the smallest that holds it, its tail kept
// for later; else a fresh mapping with as many kept pages as there are moved into it, largest
// blocks first. Null when nothing is kept.
void* Reuse(std::vector<HugeReuse::Block>& kept, std::size_t size) {
  if (kept.empty()) return nullptr;
  auto fit = kept.end();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (it->size >= size && (fit == kept.end() || it->size < fit->size)) fit = it;
  if (fit != kept.end()) {
    void* p = fit->p;
    if (fit->size > size) {
      fit->p = static_cast<char*>(fit->p) + size;
      fit->size -= size;
    } else {
      kept.erase(fit);
    }
    return p;
  }
  char* const p = static_cast<char*>(MapAligned(size));
  std::size_t at = 0;
  while (at < size && !kept.empty()) {
    const auto largest = std::max_element(
        kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.size < b.size; });
    const std::size_t take = std::min(largest->size, size - at);
    // On failure the rest of the new mapping simply stays fresh.
    if (mremap(largest->p, take, take, MREMAP_MAYMOVE | MREMAP_FIXED, p + at) == MAP_FAILED) break;
    if (take == largest->size) {
      kept.erase(largest);
    } else {
      largest->p = static_cast<char*>(largest->p) + take;
      largest->size -= take;
    }
    at += take;
  }
  return p;
}

}  // namespace

void* AcquireHuge(std::size_t bytes) {
  const std::size_t size = HugeRounded(bytes);
  if (size < bytes) throw std::bad_alloc();
  if (t_kept)
    if (void* p = Reuse(*t_kept, size)) return p;
  return MapAligned(size);
}

void ReleaseHuge(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (t_kept) {
    try {
      t_kept->push_back({p, HugeRounded(bytes)});
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  munmap(p, HugeRounded(bytes));
}

void DiscardHuge(void* p, std::size_t bytes) noexcept {
  if (p && bytes > 0) munmap(p, bytes);
}

HugeReuse::HugeReuse() {
  if (t_kept) return;
  owner_ = true;
  t_kept = &kept_;
}

HugeReuse::~HugeReuse() {
  if (!owner_) return;
  t_kept = nullptr;
  for (const Block& b : kept_) munmap(b.p, b.size);
}

}  // namespace nuv::geom
