// Private to nuv_slicer: the layout of a built acceleration structure and the build steps.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "nuv/geom/huge_pages.h"
#include "nuv/slicer/slice_accel.h"

namespace nuv::slicer::detail {

// Big arrays on 2 MB pages (cuts jump about the structure). Sizes at or above kHugeBytes only;
// the size given back to Release picks the same path.
inline constexpr std::size_t kHugeBytes = std::size_t{8} << 20;
using geom::AcquireHuge;
using geom::ReleaseHuge;

// Leaves trivial elements uninitialised: big arrays are then first touched by the parallel code
// that fills them instead of being zeroed by one thread.
template <class T>
struct NoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };
  NoInitAllocator() = default;
  template <class U>
  NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    if (n * sizeof(T) >= kHugeBytes) return static_cast<T*>(AcquireHuge(n * sizeof(T)));
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= kHugeBytes) {
      ReleaseHuge(p, n * sizeof(T));
    } else {
      std::allocator<T>::deallocate(p, n);
    }
  }
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using Buffer = std::vector<T, NoInitAllocator<T>>;
// Gives a buffer's memory back now: assigning {} to a vector only empties it.
template <class T>
void Free(Buffer<T>& b) {
  Buffer<T>().swap(b);
}

// Twin values that are not half-edge ids.
inline constexpr std::uint32_t kBoundary = 0xFFFFFFFFu;
inline constexpr std::uint32_t kNonManifold = 0xFFFFFFFEu;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Coordinates beyond this are refused so that float node boxes and products never overflow.
inline constexpr double kMaxCoordinate = 1e30;
// Whether a vertex is kept: all three coordinates within kMaxCoordinate (NaN is not).
inline bool InRange(const double* p) {
  return std::abs(p[0]) <= kMaxCoordinate && std::abs(p[1]) <= kMaxCoordinate &&
         std::abs(p[2]) <= kMaxCoordinate;
}

// Eight: the insets reject most missed triangles of a leaf cheaply, so bigger leaves (half the
// nodes of four) cost little in tested triangles.
inline constexpr std::uint32_t kLeafSize = 8;

// Four-wide tree node: the boxes of its children side by side, so a child that the plane misses
// is never loaded. Floats are rounded outwards from the double coordinates.
struct alignas(64) WideNode {
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr std::uint32_t kLeafBit = 0x80000000u;
  float box[24];  // box[4 * i + c]: i = 0-2 low x, y, z and i = 3-5 high x, y, z of child c
  // kEmpty, kLeafBit | leaf number (triangles kLeafSize * leaf on), or a node index.
  std::uint32_t child[4];
};

// Signed distance-like plane function. Vertices and box corners go through this one expression:
// each of its roundings is monotone in every coordinate, so the value at the box corner chosen by
// the normal's signs bounds the value at every vertex inside, bit for bit.
struct PlaneFn {
  double nx = 0, ny = 0, nz = 0, c = 0;
  double operator()(const Vec3& p) const { return ((nx * p.x + ny * p.y) + nz * p.z) - c; }
  // Value at the corner of child c's box picked by corner[a] (offsets into WideNode::box).
  double AtCorner(const WideNode& n, const int* corner, int c) const {
    return ((nx * n.box[corner[0] + c] + ny * n.box[corner[1] + c]) + nz * n.box[corner[2] + c]) -
           this->c;
  }
  // Corners giving the lowest and the highest value over a box.
  void Corners(int* low, int* high) const {
    const double n[3] = {nx, ny, nz};
    for (int a = 0; a < 3; ++a) {
      low[a] = 4 * (n[a] >= 0 ? a : a + 3);
      high[a] = 4 * (n[a] >= 0 ? a + 3 : a);
    }
  }
};

}  // namespace nuv::slicer::detail

namespace nuv::slicer {}  // namespace nuv::slicer

namespace nuv::slicer::detail {
// One record per triangle, so that a step of the walk costs one cache line.
struct alignas(32) TriRecord {
  std::uint32_t v[3];     // vertex ids
  std::uint32_t twin[3];  // across edge k (corner k to k + 1): half-edge 3 * t' + k', or a marker
  std::uint32_t orig;     // input index
  std::uint32_t spare;
};
// Per triangle, beside the records so that a cut reads 16 bytes a leaf to reject most of the
// triangles it misses: the triangle's box inside its leaf's box (as the parent node holds it),
// in steps of a 31st of the leaf box's extent, rounded outwards. Bits 5a on, for axis a: the
// steps from the leaf's low side up to the triangle's; bits 15 + 5a on: from the leaf's high side
// down to the triangle's.
inline constexpr int kInsetBits = 5;
inline constexpr std::uint32_t kInsetSteps = (1u << kInsetBits) - 1;
}  // namespace nuv::slicer::detail

namespace nuv::slicer {

struct SliceAccel::Data {
  BuildReport report;
  detail::Buffer<Vec3> vertices;           // welded, in first-use order of the triangles below
  detail::Buffer<detail::TriRecord> tris;  // in tree leaf order
  detail::Buffer<detail::WideNode> nodes;  // node 0 is the root
  detail::Buffer<std::uint32_t> insets;    // per triangle, see kInsetBits
  Vec3 box_min, box_max, sphere_center;
  double sphere_radius = 0.0;
};

}  // namespace nuv::slicer

namespace nuv::slicer::detail {

// Runs body(begin, end) over [0, n) in chunks of about grain, on up to max_threads threads
// (0: all). Bodies must write disjoint data so that results do not depend on the split.
template <class Body>
void ParallelFor(std::size_t n, std::size_t grain, int max_threads, const Body& body) {
  if (n == 0) return;
  if (max_threads == 1 || n <= grain) {
    body(std::size_t{0}, n);
    return;
  }
  auto run = [&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
                      [&](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); });
  };
  if (max_threads <= 0) {
    run();
  } else {
    tbb::task_arena arena(max_threads);
    arena.execute(run);
  }
}

// An axis-aligned box grown point by point; empty (inverted) until the first.
struct Box {
  double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity()};
  double hi[3] = {-std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity()};
  void Add(const double* p) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  void Add(const Box& b) {
    if (b.Empty()) return;  // its infinite corners would swallow everything
    Add(b.lo);
    Add(b.hi);
  }
  bool Empty() const { return !(lo[0] <= hi[0]); }
};

// The exact weld of the vertices whose coordinates are all within kMaxCoordinate. rep[i] names
// the first occurrence of i's position: its index, or, when most vertices repeat (a soup) and
// the weld copies the welded positions out, a place in compact holding that occurrence's
// coordinates. kNone for a vertex left out.
struct ExactWeld {
  Buffer<std::uint32_t> rep;
  Buffer<double> compact;  // empty when rep holds input indices
  Box box;                 // with compact: the box of the positions in it
};
ExactWeld WeldExact(std::span<const double> positions, int max_threads);
// Greedy in input order: a vertex joins the first kept vertex within tolerance (absolute), if any.
Buffer<std::uint32_t> WeldWithin(std::span<const double> positions,
                                 const Buffer<std::uint8_t>& valid, double tolerance,
                                 const Vec3& box_min);
// After an exact weld into input indices: when vertices were merged, copies the representatives
// in index order into compact and renumbers rep into it. Returns the number of welded vertices,
// or rep.size() with compact and rep untouched when none was merged.
std::size_t CompactWelded(std::span<const double> positions, int max_threads,
                          Buffer<std::uint32_t>& rep, Buffer<double>& compact);

struct EdgeCounts {
  std::size_t boundary = 0;
  std::size_t non_manifold = 0;
};
// Fills twins from tris (three distinct vertex ids per triangle). Sets dup[t] = 1 for a triangle
// with the same vertices in the same cyclic order as a triangle of smaller orig index.
EdgeCounts BuildTwins(const Buffer<std::uint32_t>& tris, const Buffer<std::uint32_t>& orig,
                      std::size_t vertex_count, int max_threads, Buffer<std::uint32_t>& twins,
                      Buffer<std::uint8_t>& dup);

// Insertion sort of the m elements at a by <: for the short runs of the radix sort and the few
// edges of a vertex, where a library sort's set-up costs more than the sorting.
template <class T>
void InsertionSort(T* a, std::size_t m) {
  for (std::size_t i = 1; i < m; ++i) {
    const T x = a[i];
    std::size_t j = i;
    for (; j > 0 && x < a[j - 1]; --j) a[j] = a[j - 1];
    a[j] = x;
  }
}

// A triangle's sort key: the top bits of its code (below 2^63) above its index, in 64 bits. The
// codes of a few million triangles keep about 14 bits an axis, a cell far smaller than a
// triangle; triangles whose centroids share one keep their input order.
inline int MortonIndexBits(std::size_t n) {
  return n <= 1 ? 0 : static_cast<int>(std::bit_width(n - 1));
}
inline std::uint64_t MortonKey(std::uint64_t code, std::uint32_t index, int index_bits) {
  return index_bits == 0 ? code : (code >> (index_bits - 1)) << index_bits | index;
}
// Sorts the triangles (codes given by triangle, n of them) by key, on one thread: order[i] is
// the triangle of the i-th smallest key and codes[i] that key's code bits (the key shifted
// down by MortonIndexBits(n)).
void SortMorton(Buffer<std::uint64_t>& codes, Buffer<std::uint32_t>& order);

// Morton order of the centroids of triangles tris (vertex ids into positions) in the box lo-hi,
// by key (see MortonKey): returns the permutation and the sorted keys' code bits.
void MortonOrder(std::span<const std::uint32_t> tris, std::span<const double> positions,
                 const Vec3& lo, const Vec3& hi, int max_threads, Buffer<std::uint32_t>& order,
                 Buffer<std::uint64_t>& codes);
// Builds the tree over tris (three vertex ids per triangle, in Morton order, codes sorted alike)
// and the triangles' insets (see kInsetBits).
void BuildBvh(const Buffer<std::uint32_t>& tris, const Buffer<Vec3>& vertices,
              const Buffer<std::uint64_t>& codes, int max_threads, Buffer<WideNode>& nodes,
              Buffer<std::uint32_t>& insets);

}  // namespace nuv::slicer::detail
