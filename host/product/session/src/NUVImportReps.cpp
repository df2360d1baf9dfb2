// Imported meshes as surfacic representations over one shared mesh.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "NUVGraphicAttributeSet.h"
#include "NUVMeshFaceGP.h"
#include "NUVProductLoader.h"
#include "NUVSurfacicRep.h"

namespace {

using nuv::geom::MeshData;
using nuv::geom::SharedMesh;

// A face id past the end of the colour list, or an entry that is not set, gives the default
// attribute; a set colour is made opaque.
NUVGraphicAttributeSet FaceAttribute(const MeshData& m, std::uint32_t faceId) {
  NUVGraphicAttributeSet a;
  if (faceId < m.faceColours.size() && m.faceColours[faceId].set) {
    const auto& c = m.faceColours[faceId];
    a.SetColor(NUVGraphicAttributeSet::kOwnColor);
    a.SetColorRGBA(c.r, c.g, c.b, 255);
  }
  return a;
}

}  // namespace

// A null mesh gives an empty representation, not a null pointer.
NUVSurfacicRep* NUVMakeSurfacicRep(std::shared_ptr<const SharedMesh> mesh) {
  auto* rep = new NUVSurfacicRep();
  if (!mesh) return rep;
  const MeshData& m = mesh->Data();
  const std::size_t nt = m.TriangleCount();
  auto addFace = [&](std::size_t first, std::size_t count, std::vector<std::uint32_t> list,
                     std::uint32_t faceId) {
    auto* face = new NUVMeshFaceGP(mesh, first, count, std::move(list));
    rep->AddGeomFace(face, FaceAttribute(m, faceId));
    face->Release();
  };
  // Without exactly one id per triangle the ids are unusable, so the whole mesh becomes one face,
  // with colour entry 0.
  if (m.faceIds.size() != nt) {
    if (nt > 0) addFace(0, nt, {}, 0);
  } else {
    // Faces in id order; a face whose triangles follow each other is a range, else a list.
    std::uint32_t groups = 0;
    for (std::uint32_t id : m.faceIds) groups = std::max(groups, id + 1);
    std::vector<std::size_t> count(groups, 0), first(groups, nt), last(groups, 0);
    for (std::size_t t = 0; t < nt; ++t) {
      const std::uint32_t g = m.faceIds[t];
      ++count[g];
      first[g] = std::min(first[g], t);
      last[g] = t + 1;
    }
    std::vector<std::vector<std::uint32_t>> lists(groups);
    for (std::size_t t = 0; t < nt; ++t) {
      const std::uint32_t g = m.faceIds[t];
      // A span longer than the count means gaps. For ids 0, 0, 1, 0 face 0 spans 4 but counts 3,
      // so it lists 0, 1, 3; face 1 stays the range starting at 2.
      if (last[g] - first[g] != count[g]) lists[g].push_back(std::uint32_t(t));
    }
    // Ids that no triangle uses make no face, but the others keep their own id for the colour
    // lookup.
    for (std::uint32_t g = 0; g < groups; ++g)
      if (count[g] > 0) addFace(first[g], count[g], std::move(lists[g]), g);
  }
  // Moved only now, since addFace captures mesh by reference and hands it to every face.
  rep->SetSharedMesh(std::move(mesh));
  return rep;
}

NUVSurfacicRep* NUVMakeSurfacicRep(const nuv::import::Representation& representation) {
  // The caller's representation keeps its arrays; only the copy is moved into the shared mesh.
  MeshData copy = representation.Mesh();
  return NUVMakeSurfacicRep(SharedMesh::Make(std::move(copy)));
}
