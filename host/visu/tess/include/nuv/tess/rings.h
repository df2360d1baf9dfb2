// Planar rings (closed point loops) and the exact predicates that the tessellator and the contour
// set share. The plane's frame has x to the right and y upward, so counter-clockwise means positive
// area.
//
// Ring sets are flat: the points of every ring follow each other in one array, and ringSizes[k] is
// the point count of ring k, so ring k starts at ringSizes[0] + ... + ringSizes[k - 1]. A ring is
// closed implicitly (its last point joins its first); a repeated closing point and repeated
// consecutive points are tolerated and add nothing.
//
// Exactness: the predicates are exact (error-bounded floating-point filter, exact expansion when
// the filter cannot decide) for finite coordinates up to 1e100 in magnitude. Differences below
// about 1e-140 may lose exactness.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nuv::tess {

struct Point2 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point2&, const Point2&) = default;
};

// Sign of the turn a -> b -> c: +1 counter-clockwise (c left of the line a -> b), -1 clockwise,
// 0 collinear. Exact.
int Orientation(Point2 a, Point2 b, Point2 c);

// Signed area of one ring: positive when counter-clockwise. Computed in floating point (compensated
// sum around the ring's first point).
double RingSignedArea(std::span<const Point2> ring);

enum class Location : std::uint8_t { kOutside, kInside, kBoundary };

// Where p lies relative to one ring, exactly. Inside is decided by the parity of the crossings of
// the ray from p towards +x under a half-open rule: an edge counts when one end lies strictly above
// p and the other on or below it, so a ray that grazes a vertex counts it zero or two times, never
// once. p on an edge or a vertex gives kBoundary.
Location LocateInRing(Point2 p, std::span<const Point2> ring);

// The same over a flat ring set under the even-odd rule: kInside when p lies inside an odd number
// of rings, kBoundary when it lies on any ring. ringSizes must add up to points.size(); otherwise
// the answer is kOutside.
Location LocateInRings(Point2 p, std::span<const Point2> points, std::span<const int> ringSizes);

// Nesting of the rings of a flat set: depth[k] is the number of other rings that contain ring k,
// so ring k is a hole of the even-odd region when depth[k] is odd. Ring k is located against ring
// j by its first vertex that is not on ring j. The rings are assumed not to cross one another
// (Tessellate detects crossings); rings may touch.
struct RingNesting {
  bool ok = true;
  // Why the nesting is unknown (ok false): a ring lies entirely on another ring, or the sizes do
  // not match the points.
  std::string reason;
  std::vector<int> depth;

  bool IsHole(int ring) const { return (depth.at(static_cast<std::size_t>(ring)) & 1) != 0; }
};
RingNesting ClassifyRings(std::span<const Point2> points, std::span<const int> ringSizes);

}  // namespace nuv::tess
