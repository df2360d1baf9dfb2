/*
 * Turns a cloud of contact points into loops: points closer than a tolerance merge into one
 * vertex, the given segments become edges between vertices, and each connected group of vertices
 * becomes one loop. Process does the work in that order and stores the loops; the getters read
 * what its last call left, so they need a Process call first. A loop holds indices into the points
 * passed in, with the lowest index of a merged group standing for the whole group. Closed rings
 * and open chains are listed in walking order, and branching groups depth first.
 */
#include "NUVCheckContact.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace {

struct CellKey {
  int64_t x, y, z;
  bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellHash {
  size_t operator()(const CellKey& k) const noexcept {
    uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return size_t(h);
  }
};

class UnionFind {
 public:
  explicit UnionFind(int n) : parent_(size_t(n)) { std::iota(parent_.begin(), parent_.end(), 0); }
  // Each step also hangs the visited node on its grandparent, which shortens the path for later
  // calls without changing the representative.
  int Find(int i) {
    while (parent_[size_t(i)] != i) {
      parent_[size_t(i)] = parent_[size_t(parent_[size_t(i)])];
      i = parent_[size_t(i)];
    }
    return i;
  }
  // The smaller index stays the representative.
  void Unite(int a, int b) {
    a = Find(a), b = Find(b);
    if (a == b) return;
    if (a < b)
      parent_[size_t(b)] = a;
    else
      parent_[size_t(a)] = b;
  }

 private:
  std::vector<int> parent_;
};

}  // namespace

int NUVCheckContact::Process(int pointCount, const double* points, int mode) {
  // The old results go before the arguments are checked, so a call that returns -1 leaves no loops
  // behind.
  loops_.clear();
  points_.clear();
  usedTolerance_ = 0.0;
  if (pointCount < 0 || (pointCount > 0 && !points) || (mode != kPolyline && mode != kSegments))
    return -1;
  const int n = pointCount;
  points_.assign(points, points + size_t(3) * size_t(n));
  auto P = [&](int i) { return &points_[size_t(3) * size_t(i)]; };

  // Points with a NaN or infinite coordinate keep their index but take no part in the box, the
  // merging or the edges.
  std::vector<char> finite(size_t(n), 0);
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  int finiteCount = 0;
  for (int i = 0; i < n; ++i) {
    const double* p = P(i);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
    finite[size_t(i)] = 1;
    ++finiteCount;
    for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], p[c]), hi[c] = std::max(hi[c], p[c]);
  }
  if (finiteCount == 0) return 0;
  const double diagonal =
      std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                (hi[2] - lo[2]) * (hi[2] - lo[2]));
  // Without a set tolerance it follows the size of the box: a diagonal of 1000 gives 1e-4. The
  // floor of 1e-12 keeps it above zero when all points coincide.
  const double tol = tolerance_ > 0.0 ? tolerance_ : std::max(1e-12, 1e-7 * diagonal);
  usedTolerance_ = tol;
  // Cells no smaller than a 1e-12 part of the box keep the cell indices far from overflow.
  const double cell = std::max(tol, diagonal * 1e-12);

  UnionFind merge(n);
  std::unordered_map<CellKey, std::vector<int>, CellHash> grid;
  grid.reserve(size_t(finiteCount));
  for (int i = 0; i < n; ++i) {
    if (!finite[size_t(i)]) continue;
    const double* p = P(i);
    CellKey k{int64_t(std::floor((p[0] - lo[0]) / cell)),
              int64_t(std::floor((p[1] - lo[1]) / cell)),
              int64_t(std::floor((p[2] - lo[2]) / cell))};
    // A cell is at least as wide as the tolerance, so two points within it differ by at most one
    // cell per axis and these 27 cells suffice. The point enters the grid after its own search, so
    // each pair is compared once.
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          auto it = grid.find(CellKey{k.x + dx, k.y + dy, k.z + dz});
          if (it == grid.end()) continue;
          for (int j : it->second) {
            const double* q = P(j);
            const double d2 = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                              (p[2] - q[2]) * (p[2] - q[2]);
            // Merging is transitive: points at 0, 0.9 and 1.8 tolerances on a line become one
            // vertex although the outer two are further apart than the tolerance.
            if (d2 <= tol * tol) merge.Unite(i, j);
          }
        }
    grid[k].push_back(i);
  }

  // Vertices are the representatives of the finite points; edges join two distinct vertices,
  // each pair once, in the order of their first segment.
  std::vector<int> vertexOf(size_t(n), -1);
  for (int i = 0; i < n; ++i)
    if (finite[size_t(i)]) vertexOf[size_t(i)] = merge.Find(i);
  std::vector<std::array<int, 2>> edges;
  std::unordered_map<uint64_t, int> edgeIds;
  auto addSegment = [&](int a, int b) {
    // A point that is not finite breaks a polyline here: both segments that touch it are dropped
    // and its neighbours are not joined.
    if (a >= n || b >= n || !finite[size_t(a)] || !finite[size_t(b)]) return;
    int va = vertexOf[size_t(a)], vb = vertexOf[size_t(b)];
    // A segment whose ends merged has no length left and would give the vertex an edge to itself.
    if (va == vb) return;
    if (va > vb) std::swap(va, vb);
    // With the smaller vertex in the upper half, 5-2 and 2-5 give the same key, so a segment run
    // twice does not raise the degrees that the ring and chain tests count.
    const uint64_t key = (uint64_t(uint32_t(va)) << 32) | uint32_t(vb);
    if (edgeIds.emplace(key, int(edges.size())).second) edges.push_back({va, vb});
  };
  // Separate segments take the points in pairs, 0-1 then 2-3; an odd last point starts no segment.
  if (mode == kSegments)
    for (int i = 0; i + 1 < n; i += 2) addSegment(i, i + 1);
  else
    for (int i = 0; i + 1 < n; ++i) addSegment(i, i + 1);

  std::vector<std::vector<int>> adjacency(static_cast<size_t>(n));
  for (const auto& e : edges) {
    adjacency[size_t(e[0])].push_back(e[1]);
    adjacency[size_t(e[1])].push_back(e[0]);
  }

  std::vector<char> seen(size_t(n), 0), visited(size_t(n), 0);
  for (int start = 0; start < n; ++start) {
    if (!finite[size_t(start)] || vertexOf[size_t(start)] != start || seen[size_t(start)]) continue;
    // Collect the component.
    std::vector<int> component{start};
    seen[size_t(start)] = 1;
    // The component list is its own queue: it grows while h runs over it.
    for (size_t h = 0; h < component.size(); ++h)
      for (int w : adjacency[size_t(component[h])])
        if (!seen[size_t(w)]) seen[size_t(w)] = 1, component.push_back(w);

    int degreeOne = 0, degreeTwo = 0, firstEnd = -1;
    for (int v : component) {
      const size_t d = adjacency[size_t(v)].size();
      if (d == 2) ++degreeTwo;
      if (d == 1) {
        ++degreeOne;
        if (firstEnd < 0 || v < firstEnd) firstEnd = v;
      }
    }
    Loop loop;
    const size_t size = component.size();
    // The component is connected, so degree two everywhere means a single ring, and two ends with
    // degree two between them a single chain. A lone vertex is neither and becomes an open loop of
    // one point below.
    const bool ring = size >= 3 && degreeTwo == int(size);
    const bool chain = size >= 2 && degreeOne == 2 && degreeTwo == int(size) - 2;
    if (ring || chain) {
      int prev = -1, cur = ring ? start : firstEnd;
      const int first = cur;
      while (true) {
        loop.points.push_back(cur);
        int next = -1;
        // At the start prev is -1, so a ring sets off along its earliest edge; afterwards this
        // picks the neighbour the walk did not come from.
        for (int w : adjacency[size_t(cur)])
          if (w != prev) {
            next = w;
            break;
          }
        if (next < 0 || next == first || loop.points.size() >= size) break;
        prev = cur, cur = next;
      }
      loop.closed = ring;
    } else {
      // Branching contact: depth-first order, neighbours in edge order.
      std::vector<int> stack{start};
      while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        // A vertex can be stacked by several neighbours before it is reached; the later copies are
        // dropped here.
        if (visited[size_t(v)]) continue;
        visited[size_t(v)] = 1;
        loop.points.push_back(v);
        const auto& adj = adjacency[size_t(v)];
        for (auto it = adj.rbegin(); it != adj.rend(); ++it)
          if (!visited[size_t(*it)]) stack.push_back(*it);
      }
    }
    loops_.push_back(std::move(loop));
  }
  return GetNumOfLoops();
}

NUVRawCollint NUVCheckContact::GetListOfPointsInALoop(int loop) const {
  NUVRawCollint out;
  // A loop number outside 0 to the count minus one gives an empty list.
  if (loop < 0 || loop >= GetNumOfLoops()) return out;
  for (int i : loops_[size_t(loop)].points) out.Append(i);
  return out;
}

int NUVCheckContact::IsLoopClosed(int loop) const {
  if (loop < 0 || loop >= GetNumOfLoops()) return 0;
  return loops_[size_t(loop)].closed ? 1 : 0;
}
