#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <tbb/parallel_sort.h>
#include <tbb/task_group.h>

#include "accel_data.h"

namespace nuv::slicer::detail {
namespace {

std::uint64_t Spread21(std::uint64_t x) {
  x &= 0x1fffff;
  x = (x | x << 32) & 0x1f00000000ffffULL;
  x = (x | x << 16) & 0x1f0000ff0000ffULL;
  x = (x | x << 8) & 0x100f00f00f00f00fULL;
  x = (x | x << 4) & 0x10c30c30c30c30c3ULL;
  x = (x | x << 2) & 0x1249249249249249ULL;
  return x;
}

// The float next to f towards -inf (down) or +inf; f finite. Bit steps instead of nextafter,
// which is a library call for every node box.
float FloatStep(float f, bool down) {
  if (f == 0)
    return down ? -std::numeric_limits<float>::denorm_min()
                : std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return std::bit_cast<float>((f > 0) == down ? bits - 1 : bits + 1);
}

float FloatDown(double v) {
  const auto f = static_cast<float>(v);
  return static_cast<double>(f) > v ? FloatStep(f, true) : f;
}

float FloatUp(double v) {
  const auto f = static_cast<float>(v);
  return static_cast<double>(f) < v ? FloatStep(f, false) : f;
}

// Leaves are fixed runs of kLeafSize triangles in Morton order; the tree over them splits at the
// highest Morton bit that differs. A subtree of m leaves takes 2m - 1 nodes in depth-first order,
// so every node's index follows from its range and subtrees can be built in parallel.
struct BinaryNode {
  float box[6];         // low corner x, y, z, then high corner
  std::uint32_t a;      // leaf: leaf number; inner node: its second child (the first follows it)
  std::uint32_t count;  // leaf: number of triangles (> 0); inner node: 0
};

struct Builder {
  const Buffer<std::uint32_t>& tris;
  const Buffer<Vec3>& vertices;
  Buffer<BinaryNode>& nodes;
  const Buffer<std::uint64_t>& codes;  // one per triangle
  Buffer<std::uint32_t>& insets;       // one per triangle, see kInsetBits
  std::uint32_t tri_count;

  std::uint64_t LeafCode(std::uint32_t leaf) const { return codes[std::size_t{leaf} * kLeafSize]; }

  std::uint32_t Split(std::uint32_t first, std::uint32_t last) const {
    const std::uint64_t a = LeafCode(first), b = LeafCode(last - 1);
    if (a == b) return first + (last - first) / 2;
    const int bit = 63 - std::countl_zero(a ^ b);
    std::uint32_t lo = first + 1, hi = last - 1;  // first leaf whose code has the bit set
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if ((LeafCode(mid) >> bit) & 1) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }

  void Leaf(BinaryNode& n, std::uint32_t leaf) const {
    const std::uint32_t first = leaf * kLeafSize;
    const std::uint32_t count = std::min(tri_count, first + kLeafSize) - first;
    double tri_lo[kLeafSize][3], tri_hi[kLeafSize][3];
    double lo[3] = {std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t t = first + i;
      const Vec3& p0 = vertices[tris[3 * t]];
      const Vec3& p1 = vertices[tris[3 * t + 1]];
      const Vec3& p2 = vertices[tris[3 * t + 2]];
      const double l[3] = {std::min({p0.x, p1.x, p2.x}), std::min({p0.y, p1.y, p2.y}),
                           std::min({p0.z, p1.z, p2.z})};
      const double h[3] = {std::max({p0.x, p1.x, p2.x}), std::max({p0.y, p1.y, p2.y}),
                           std::max({p0.z, p1.z, p2.z})};
      for (int a = 0; a < 3; ++a) {
        tri_lo[i][a] = l[a];
        tri_hi[i][a] = h[a];
        lo[a] = std::min(lo[a], l[a]);
        hi[a] = std::max(hi[a], h[a]);
      }
    }
    for (int a = 0; a < 3; ++a) {
      n.box[a] = FloatDown(lo[a]);
      n.box[a + 3] = FloatUp(hi[a]);
    }
    n.a = leaf;
    n.count = count;
    // The insets of the triangles in the box as stored: the sides they give never cut into the
    // triangle (the cut allows for the rounding of its own evaluation).
    double step[3], per_step[3];
    for (int a = 0; a < 3; ++a) {
      step[a] = (static_cast<double>(n.box[a + 3]) - n.box[a]) / kInsetSteps;
      per_step[a] = step[a] > 0 ? 1 / step[a] : 0.0;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t inset = 0;
      for (int a = 0; a < 3; ++a) {
        // Floored from a millionth of a step below the computed quotient, which its roundings
        // (parts in 1e16 of at most 31 steps) cannot reach: never past the exact one.
        const double up_steps = std::max((tri_lo[i][a] - n.box[a]) * per_step[a] - 1e-6, 0.0);
        const double down_steps = std::max((n.box[a + 3] - tri_hi[i][a]) * per_step[a] - 1e-6, 0.0);
        const auto up = static_cast<std::uint32_t>(std::min(up_steps, double{kInsetSteps}));
        const auto down = static_cast<std::uint32_t>(std::min(down_steps, double{kInsetSteps}));
        inset |= up << (kInsetBits * a) | down << (kInsetBits * (a + 3));
      }
      insets[first + i] = inset;
    }
  }

  void Node(std::uint32_t id, std::uint32_t first, std::uint32_t last) const {
    BinaryNode& n = nodes[id];
    if (last - first == 1) {
      Leaf(n, first);
      return;
    }
    const std::uint32_t mid = Split(first, last);
    const std::uint32_t left = id + 1, right = id + 2 * (mid - first);
    if (last - first > 4096) {
      tbb::task_group g;
      g.run([&] { Node(left, first, mid); });
      Node(right, mid, last);
      g.wait();
    } else {
      Node(left, first, mid);
      Node(right, mid, last);
    }
    const BinaryNode& l = nodes[left];
    const BinaryNode& r = nodes[right];
    for (int a = 0; a < 3; ++a) {
      n.box[a] = std::min(l.box[a], r.box[a]);
      n.box[a + 3] = std::max(l.box[a + 3], r.box[a + 3]);
    }
    n.a = right;
    n.count = 0;
  }
};

}  // namespace

namespace {

constexpr int kDigitBits = 8;
constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
// Runs this short are sorted by insertion: cheaper than another counting pass.
constexpr std::size_t kInsertionRun = 32;

// The digit of key whose lowest bit is bit `low` (negative: the digit holds the lowest bits).
std::size_t Digit(std::uint64_t key, int low) {
  return static_cast<std::size_t>(low >= 0 ? key >> low : key << -low) & (kDigits - 1);
}

// Where sorted keys go: the code bits and the index apart (code may be where the keys are).
struct SortOut {
  std::uint64_t* code;
  std::uint32_t* index;
  int index_bits;
  void Put(const std::uint64_t* a, std::size_t m) const {
    const std::uint64_t mask = (std::uint64_t{1} << index_bits) - 1;
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint64_t key = a[i];
      code[i] = key >> index_bits;
      index[i] = static_cast<std::uint32_t>(key & mask);
    }
  }
  SortOut operator+(std::size_t k) const { return {code + k, index + k, index_bits}; }
};

// Sorts the m keys of run, which agree above bit low + kDigitBits, into out; run and scratch (as
// long) are clobbered. Most significant digit first, from the highest bit that varies: a
// surface's codes spread out within two or three digits, after which runs are short.
void SortRun(std::uint64_t* run, std::uint64_t* scratch, std::size_t m, int low,
             const SortOut& out) {
  std::uint64_t varies = 0;
  if (m > kInsertionRun && low > -kDigitBits) {
    std::uint64_t all_or = 0, all_and = ~std::uint64_t{0};
    for (std::size_t i = 0; i < m; ++i) {
      all_or |= run[i];
      all_and &= run[i];
    }
    varies = (all_or & ~all_and) & ((std::uint64_t{2} << (low + kDigitBits - 1)) - 1);
  }
  if (varies == 0) {
    InsertionSort(run, m);
    out.Put(run, m);
    return;
  }
  low = (63 - std::countl_zero(varies)) - kDigitBits + 1;
  std::uint32_t count[kDigits] = {};
  for (std::size_t i = 0; i < m; ++i) ++count[Digit(run[i], low)];
  std::uint32_t at[kDigits];
  std::uint32_t sum = 0;
  for (std::size_t d = 0; d < kDigits; ++d) {
    at[d] = sum;
    sum += count[d];
  }
  for (std::size_t i = 0; i < m; ++i) scratch[at[Digit(run[i], low)]++] = run[i];
  std::uint32_t first = 0;
  for (std::size_t d = 0; d < kDigits; ++d) {
    const std::uint32_t k = count[d];
    if (k > kInsertionRun) {
      SortRun(scratch + first, run + first, k, low - kDigitBits, out + first);
    } else if (k > 0) {
      InsertionSort(scratch + first, k);
      (out + first).Put(scratch + first, k);
    }
    first += k;
  }
}

}  // namespace

void SortMorton(Buffer<std::uint64_t>& codes, Buffer<std::uint32_t>& order) {
  const std::size_t n = codes.size();
  order.resize(n);
  if (n == 0) return;
  const int index_bits = MortonIndexBits(n);
  for (std::size_t i = 0; i < n; ++i)
    codes[i] = MortonKey(codes[i], static_cast<std::uint32_t>(i), index_bits);
  // The top 11 bits first into runs that mostly fit in cache, then each run digit by digit
  // with one scratch run that stays there.
  constexpr int kTopBits = 11;
  constexpr int kLowBits = 64 - kTopBits;
  std::vector<std::uint32_t> start((std::size_t{1} << kTopBits) + 1, 0);
  for (const std::uint64_t c : codes) ++start[(c >> kLowBits) + 1];
  std::size_t longest = 0;
  for (std::size_t b = 1; b < start.size(); ++b) {
    longest = std::max<std::size_t>(longest, start[b]);
    start[b] += start[b - 1];
  }
  Buffer<std::uint64_t> runs(n);
  {
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) runs[at[codes[i] >> kLowBits]++] = codes[i];
  }
  Buffer<std::uint64_t> scratch(longest);
  const SortOut out{codes.data(), order.data(), index_bits};
  for (std::size_t b = 0; b + 1 < start.size(); ++b) {
    const std::size_t first = start[b], m = start[b + 1] - first;
    if (m > 0) SortRun(runs.data() + first, scratch.data(), m, kLowBits - kDigitBits, out + first);
  }
}

void MortonOrder(std::span<const std::uint32_t> tris, std::span<const double> positions,
                 const Vec3& lo, const Vec3& hi, int max_threads, Buffer<std::uint32_t>& order,
                 Buffer<std::uint64_t>& codes) {
  const std::size_t n = tris.size() / 3;
  const double span = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  const double scale = span > 0 ? 2097151.0 / span : 0.0;
  const auto q = [&](double v, double o) {
    const double s = (v - o) * scale;
    return static_cast<std::uint64_t>(std::clamp(s, 0.0, 2097151.0));
  };
  const auto code = [&](std::size_t i) {
    const double* p0 = &positions[3 * std::size_t{tris[3 * i]}];
    const double* p1 = &positions[3 * std::size_t{tris[3 * i + 1]}];
    const double* p2 = &positions[3 * std::size_t{tris[3 * i + 2]}];
    const Vec3 c{(p0[0] + p1[0] + p2[0]) / 3, (p0[1] + p1[1] + p2[1]) / 3,
                 (p0[2] + p1[2] + p2[2]) / 3};
    return Spread21(q(c.x, lo.x)) | Spread21(q(c.y, lo.y)) << 1 | Spread21(q(c.z, lo.z)) << 2;
  };
  codes.resize(n);
  if (max_threads == 1) {
    for (std::size_t i = 0; i < n; ++i) codes[i] = code(i);
    SortMorton(codes, order);
    return;
  }
  // The keys are sorted where the codes go, and split there.
  const int index_bits = MortonIndexBits(n);
  ParallelFor(n, 1 << 14, max_threads, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i)
      codes[i] = MortonKey(code(i), static_cast<std::uint32_t>(i), index_bits);
  });
  // Keys are distinct, so the sorted order is unique.
  if (max_threads <= 0) {
    tbb::parallel_sort(codes.begin(), codes.end());
  } else {
    tbb::task_arena arena(max_threads);
    arena.execute([&] { tbb::parallel_sort(codes.begin(), codes.end()); });
  }
  order.resize(n);
  const SortOut out{codes.data(), order.data(), index_bits};
  ParallelFor(n, 1 << 14, max_threads,
              [&](std::size_t b, std::size_t e) { (out + b).Put(codes.data() + b, e - b); });
}

namespace {

// Each wide node takes the grandchildren of a binary node (its children where they are leaves),
// in depth-first order.
struct Collapser {
  const Buffer<BinaryNode>& bin;
  Buffer<WideNode>& out;

  void Set(WideNode& w, int c, const BinaryNode& b) const {
    for (int i = 0; i < 6; ++i) w.box[4 * i + c] = b.box[i];
  }

  std::uint32_t Wide(std::uint32_t b) {
    const auto id = static_cast<std::uint32_t>(out.size());
    out.emplace_back();
    WideNode& init = out.back();
    for (float& f : init.box) f = 0;
    for (std::uint32_t& c : init.child) c = WideNode::kEmpty;
    std::uint32_t kids[4];
    int n = 0;
    const BinaryNode& root = bin[b];
    if (root.count > 0) {
      kids[n++] = b;
    } else {
      for (const std::uint32_t c : {b + 1, root.a}) {
        if (bin[c].count > 0) {
          kids[n++] = c;
        } else {
          kids[n++] = c + 1;
          kids[n++] = bin[c].a;
        }
      }
    }
    for (int c = 0; c < n; ++c) {
      const BinaryNode& k = bin[kids[c]];
      Set(out[id], c, k);
      const std::uint32_t child = k.count > 0 ? (WideNode::kLeafBit | k.a) : Wide(kids[c]);
      out[id].child[c] = child;
    }
    return id;
  }
};

}  // namespace

void BuildBvh(const Buffer<std::uint32_t>& tris, const Buffer<Vec3>& vertices,
              const Buffer<std::uint64_t>& codes, int max_threads, Buffer<WideNode>& nodes,
              Buffer<std::uint32_t>& insets) {
  nodes.clear();
  const auto n = static_cast<std::uint32_t>(tris.size() / 3);
  insets.resize(n);
  if (n == 0) return;
  const std::uint32_t leaves = (n + kLeafSize - 1) / kLeafSize;
  Buffer<BinaryNode> bin(2 * std::size_t{leaves} - 1);
  const Builder b{tris, vertices, bin, codes, insets, n};
  if (max_threads <= 0) {
    b.Node(0, 0, leaves);
  } else {
    // task_group would still fan out past max_threads without an arena.
    tbb::task_arena arena(max_threads);
    arena.execute([&] { b.Node(0, 0, leaves); });
  }
  nodes.reserve(leaves / 2 + 1);
  Collapser{bin, nodes}.Wide(0);
  nodes.shrink_to_fit();
}

}  // namespace nuv::slicer::detail
