// Big arrays on 2 MB pages where the system grants them: one page-table entry per 2 MB instead
// of per 4 kB keeps random access out of the page walker, and a fresh array faults in 512 times
// fewer pieces.
#pragma once

#include <cstddef>

namespace nuv::geom {

// Memory for at least bytes, aligned to 2 MB, uninitialised; throws std::bad_alloc. Give it back
// with ReleaseHuge and the same size.
void* AcquireHuge(std::size_t bytes);
void ReleaseHuge(void* p, std::size_t bytes) noexcept;

}  // namespace nuv::geom
