#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "nuv/geom/huge_pages.h"

namespace nuv::geom {
namespace {

constexpr std::size_t kPage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t bytes) {
  return (bytes + kPage - 1) / kPage * kPage;
}

}  // namespace

void* AcquireHuge(std::size_t bytes) {
  const std::size_t size = Rounded(bytes);
  if (size < bytes) throw std::bad_alloc();
  // Over-map by one page so that an aligned run of size fits, then give back the ends.
  void* raw =
      mmap(nullptr, size + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (begin + kPage - 1) / kPage * kPage;
  if (aligned > begin) munmap(raw, aligned - begin);
  const std::uintptr_t end = begin + size + kPage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  void* p = reinterpret_cast<void*>(aligned);
  // Advice only: without 2 MB pages the memory works the same on 4 kB ones.
  madvise(p, size, MADV_HUGEPAGE);
  return p;
}

void ReleaseHuge(void* p, std::size_t bytes) noexcept {
  if (p) munmap(p, Rounded(bytes));
}

}  // namespace nuv::geom
