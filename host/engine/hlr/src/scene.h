// Internal records shared by the projection stages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nuv/hlr/hlr.h"

namespace nuv::hlr::detail {

// Image space: x, y are the plane coordinates along U and V; the third coordinate grows toward
// the viewer. A perspective view is mapped projectively into this space, so that occlusion is a
// parallel-projection problem in both cases.
struct Segment {
  double a[3];
  double b[3];
  std::uint32_t va;  // global vertex ids of the ends; kNone where the end was clipped
  std::uint32_t vb;
  std::uint32_t ta;  // global ids of triangles that contain the edge; they cannot hide it
  std::uint32_t tb;
  std::uint32_t body;
  EdgeKind kind;
  bool point;  // projects to (almost) a point: not output, breaks chains
  // A silhouette between two triangles both seen within a few degrees of edge-on: it stands for
  // a surface whose image is a curve, drawn where that surface's bounding edges run.
  bool edgeOn = false;
  // How far apart in the image two tessellations of one curve may lie (the body's deflection).
  double deflection = 0.0;
};

// A triangle that may hide segments: three vertex ids into the image vertex array.
struct Occluder {
  std::uint32_t v[3];
  std::uint32_t triangle;  // global triangle id
};

struct Tolerances {
  double image = 0.0;      // triangles are grown by this much in x, y
  double depth = 0.0;      // a point hides only this far behind a triangle's plane
  double minLength = 0.0;  // shorter visible or hidden pieces are absorbed
};

struct Interval {
  double t0;
  double t1;
};

// The visible parameter intervals of segment i: visible[first[i] .. first[i + 1]), sorted,
// disjoint, within [0, 1]; a piece that reaches an end of the segment has exactly 0 or 1 there.
struct Visibility {
  std::vector<std::size_t> first;
  std::vector<Interval> visible;
};

// vertices: x, y, depth of every image vertex that an occluder names.
Visibility ComputeVisibility(const std::vector<Segment>& segments,
                             const std::vector<Occluder>& occluders, const double* vertices,
                             const Tolerances& tol);

// The visible intervals of segments [begin, end) without the stretches that lie, in the image
// within tolerance, on a visible stretch already kept: feature edges are kept before silhouettes,
// then in segment order; remnants shorter than minLength are dropped. Indexed from begin.
Visibility RemoveCoincident(const std::vector<Segment>& segments, std::size_t begin,
                            std::size_t end, const Visibility& visibility, double tolerance,
                            double minLength);

struct PlaneFrame {
  double origin[3];
  double u[3];
  double v[3];
};

// Chains the segments [begin, end) of one body, whose vertices are the global ids
// [vertexBegin, vertexEnd), into visible (and optionally hidden) polylines. shown holds the
// intervals drawn, indexed from begin; the hidden pieces are what visibility leaves uncovered.
void ChainBody(const std::vector<Segment>& segments, std::size_t begin, std::size_t end,
               std::uint32_t vertexBegin, std::uint32_t vertexEnd, const Visibility& visibility,
               const Visibility& shown, const PlaneFrame& frame, bool collectHidden,
               BodyResult& out);

}  // namespace nuv::hlr::detail
