// Filling ring sets that cross: the even-odd region of rings whose edges cross or overlap
// (contours of a defective mesh), rebuilt as rings that only touch, and filled.
//
// Rule: a point is filled when a ray from it crosses the rings an odd number of times, whatever
// the rings' orientation, so overlapping outers cancel where they overlap and an edge run twice
// (a spike, a shared edge) bounds nothing. Every pair of edges that crosses away from a vertex
// is split at one crossing point shared by both; a vertex lying on another edge splits it; edge
// pieces that coincide cancel in pairs. The pieces left are walked into closed rings that meet
// only at vertices, which Tessellate fills exactly. The crossing point is rounded to the nearest
// doubles, so the filled area differs from the exact even-odd area by at most that rounding.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "nuv/tess/rings.h"
#include "nuv/tess/tessellate.h"

namespace nuv::tess {

struct ResolvedRings {
  bool ok = true;
  std::string reason;  // why not ok
  std::vector<Point2> points;
  std::vector<int> ringSizes;
  std::size_t crossings = 0;  // edge pairs split where they crossed
  std::size_t cancelled = 0;  // coinciding edge pieces removed in pairs
};

// The rings rebuilt as above. Non-finite or huge coordinates, or sizes that do not match the
// points, give ok false.
ResolvedRings ResolveCrossings(std::span<const Point2> points, std::span<const int> ringSizes);

struct EvenOddFill {
  Tessellation tess;           // triangles index points
  std::vector<Point2> points;  // the input's points, or the rebuilt rings' when repaired
  bool repaired = false;       // the rings crossed or overlapped and were rebuilt
  std::size_t crossings = 0, cancelled = 0;
  // For the user: what was repaired, or why no rule gives a fill (tess not ok).
  std::string note;
};

// Tessellates the rings; when their edges cross or overlap, fills the even-odd region of the
// rebuilt rings instead. Never throws.
EvenOddFill FillEvenOdd(std::span<const Point2> points, std::span<const int> ringSizes);

}  // namespace nuv::tess
