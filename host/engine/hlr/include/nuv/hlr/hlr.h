// Hidden-line computer for tessellated bodies.
//
// Bodies are triangle meshes placed in the world by a 4x4 matrix. A projection is a plane frame
// (origin O, directions U, V, normal W, right-handed and orthonormal); the viewer sits on the +W
// side and looks along -W, either in parallel (orthographic) or from an eye point (perspective).
// Compute() finds the feature edges of every body for that view (boundary, non-manifold, sharp
// and silhouette edges), splits them into visible and hidden pieces by occlusion against the
// triangles of all bodies, projects the pieces onto the plane and chains them into polylines.
//
// A point of an edge is hidden when, seen along the view, it lies inside the image of a triangle
// of any body and farther than a tolerance behind that triangle's plane. The tolerance is 1e-10
// of the projected scene's extent (plus rounding noise): triangles are grown by it in the image,
// so edges exactly behind other edges or behind shared triangle edges count as hidden, while an
// edge lying on a surface stays visible. Breakpoints are exact intersections of the edge with the
// triangle borders and planes; pieces shorter than ComputeOptions::minimumLength are absorbed.
// Triangles seen exactly edge-on hide nothing; edges that project to a point are dropped.
//
// In perspective, geometry closer to the eye than 1e-4 of the scene's size is clipped away.
//
// Every public call is noexcept in effect: trouble is reported through Status and a reason.
// Output is deterministic: the same input gives the same result bit for bit, whatever the
// thread count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nuv::hlr {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

struct Vec2 {
  double u = 0.0;
  double v = 0.0;
};

// Column-vector convention, column-major storage: element (row r, column c) is m[4 * c + r], a
// point maps as p' = M·p. Columns 0 to 2 are the images of the axes, column 3 the origin; the last
// row must be (0, 0, 0, 1).
using Matrix4 = std::array<double, 16>;

Matrix4 IdentityMatrix();
// A matrix with the given axes (columns) and origin.
Matrix4 MatrixFromAxes(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& origin);

enum class EdgeKind : std::uint8_t {
  kBoundary,     // used by one triangle
  kNonManifold,  // used by three triangles or more
  kSharp,        // two triangles whose normals differ by more than the sharp angle
  kSilhouette,   // two triangles, one facing the viewer and the other not
};
constexpr std::size_t kEdgeKindCount = 4;
const char* EdgeKindName(EdgeKind kind);

enum class Status {
  kOk,
  kInvalidInput,       // malformed mesh arrays or body matrix
  kInvalidProjection,  // frame not orthonormal and right-handed, non-finite, or eye misplaced
  kOutOfMemory,
  kInternalError,
};

struct MeshOptions {
  // A shared edge is sharp when the angle between its two triangle normals exceeds this.
  double sharpAngleDegrees = 30.0;
  // Vertices closer than this fraction of the mesh's bounding-box diagonal are welded. 0 welds
  // exactly equal positions only; other values are clamped to [1e-10, 1e-3].
  double weldTolerance = 1e-9;
  // The caller's mesh is welded already (no two vertices share a position): no weld is done and
  // weldTolerance is not used.
  bool welded = false;
  // Worker threads for the preparation; 0 uses every core.
  unsigned threads = 0;
  // The creases as the source knows them (the B-rep edges that are not tangent between their
  // faces), instead of the sharp angle: with givenFeatures, a two-triangle edge is sharp exactly
  // when it is one of these (two 0-based input vertex indices each), and any other one is
  // smooth. Boundary and non-manifold edges are found from the triangles either way.
  bool givenFeatures = false;
  std::span<const std::uint32_t> featureEdges;
  // How far the tessellation may lie from the true surface (its chordal deflection, in the mesh's
  // units); 0 when unknown. Edges of several faces on one curve of the view (a rim over rims of
  // the same radius below it) are tessellated apart, up to this much: a visible stretch within
  // this distance in the image of one in front of it by more than this is not drawn again.
  // Non-finite or negative values count as 0.
  double deflection = 0.0;
};

namespace detail {
struct MeshData;
}

// A triangle mesh prepared for projection: welded, with its edge adjacency and its
// view-independent feature edges. Immutable and cheap to copy (shared data), so one preparation
// serves any number of projections, computers and threads.
//
// Triangles that reference a missing vertex, use a non-finite coordinate, repeat a vertex after
// welding or have no area are skipped and counted.
class Mesh {
 public:
  Mesh();
  // positions: x, y, z per vertex; triangles: three 0-based vertex indices per triangle.
  static Mesh Build(std::span<const double> positions, std::span<const std::uint32_t> triangles,
                    const MeshOptions& options = {});
  // The same preparation, using the caller's arrays in place instead of copying them where they
  // need no change (MeshOptions::welded, every vertex used, every triangle kept); the mesh then
  // holds owner, which must keep the arrays alive and unchanged. Elsewhere it copies, as above,
  // and does not hold owner. A mesh stored by the arrays' own holder gets an owner that owns
  // nothing (aliasing an empty pointer) and is handed out only through HeldBy.
  static Mesh Build(std::shared_ptr<const void> owner, std::span<const double> positions,
                    std::span<const std::uint32_t> triangles, const MeshOptions& options = {});
  // This mesh held through holder: copies of the result keep holder alive instead of the
  // preparation itself. For a mesh kept by the owner of its arrays (a structure stored with the
  // mesh it derives from), which it could not hold in turn without a cycle: holder must own this
  // preparation for as long as it lives.
  Mesh HeldBy(std::shared_ptr<const void> holder) const;

  Status status() const;
  const std::string& reason() const;
  std::size_t vertexCount() const;    // after welding, referenced by kept triangles
  std::size_t triangleCount() const;  // kept
  std::size_t skippedTriangleCount() const;
  // Edges of a view-independent kind; silhouettes depend on the view and count 0 here.
  std::size_t edgeCount(EdgeKind kind) const;
  // Every edge shared by exactly two consistently oriented triangles.
  bool closed() const;
  // The positions and triangles are the caller's arrays, not copies.
  bool usesCallerArrays() const;

 private:
  friend class Computer;
  std::shared_ptr<const detail::MeshData> data_;
};

struct Projection {
  Vec3 origin;
  Vec3 u{1.0, 0.0, 0.0};
  Vec3 v{0.0, 1.0, 0.0};
  Vec3 w{0.0, 0.0, 1.0};  // plane normal, toward the viewer
  bool perspective = false;
  Vec3 eye;  // perspective only: strictly on the +W side of the plane

  // A frame on the plane through origin with the given normal. U is uHint made orthogonal to the
  // normal; without a usable hint, the world axis least aligned with the normal is used. A zero
  // or non-finite normal gives a frame that Compute() rejects.
  static Projection Parallel(const Vec3& origin, const Vec3& normal, const Vec3& uHint = {});
  static Projection Perspective(const Vec3& origin, const Vec3& normal, const Vec3& eye,
                                const Vec3& uHint = {});
};

struct ComputeOptions {
  // Also return the hidden pieces.
  bool collectHidden = false;
  // Visible or hidden pieces shorter than this (plane units) are absorbed by their neighbours.
  // 0 uses 1e-7 of the projected scene's extent.
  double minimumLength = 0.0;
  // Worker threads; 0 uses every core.
  unsigned threads = 0;
};

// A chain of edges of one kind, projected. Edges chain through vertices where exactly two feature
// edges meet; a polyline ends where visibility changes, at junctions and where the kind changes.
// uv are the plane coordinates (along U and V from the origin), points the same points in world
// coordinates (on the plane). A closed loop repeats its first point at the end.
struct Polyline {
  EdgeKind kind = EdgeKind::kSharp;
  std::vector<Vec2> uv;
  std::vector<Vec3> points;
};

struct BodyResult {
  std::vector<Polyline> visible;
  std::vector<Polyline> hidden;  // with ComputeOptions::collectHidden only
  // Feature edges of the body in this view, by EdgeKind, including those that project to a point.
  std::array<std::size_t, kEdgeKindCount> featureEdges{};
  std::size_t visibleSegments = 0;  // segments of the visible polylines
  std::size_t hiddenSegments = 0;   // segments of the hidden polylines (when collected)
};

struct Result {
  Status status = Status::kOk;
  std::string reason;
  std::vector<BodyResult> bodies;  // indexed by body id
  std::size_t occluderCount = 0;   // triangles tested as occluders
};

// Holds the bodies of one scene. Compute() is const and may run concurrently on one computer.
class Computer {
 public:
  // Adds a body and returns its id (0, 1, ... in the order of adding), or -1 when the mesh was not
  // built successfully or the matrix is non-finite, singular or not affine.
  int AddBody(const Mesh& mesh, const Matrix4& bodyToWorld);
  std::size_t bodyCount() const { return bodies_.size(); }
  void Clear() { bodies_.clear(); }

  Result Compute(const Projection& projection, const ComputeOptions& options = {}) const;

 private:
  struct Body {
    std::shared_ptr<const detail::MeshData> mesh;
    Matrix4 matrix;
  };
  std::vector<Body> bodies_;
};

}  // namespace nuv::hlr
