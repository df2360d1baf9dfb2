// Visible stretches that lie on one another in the image are kept once: a silhouette that runs
// along a crease, the two rims of a ruled surface seen along its rulings, a crease drawn twice by
// two tessellations. Feature edges (boundary, non-manifold, sharp) are kept before silhouettes;
// among equals the lower segment index wins, so the output does not depend on the thread count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mesh_data.h"
#include "scene.h"

namespace nuv::hlr::detail {
namespace {

constexpr double kSilhouetteReach = 0.1;

int Rank(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::kBoundary:
    case EdgeKind::kNonManifold:
      return 0;
    case EdgeKind::kSharp:
      return 1;
    case EdgeKind::kSilhouette:
      return 2;
  }
  return 2;
}

struct Piece {
  double a[2];
  double b[2];
};

double DistanceToPiece(const double* x, const Piece& o) {
  const double d[2] = {o.b[0] - o.a[0], o.b[1] - o.a[1]};
  const double l2 = d[0] * d[0] + d[1] * d[1];
  const double t =
      l2 > 0.0 ? std::clamp(((x[0] - o.a[0]) * d[0] + (x[1] - o.a[1]) * d[1]) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(x[0] - o.a[0] - t * d[0], x[1] - o.a[1] - t * d[1]);
}

// The image cells a stretch (grown by the tolerance) passes through, on a square grid.
class Grid {
 public:
  Grid(double x0, double y0, double cell) : x0_(x0), y0_(y0), cell_(cell) {}

  template <class F>
  void Cells(const Piece& p, double grow, F&& f) const {
    const double lx = std::min(p.a[0], p.b[0]) - grow, hx = std::max(p.a[0], p.b[0]) + grow;
    const double ly = std::min(p.a[1], p.b[1]) - grow, hy = std::max(p.a[1], p.b[1]) + grow;
    const std::int64_t i0 = Index(lx, x0_), i1 = Index(hx, x0_);
    const std::int64_t j0 = Index(ly, y0_), j1 = Index(hy, y0_);
    if ((i1 - i0 + 1) * (j1 - j0 + 1) <= 64) {
      for (std::int64_t i = i0; i <= i1; ++i)
        for (std::int64_t j = j0; j <= j1; ++j) f(Key(i, j));
      return;
    }
    // A long oblique stretch: the cells along it and their neighbours, each once.
    const double length = std::hypot(p.b[0] - p.a[0], p.b[1] - p.a[1]);
    const std::int64_t steps = std::int64_t(std::ceil(2.0 * length / cell_)) + 1;
    std::vector<std::uint64_t> keys;
    for (std::int64_t s = 0; s <= steps; ++s) {
      const double t = double(s) / double(steps);
      const std::int64_t i = Index(p.a[0] + t * (p.b[0] - p.a[0]), x0_);
      const std::int64_t j = Index(p.a[1] + t * (p.b[1] - p.a[1]), y0_);
      for (std::int64_t di = -1; di <= 1; ++di)
        for (std::int64_t dj = -1; dj <= 1; ++dj) keys.push_back(Key(i + di, j + dj));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (std::uint64_t k : keys) f(k);
  }

 private:
  std::int64_t Index(double x, double origin) const {
    return std::int64_t(std::floor((x - origin) / cell_));
  }
  static std::uint64_t Key(std::int64_t i, std::int64_t j) {
    return (std::uint64_t(std::uint32_t(i)) << 32) | std::uint64_t(std::uint32_t(j));
  }
  double x0_, y0_, cell_;
};

// [t0, t1] without the union of cuts; pieces shorter than minT are dropped.
void Subtract(double t0, double t1, std::vector<Interval>& cuts, double minT,
              std::vector<Interval>& out) {
  std::sort(cuts.begin(), cuts.end(),
            [](const Interval& x, const Interval& y) { return x.t0 < y.t0; });
  double at = t0;
  for (const Interval& c : cuts) {
    if (c.t1 <= at) continue;
    if (c.t0 > at && c.t0 - at >= minT) out.push_back({at, std::min(c.t0, t1)});
    at = std::max(at, c.t1);
    if (at >= t1) return;
  }
  if (t1 - at >= minT) out.push_back({at, t1});
}

}  // namespace

Visibility RemoveCoincident(const std::vector<Segment>& segments, std::size_t begin,
                            std::size_t end, const Visibility& visibility, double tolerance,
                            double minLength) {
  const std::size_t n = end - begin;
  std::vector<std::size_t> order;
  double lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
  double total = 0.0;
  for (std::size_t i = begin; i < end; ++i) {
    const Segment& s = segments[i];
    if (s.point || visibility.first[i] == visibility.first[i + 1]) continue;
    order.push_back(i);
    lx = std::min({lx, s.a[0], s.b[0]}), hx = std::max({hx, s.a[0], s.b[0]});
    ly = std::min({ly, s.a[1], s.b[1]}), hy = std::max({hy, s.a[1], s.b[1]});
    total += std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1]);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return Rank(segments[x].kind) < Rank(segments[y].kind);
  });
  std::vector<std::vector<Interval>> kept(n);
  if (!order.empty()) {
    const double mean = total / double(order.size());
    const Grid grid(lx, ly, std::max({mean, 8.0 * tolerance, 1e-300}));
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    std::vector<Piece> pieces;
    std::vector<std::uint32_t> seen;  // the last query that met each accepted piece
    std::uint32_t query = 0;
    std::vector<Interval> cuts;
    for (std::size_t i : order) {
      const Segment& s = segments[i];
      const double d[2] = {s.b[0] - s.a[0], s.b[1] - s.a[1]};
      const double len2 = d[0] * d[0] + d[1] * d[1];
      const double len = std::sqrt(len2);
      // A silhouette on a surface seen nearly edge-on zigzags within a tenth of its segments'
      // length of the edges that bound the surface in the image, which draw that curve already.
      const double reach = s.edgeOn ? std::max(tolerance, kSilhouetteReach * len) : tolerance;
      auto& out = kept[i - begin];
      for (std::size_t k = visibility.first[i]; k < visibility.first[i + 1]; ++k) {
        const Interval iv = visibility.visible[k];
        const Piece p{{s.a[0] + iv.t0 * d[0], s.a[1] + iv.t0 * d[1]},
                      {s.a[0] + iv.t1 * d[0], s.a[1] + iv.t1 * d[1]}};
        cuts.clear();
        const std::uint32_t id = ++query;
        grid.Cells(p, reach, [&](std::uint64_t key) {
          auto it = cells.find(key);
          if (it == cells.end()) return;
          for (std::uint32_t q : it->second) {
            if (seen[q] == id) continue;
            seen[q] = id;
            const Piece& o = pieces[q];
            // The overlap of the two along this segment's line; the stretch runs on the other
            // one where both ends of the overlap lie within reach of it (distance to a segment is
            // convex along a line, so the whole overlap does then).
            const double ua = ((o.a[0] - s.a[0]) * d[0] + (o.a[1] - s.a[1]) * d[1]) / len2;
            const double ub = ((o.b[0] - s.a[0]) * d[0] + (o.b[1] - s.a[1]) * d[1]) / len2;
            const double c0 = std::max(iv.t0, std::min(ua, ub));
            const double c1 = std::min(iv.t1, std::max(ua, ub));
            if (!((c1 - c0) * len > tolerance)) continue;
            const double p0[2] = {s.a[0] + c0 * d[0], s.a[1] + c0 * d[1]};
            const double p1[2] = {s.a[0] + c1 * d[0], s.a[1] + c1 * d[1]};
            if (DistanceToPiece(p0, o) > reach || DistanceToPiece(p1, o) > reach) continue;
            cuts.push_back({c0, c1});
          }
        });
        const std::size_t before = out.size();
        if (cuts.empty()) {
          out.push_back(iv);
        } else {
          Subtract(iv.t0, iv.t1, cuts, minLength / len, out);
        }
        for (std::size_t r = before; r < out.size(); ++r) {
          const Piece keptPiece{{s.a[0] + out[r].t0 * d[0], s.a[1] + out[r].t0 * d[1]},
                                {s.a[0] + out[r].t1 * d[0], s.a[1] + out[r].t1 * d[1]}};
          const auto q = std::uint32_t(pieces.size());
          pieces.push_back(keptPiece);
          seen.push_back(0);
          grid.Cells(keptPiece, tolerance, [&](std::uint64_t key) { cells[key].push_back(q); });
        }
      }
    }
  }
  Visibility result;
  result.first.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    result.first.push_back(result.visible.size());
    result.visible.insert(result.visible.end(), kept[i].begin(), kept[i].end());
  }
  result.first.push_back(result.visible.size());
  return result;
}

}  // namespace nuv::hlr::detail
