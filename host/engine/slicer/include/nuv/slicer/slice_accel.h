// Acceleration structure for cutting one triangle mesh by planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "nuv/slicer/types.h"

namespace nuv::slicer {

// Triangle mesh input, in the mesh's own frame (millimetres). The arrays are read during Build
// only. Vertices need not be shared between triangles ("triangle soup"): coincident vertices are
// welded. Winding: a closed mesh whose triangles turn counter-clockwise seen from outside gives
// outer section loops counter-clockwise about the cutting normal.
struct Mesh {
  std::span<const double> positions;       // x, y, z per vertex
  std::span<const std::uint32_t> indices;  // three 0-based vertex indices per triangle
  // The caller promises that no two vertices share a position (a welded mesh): the exact weld is
  // skipped. A broken promise gives open cuts where vertices were not merged, never a fault.
  bool welded = false;
};

struct BuildOptions {
  // Vertices closer than this fraction of the bounding-box diagonal are welded (the first one in
  // input order is kept). 0 welds bit-identical positions only (-0 and +0 count as equal).
  double weld_tolerance = 0.0;
  // Worker threads; 0 uses every core. The result does not depend on it.
  int max_threads = 0;
};

// What Build kept and dropped. Skipped triangles leave holes: cuts through them give open chains.
struct BuildReport {
  Status status = Status::kOk;
  std::string message;  // why the status is not kOk
  std::size_t input_vertices = 0;
  std::size_t input_triangles = 0;
  std::size_t vertices = 0;            // welded vertices used by kept triangles
  std::size_t triangles = 0;           // kept triangles
  std::size_t skipped_bad_index = 0;   // an index past the vertex array
  std::size_t skipped_non_finite = 0;  // a coordinate that is NaN, infinite or beyond 1e30
  std::size_t skipped_degenerate = 0;  // two corners welded into one vertex
  std::size_t skipped_duplicate = 0;   // same three vertices in the same cyclic order as another
  std::size_t boundary_edges = 0;      // edges used by one triangle
  std::size_t non_manifold_edges = 0;  // edges used by three triangles or more
};

// Immutable once built; any number of threads may cut with it at the same time. Build it once per
// representation and keep it until the representation changes.
class SliceAccel {
 public:
  struct Data;  // private to the library

  // Never throws and never returns null: a malformed mesh gives an empty structure whose report
  // says why (status kInvalidInput or kOutOfMemory); cutting it yields nothing.
  static std::shared_ptr<const SliceAccel> Build(const Mesh& mesh,
                                                 const BuildOptions& options = {});

  ~SliceAccel();
  SliceAccel(const SliceAccel&) = delete;
  SliceAccel& operator=(const SliceAccel&) = delete;

  const BuildReport& Report() const;
  std::size_t TriangleCount() const;
  std::size_t VertexCount() const;
  bool Empty() const { return TriangleCount() == 0; }
  // No boundary and no non-manifold edge: every cut gives closed loops.
  bool IsClosed() const;
  // Box and sphere around the kept triangles, in the mesh frame; all zero when empty.
  Vec3 BoxMin() const;
  Vec3 BoxMax() const;
  Vec3 SphereCenter() const;
  double SphereRadius() const;

  const Data& Internals() const { return *data_; }

 private:
  explicit SliceAccel(std::unique_ptr<Data> data);
  std::unique_ptr<Data> data_;
};

}  // namespace nuv::slicer
