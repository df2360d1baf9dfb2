// Private to nuv_slicer: the section of a mesh by a plane as chains in the mesh frame.
#pragma once

#include <cstdint>
#include <vector>

#include "accel_data.h"

namespace nuv::slicer::detail {

inline constexpr std::uint64_t kOpenEnd = ~std::uint64_t{0};

struct Chain {
  std::size_t first = 0;  // into ChainSet::points
  std::size_t count = 0;
  bool closed = false;
  // Where an open chain stops: kOpenEnd (a boundary) or the key of a non-manifold edge.
  std::uint64_t head = kOpenEnd;
  std::uint64_t tail = kOpenEnd;
  std::uint32_t key = 0;        // smallest input index of the triangles crossed
  std::uint32_t key_point = 0;  // while walking a closed loop: where that triangle's segment starts
};

struct TouchVertex {
  std::uint32_t vertex;
  std::uint8_t disqualified;
  bool operator<(const TouchVertex& o) const {
    return vertex != o.vertex ? vertex < o.vertex : disqualified < o.disqualified;
  }
};

struct ChainSet {
  std::vector<Vec3> points;
  std::vector<Chain> chains;
  std::vector<TouchVertex> touch;  // vertex ids with distance 0, see CutChains
};

// Keeps the nodes whose box may meet the parallelogram 0 <= s, t <= 1 of an in-plane frame
// (s(p) = s_n·p + s_c in the mesh frame, t likewise), with a margin.
struct Slab {
  Vec3 s_n, t_n;
  double s_c = 0, t_c = 0, s_margin = 0, t_margin = 0;
};

// Walks the plane f = 0 across the mesh: one chain per loop or open piece, chains that met at
// non-manifold edges joined in a fixed order. Vertices with f = 0 count as positive. touch gets
// every vertex with f = 0 of a triangle the plane meets: disqualified when the triangle has a
// negative corner or a second vertex with f = 0. flip reverses the walking direction. Then open
// chains whose ends lie within join_distance (mesh units) are joined.
void CutChains(const SliceAccel::Data& d, const PlaneFn& f, bool flip, const Slab* slab,
               bool want_touch, double join_distance, ChainSet& out);

// Rebuilds cs with the chains that partner links end to end (partner[2 * chain + end], end 0
// the first point and 1 the last, kNone when free; links are symmetric) joined, in by_key order.
void FollowLinks(ChainSet& cs, const std::vector<std::uint32_t>& partner,
                 const std::vector<std::uint32_t>& by_key);

// Joins open chains whose end points lie within tolerance (mesh units), nearest first and a tail
// to a head before two like ends: pieces of one loop split by cracks in the mesh.
void JoinNearEnds(ChainSet& cs, double tolerance);

}  // namespace nuv::slicer::detail
