#include "nuv/tess/tessellate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <sstream>

#include "predicates.h"

namespace nuv::tess {

// The sweep visits the distinct points ("nodes") in (y, x) order, so node ids are sweep order and
// an edge runs from its lower id to its higher id. The status holds the edges crossing the sweep
// line from left to right; by the even-odd rule the gap right of status[i] is filled when i is
// even. Each filled gap owns a region: one y-monotone piece under construction, or two after a
// merge vertex (both waiting for the next vertex that reaches the gap, which takes the diagonal). A
// piece is triangulated while it grows with the usual reflex-chain stack.
namespace {

enum Side : int { kLeft = 0, kRight = 1, kTop = 2 };

struct SortKey {
  double y, x;
  int index;
};

struct Edge {
  int lo, hi;  // node ids, lo < hi
  int ring;
  int from;     // flat index of the ring point the edge leaves (for messages)
  bool rising;  // the ring runs from lo to hi along this edge
};

struct Entry {
  int lo, hi;
  int edge;
  int region;  // meaningful for filled gaps only
};

struct Region {
  int p1, p2;  // p2 < 0: a single piece
};

struct Piece {
  std::vector<int> stack;
  int side = kTop;  // chain of the stack top
};

std::string Where(const Point2& p) {
  std::ostringstream s;
  s.precision(17);
  s << "(" << p.x << ", " << p.y << ")";
  return s.str();
}

}  // namespace

namespace {

// All the work lives in an internal-linkage type so that the compiler may inline the small steps
// (Emit, Add, CheckPair) into the sweep: exported members of the library's class are calls that
// could be interposed and are never inlined.
struct Sweeper {
  Tessellation* out = nullptr;
  std::span<const Point2> points;
  std::vector<int> ringStart;

  std::vector<SortKey> keys;
  std::vector<SortKey> keysTmp;
  std::vector<std::size_t> runs;  // starts of sorted runs of keys, then keys.size()
  std::vector<std::uint32_t> bucketOf;
  std::vector<std::uint32_t> rankInBucket;
  std::vector<std::uint32_t> bucketStart;
  std::vector<int> nodeOfPoint;
  std::vector<Point2> nodePt;
  std::vector<int> nodeRep;
  std::vector<int> downStart;
  std::vector<int> downEdges;
  std::vector<int> upCount;
  // Where an edge ending at the node was put in the status; stale once entries shift, so checked.
  std::vector<std::size_t> slotHint;
  std::vector<Edge> edges;
  std::vector<std::uint8_t> ringCcw;
  std::vector<std::uint8_t> roleSeen;  // bit 0: seen as outer, bit 1: seen as hole

  std::vector<Entry> status;
  std::vector<Region> regions;
  std::vector<int> freeRegions;
  std::vector<Piece> pieces;
  std::vector<int> freePieces;
  int livePieces = 0;

  std::vector<int> down;  // down edges of the current node
  std::vector<Entry> fresh;

  TessStatus Run(std::span<const Point2> pts, std::span<const int> ringSizes, Tessellation& result,
                 const TessOptions& options);

  bool Fail(TessStatus status, std::string reason) {
    out->status = status;
    out->reason = std::move(reason);
    return false;
  }
  std::string EdgeName(const Edge& e) const {
    return "ring " + std::to_string(e.ring) + " (edge from point " + std::to_string(e.from) + ")";
  }

  void SortByRuns();
  void SortByBuckets();
  bool Prepare(std::span<const int> ringSizes);
  bool Sweep();
  bool ProcessNode(int v);
  // Orientations the caller has computed already (kUnknown otherwise): o1 of status[j].lo against
  // status[i], o3 of status[i].lo against status[j].
  static constexpr int kUnknown = 2;
  [[gnu::always_inline]] bool CheckPair(int i, int j, int knownO1 = kUnknown,
                                        int knownO3 = kUnknown);
  // The failures' messages are built out of line, so that the small steps can be inlined.
  [[gnu::cold, gnu::noinline]] bool FailCross(int e, int f);
  [[gnu::cold, gnu::noinline]] bool FailInconsistent(int v);

  int NewPiece(int top);
  void FreePiece(int id);
  int NewRegion(int p1, int p2);
  void FreeRegion(int id) { freeRegions.push_back(id); }
  [[gnu::always_inline]] bool Emit(int a, int b, int c);
  bool Fan(int a, int b, int v, int side) { return side == kLeft ? Emit(a, v, b) : Emit(a, b, v); }
  bool Add(int piece, int v, int side);
  bool Close(int piece, int v);
  bool CloseRegion(int region, int v);
};

int Sweeper::NewPiece(int top) {
  int id;
  if (!freePieces.empty()) {
    id = freePieces.back();
    freePieces.pop_back();
  } else {
    id = static_cast<int>(pieces.size());
    pieces.emplace_back();
  }
  Piece& p = pieces[static_cast<std::size_t>(id)];
  p.stack.clear();
  p.stack.push_back(top);
  p.side = kTop;
  ++livePieces;
  return id;
}

void Sweeper::FreePiece(int id) {
  freePieces.push_back(id);
  --livePieces;
}

int Sweeper::NewRegion(int p1, int p2) {
  if (!freeRegions.empty()) {
    const int id = freeRegions.back();
    freeRegions.pop_back();
    regions[static_cast<std::size_t>(id)] = {p1, p2};
    return id;
  }
  regions.push_back({p1, p2});
  return static_cast<int>(regions.size()) - 1;
}

inline bool Sweeper::Emit(int a, int b, int c) {
  const int o =
      detail::Orient(nodePt[static_cast<std::size_t>(a)], nodePt[static_cast<std::size_t>(b)],
                     nodePt[static_cast<std::size_t>(c)]);
  if (o > 0) {
    out->triangles.push_back({nodeRep[static_cast<std::size_t>(a)],
                              nodeRep[static_cast<std::size_t>(b)],
                              nodeRep[static_cast<std::size_t>(c)]});
    return true;
  }
  if (o == 0) return true;  // a sliver of zero area covers nothing
  return FailInconsistent(c);
}

// v joins the piece on the given chain; every ear that becomes convex is cut. The stack holds the
// reflex chain of one side above the last vertex of the other side.
bool Sweeper::Add(int piece, int v, int side) {
  Piece& p = pieces[static_cast<std::size_t>(piece)];
  std::vector<int>& s = p.stack;
  if (s.size() == 1) {
    s.push_back(v);
    p.side = side;
    return true;
  }
  if (side != p.side) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      if (!Fan(s[i], s[i + 1], v, p.side)) return false;
    }
    const int top = s.back();
    s.clear();
    s.push_back(top);
    s.push_back(v);
    p.side = side;
    return true;
  }
  int last = s.back();
  s.pop_back();
  const Point2& pv = nodePt[static_cast<std::size_t>(v)];
  while (!s.empty()) {
    const int t = s.back();
    const int o = detail::Orient(nodePt[static_cast<std::size_t>(t)],
                                 nodePt[static_cast<std::size_t>(last)], pv);
    if (side == kLeft ? o >= 0 : o <= 0) break;
    if (!(side == kLeft ? Emit(t, v, last) : Emit(t, last, v))) return false;
    last = t;
    s.pop_back();
  }
  s.push_back(last);
  s.push_back(v);
  return true;
}

// v is the last vertex of the piece in sweep order: it sees the whole remaining chain.
bool Sweeper::Close(int piece, int v) {
  const Piece& p = pieces[static_cast<std::size_t>(piece)];
  for (std::size_t i = 0; i + 1 < p.stack.size(); ++i) {
    if (!Fan(p.stack[i], p.stack[i + 1], v, p.side)) return false;
  }
  FreePiece(piece);
  return true;
}

bool Sweeper::CloseRegion(int region, int v) {
  const Region r = regions[static_cast<std::size_t>(region)];
  if (!Close(r.p1, v)) return false;
  if (r.p2 >= 0 && !Close(r.p2, v)) return false;
  FreeRegion(region);
  return true;
}

// Two status neighbours must not cross away from their end points; a touch at an end point is
// taken care of when the sweep reaches that point.
inline bool Sweeper::CheckPair(int i, int j, int knownO1, int knownO3) {
  const Entry& e = status[static_cast<std::size_t>(i)];
  const Entry& f = status[static_cast<std::size_t>(j)];
  if (e.lo == f.lo || e.lo == f.hi || e.hi == f.lo || e.hi == f.hi) return true;
  const Point2& a = nodePt[static_cast<std::size_t>(e.lo)];
  const Point2& b = nodePt[static_cast<std::size_t>(e.hi)];
  const Point2& c = nodePt[static_cast<std::size_t>(f.lo)];
  const Point2& d = nodePt[static_cast<std::size_t>(f.hi)];
  if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x)) {
    return true;
  }
  // The edges cross when each one's ends lie strictly on both sides of the other; the side with a
  // known orientation is tested first, as it is likelier to end the test for one call less.
  const auto apart = [](int o, int q) { return o != 0 && q != 0 && o != q; };
  if (knownO3 != kUnknown) {
    if (!apart(knownO3, detail::Orient(c, d, b))) return true;
    if (!apart(detail::Orient(a, b, c), detail::Orient(a, b, d))) return true;
  } else {
    const int o1 = knownO1 != kUnknown ? knownO1 : detail::Orient(a, b, c);
    if (!apart(o1, detail::Orient(a, b, d))) return true;
    if (!apart(detail::Orient(c, d, a), detail::Orient(c, d, b))) return true;
  }
  return FailCross(e.edge, f.edge);
}

bool Sweeper::FailCross(int e, int f) {
  return Fail(TessStatus::kEdgesCross,
              "edges cross: " + EdgeName(edges[static_cast<std::size_t>(e)]) + " and " +
                  EdgeName(edges[static_cast<std::size_t>(f)]));
}

bool Sweeper::FailInconsistent(int v) {
  return Fail(TessStatus::kInternalError,
              "inconsistent piece near " + Where(nodePt[static_cast<std::size_t>(v)]));
}

namespace {

// The sweep order: a total order, ties ending at the point index.
bool KeyLess(const SortKey& l, const SortKey& r) {
  if (l.y != r.y) return l.y < r.y;
  if (l.x != r.x) return l.x < r.x;
  return l.index < r.index;
}

}  // namespace

// Ring points come in long runs that rise or fall in sweep order (a smooth loop has two), so
// merging the runs costs n log(runs) comparisons instead of the n log n of a general sort. The
// order is total (ties end at the point index), so the result is the one a sort would give.
void Sweeper::SortByRuns() {
  const auto less = [](const SortKey& l, const SortKey& r) { return KeyLess(l, r); };
  const std::size_t n = keys.size();
  runs.clear();
  for (std::size_t i = 0; i < n;) {
    runs.push_back(i);
    std::size_t j = i + 1;
    if (j < n && less(keys[j], keys[i])) {
      while (j + 1 < n && less(keys[j + 1], keys[j])) ++j;
      std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(i),
                   keys.begin() + static_cast<std::ptrdiff_t>(j + 1));
      ++j;
    } else {
      while (j < n && !less(keys[j], keys[j - 1])) ++j;
    }
    i = j;
  }
  runs.push_back(n);
  keysTmp.resize(n);
  std::vector<SortKey>* src = &keys;
  std::vector<SortKey>* dst = &keysTmp;
  while (runs.size() > 2) {
    std::size_t w = 0;
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
      const std::size_t a = runs[r], b = runs[r + 1];
      const std::size_t c = r + 2 < runs.size() ? runs[r + 2] : b;
      std::merge(src->begin() + static_cast<std::ptrdiff_t>(a),
                 src->begin() + static_cast<std::ptrdiff_t>(b),
                 src->begin() + static_cast<std::ptrdiff_t>(b),
                 src->begin() + static_cast<std::ptrdiff_t>(c),
                 dst->begin() + static_cast<std::ptrdiff_t>(a), less);
      runs[w++] = a;
      if (r + 2 >= runs.size()) break;
    }
    runs[w++] = n;
    runs.resize(w);
    std::swap(src, dst);
  }
  if (src != &keys) keys.swap(keysTmp);
}

// Section points spread over the height of the region, so distributing them into as many buckets
// of equal height as there are points and sorting each small bucket costs a few passes without
// the unpredictable choice of a merge. The bucket of y is monotone in y and the order within a
// bucket total, so the result is the one any sort by (y, x, index) gives.
void Sweeper::SortByBuckets() {
  const std::size_t n = keys.size();
  constexpr std::size_t kSmall = 64;
  if (n < kSmall) {
    SortByRuns();
    return;
  }
  double lo = keys[0].y, hi = keys[0].y;
  for (const SortKey& k : keys) {
    lo = std::min(lo, k.y);
    hi = std::max(hi, k.y);
  }
  const double scale = static_cast<double>(n) / (hi - lo);
  if (!(hi > lo) || !std::isfinite(scale)) {
    SortByRuns();
    return;
  }
  const std::size_t last = n - 1;
  bucketOf.resize(n);
  rankInBucket.resize(n);
  bucketStart.assign(n + 1, 0);
  std::uint32_t largest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t b = std::min(last, static_cast<std::size_t>((keys[i].y - lo) * scale));
    bucketOf[i] = static_cast<std::uint32_t>(b);
    // The rank is taken here, so that placing reads the starts without updating them.
    const std::uint32_t rank = bucketStart[b + 1]++;
    rankInBucket[i] = rank;
    largest = std::max(largest, rank + 1);
  }
  for (std::size_t b = 0; b < n; ++b) bucketStart[b + 1] += bucketStart[b];
  keysTmp.resize(n);
  for (std::size_t i = 0; i < n; ++i) keysTmp[bucketStart[bucketOf[i]] + rankInBucket[i]] = keys[i];
  if (largest <= kSmall) {
    // One insertion pass over all: a key never moves past the start of its bucket, as every key of
    // an earlier bucket has a smaller y.
    for (std::size_t i = 1; i < n; ++i) {
      if (!KeyLess(keysTmp[i], keysTmp[i - 1])) continue;
      const SortKey k = keysTmp[i];
      std::size_t j = i;
      for (; j > 0 && KeyLess(k, keysTmp[j - 1]); --j) keysTmp[j] = keysTmp[j - 1];
      keysTmp[j] = k;
    }
  } else {
    for (std::size_t b = 0; b < n; ++b) {
      std::sort(keysTmp.begin() + static_cast<std::ptrdiff_t>(bucketStart[b]),
                keysTmp.begin() + static_cast<std::ptrdiff_t>(bucketStart[b + 1]), KeyLess);
    }
  }
  keys.swap(keysTmp);
}

bool Sweeper::Prepare(std::span<const int> ringSizes) {
  const std::size_t n = points.size();
  ringStart.clear();
  std::size_t offset = 0;
  for (std::size_t k = 0; k < ringSizes.size(); ++k) {
    const int size = ringSizes[k];
    if (size < 0 || static_cast<std::size_t>(size) > n - offset) {
      return Fail(TessStatus::kInvalidInput, "ring sizes do not match the point count");
    }
    ringStart.push_back(static_cast<int>(offset));
    offset += static_cast<std::size_t>(size);
  }
  if (offset != n)
    return Fail(TessStatus::kInvalidInput, "ring sizes do not match the point count");
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) {
    return Fail(TessStatus::kInvalidInput, "too many points");
  }

  keys.resize(n);
  std::size_t turns = 0;  // changes between rising and falling y along the array
  bool rising = true;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2& p = points[i];
    if (i > 0) {
      const double prev = points[i - 1].y;
      const bool turn = (p.y != prev) & ((p.y > prev) != rising);
      turns += turn;
      rising ^= turn;
    }
    if (!(std::abs(p.x) <= detail::kMaxCoordinate) || !(std::abs(p.y) <= detail::kMaxCoordinate)) {
      return Fail(TessStatus::kInvalidInput,
                  "point " + std::to_string(i) + " has a non-finite or huge coordinate");
    }
    keys[i] = {p.y, p.x, static_cast<int>(i)};
  }
  // A few long runs merge in a few passes; many need the buckets.
  if (turns <= 8) {
    SortByRuns();
  } else {
    SortByBuckets();
  }

  nodeOfPoint.resize(n);
  nodePt.resize(n);
  nodeRep.resize(n);
  std::size_t nodes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const SortKey& k = keys[i];
    if (i == 0 || k.y != keys[i - 1].y || k.x != keys[i - 1].x) {
      nodePt[nodes] = {k.x, k.y};
      nodeRep[nodes] = k.index;
      ++nodes;
    }
    nodeOfPoint[static_cast<std::size_t>(k.index)] = static_cast<int>(nodes) - 1;
  }
  nodePt.resize(nodes);
  nodeRep.resize(nodes);
  downStart.assign(nodes + 1, 0);
  upCount.assign(nodes, 0);
  slotHint.resize(nodes);

  edges.clear();
  ringCcw.assign(ringSizes.size(), 1);
  roleSeen.assign(ringSizes.size(), 0);
  for (std::size_t k = 0; k < ringSizes.size(); ++k) {
    const int start = ringStart[k];
    const int size = ringSizes[k];
    const std::size_t firstEdge = edges.size();
    // Lowest node of the ring, where the turn gives the ring's orientation when it is visited once.
    int lowest = -1;
    int lowestVisits = 0;
    int lowestEdge = -1;  // the edge leaving the lowest node
    for (int i = 0; i < size; ++i) {
      const int a = nodeOfPoint[static_cast<std::size_t>(start + i)];
      const int b = nodeOfPoint[static_cast<std::size_t>(start + (i + 1 == size ? 0 : i + 1))];
      if (a == b) continue;
      if (lowest < 0 || a < lowest) {
        lowest = a;
        lowestVisits = 1;
        lowestEdge = static_cast<int>(edges.size());
      } else if (a == lowest) {
        ++lowestVisits;
      }
      edges.push_back({std::min(a, b), std::max(a, b), static_cast<int>(k), start + i, a < b});
      ++downStart[static_cast<std::size_t>(std::min(a, b)) + 1];
      ++upCount[static_cast<std::size_t>(std::max(a, b))];
    }
    const std::size_t ringEdges = edges.size() - firstEdge;
    if (ringEdges < 3) {
      return Fail(TessStatus::kDegenerateRing,
                  "ring " + std::to_string(k) + " has fewer than 3 distinct points");
    }
    bool ccw = true;
    if (lowestVisits == 1) {
      const std::size_t out = static_cast<std::size_t>(lowestEdge);
      const std::size_t in = out == firstEdge ? edges.size() - 1 : out - 1;
      const Edge& eIn = edges[in];
      const Edge& eOut = edges[out];
      const int prev = eIn.lo == lowest ? eIn.hi : eIn.lo;
      const int next = eOut.lo == lowest ? eOut.hi : eOut.lo;
      ccw = detail::Orient(nodePt[static_cast<std::size_t>(prev)],
                           nodePt[static_cast<std::size_t>(lowest)],
                           nodePt[static_cast<std::size_t>(next)]) >= 0;
    } else {
      ccw = RingSignedArea(points.subspan(static_cast<std::size_t>(start),
                                          static_cast<std::size_t>(size))) >= 0;
    }
    ringCcw[k] = ccw ? 1 : 0;
  }

  for (std::size_t i = 0; i < nodes; ++i) downStart[i + 1] += downStart[i];
  downEdges.resize(edges.size());
  {
    // Filled back to front so that each node's list ends up in edge order.
    std::vector<int>& cursor = down;
    cursor.assign(downStart.begin() + 1, downStart.end());
    for (std::size_t i = edges.size(); i-- > 0;) {
      const std::size_t lo = static_cast<std::size_t>(edges[i].lo);
      downEdges[static_cast<std::size_t>(--cursor[lo])] = static_cast<int>(i);
    }
  }
  return true;
}

bool Sweeper::ProcessNode(int v) {
  const Point2& p = nodePt[static_cast<std::size_t>(v)];
  const auto side = [&](const Entry& e) {
    if (e.hi == v) return 0;
    return detail::Orient(nodePt[static_cast<std::size_t>(e.lo)],
                          nodePt[static_cast<std::size_t>(e.hi)], p);
  };
  // Edges left of p have p on their right (negative side of their upward direction). The status is
  // ordered along the sweep line (a crossing would have been found when its edges became
  // neighbours), so when an edge ends at p the first such edge marks the place: only edges through
  // p can lie just left of it (the entries ending or passing at p are side by side). The slot
  // where such an edge was put is tried first; a search over the whole status is the fallback.
  std::size_t a = status.size();
  int leftSide = kUnknown;  // side of status[a - 1]
  const std::size_t hint = slotHint[static_cast<std::size_t>(v)];
  if (hint < status.size() && status[hint].hi == v) {
    a = hint;
  } else if (upCount[static_cast<std::size_t>(v)] > 0) {
    for (std::size_t k = 0; k < status.size(); ++k) {
      if (status[k].hi == v) {
        a = k;
        break;
      }
    }
  }
  if (a < status.size()) {
    while (a > 0 && (leftSide = side(status[a - 1])) == 0) --a;
    if (a == 0) leftSide = kUnknown;
  }
  if (a == status.size() || leftSide > 0) {
    a = static_cast<std::size_t>(std::partition_point(status.begin(), status.end(),
                                                      [&](const Entry& e) { return side(e) < 0; }) -
                                 status.begin());
    leftSide = kUnknown;
  }
  std::size_t b = a;
  int rightSide = kUnknown;  // side of status[b]
  int ending = 0;
  down.clear();
  for (; b < status.size(); ++b) {
    const Entry& e = status[b];
    if (e.hi == v) {
      ++ending;
      continue;
    }
    rightSide = side(e);
    if (rightSide != 0) break;
    // p lies inside this edge: split it there, the lower part ends at p, the upper part is new.
    const Edge original = edges[static_cast<std::size_t>(e.edge)];
    edges.push_back({v, original.hi, original.ring, original.from, original.rising});
    down.push_back(static_cast<int>(edges.size()) - 1);
  }
  if (ending != upCount[static_cast<std::size_t>(v)]) {
    return Fail(TessStatus::kEdgesCross, "edges cross near " + Where(p));
  }
  for (int i = downStart[static_cast<std::size_t>(v)];
       i < downStart[static_cast<std::size_t>(v) + 1]; ++i) {
    down.push_back(downEdges[static_cast<std::size_t>(i)]);
  }
  const std::size_t nu = b - a;
  const std::size_t nd = down.size();
  if ((nu + nd) % 2 != 0) return Fail(TessStatus::kInternalError, "odd degree at " + Where(p));

  // Left to right below p: insertion sort by direction, exact; equal directions overlap.
  for (std::size_t i = 1; i < nd; ++i) {
    const int e = down[i];
    const Point2& q = nodePt[static_cast<std::size_t>(edges[static_cast<std::size_t>(e)].hi)];
    std::size_t j = i;
    while (j > 0) {
      const int f = down[j - 1];
      const Point2& r = nodePt[static_cast<std::size_t>(edges[static_cast<std::size_t>(f)].hi)];
      const int o = detail::Orient(p, r, q);
      if (o == 0) {
        return Fail(TessStatus::kEdgesOverlap,
                    "edges overlap: " + EdgeName(edges[static_cast<std::size_t>(e)]) + " and " +
                        EdgeName(edges[static_cast<std::size_t>(f)]));
      }
      if (o < 0) break;  // q is right of r: order kept
      down[j] = f;
      --j;
    }
    down[j] = e;
  }

  fresh.resize(nd);
  for (std::size_t j = 0; j < nd; ++j) {
    const Edge& e = edges[static_cast<std::size_t>(down[j])];
    fresh[j] = {e.lo, e.hi, down[j], -1};
  }
  const auto filled = [](std::size_t gap) { return gap % 2 == 0; };
  const bool leftFilled = a % 2 == 1;

  if (nu == 0) {
    if (leftFilled) {
      // Split: the gap around p divides in two below it.
      const int rid = status[a - 1].region;
      const Region r = regions[static_cast<std::size_t>(rid)];
      int lp, rp;
      if (r.p2 >= 0) {
        lp = r.p1;
        rp = r.p2;
      } else {
        const int h = pieces[static_cast<std::size_t>(r.p1)].stack.back();
        const int np = NewPiece(h);
        if (pieces[static_cast<std::size_t>(r.p1)].side == kLeft) {
          lp = np;
          rp = r.p1;
        } else {
          lp = r.p1;
          rp = np;
        }
      }
      if (!Add(lp, v, kRight) || !Add(rp, v, kLeft)) return false;
      regions[static_cast<std::size_t>(rid)] = {lp, -1};
      for (std::size_t j = 0; j < nd; ++j) {
        if (!filled(a + j)) continue;
        fresh[j].region = j + 1 == nd ? NewRegion(rp, -1) : NewRegion(NewPiece(v), -1);
      }
    } else {
      for (std::size_t j = 0; j < nd; ++j) {
        if (filled(a + j)) fresh[j].region = NewRegion(NewPiece(v), -1);
      }
    }
  } else {
    for (std::size_t i = a; i + 1 < b; ++i) {
      if (filled(i) && !CloseRegion(status[i].region, v)) return false;
    }
    const int leftRid = leftFilled ? status[a - 1].region : -1;
    const int rightRid = filled(b - 1) ? status[b - 1].region : -1;
    int lp = -1, rp = -1;
    if (leftRid >= 0) {
      const Region r = regions[static_cast<std::size_t>(leftRid)];
      if (r.p2 >= 0 && !Close(r.p2, v)) return false;
      lp = r.p1;
      if (!Add(lp, v, kRight)) return false;
    }
    if (rightRid >= 0) {
      const Region r = regions[static_cast<std::size_t>(rightRid)];
      if (r.p2 >= 0) {
        if (!Close(r.p1, v)) return false;
        rp = r.p2;
      } else {
        rp = r.p1;
      }
      if (!Add(rp, v, kLeft)) return false;
    }
    if (nd == 0) {
      if ((leftRid >= 0) != (rightRid >= 0)) {
        return Fail(TessStatus::kInternalError, "parity broken at " + Where(p));
      }
      if (leftRid >= 0) {
        // Merge: both pieces wait for the next vertex that reaches the joined gap.
        regions[static_cast<std::size_t>(leftRid)] = {lp, rp};
        FreeRegion(rightRid);
      }
    } else {
      if (leftRid >= 0) regions[static_cast<std::size_t>(leftRid)] = {lp, -1};
      if (rightRid >= 0) regions[static_cast<std::size_t>(rightRid)] = {rp, -1};
      for (std::size_t j = 0; j < nd; ++j) {
        if (!filled(a + j)) continue;
        fresh[j].region = j + 1 == nd ? rightRid : NewRegion(NewPiece(v), -1);
      }
    }
  }

  // Replace the edges ending at p by those leaving it.
  if (nd == nu) {
    // Usually one entry: a loop, not a call of memmove.
    for (std::size_t j = 0; j < nd; ++j) status[a + j] = fresh[j];
  } else {
    status.erase(status.begin() + static_cast<std::ptrdiff_t>(a),
                 status.begin() + static_cast<std::ptrdiff_t>(b));
    status.insert(status.begin() + static_cast<std::ptrdiff_t>(a), fresh.begin(), fresh.end());
  }

  for (std::size_t j = 0; j < nd; ++j) {
    slotHint[static_cast<std::size_t>(fresh[j].hi)] = a + j;
    const Edge& e = edges[static_cast<std::size_t>(fresh[j].edge)];
    const bool filledRight = filled(a + j);
    const bool insideRight = (ringCcw[static_cast<std::size_t>(e.ring)] != 0) != e.rising;
    roleSeen[static_cast<std::size_t>(e.ring)] |= filledRight == insideRight ? 1 : 2;
  }

  const int ia = static_cast<int>(a);
  const int size = static_cast<int>(status.size());
  if (nd > 0) {
    // The new edges start at p, whose sides of both old neighbours are known.
    if (ia > 0 && !CheckPair(ia - 1, ia, leftSide)) return false;
    const int last = ia + static_cast<int>(nd) - 1;
    if (last + 1 < size && !CheckPair(last, last + 1, kUnknown, rightSide)) return false;
  } else if (ia > 0 && ia < size) {
    if (!CheckPair(ia - 1, ia)) return false;
  }
  return true;
}

bool Sweeper::Sweep() {
  status.clear();
  regions.clear();
  freeRegions.clear();
  freePieces.clear();
  for (std::size_t i = 0; i < pieces.size(); ++i) freePieces.push_back(static_cast<int>(i));
  livePieces = 0;
  const int nodes = static_cast<int>(nodePt.size());
  for (int v = 0; v < nodes; ++v) {
    if (!ProcessNode(v)) return false;
  }
  if (!status.empty() || livePieces != 0) {
    return Fail(TessStatus::kInternalError, "sweep ended with open pieces");
  }
  return true;
}

TessStatus Sweeper::Run(std::span<const Point2> pts, std::span<const int> ringSizes,
                        Tessellation& result, const TessOptions& options) {
  out = &result;
  points = pts;
  result.status = TessStatus::kOk;
  result.reason.clear();
  result.triangles.clear();
  result.ringRoles.clear();
  bool ok = true;
  if (!options.holes.empty() && options.holes.size() != ringSizes.size()) {
    ok = Fail(TessStatus::kInvalidInput, "the hole list does not have one entry per ring");
  }
  if (ok) ok = Prepare(ringSizes);
  if (ok) {
    result.triangles.reserve(points.size() + 2 * ringSizes.size());
    ok = Sweep();
  }
  if (ok) {
    result.ringRoles.resize(ringSizes.size());
    for (std::size_t k = 0; k < ringSizes.size(); ++k) {
      const std::uint8_t seen = roleSeen[k];
      result.ringRoles[k] = seen == 1   ? RingRole::kOuter
                            : seen == 2 ? RingRole::kHole
                                        : RingRole::kMixed;
    }
    for (std::size_t k = 0; k < options.holes.size() && ok; ++k) {
      const RingRole want = options.holes[k] != 0 ? RingRole::kHole : RingRole::kOuter;
      if (result.ringRoles[k] != want) {
        ok = Fail(TessStatus::kHoleMismatch,
                  "ring " + std::to_string(k) + " is given as " +
                      (want == RingRole::kHole ? "a hole" : "an outer") + " but is " +
                      (result.ringRoles[k] == RingRole::kHole    ? "a hole"
                       : result.ringRoles[k] == RingRole::kOuter ? "an outer"
                                                                 : "both") +
                      " by nesting");
      }
    }
  }
  if (!ok) {
    result.triangles.clear();
    result.ringRoles.clear();
  }
  out = nullptr;
  return result.status;
}

}  // namespace

struct Tessellator::Impl : Sweeper {};

namespace {

void FailOnException(Tessellation& out, const std::exception& e) noexcept {
  out.status = TessStatus::kInternalError;
  out.triangles.clear();
  out.ringRoles.clear();
  try {
    out.reason = e.what();
  } catch (...) {
    out.reason.clear();
  }
}

}  // namespace

Tessellator::Tessellator() : impl_(std::make_unique<Impl>()) {}
Tessellator::~Tessellator() = default;
Tessellator::Tessellator(Tessellator&&) noexcept = default;
Tessellator& Tessellator::operator=(Tessellator&&) noexcept = default;

TessStatus Tessellator::Run(std::span<const Point2> points, std::span<const int> ringSizes,
                            Tessellation& out, const TessOptions& options) {
  try {
    if (!impl_) impl_ = std::make_unique<Impl>();
    return impl_->Run(points, ringSizes, out, options);
  } catch (const std::exception& e) {
    FailOnException(out, e);
    return out.status;
  }
}

Tessellation Tessellate(std::span<const Point2> points, std::span<const int> ringSizes,
                        const TessOptions& options) {
  Tessellation result;
  try {
    Tessellator t;
    t.Run(points, ringSizes, result, options);
  } catch (const std::exception& e) {
    FailOnException(result, e);
  }
  return result;
}

const char* TessStatusName(TessStatus status) {
  switch (status) {
    case TessStatus::kOk:
      return "ok";
    case TessStatus::kInvalidInput:
      return "invalid input";
    case TessStatus::kDegenerateRing:
      return "degenerate ring";
    case TessStatus::kEdgesCross:
      return "edges cross";
    case TessStatus::kEdgesOverlap:
      return "edges overlap";
    case TessStatus::kHoleMismatch:
      return "hole flags disagree with nesting";
    case TessStatus::kInternalError:
      return "internal error";
  }
  return "unknown";
}

}  // namespace nuv::tess
