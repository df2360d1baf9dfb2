/*
 * Answers geometric questions about closed rings: turn direction, signed area, where a point lies
 * and how rings nest. Rings sit back to back in one flat point array, cut up by a list of sizes,
 * and each ring's last point joins its first implicitly. Point location for one ring or many runs
 * through the same crossing-parity helper, and the nesting test asks it about one ring's vertices
 * against another ring. No state survives a call.
 */
#include "nuv/tess/rings.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "predicates.h"

namespace nuv::tess {

// Returns 1 for a counterclockwise turn a, b, c, -1 for a clockwise one and 0 for collinear
// points.
int Orientation(Point2 a, Point2 b, Point2 c) {
  return detail::Orient(a, b, c);
}

double RingSignedArea(std::span<const Point2> ring) {
  if (ring.size() < 3) return 0;
  // Around the first point, so that a ring far from the origin keeps its digits; Neumaier sum.
  const Point2 o = ring[0];
  double sum = 0;
  double comp = 0;
  // Fans triangles out from o; the two edges touching o add no area, so the closing edge needs no
  // term. Counterclockwise rings come out positive.
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
    const double ax = ring[i].x - o.x, ay = ring[i].y - o.y;
    const double bx = ring[i + 1].x - o.x, by = ring[i + 1].y - o.y;
    const double term = ax * by - ay * bx;
    const double t = sum + term;
    // Saves the digits lost in t: with sum 1e16 and term 1, t stays 1e16 and comp gains the 1.
    comp += std::abs(sum) >= std::abs(term) ? (sum - t) + term : (term - t) + sum;
    sum = t;
  }
  return 0.5 * (sum + comp);
}

namespace {

// Crossing parity of one ring, or kBoundary as soon as p lies on it.
Location LocateInRingImpl(const Point2& p, std::span<const Point2> ring, bool& inside) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point2& a = ring[i];
    const Point2& b = ring[i + 1 == n ? 0 : i + 1];
    // An end level with p counts as below, so a vertex at p's height is not counted twice: for p =
    // (1, 1), edge (3, 0)-(3, 1) is no crossing while (3, 1)-(3, 2) is one.
    const bool aAbove = a.y > p.y;
    const bool bAbove = b.y > p.y;
    if (aAbove != bAbove) {
      const int o = detail::Orient(a, b, p);
      if (o == 0) return Location::kBoundary;
      // The edge crosses the line y = p.y; it is right of p when p is on the inner side of its
      // upward direction.
      if ((o > 0) == bAbove) inside = !inside;
    } else if (!aAbove && (a.y == p.y || b.y == p.y)) {
      // Neither end is above p here, so a sloping edge meets p's height only at its level end, and
      // comparing end points is enough.
      if (a.y == p.y && b.y == p.y) {
        if (std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x)) return Location::kBoundary;
      } else if (a == p || b == p) {
        return Location::kBoundary;
      }
    }
  }
  return inside ? Location::kInside : Location::kOutside;
}

}  // namespace

Location LocateInRing(Point2 p, std::span<const Point2> ring) {
  bool inside = false;
  return LocateInRingImpl(p, ring, inside);
}

Location LocateInRings(Point2 p, std::span<const Point2> points, std::span<const int> ringSizes) {
  std::size_t offset = 0;
  bool inside = false;
  for (const int size : ringSizes) {
    // offset never exceeds points.size(), so the unsigned subtraction cannot wrap.
    if (size < 0 || static_cast<std::size_t>(size) > points.size() - offset) {
      return Location::kOutside;
    }
    bool ringInside = false;
    if (LocateInRingImpl(p, points.subspan(offset, static_cast<std::size_t>(size)), ringInside) ==
        Location::kBoundary) {
      return Location::kBoundary;
    }
    // Even-odd rule: a point in an outer ring and in its hole flips twice and ends outside.
    inside = inside != ringInside;
    offset += static_cast<std::size_t>(size);
  }
  if (offset != points.size()) return Location::kOutside;
  return inside ? Location::kInside : Location::kOutside;
}

RingNesting ClassifyRings(std::span<const Point2> points, std::span<const int> ringSizes) {
  RingNesting result;
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<std::span<const Point2>> rings;
  std::vector<Box> boxes;
  rings.reserve(ringSizes.size());
  boxes.reserve(ringSizes.size());
  std::size_t offset = 0;
  for (const int size : ringSizes) {
    if (size < 0 || static_cast<std::size_t>(size) > points.size() - offset) {
      result.ok = false;
      result.reason = "ring sizes do not match the point count";
      return result;
    }
    const auto ring = points.subspan(offset, static_cast<std::size_t>(size));
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Starts inverted so the first point sets all four sides; an empty ring keeps this box and
    // therefore contains no other ring.
    Box box{kInf, kInf, -kInf, -kInf};
    for (const Point2& q : ring) {
      box.x0 = std::min(box.x0, q.x);
      box.y0 = std::min(box.y0, q.y);
      box.x1 = std::max(box.x1, q.x);
      box.y1 = std::max(box.y1, q.y);
    }
    rings.push_back(ring);
    boxes.push_back(box);
    offset += static_cast<std::size_t>(size);
  }
  if (offset != points.size()) {
    result.ok = false;
    result.reason = "ring sizes do not match the point count";
    return result;
  }
  result.depth.assign(rings.size(), 0);
  for (std::size_t k = 0; k < rings.size(); ++k) {
    for (std::size_t j = 0; j < rings.size(); ++j) {
      if (j == k || rings[k].empty()) continue;
      const Box& bk = boxes[k];
      const Box& bj = boxes[j];
      // A ring can only lie inside a ring whose box contains its box.
      if (bk.x0 < bj.x0 || bk.x1 > bj.x1 || bk.y0 < bj.y0 || bk.y1 > bj.y1) continue;
      Location where = Location::kBoundary;
      // The first vertex off ring j decides for the whole of ring k, which holds only if the rings
      // do not cross.
      for (const Point2& q : rings[k]) {
        where = LocateInRing(q, rings[j]);
        if (where != Location::kBoundary) break;
      }
      // Reached when every vertex of k touches j, as with a duplicated ring, so no vertex can tell
      // inside from outside.
      if (where == Location::kBoundary) {
        result.ok = false;
        result.reason = "ring " + std::to_string(k) + " lies entirely on ring " + std::to_string(j);
        result.depth.clear();
        return result;
      }
      // Depth counts enclosing rings: three nested squares get 0, 1 and 2 from the outermost in.
      if (where == Location::kInside) ++result.depth[k];
    }
  }
  return result;
}

}  // namespace nuv::tess
