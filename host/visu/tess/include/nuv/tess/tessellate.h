// Triangulation of a planar region bounded by rings (outer loops, holes, islands in holes).
//
// Input: a flat ring set (see rings.h): points, and ringSizes with one entry per ring. Orientation
// and nesting are free: the filled region is the even-odd region of all rings, so a ring inside an
// odd number of other rings bounds a hole.
//
// Output: triangles as index triples into `points`, every triangle counter-clockwise with non-zero
// area, together covering exactly the filled region without overlap (the sum of their areas is the
// area of the outers minus the holes). Only input points are used as vertices.
//
// Supported: any orientation; repeated consecutive points and a repeated closing point; collinear
// runs; rings that touch one another or themselves at single points, whether two rings share a
// vertex or a vertex lies on another ring's edge (such a vertex is shared by the triangles on both
// sides of the edge); rings that cross only at such shared points are filled by the even-odd rule
// too (their roles come out kMixed). Refused, with a failure status and no triangles (the caller
// draws the rings as polylines instead): rings with fewer than 3 distinct points, non-finite or
// huge coordinates (magnitude above 1e100), edges that cross away from a vertex (self-intersecting
// rings, overlapping rings), edges that overlap along a segment (a shared edge, a zero-width spike,
// a ring with no area), and, when the caller names the holes, a set whose even-odd nesting
// disagrees with them.
//
// Method: one sweep over the vertices in (y, x) order that checks the rings for crossings, splits
// the region into y-monotone pieces and triangulates each piece as it goes; exact predicates
// throughout. O(n log n) while few edges cross any horizontal line; the edges across the sweep
// line are kept in an array, so tens of thousands of them side by side (a comb of 50 000 teeth)
// add quadratic copying. The output is deterministic: the same input gives the same triangles.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "nuv/tess/rings.h"

namespace nuv::tess {

enum class TessStatus : std::uint8_t {
  kOk,
  kInvalidInput,    // sizes do not match the points, negative size, bad coordinate, hole list size
  kDegenerateRing,  // a ring with fewer than 3 distinct points
  kEdgesCross,      // two edges cross away from a vertex
  kEdgesOverlap,    // two edges overlap along a segment
  kHoleMismatch,    // the caller's hole flags disagree with the nesting of the rings
  kInternalError,   // out of memory, or an inconsistency the sweep refused to fill through
};

// Short English name of a status, e.g. "edges cross".
const char* TessStatusName(TessStatus status);

// Role of a ring in the filled region, as the sweep found it: kOuter when the filled side of the
// ring is its own inside, kHole when it is its outside, kMixed when that changes along the ring
// (a ring that crosses another ring at a shared vertex).
enum class RingRole : std::uint8_t { kOuter, kHole, kMixed };

struct TessOptions {
  // Empty, or one entry per ring: non-zero for the rings the caller takes as holes. When given,
  // every ring's role must match (kHole for a flagged ring, kOuter otherwise) or the call fails
  // with kHoleMismatch; the fill itself always follows the even-odd rule.
  std::span<const std::uint8_t> holes;
};

struct Tessellation {
  TessStatus status = TessStatus::kOk;
  // Empty when ok; otherwise a sentence naming the rings and points at fault.
  std::string reason;
  // Indices into the caller's points; empty unless ok.
  std::vector<std::array<int, 3>> triangles;
  // One entry per ring when ok; empty otherwise.
  std::vector<RingRole> ringRoles;

  bool ok() const { return status == TessStatus::kOk; }
};

// Keeps its working storage between calls, so that tessellating plane after plane does not
// allocate. Not thread-safe: use one per thread.
class Tessellator {
 public:
  Tessellator();
  ~Tessellator();
  Tessellator(Tessellator&&) noexcept;
  Tessellator& operator=(Tessellator&&) noexcept;
  Tessellator(const Tessellator&) = delete;
  Tessellator& operator=(const Tessellator&) = delete;

  // Fills `out` (its storage is reused) and returns out.status. Never throws.
  TessStatus Run(std::span<const Point2> points, std::span<const int> ringSizes, Tessellation& out,
                 const TessOptions& options = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One-shot form of Tessellator::Run. Never throws.
Tessellation Tessellate(std::span<const Point2> points, std::span<const int> ringSizes,
                        const TessOptions& options = {});

}  // namespace nuv::tess
