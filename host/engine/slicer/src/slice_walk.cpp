#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "chains.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nuv::slicer::detail {
namespace {

constexpr int kNext[3] = {1, 2, 0};

// For the sign mask of a triangle (bit k: corner k negative), the edge (k to k + 1) that goes
// from the positive to the negative side, and the one that comes back; -1 when not crossed.
struct EdgeTable {
  std::array<std::int8_t, 8> exit{}, enter{};
};
constexpr EdgeTable MakeEdgeTable() {
  EdgeTable t;
  for (int m = 0; m < 8; ++m) {
    t.exit[m] = t.enter[m] = -1;
    for (int k = 0; k < 3; ++k) {
      const int a = (m >> k) & 1, b = (m >> kNext[k]) & 1;
      if (a == 0 && b == 1) t.exit[m] = static_cast<std::int8_t>(k);
      if (a == 1 && b == 0) t.enter[m] = static_cast<std::int8_t>(k);
    }
  }
  return t;
}
constexpr EdgeTable kEdges = MakeEdgeTable();

enum class Stop { kBoundary, kNonManifold, kBack, kBroken };

bool PositionLess(const Vec3& a, const Vec3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

// A leaf the plane may cross, with what its triangles' insets are checked against: a triangle
// lies wholly above the plane when the sum over the axes of weight[a] times its low-side inset
// exceeds above, wholly below when that of its high-side insets exceeds below. In float, four
// triangles at once, rounded so that the float test rejects no more than the exact one would.
struct LeafVisit {
  float above, below, weight[3];
  std::uint32_t leaf;
};

// Rounded up (for x >= 0, or NaN kept) and down (x >= 0): one part in 1e6 outweighs the
// conversion's rounding and that of the float sums of at most three products they enter.
float FloatAtLeast(double x) {
  return std::max(static_cast<float>(x * (1 + 1e-6)), std::numeric_limits<float>::min());
}
float FloatAtMost(double x) {
  return static_cast<float>(x * (1 - 1e-6));
}

// Per-thread marks of the triangles already walked, cleared after each cut.
struct Marks {
  std::vector<std::uint64_t> bits;
  std::vector<std::uint32_t> set;
  std::vector<Vec3> back;
  std::vector<LeafVisit> leaves;
  std::vector<std::uint32_t> crossed;
  std::vector<std::uint32_t> queue;
};
thread_local Marks tls_marks;

// A crossed edge with what the walk knows of its ends.
struct Edge {
  std::uint32_t a, b;  // vertex ids in the triangle's order
  double da, db;
};

class Cutter {
 public:
  Cutter(const SliceAccel::Data& d, const PlaneFn& f, bool flip, bool want_touch, ChainSet& out,
         Marks& marks)
      : d_(d), f_(f), flip_(flip), want_touch_(want_touch), out_(out), marks_(marks) {
    const std::size_t words = (d.tris.size() + 63) / 64;
    if (marks_.bits.size() < words) marks_.bits.resize(words, 0);
    f_.Corners(low_, high_);
    const double n[3] = {f_.nx, f_.ny, f_.nz};
    const Vec3 lo = d.box_min, hi = d.box_max;
    const double far[3] = {std::max(std::abs(lo.x), std::abs(hi.x)),
                           std::max(std::abs(lo.y), std::abs(hi.y)),
                           std::max(std::abs(lo.z), std::abs(hi.z))};
    // Far above the rounding of any plane value over the mesh (a few units in the last place of
    // this scale), far below any gap worth rejecting a triangle for.
    slack_ = 1e-9 * (std::abs(n[0]) * far[0] + std::abs(n[1]) * far[1] + std::abs(n[2]) * far[2] +
                     std::abs(f_.c));
    for (int a = 0; a < 3; ++a) {
      const int up = kInsetBits * a, down = kInsetBits * (a + 3);
      low_shift_[a] = n[a] >= 0 ? up : down;
      high_shift_[a] = n[a] >= 0 ? down : up;
      step_weight_[a] = std::abs(n[a]) / kInsetSteps;
#if defined(__SSE2__)
      low_count_[a] = _mm_cvtsi32_si128(low_shift_[a]);
      high_count_[a] = _mm_cvtsi32_si128(high_shift_[a]);
#endif
    }
#if defined(__SSE2__)
    nx_ = _mm_set1_pd(f_.nx);
    ny_ = _mm_set1_pd(f_.ny);
    nz_ = _mm_set1_pd(f_.nz);
    c_ = _mm_set1_pd(f_.c);
#endif
  }
  ~Cutter() {
    for (std::uint32_t t : marks_.set) marks_.bits[t >> 6] = 0;
    marks_.set.clear();
  }
  Cutter(const Cutter&) = delete;
  Cutter& operator=(const Cutter&) = delete;

  // First the leaves that the plane may cross, then their triangles, prefetched a few leaves
  // ahead, then the walks from the crossed ones: the loads overlap instead of waiting on each
  // other, and the walks find their data in cache.
  void Traverse(const Slab* slab) {
    if (d_.nodes.empty()) return;
    std::vector<LeafVisit>& leaves = marks_.leaves;
    std::vector<std::uint32_t>& queue = marks_.queue;
    leaves.clear();
    marks_.crossed.clear();
    queue.assign(1, 0);
    // Breadth first: a node is prefetched when queued and read long after.
    for (std::size_t qi = 0; qi < queue.size(); ++qi) {
      // Again shortly before use: the first prefetch, at queueing, may be thousands of nodes
      // ahead and out of the near caches by now.
      if (qi + 8 < queue.size()) {
        const char* p = reinterpret_cast<const char*>(&d_.nodes[queue[qi + 8]]);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
      }
      const WideNode& n = d_.nodes[queue[qi]];
      alignas(16) double low[4], high[4];
      unsigned hit = ChildrenMet(n, low, high);
      while (hit) {
        const int c = std::countr_zero(hit);
        hit &= hit - 1;
        if (slab && OutsideSlab(*slab, n, c)) continue;
        const std::uint32_t child = n.child[c];
        if (child & WideNode::kLeafBit) {
          LeafVisit& l = leaves.emplace_back();
          l.leaf = child & ~WideNode::kLeafBit;
          l.above = FloatAtLeast(slack_ - low[c]);
          l.below = FloatAtLeast(high[c] + slack_);
          for (int a = 0; a < 3; ++a)
            l.weight[a] =
                FloatAtMost(step_weight_[a] * (static_cast<double>(n.box[4 * (a + 3) + c]) -
                                               static_cast<double>(n.box[4 * a + c])));
        } else {
          queue.push_back(child);
          const char* p = reinterpret_cast<const char*>(&d_.nodes[child]);
          __builtin_prefetch(p);
          __builtin_prefetch(p + 64);
        }
      }
    }

    const auto tri_count = static_cast<std::uint32_t>(d_.tris.size());
    constexpr std::size_t kAhead = 32;
    const std::size_t nl = leaves.size();
    for (std::size_t i = 0; i < std::min(nl, kAhead); ++i) PrefetchInsets(leaves[i].leaf);
    // The triangles that their insets do not rule out, then the crossed ones among them (their
    // records and then corners prefetched ahead), in place: the second pass writes no further
    // than it has read.
    std::vector<std::uint32_t>& crossed = marks_.crossed;
    crossed.resize(nl * kLeafSize);
    std::uint32_t* const cand = crossed.data();
    std::size_t nc = 0;
    for (std::size_t i = 0; i < nl; ++i) {
      if (i + kAhead < nl) PrefetchInsets(leaves[i + kAhead].leaf);
      const LeafVisit& l = leaves[i];
      const std::uint32_t first = l.leaf * kLeafSize;
      const std::uint32_t count = std::min(tri_count - first, kLeafSize);
      unsigned may = 0;
      for (std::uint32_t g = 0; g < count; g += 4)
        may |= MayCross(l, first + g, std::min(count - g, 4u)) << g;
      for (std::uint32_t k = 0; k < kLeafSize; ++k) {
        cand[nc] = first + k;
        nc += (may >> k) & 1;
      }
    }
    constexpr std::size_t kVertexAhead = 16, kRecordAhead = 32;
    for (std::size_t j = 0; j < std::min(nc, kRecordAhead); ++j)
      __builtin_prefetch(&d_.tris[cand[j]]);
    for (std::size_t j = 0; j < std::min(nc, kVertexAhead); ++j) PrefetchVertices(cand[j]);
    std::uint32_t* out = cand;
    for (std::size_t j = 0; j < nc; ++j) {
      if (j + kRecordAhead < nc) __builtin_prefetch(&d_.tris[cand[j + kRecordAhead]]);
      if (j + kVertexAhead < nc) PrefetchVertices(cand[j + kVertexAhead]);
      out = Test(cand[j], out);
    }
    crossed.resize(static_cast<std::size_t>(out - cand));
    for (const std::uint32_t t : marks_.crossed) {
      if (Marked(t)) continue;
      const std::uint32_t* v = d_.tris[t].v;
      const double dist[3] = {Dist(v[0]), Dist(v[1]), Dist(v[2])};
      Walk(t, MaskOf(dist), dist);
    }
    marks_.crossed.clear();
  }

 private:
  // Bit c set when child c of n exists and its box reaches both sides of the plane (or touches
  // it): the values at the low and high corners, as PlaneFn::AtCorner gives them bit for bit.
  // low and high get those values.
  unsigned ChildrenMet(const WideNode& n, double* low, double* high) const {
    unsigned exists = 0;
    for (int c = 0; c < 4; ++c)
      exists |= static_cast<unsigned>(n.child[c] != WideNode::kEmpty) << c;
#if defined(__SSE2__)
    const auto at = [&](const int* corner, bool high_half) {
      const int o = high_half ? 2 : 0;
      const __m128d x = _mm_cvtps_pd(_mm_castsi128_ps(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(n.box + corner[0] + o))));
      const __m128d y = _mm_cvtps_pd(_mm_castsi128_ps(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(n.box + corner[1] + o))));
      const __m128d z = _mm_cvtps_pd(_mm_castsi128_ps(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(n.box + corner[2] + o))));
      return _mm_sub_pd(
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(nx_, x), _mm_mul_pd(ny_, y)), _mm_mul_pd(nz_, z)), c_);
    };
    const __m128d zero = _mm_setzero_pd();
    const __m128d low01 = at(low_, false), high01 = at(high_, false);
    const __m128d low23 = at(low_, true), high23 = at(high_, true);
    _mm_store_pd(low, low01);
    _mm_store_pd(low + 2, low23);
    _mm_store_pd(high, high01);
    _mm_store_pd(high + 2, high23);
    // Kept unless low > 0 or high < 0: the not-greater and not-less compares keep NaN, as the
    // scalar test does.
    const __m128d keep01 = _mm_and_pd(_mm_cmpngt_pd(low01, zero), _mm_cmpnlt_pd(high01, zero));
    const __m128d keep23 = _mm_and_pd(_mm_cmpngt_pd(low23, zero), _mm_cmpnlt_pd(high23, zero));
    const auto keep = static_cast<unsigned>(_mm_movemask_pd(keep01) | _mm_movemask_pd(keep23) << 2);
    return keep & exists;
#else
    unsigned keep = 0;
    for (int c = 0; c < 4; ++c) {
      low[c] = f_.AtCorner(n, low_, c);
      high[c] = f_.AtCorner(n, high_, c);
      keep |= static_cast<unsigned>(!(low[c] > 0 || high[c] < 0)) << c;
    }
    return keep & exists;
#endif
  }

  static std::uint32_t MaskOf(const double* dist) {
    return static_cast<std::uint32_t>(dist[0] < 0) | static_cast<std::uint32_t>(dist[1] < 0) << 1 |
           static_cast<std::uint32_t>(dist[2] < 0) << 2;
  }

  void PrefetchInsets(std::uint32_t leaf) const {
    __builtin_prefetch(&d_.insets[std::size_t{leaf} * kLeafSize]);
  }
  void PrefetchAcross(std::uint32_t half_edge) const {
    if (half_edge < 3 * d_.tris.size()) __builtin_prefetch(&d_.tris[half_edge / 3]);
  }
  void PrefetchVertices(std::uint32_t t) const {
    for (const std::uint32_t v : d_.tris[t].v) __builtin_prefetch(&d_.vertices[v]);
  }
  // Bit k for triangle first + k of count (1 to 4) triangles of a leaf, clear only when the
  // triangle's box, by its insets, lies wholly on one side of the plane by more than the slack:
  // then no corner can be on the plane or on the other side.
  unsigned MayCross(const LeafVisit& l, std::uint32_t first, std::uint32_t count) const {
    const std::uint32_t* r = &d_.insets[first];
#if defined(__SSE2__)
    static_assert(kLeafSize % 4 == 0, "one lane a triangle, four at a time");
    const __m128i inset =
        count == 4 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(r)) : Partial(r, count);
    const __m128i mask = _mm_set1_epi32(static_cast<int>(kInsetSteps));
    const auto steps = [&](const __m128i* shift, int a) {
      return _mm_mul_ps(_mm_set1_ps(l.weight[a]),
                        _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(inset, shift[a]), mask)));
    };
    const __m128 up =
        _mm_add_ps(_mm_add_ps(steps(low_count_, 0), steps(low_count_, 1)), steps(low_count_, 2));
    const __m128 down =
        _mm_add_ps(_mm_add_ps(steps(high_count_, 0), steps(high_count_, 1)), steps(high_count_, 2));
    const __m128 out =
        _mm_or_ps(_mm_cmpgt_ps(up, _mm_set1_ps(l.above)), _mm_cmpgt_ps(down, _mm_set1_ps(l.below)));
    return ~static_cast<unsigned>(_mm_movemask_ps(out)) & ((1u << count) - 1);
#else
    unsigned may = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t inset = r[k];
      const auto steps = [&](const int* shift, int a) {
        return l.weight[a] * static_cast<float>((inset >> shift[a]) & kInsetSteps);
      };
      const float up = (steps(low_shift_, 0) + steps(low_shift_, 1)) + steps(low_shift_, 2);
      const float down = (steps(high_shift_, 0) + steps(high_shift_, 1)) + steps(high_shift_, 2);
      may |= static_cast<unsigned>(!(up > l.above) & !(down > l.below)) << k;
    }
    return may;
#endif
  }
#if defined(__SSE2__)
  static __m128i Partial(const std::uint32_t* r, std::uint32_t count) {
    alignas(16) std::uint32_t v[4] = {};
    for (std::uint32_t k = 0; k < count; ++k) v[k] = r[k];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
  }
#endif

  static double Lin(const Vec3& w, double c, const WideNode& n, int k, bool upper) {
    const auto pick = [&](double wa, int a) {
      return static_cast<double>(n.box[4 * ((wa >= 0) == upper ? a + 3 : a) + k]);
    };
    return w.x * pick(w.x, 0) + w.y * pick(w.y, 1) + w.z * pick(w.z, 2) + c;
  }
  static bool OutsideSlab(const Slab& s, const WideNode& n, int k) {
    return Lin(s.s_n, s.s_c, n, k, true) < -s.s_margin ||
           Lin(s.s_n, s.s_c, n, k, false) > 1 + s.s_margin ||
           Lin(s.t_n, s.t_c, n, k, true) < -s.t_margin ||
           Lin(s.t_n, s.t_c, n, k, false) > 1 + s.t_margin;
  }

  bool Marked(std::uint32_t t) const {
    return (marks_.bits[t >> 6] >> (t & 63)) & 1;
  }
  void Mark(std::uint32_t t) {
    marks_.bits[t >> 6] |= std::uint64_t{1} << (t & 63);
    marks_.set.push_back(t);
  }

  double Dist(std::uint32_t v) const {
    return f_(d_.vertices[v]);
  }

  // Computed from the lower vertex by position whichever triangle asks, so both sides of an edge
  // give the same bits and loops close exactly, and so the bits do not depend on how the
  // structure numbered the vertices.
  Vec3 Point(const Edge& e) {
    std::uint32_t a = e.a, b = e.b;
    double da = e.da, db = e.db;
    if (PositionLess(d_.vertices[b], d_.vertices[a])) {
      std::swap(a, b);
      std::swap(da, db);
    }
    const Vec3& pa = d_.vertices[a];
    const Vec3& pb = d_.vertices[b];
    if (da == 0 || db == 0) {
      // A vertex on the plane with a neighbour below: part of a loop, not an isolated touch.
      if (want_touch_) out_.touch.push_back({da == 0 ? a : b, 1});
      return da == 0 ? pa : pb;
    }
    const double s = da / (da - db);
    return {pa.x + s * (pb.x - pa.x), pa.y + s * (pb.y - pa.y), pa.z + s * (pb.z - pa.z)};
  }

  std::uint64_t Key(const Edge& e) const {
    return e.a < e.b ? std::uint64_t{e.a} << 32 | e.b : std::uint64_t{e.b} << 32 | e.a;
  }

  Edge EdgeOf(std::uint32_t t, int k, const double* dist) const {
    const std::uint32_t* v = d_.tris[t].v;
    return {v[k], v[kNext[k]], dist[k], dist[kNext[k]]};
  }

  // Crosses edge e, which is edge k of triangle cur. Returns false with the reason in stop, or
  // true with cur, k and e moved to the edge by which the walk leaves the next triangle.
  bool Step(std::uint32_t seed, std::uint32_t& cur, int& k, Edge& e, Stop& stop) {
    const std::uint32_t h = d_.tris[cur].twin[k];
    if (h == kBoundary) {
      stop = Stop::kBoundary;
      return false;
    }
    if (h == kNonManifold) {
      stop = Stop::kNonManifold;
      return false;
    }
    const std::uint32_t t = h / 3;
    const int arrive = static_cast<int>(h - 3 * t);
    if (t == seed) {
      stop = Stop::kBack;
      return false;
    }
    if (Marked(t)) {
      stop = Stop::kBroken;
      return false;
    }
    // Only the third corner is new; the arrival edge's ends keep their distances.
    const std::uint32_t* v = d_.tris[t].v;
    // The walk leaves t by one of its two other edges: both neighbours start loading while the
    // new corner's distance is worked out.
    PrefetchAcross(d_.tris[t].twin[kNext[arrive]]);
    PrefetchAcross(d_.tris[t].twin[kNext[kNext[arrive]]]);
    const std::uint32_t x = v[arrive], y = v[kNext[arrive]], c = v[kNext[kNext[arrive]]];
    const double dx = x == e.a ? e.da : e.db;
    const double dy = x == e.a ? e.db : e.da;
    const double dc = Dist(c);
    // Chosen without a branch: the side of the new corner is a coin toss along the loop.
    const bool same = (dc < 0) == (dx < 0);
    k = same ? kNext[arrive] : kNext[kNext[arrive]];
    e.a = same ? y : c;
    e.b = same ? c : x;
    e.da = same ? dy : dc;
    e.db = same ? dc : dx;
    Mark(t);
    cur = t;
    return true;
  }

  // Writes t at out and returns the next slot when t is crossed; without a branch on the
  // crossing, which the plane makes unpredictable.
  std::uint32_t* Test(std::uint32_t t, std::uint32_t* out) {
    const std::uint32_t* v = d_.tris[t].v;
    const double dist[3] = {Dist(v[0]), Dist(v[1]), Dist(v[2])};
    const std::uint32_t m = MaskOf(dist);
    *out = t;
    out += m - 1 < 6;
    const bool on = (dist[0] == 0) | (dist[1] == 0) | (dist[2] == 0);
    if (want_touch_ & on & (m == 0)) {
      // All corners on the positive side: a vertex on the plane here touches from above; two
      // of them mean an edge or a face lies in the plane, not a single point.
      const int zeros = (dist[0] == 0) + (dist[1] == 0) + (dist[2] == 0);
      for (int k = 0; k < 3 && zeros > 0; ++k)
        if (dist[k] == 0) out_.touch.push_back({v[k], static_cast<std::uint8_t>(zeros > 1)});
    }
    return out;
  }

  // Whether the walk, leaving triangle t by edge k, runs the way t's own winding gives.
  bool Agrees(std::uint32_t t, int k, bool backward) const {
    const std::uint32_t* v = d_.tris[t].v;
    const double dist[3] = {Dist(v[0]), Dist(v[1]), Dist(v[2])};
    const std::uint32_t m = MaskOf(dist);
    const bool leave_is_enter = flip_ == backward;
    return k == (leave_is_enter ? kEdges.enter[m] : kEdges.exit[m]);
  }

  void Walk(std::uint32_t seed, std::uint32_t m, const double* dist) {
    std::vector<Vec3>& pts = out_.points;
    Chain c;
    c.first = pts.size();
    const int start_edge = flip_ ? kEdges.enter[m] : kEdges.exit[m];
    const int leave_edge = flip_ ? kEdges.exit[m] : kEdges.enter[m];
    Mark(seed);
    const Edge start = EdgeOf(seed, start_edge, dist);
    pts.push_back(Point(start));
    c.key = d_.tris[seed].orig;
    // On a mesh wound one way throughout, every triangle agrees with the seed.
    bool key_agrees = true;
    std::uint32_t seg = 0;
    std::uint32_t cur = seed;
    int k = leave_edge;
    Edge e = EdgeOf(seed, leave_edge, dist);
    Stop stop;
    while (true) {
      pts.push_back(Point(e));
      if (!Step(seed, cur, k, e, stop)) break;
      ++seg;
      if (d_.tris[cur].orig < c.key) {
        c.key = d_.tris[cur].orig;
        c.key_point = seg;
        key_agrees = Agrees(cur, k, false);
      }
    }
    if (stop == Stop::kBack) {
      pts.pop_back();  // the seed's first point again
      c.closed = true;
      c.count = pts.size() - c.first;
      // Start at the key triangle's segment, turning the way that triangle winds.
      Vec3* p = pts.data() + c.first;
      std::rotate(p, p + c.key_point, p + c.count);
      if (!key_agrees && c.count > 1) {
        std::reverse(p + 1, p + c.count);
        std::rotate(p, p + c.count - 1, p + c.count);
      }
      c.key_point = 0;
      out_.chains.push_back(c);
      return;
    }
    if (stop == Stop::kNonManifold) c.tail = Key(e);

    std::vector<Vec3>& back = marks_.back;
    back.clear();
    cur = seed;
    k = start_edge;
    e = start;
    while (Step(kNone, cur, k, e, stop)) {
      if (d_.tris[cur].orig < c.key) {
        c.key = d_.tris[cur].orig;
        key_agrees = Agrees(cur, k, true);
      }
      back.push_back(Point(e));
    }
    if (stop == Stop::kNonManifold) c.head = Key(e);
    pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(c.first), back.rbegin(), back.rend());
    c.count = pts.size() - c.first;
    if (!key_agrees) {
      std::reverse(pts.begin() + static_cast<std::ptrdiff_t>(c.first), pts.end());
      std::swap(c.head, c.tail);
    }
    out_.chains.push_back(c);
  }

  const SliceAccel::Data& d_;
  const PlaneFn f_;
  const bool flip_;
  const bool want_touch_;
  ChainSet& out_;
  Marks& marks_;
  int low_[3], high_[3];
  int low_shift_[3], high_shift_[3];
  double step_weight_[3];
#if defined(__SSE2__)
  __m128i low_count_[3], high_count_[3];
#endif
  double slack_ = 0;
#if defined(__SSE2__)
  __m128d nx_, ny_, nz_, c_;
#endif
};

struct End {
  std::uint64_t edge;
  std::uint32_t is_tail, key, chain;
  bool operator<(const End& o) const {
    if (edge != o.edge) return edge < o.edge;
    if (is_tail != o.is_tail) return is_tail < o.is_tail;
    return key < o.key;
  }
};

// At a non-manifold edge, the continuation that closes a loop wins: for each chain in key order,
// the shortest run of free chains, each leaving the edge where the one before arrives, that
// comes back to where it starts is linked into a loop. Without this an open flap met at the
// edge could take a closed loop's continuation and leave both open.
void CloseLoopsFirst(const ChainSet& cs, const std::vector<End>& ends,
                     const std::vector<std::uint32_t>& by_key,
                     std::vector<std::uint32_t>& partner) {
  constexpr std::size_t kMaxVisits = 64;  // bounds the search on tangled meshes
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> heads_at;  // in key order
  for (const End& e : ends)
    if (!e.is_tail) heads_at[e.edge].push_back(e.chain);
  const std::size_t n = cs.chains.size();
  std::vector<std::uint32_t> parent(n, kNone);
  std::vector<std::uint8_t> seen(n, 0);
  std::vector<std::uint32_t> queue;
  for (const std::uint32_t c : by_key) {
    const Chain& ch = cs.chains[c];
    if (ch.closed || ch.head == kOpenEnd || ch.tail == kOpenEnd || partner[2 * c] != kNone ||
        partner[2 * c + 1] != kNone)
      continue;
    queue.assign(1, c);
    seen[c] = 1;
    std::uint32_t found = kNone;
    for (std::size_t qi = 0; qi < queue.size() && qi < kMaxVisits; ++qi) {
      const std::uint32_t x = queue[qi];
      const std::uint64_t at = cs.chains[x].tail;
      if (at == kOpenEnd || partner[2 * x + 1] != kNone) continue;
      if (at == ch.head) {
        found = x;
        break;
      }
      const auto it = heads_at.find(at);
      if (it == heads_at.end()) continue;
      for (const std::uint32_t y : it->second) {
        if (seen[y] || partner[2 * y] != kNone || cs.chains[y].closed) continue;
        seen[y] = 1;
        parent[y] = x;
        queue.push_back(y);
      }
    }
    for (const std::uint32_t q : queue) seen[q] = 0;
    if (found == kNone) continue;
    // Tail of each chain of the run to the head of the next; the last one's to c's.
    std::uint32_t next = c;
    for (std::uint32_t x = found;; x = parent[x]) {
      partner[2 * x + 1] = 2 * next;
      partner[2 * next] = 2 * x + 1;
      if (x == c) break;
      next = x;
    }
  }
}

// Chains ending at one non-manifold edge are paired: loops that can close first, then a chain
// arriving with one leaving (in key order), then the rest among themselves, so the result
// depends on the keys only.
void JoinAtNonManifold(ChainSet& cs) {
  std::vector<End> ends;
  const std::size_t n = cs.chains.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Chain& c = cs.chains[i];
    if (c.closed) continue;
    if (c.head != kOpenEnd) ends.push_back({c.head, 0, c.key, static_cast<std::uint32_t>(i)});
    if (c.tail != kOpenEnd) ends.push_back({c.tail, 1, c.key, static_cast<std::uint32_t>(i)});
  }
  if (ends.empty()) return;
  std::sort(ends.begin(), ends.end());

  // partner[2 * chain + end], end 0 the head and 1 the tail.
  std::vector<std::uint32_t> partner(2 * n, kNone);
  const auto link = [&](const End& a, const End& b) {
    partner[2 * a.chain + a.is_tail] = 2 * b.chain + b.is_tail;
    partner[2 * b.chain + b.is_tail] = 2 * a.chain + a.is_tail;
  };
  std::vector<std::uint32_t> by_key(n);
  for (std::size_t i = 0; i < n; ++i) by_key[i] = static_cast<std::uint32_t>(i);
  std::sort(by_key.begin(), by_key.end(),
            [&](std::uint32_t a, std::uint32_t b) { return cs.chains[a].key < cs.chains[b].key; });

  CloseLoopsFirst(cs, ends, by_key, partner);
  const auto paired = [&](const End& e) { return partner[2 * e.chain + e.is_tail] != kNone; };
  std::vector<End> heads, tails;
  for (std::size_t g = 0; g < ends.size();) {
    std::size_t g_end = g;
    while (g_end < ends.size() && ends[g_end].edge == ends[g].edge) ++g_end;
    heads.clear();
    tails.clear();
    for (std::size_t i = g; i < g_end; ++i)
      if (!paired(ends[i])) (ends[i].is_tail ? tails : heads).push_back(ends[i]);
    const std::size_t pairs = std::min(heads.size(), tails.size());
    for (std::size_t i = 0; i < pairs; ++i) link(tails[i], heads[i]);
    for (std::size_t i = pairs; i + 1 < heads.size(); i += 2) link(heads[i], heads[i + 1]);
    for (std::size_t i = pairs; i + 1 < tails.size(); i += 2) link(tails[i], tails[i + 1]);
    g = g_end;
  }

  FollowLinks(cs, partner, by_key);
}

}  // namespace

void CutChains(const SliceAccel::Data& d, const PlaneFn& f, bool flip, const Slab* slab,
               bool want_touch, double join_distance, ChainSet& out) {
  out.points.clear();
  out.chains.clear();
  out.touch.clear();
  {
    Cutter cutter(d, f, flip, want_touch, out, tls_marks);
    cutter.Traverse(slab);
  }
  JoinAtNonManifold(out);
  JoinNearEnds(out, join_distance);
}

}  // namespace nuv::slicer::detail
