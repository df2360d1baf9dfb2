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
  double a[3];  // x, y, depth
  double b[3];
};

// Image distance from x to the piece; depth, when given, is set to the piece's depth at the
// nearest point.
double DistanceToPiece(const double* x, const Piece& o, double* depth = nullptr) {
  const double d[2] = {o.b[0] - o.a[0], o.b[1] - o.a[1]};
  const double l2 = d[0] * d[0] + d[1] * d[1];
  const double t =
      l2 > 0.0 ? std::clamp(((x[0] - o.a[0]) * d[0] + (x[1] - o.a[1]) * d[1]) / l2, 0.0, 1.0) : 0.0;
  if (depth) *depth = o.a[2] + t * (o.b[2] - o.a[2]);
  return std::hypot(x[0] - o.a[0] - t * d[0], x[1] - o.a[1] - t * d[1]);
}

// The piece of s between parameters t0 and t1.
Piece PieceOf(const Segment& s, double t0, double t1) {
  Piece p;
  for (int k = 0; k < 3; ++k) {
    p.a[k] = s.a[k] + t0 * (s.b[k] - s.a[k]);
    p.b[k] = s.a[k] + t1 * (s.b[k] - s.a[k]);
  }
  return p;
}

// The parameters [c0, c1] of segment s, within [t0, t1], whose image lies over piece o (its
// projection on the line of s).
bool Overlap(const Segment& s, double t0, double t1, const Piece& o, double& c0, double& c1) {
  const double d[2] = {s.b[0] - s.a[0], s.b[1] - s.a[1]};
  const double len2 = d[0] * d[0] + d[1] * d[1];
  const double ua = ((o.a[0] - s.a[0]) * d[0] + (o.a[1] - s.a[1]) * d[1]) / len2;
  const double ub = ((o.b[0] - s.a[0]) * d[0] + (o.b[1] - s.a[1]) * d[1]) / len2;
  c0 = std::max(t0, std::min(ua, ub));
  c1 = std::min(t1, std::max(ua, ub));
  return c1 > c0;
}

bool ShareAnEnd(const Segment& s, const Segment& o) {
  return (s.va != kNone && (s.va == o.va || s.va == o.vb)) ||
         (s.vb != kNone && (s.vb == o.va || s.vb == o.vb));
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

// Pieces filed by the grid cells they pass through.
class PieceIndex {
 public:
  explicit PieceIndex(const Grid& grid) : grid_(grid) {}
  // Files p, grown by grow, under id.
  void Add(const Piece& p, std::uint32_t id, double grow) {
    grid_.Cells(p, grow, [&](std::uint64_t key) { cells_[key].push_back(id); });
    if (id >= seen_.size()) seen_.resize(std::size_t{id} + 1, 0);
  }
  // f(id) once for each piece filed in a cell that p, grown by grow, passes through.
  template <class F>
  void Near(const Piece& p, double grow, F&& f) {
    const std::uint32_t query = ++query_;
    grid_.Cells(p, grow, [&](std::uint64_t key) {
      auto it = cells_.find(key);
      if (it == cells_.end()) return;
      for (std::uint32_t q : it->second) {
        if (seen_[q] == query) continue;
        seen_[q] = query;
        f(q);
      }
    });
  }

 private:
  const Grid& grid_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> seen_;  // the last query that met each piece
  std::uint32_t query_ = 0;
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

// The visible intervals of segments [begin, end), indexed from begin, without the stretches
// that lie in the image within their segment's deflection of a visible stretch of another
// segment (one not sharing an end with it) more than that deflection in front of them.
Visibility DropBehind(const std::vector<Segment>& segments, std::size_t begin, std::size_t end,
                      const Visibility& visibility, const Grid& grid, double minLength) {
  struct Stored {
    Piece piece;
    std::uint32_t segment;
  };
  std::vector<Stored> stored;
  PieceIndex index(grid);
  for (std::size_t i = begin; i < end; ++i) {
    if (segments[i].point) continue;
    for (std::size_t k = visibility.first[i]; k < visibility.first[i + 1]; ++k) {
      const auto q = std::uint32_t(stored.size());
      stored.push_back({PieceOf(segments[i], visibility.visible[k].t0, visibility.visible[k].t1),
                        std::uint32_t(i)});
      index.Add(stored.back().piece, q, 0.0);
    }
  }
  std::vector<Interval> cuts;
  Visibility out;
  out.first.reserve(end - begin + 1);
  for (std::size_t i = begin; i < end; ++i) {
    out.first.push_back(out.visible.size());
    const Segment& s = segments[i];
    if (s.point) continue;
    const double w = s.deflection;
    const double len = std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1]);
    for (std::size_t k = visibility.first[i]; k < visibility.first[i + 1]; ++k) {
      const Interval iv = visibility.visible[k];
      cuts.clear();
      if (w > 0.0) {
        index.Near(PieceOf(s, iv.t0, iv.t1), w, [&](std::uint32_t q) {
          const Stored& o = stored[q];
          if (o.segment == i || ShareAnEnd(s, segments[o.segment])) return;
          double c0, c1;
          if (!Overlap(s, iv.t0, iv.t1, o.piece, c0, c1) || !((c1 - c0) * len > w)) return;
          const Piece mine = PieceOf(s, c0, c1);
          double z0, z1;
          if (DistanceToPiece(mine.a, o.piece, &z0) > w ||
              DistanceToPiece(mine.b, o.piece, &z1) > w)
            return;
          if (mine.a[2] < z0 - w && mine.b[2] < z1 - w) cuts.push_back({c0, c1});
        });
      }
      if (cuts.empty()) {
        out.visible.push_back(iv);
      } else {
        Subtract(iv.t0, iv.t1, cuts, minLength / len, out.visible);
      }
    }
  }
  out.first.push_back(out.visible.size());
  return out;
}

}  // namespace

Visibility RemoveCoincident(const std::vector<Segment>& segments, std::size_t begin,
                            std::size_t end, const Visibility& visibility, double tolerance,
                            double minLength) {
  const std::size_t n = end - begin;
  std::vector<std::size_t> order;
  double lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
  double total = 0.0, widest = 0.0;
  for (std::size_t i = begin; i < end; ++i) {
    const Segment& s = segments[i];
    if (s.point || visibility.first[i] == visibility.first[i + 1]) continue;
    order.push_back(i);
    lx = std::min({lx, s.a[0], s.b[0]}), hx = std::max({hx, s.a[0], s.b[0]});
    ly = std::min({ly, s.a[1], s.b[1]}), hy = std::max({hy, s.a[1], s.b[1]});
    total += std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1]);
    widest = std::max(widest, s.deflection);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return Rank(segments[x].kind) < Rank(segments[y].kind);
  });
  std::vector<std::vector<Interval>> kept(n);
  if (!order.empty()) {
    const double mean = total / double(order.size());
    const Grid grid(lx, ly, std::max({mean, 8.0 * tolerance, 2.0 * widest, 1e-300}));
    // Tessellations of one curve of the view at several depths: only the nearest is drawn.
    // Segment i's intervals start at vis->first[i - shift].
    Visibility nearest;
    const Visibility* vis = &visibility;
    std::size_t shift = 0;
    if (widest > 0.0) {
      nearest = DropBehind(segments, begin, end, visibility, grid, minLength);
      vis = &nearest;
      shift = begin;
    }
    std::vector<Piece> pieces;
    PieceIndex index(grid);
    std::vector<Interval> cuts;
    for (std::size_t i : order) {
      const Segment& s = segments[i];
      const double len = std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1]);
      // A silhouette on a surface seen nearly edge-on zigzags within a tenth of its segments'
      // length of the edges that bound the surface in the image, which draw that curve already.
      const double reach = s.edgeOn ? std::max(tolerance, kSilhouetteReach * len) : tolerance;
      auto& out = kept[i - begin];
      for (std::size_t k = vis->first[i - shift]; k < vis->first[i - shift + 1]; ++k) {
        const Interval iv = vis->visible[k];
        cuts.clear();
        index.Near(PieceOf(s, iv.t0, iv.t1), reach, [&](std::uint32_t q) {
          const Piece& o = pieces[q];
          // The overlap of the two along this segment's line; the stretch runs on the other one
          // where both ends of the overlap lie within reach of it (distance to a segment is
          // convex along a line, so the whole overlap does then).
          double c0, c1;
          if (!Overlap(s, iv.t0, iv.t1, o, c0, c1) || !((c1 - c0) * len > tolerance)) return;
          const Piece mine = PieceOf(s, c0, c1);
          if (DistanceToPiece(mine.a, o) > reach || DistanceToPiece(mine.b, o) > reach) return;
          cuts.push_back({c0, c1});
        });
        const std::size_t before = out.size();
        if (cuts.empty()) {
          out.push_back(iv);
        } else {
          Subtract(iv.t0, iv.t1, cuts, minLength / len, out);
        }
        for (std::size_t r = before; r < out.size(); ++r) {
          const auto q = std::uint32_t(pieces.size());
          pieces.push_back(PieceOf(s, out[r].t0, out[r].t1));
          index.Add(pieces.back(), q, tolerance);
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
