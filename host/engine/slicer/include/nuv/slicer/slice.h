// Cutting a mesh by a plane or a finite planar face: section polylines in world coordinates.
//
// Rules of the cut, for a plane with unit normal n:
// - A vertex exactly on the plane counts as lying on its positive side, so the cut is that of the
//   plane moved an infinitesimal step against n. Loops on a closed mesh therefore always close,
//   also through vertices on the plane; a face lying in the plane gives its outline when the
//   surface is on the negative side and nothing when it is on the positive side.
// - Closed polylines list each point once: the last point connects back to the first. Points are
//   never repeated consecutively. Orientation: seen from the side n points to, a polyline keeps
//   on its right the side its triangles face by their winding in the mesh's own frame, whatever
//   the matrix (mirrors included). For a closed mesh wound counter-clockwise seen from outside,
//   outer loops thus turn counter-clockwise about n (their area vector points along n) and holes
//   clockwise. Where the winding is not consistent, a polyline follows its smallest-index
//   triangle. A closed polyline of two points is the plane touching the surface along an edge.
// - Open polylines end where the mesh has a boundary (or a non-manifold edge that could not be
//   paired), or where the face's outline cuts through a loop. Pieces whose ends lie within
//   SliceOptions::join_tolerance of each other (cracks in the mesh) are joined first, nearest
//   ends first, a piece's end to another's start before two starts or two ends; a piece whose
//   own ends meet closes.
// - Isolated points are where the plane touches the surface at a single vertex only: a vertex on
//   the plane whose neighbours all lie on one side of it, or a section loop that shrinks to one
//   point. They are sorted by x, then y, then z, without duplicates.
// - Ordering: polylines are sorted by the smallest input triangle index they cross; a closed loop
//   starts at the segment of that triangle; pieces clipped by a face follow their loop's order.
//   The output depends on the mesh, the matrix and the face only, bit for bit: never on the
//   thread count.
// - Non-finite or degenerate input never yields a non-finite point.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "nuv/slicer/slice_accel.h"
#include "nuv/slicer/types.h"

namespace nuv::slicer {

// A parallelogram (a rectangle when u ⟂ v) with corners origin, origin + u, origin + v and
// origin + u + v, or, when not bounded, the whole plane through origin. The cutting normal is
// u × v normalised.
struct CutFace {
  Vec3 origin;
  Vec3 u{1, 0, 0};
  Vec3 v{0, 1, 0};
  bool bounded = true;

  static CutFace Rectangle(const Vec3& corner, const Vec3& u, const Vec3& v);
  // The unbounded plane through point with that normal (any length but zero).
  static CutFace Plane(const Vec3& point, const Vec3& normal);
};

struct SliceOptions {
  bool isolated_points = true;  // collect isolated points (above)
  // Ends of open pieces closer than this fraction of the mesh's box diagonal are joined; 0 joins
  // none.
  double join_tolerance = 1e-3;
  // The diagonal that join_tolerance is a fraction of, in mesh units; 0: the box diagonal of the
  // triangles the slicer holds (SliceScan holds the crossed ones only: give the mesh's).
  double join_size = 0.0;
};

struct Polyline {
  std::vector<Vec3> points;
  bool closed = false;
};

struct SliceResult {
  Status status = Status::kOk;
  std::string message;  // why the status is not kOk; then there is no output
  std::vector<Polyline> polylines;
  std::vector<Vec3> points;  // isolated points
};

// Cuts the mesh of accel, placed in the world by mesh_to_world, by face (world coordinates).
// Never throws; any number of threads may call it at once.
SliceResult Slice(const SliceAccel& accel, const Mat4d& mesh_to_world, const CutFace& face,
                  const SliceOptions& options = {});

// Cuts without a prepared structure, for a mesh cut once: a parallel scan (up to max_threads
// threads, 0: every core) finds the triangles that the plane meets, and only those are welded
// and walked. The result equals, bit for bit, what Slice gives on the structure SliceAccel::Build
// makes of mesh with weld tolerance 0 when SliceOptions::join_size is set (without it the joining
// tolerance follows the box of the crossed triangles only). Never throws.
SliceResult SliceScan(const Mesh& mesh, const Mat4d& mesh_to_world, const CutFace& face,
                      const SliceOptions& options = {}, int max_threads = 0);

struct SliceJob {
  const SliceAccel* accel = nullptr;  // null gives an empty result
  Mat4d mesh_to_world;
  CutFace face;
};

// Runs the jobs on up to max_threads threads (0: every core); result i belongs to job i and equals
// what Slice gives for it. Never throws.
std::vector<SliceResult> SliceMany(std::span<const SliceJob> jobs, const SliceOptions& options = {},
                                   int max_threads = 0);
// One mesh cut by several faces.
std::vector<SliceResult> SliceMany(const SliceAccel& accel, const Mat4d& mesh_to_world,
                                   std::span<const CutFace> faces, const SliceOptions& options = {},
                                   int max_threads = 0);

}  // namespace nuv::slicer
