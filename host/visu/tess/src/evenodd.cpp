/*
 * Fills rings by the even-odd rule, rebuilding them only when a first tessellation reports
 * crossing or overlapping edges. The rebuild breaks the rings into loose edges, splits these round
 * by round until no edge meets another except at shared ends, drops pieces that coincide in pairs
 * and walks the rest into new rings for a second tessellation. Ring membership and direction are
 * lost on the way, which the even-odd rule permits. Vertices are matched by exact coordinates, so
 * edges that meet must receive the very same point.
 */
#include "nuv/tess/evenodd.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <tuple>
#include <utility>

#include "predicates.h"

namespace nuv::tess {
namespace {

using detail::Orient;

bool LessPt(const Point2& a, const Point2& b) {
  // Exact lexicographic order without tolerance. It identifies vertices in the maps below and
  // gives an edge piece the same key in both directions.
  return a.x != b.x ? a.x < b.x : a.y < b.y;
}

struct Edge {
  Point2 a, b;
};

// Where segment a-b meets segment c-d that crosses it properly: one point for both.
Point2 Crossing(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
  const long double abx = (long double)b.x - a.x, aby = (long double)b.y - a.y;
  const long double cdx = (long double)d.x - c.x, cdy = (long double)d.y - c.y;
  const long double acx = (long double)c.x - a.x, acy = (long double)c.y - a.y;
  // For (0,0)-(4,4) and (0,4)-(4,0), den = -32 and the numerator is -16, so t = 0.5 and the point
  // is (2,2).
  const long double den = abx * cdy - aby * cdx;
  long double t = (acx * cdy - acy * cdx) / den;
  // Rounding may push t slightly past an end; the clamp keeps the point on the segment.
  t = std::clamp(t, (long double)0, (long double)1);
  return {double(a.x + t * abx), double(a.y + t * aby)};
}

// Strictly between a and b, for p on the line a-b.
bool Within(const Point2& a, const Point2& b, const Point2& p) {
  if (p == a || p == b) return false;
  // One axis is enough because p is known to be on the line; y serves only for vertical segments,
  // where x cannot tell points apart.
  if (a.x != b.x) return (p.x > std::min(a.x, b.x)) && (p.x < std::max(a.x, b.x));
  return (p.y > std::min(a.y, b.y)) && (p.y < std::max(a.y, b.y));
}

// One round of splitting; returns whether anything was split.
bool SplitRound(std::vector<Edge>& edges, std::size_t& crossings) {
  const std::size_t n = edges.size();
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  const auto lo = [&](std::size_t i) { return std::min(edges[i].a.x, edges[i].b.x); };
  const auto hi = [&](std::size_t i) { return std::max(edges[i].a.x, edges[i].b.x); };
  std::sort(order.begin(), order.end(),
            [&](std::size_t i, std::size_t j) { return lo(i) != lo(j) ? lo(i) < lo(j) : i < j; });
  // Split points are collected first and applied after the sweep, so edges and the indices into it
  // stay fixed while pairs are compared.
  std::vector<std::vector<Point2>> splits(n);
  std::vector<std::size_t> active;
  for (const std::size_t e : order) {
    const double x = lo(e);
    // Edges arrive by their left end, so one that ends before x cannot meet this or a later edge.
    // The strict comparison keeps those ending exactly at x, which may still touch.
    active.erase(
        std::remove_if(active.begin(), active.end(), [&](std::size_t f) { return hi(f) < x; }),
        active.end());
    const Edge& E = edges[e];
    const double ylo = std::min(E.a.y, E.b.y), yhi = std::max(E.a.y, E.b.y);
    for (const std::size_t f : active) {
      const Edge& F = edges[f];
      if (std::max(F.a.y, F.b.y) < ylo || std::min(F.a.y, F.b.y) > yhi) continue;
      const int o1 = Orient(E.a, E.b, F.a), o2 = Orient(E.a, E.b, F.b);
      const int o3 = Orient(F.a, F.b, E.a), o4 = Orient(F.a, F.b, E.b);
      // Strictly opposite sides both ways means a proper crossing. A zero means an end lies on the
      // other's line, which the tests below handle with that existing vertex instead of a computed
      // point.
      if (o1 * o2 < 0 && o3 * o4 < 0) {
        const Point2 p = Crossing(E.a, E.b, F.a, F.b);
        splits[e].push_back(p);
        splits[f].push_back(p);
        ++crossings;
        continue;
      }
      // Touches and overlaps: an end of one lying inside the other splits it there.
      if (o1 == 0 && Within(E.a, E.b, F.a)) splits[e].push_back(F.a);
      // For E (0,0)-(4,0) and F (2,0)-(6,0) all four signs are 0: E is split at (2,0) and F at
      // (4,0), leaving two equal middle pieces that cancel later.
      if (o2 == 0 && Within(E.a, E.b, F.b)) splits[e].push_back(F.b);
      if (o3 == 0 && Within(F.a, F.b, E.a)) splits[f].push_back(E.a);
      if (o4 == 0 && Within(F.a, F.b, E.b)) splits[f].push_back(E.b);
    }
    active.push_back(e);
  }
  bool any = false;
  std::vector<Edge> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<Point2>& s = splits[i];
    const Edge E = edges[i];
    if (s.empty()) {
      out.push_back(E);
      continue;
    }
    any = true;
    const double dx = E.b.x - E.a.x, dy = E.b.y - E.a.y;
    const auto along = [&](const Point2& p) { return (p.x - E.a.x) * dx + (p.y - E.a.y) * dy; };
    // The tie-break keeps equal points adjacent, so the loop below can drop duplicates by
    // comparing with the previous point alone.
    std::sort(s.begin(), s.end(), [&](const Point2& p, const Point2& q) {
      const double u = along(p), v = along(q);
      return u != v ? u < v : LessPt(p, q);
    });
    Point2 from = E.a;
    for (const Point2& p : s) {
      // Skipping repeats and the far end avoids zero-length edges, which have no direction for the
      // orientation tests.
      if (p == from || p == E.b) continue;
      out.push_back({from, p});
      from = p;
    }
    out.push_back({from, E.b});
  }
  edges = std::move(out);
  return any;
}

}  // namespace

ResolvedRings ResolveCrossings(std::span<const Point2> points, std::span<const int> ringSizes) {
  ResolvedRings r;
  try {
    std::vector<Edge> edges;
    std::size_t at = 0;
    for (const int size : ringSizes) {
      // at never exceeds points.size(), so the subtraction cannot wrap; negative sizes are
      // rejected before the cast.
      if (size < 0 || std::size_t(size) > points.size() - at) {
        r.ok = false;
        r.reason = "the ring sizes do not match the points";
        return r;
      }
      std::vector<Point2> ring;
      for (int i = 0; i < size; ++i) {
        const Point2& p = points[at + std::size_t(i)];
        // The negated form rejects NaN as well as infinities and oversized values.
        if (!(std::abs(p.x) <= detail::kMaxCoordinate && std::abs(p.y) <= detail::kMaxCoordinate)) {
          r.ok = false;
          r.reason = "a point is not finite or too far out";
          return r;
        }
        if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
      }
      while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
      // A single-point ring yields no edge. A two-point ring yields the same edge in both
      // directions, which cancels later.
      for (std::size_t i = 0; ring.size() > 1 && i < ring.size(); ++i)
        edges.push_back({ring[i], ring[(i + 1) % ring.size()]});
      at += std::size_t(size);
    }
    if (at != points.size()) {
      r.ok = false;
      r.reason = "the ring sizes do not match the points";
      return r;
    }
    // Rounded crossing points can make new crossings nearby; a few rounds settle them.
    constexpr int kRounds = 6;
    // Counts rounds that split something. Success needs a round without splits, so at most five
    // splitting rounds are accepted before the sixth, clean one.
    int round = 0;
    while (round < kRounds && SplitRound(edges, r.crossings)) ++round;
    if (round == kRounds) {
      r.ok = false;
      r.reason = "the crossings do not settle";
      return r;
    }
    // Coinciding pieces cancel in pairs: the even-odd rule counts each crossing of them twice.
    std::map<std::pair<Point2, Point2>, std::pair<std::size_t, int>,
             bool (*)(const std::pair<Point2, Point2>&, const std::pair<Point2, Point2>&)>
        seen([](const std::pair<Point2, Point2>& p, const std::pair<Point2, Point2>& q) {
          if (!(p.first == q.first)) return LessPt(p.first, q.first);
          return LessPt(p.second, q.second);
        });
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const Edge& e = edges[i];
      // The smaller end goes first, so pieces run in opposite directions share a key. The value
      // holds the first edge's index and the number of copies.
      auto key = LessPt(e.a, e.b) ? std::pair(e.a, e.b) : std::pair(e.b, e.a);
      auto [it, fresh] = seen.try_emplace(key, i, 0);
      ++it->second.second;
      (void)fresh;
    }
    std::vector<Edge> kept;
    for (const auto& [key, v] : seen) {
      // An odd count leaves one copy: of three equal pieces one is kept and two are added to
      // cancelled.
      if (v.second % 2) {
        kept.push_back(edges[v.first]);
      }
      r.cancelled += std::size_t(v.second - v.second % 2);
    }
    // Vertices and their edges, in a fixed order; every vertex has an even number of them.
    std::map<Point2, int, bool (*)(const Point2&, const Point2&)> ids(LessPt);
    std::vector<Point2> verts;
    const auto id = [&](const Point2& p) {
      auto [it, fresh] = ids.try_emplace(p, int(verts.size()));
      if (fresh) verts.push_back(p);
      return it->second;
    };
    std::vector<std::pair<int, int>> ends;
    for (const Edge& e : kept) ends.push_back({id(e.a), id(e.b)});
    std::vector<std::vector<int>> at_vertex(verts.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
      at_vertex[std::size_t(ends[i].first)].push_back(int(i));
      at_vertex[std::size_t(ends[i].second)].push_back(int(i));
    }
    std::vector<char> used(ends.size(), 0);
    // For each vertex, a cursor into its edge list. Used edges are never released, so it only
    // moves forward and the lists are not rescanned.
    std::vector<std::size_t> next(verts.size(), 0);
    for (std::size_t e0 = 0; e0 < ends.size(); ++e0) {
      if (used[e0]) continue;
      used[e0] = 1;
      const int start = ends[e0].first;
      int cur = ends[e0].second;
      std::vector<Point2> ring{verts[std::size_t(start)]};
      // The walk ends on its first return to start. With even edge counts, any other vertex it
      // enters still has an unused edge to leave by. Such a vertex may be passed repeatedly,
      // giving a ring that touches itself.
      while (cur != start) {
        ring.push_back(verts[std::size_t(cur)]);
        std::vector<int>& list = at_vertex[std::size_t(cur)];
        std::size_t& k = next[std::size_t(cur)];
        while (k < list.size() && used[std::size_t(list[k])]) ++k;
        if (k == list.size()) {
          r.ok = false;
          r.reason = "the contours do not close after splitting";
          return r;
        }
        const int e = list[k];
        used[std::size_t(e)] = 1;
        cur = ends[std::size_t(e)].first == cur ? ends[std::size_t(e)].second
                                                : ends[std::size_t(e)].first;
      }
      if (ring.size() < 3) continue;
      r.points.insert(r.points.end(), ring.begin(), ring.end());
      r.ringSizes.push_back(int(ring.size()));
    }
  } catch (const std::exception&) {
    // Discards partly built rings and counts, so a failure carries no usable-looking output.
    r = {};
    r.ok = false;
    r.reason = "not enough memory to rebuild the contours";
  }
  return r;
}

EvenOddFill FillEvenOdd(std::span<const Point2> points, std::span<const int> ringSizes) {
  EvenOddFill f;
  // One per thread, since a Tessellator must not be shared between threads; keeping it alive lets
  // later calls reuse its storage.
  thread_local Tessellator tessellator;
  tessellator.Run(points, ringSizes, f.tess);
  // Only crossings and overlaps can be cured by splitting. Success and the other failures return
  // here with the caller's points, which the triangles index.
  if (f.tess.status != TessStatus::kEdgesCross && f.tess.status != TessStatus::kEdgesOverlap) {
    if (!f.tess.ok())
      f.note = std::string(TessStatusName(f.tess.status)) +
               (f.tess.reason.empty() ? "" : ": " + f.tess.reason);
    f.points.assign(points.begin(), points.end());
    return f;
  }
  // Saved now because the second Run overwrites f.tess, and the later notes still name the
  // original problem.
  const std::string first = std::string(TessStatusName(f.tess.status));
  ResolvedRings rr = ResolveCrossings(points, ringSizes);
  // f.tess keeps the first run's failure here, and f.points stays empty.
  if (!rr.ok) {
    f.note = first + "; no even-odd fill: " + rr.reason;
    return f;
  }
  tessellator.Run(rr.points, rr.ringSizes, f.tess);
  // Moved only after Run has read them; the new triangles index these points, not the caller's.
  f.points = std::move(rr.points);
  f.crossings = rr.crossings;
  f.cancelled = rr.cancelled;
  // Points and counts are already filled in on this path, but repaired stays false, so callers
  // must check tess.ok() first.
  if (!f.tess.ok()) {
    f.note = first + "; the even-odd fill failed too: " + TessStatusName(f.tess.status) +
             (f.tess.reason.empty() ? "" : ": " + f.tess.reason);
    return f;
  }
  f.repaired = true;
  f.note = "the contours are defective (" + std::to_string(rr.crossings) + " crossings, " +
           std::to_string(rr.cancelled) + " coinciding edge pieces): filled by the even-odd rule";
  return f;
}

}  // namespace nuv::tess
