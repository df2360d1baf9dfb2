/*
 * Turns a picked mesh face into a measurable element, using the exact shape behind the mesh when
 * one is registered and a bare point otherwise. Registration and lookup share one process-wide
 * list guarded by one mutex, so a mesh has to be registered before a pick on it can reach its
 * shape. The feature near the pick then decides whether a vertex, an edge or the face itself is
 * measured.
 */
#include "NUVPickedElement.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "NUVMeasureShapes.h"
#include "NUVMeshFaceGP.h"
#include "NUVPickPath.h"
#include "NUVProductPaths.h"
#include "NUVSurfacicRep.h"

namespace {

struct Entry {
  std::weak_ptr<const nuv::geom::SharedMesh> mesh;
  // Compared only, not dereferenced: the weak pointer tells whether the address still belongs to a
  // live mesh.
  const nuv::geom::SharedMesh* key;
  nuv::import::ShapeHandle shape;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

}  // namespace

void NUVRegisterMeshShape(const std::shared_ptr<const nuv::geom::SharedMesh>& mesh,
                          const nuv::import::ShapeHandle& shape) {
  if (!mesh || shape.IsNull()) return;
  std::lock_guard<std::mutex> lock(Lock());
  auto& r = Registry();
  // An address may come back for a new mesh: entries of meshes that are gone go first.
  r.erase(
      std::remove_if(r.begin(), r.end(),
                     [&mesh](const Entry& e) { return e.mesh.expired() || e.key == mesh.get(); }),
      r.end());
  // Registering a mesh again replaces its shape, as the erase above also drops the entry with the
  // same address.
  r.push_back({mesh, mesh.get(), shape});
}

nuv::import::ShapeHandle NUVFindMeshShape(const nuv::geom::SharedMesh* mesh) {
  std::lock_guard<std::mutex> lock(Lock());
  for (const Entry& e : Registry())
    if (e.key == mesh && !e.mesh.expired()) return e.shape;
  return {};
}

NUVIMeasurableInContext_var NUVMakePickedElement(const NUVPickPath& pick) {
  if (pick.GetHitKind() != NUVPickPath::Hit::kFace) return nullptr;
  auto* rep = dynamic_cast<NUVSurfacicRep*>(pick.GetLeafRep());
  auto* face =
      rep ? dynamic_cast<NUVMeshFaceGP*>(rep->GeomFace(pick.GetCurrentSubElement())) : nullptr;
  if (!face || !face->GetMesh()) return nullptr;
  const nuv::import::ShapeHandle shape = NUVFindMeshShape(face->GetMesh().get());
  const NUVPickFeature& near = pick.GetFeature();
  NUVMeasureGeometry g;
  if (shape.IsNull()) {
    // A mesh has points only: the corner near the pick, else the point picked on the triangle.
    g.kind = NUVMeasureGeometry::Kind::kPoint;
    if (near.kind == NUVPickFeature::Kind::kMeshVertex)
      g.origin = near.local;
    else
      pick.GetLocalIntersection(g.origin);
  } else if (near.kind == NUVPickFeature::Kind::kBRepVertex) {
    // Feature indices count from 0 and sub-shape numbers from 1, so index 0 asks for vertex 1.
    g = NUVMeasureSubShape(shape, NUVSubShapeKind::kVertex, near.index + 1);
  } else if (near.kind == NUVPickFeature::Kind::kBRepEdge) {
    g = NUVMeasureSubShape(shape, NUVSubShapeKind::kEdge, near.index + 1);
  } else if (NUVMathPoint at; face->GetSourceFace() >= 0 && pick.GetLocalIntersection(at)) {
    // Face id i of the mesh is face i + 1 of the shape's faces.
    g = NUVMeasurePickedFace(shape, face->GetSourceFace() + 1, at);
  } else {
    // Reached when the mesh face has no source face (a negative id) or the pick yields no local
    // point.
    return nullptr;
  }
  std::unique_ptr<NUVPathElement> path(GetPathElemFromPathRep(pick));
  return NUVMakeMeasurableElement(g, path.get());
}
