/*
 * Cuts a face out of a shared mesh, given either a run of triangles or an explicit list. The
 * constructor just stores that selection; Fill later makes compact vertex, index and normal arrays
 * holding only the vertices in use. GetSourceFace answers from the selection alone, without
 * needing those arrays.
 */
#include "NUVMeshFaceGP.h"

#include <cmath>

NUVImplementHostClass(NUVMeshFaceGP, NUV3DFaceGP)

    NUVMeshFaceGP::NUVMeshFaceGP(std::shared_ptr<const nuv::geom::SharedMesh> mesh,
                                 std::size_t first, std::size_t count,
                                 std::vector<std::uint32_t> list)
    : NUV3DFaceGP(Deferred{}),
      mesh_(std::move(mesh)),
      first_(first),
      count_(count),
      list_(std::move(list)) {}

void NUVMeshFaceGP::Fill() {
  if (!mesh_) return;
  const nuv::geom::MeshData& m = mesh_->Data();
  const std::size_t nt = m.TriangleCount(), nv = m.VertexCount();
  // Nine floats per triangle, three for each corner; with any other size the normals are ignored.
  const bool normals = m.cornerNormals.size() == 9 * nt;
  std::vector<std::uint32_t> tris;
  // An empty list selects the run first_, count_. Triangles beyond the mesh are dropped in both
  // cases.
  if (list_.empty()) {
    for (std::size_t t = first_; t < nt && t < first_ + count_; ++t)
      tris.push_back(std::uint32_t(t));
  } else {
    for (std::uint32_t t : list_)
      if (t < nt) tris.push_back(t);
  }
  // Maps mesh vertices to face vertices, with -1 for not yet used. Triangles (7,2,9) and (2,7,4)
  // number vertices 7, 2, 9, 4 as 0 to 3 and store the offsets 0, 3, 6, 3, 0, 9.
  std::vector<std::int32_t> local(nv, -1);
  std::vector<std::uint32_t> used;
  for (std::uint32_t t : tris) {
    const std::uint32_t* v = &m.triangles[3 * std::size_t(t)];
    // Checked before anything is numbered, so a triangle with a bad index leaves no stray
    // vertices.
    if (v[0] >= nv || v[1] >= nv || v[2] >= nv) continue;
    for (int k = 0; k < 3; ++k) {
      if (local[v[k]] < 0) {
        local[v[k]] = std::int32_t(used.size());
        used.push_back(v[k]);
      }
      triangles_.push_back(3 * local[v[k]]);
    }
    if (normals) {
      if (normals_.size() < 3 * used.size()) normals_.resize(3 * used.size(), 0.0f);
      for (int k = 0; k < 3; ++k) {
        const float* n = &m.cornerNormals[9 * std::size_t(t) + 3 * std::size_t(k)];
        float* at = &normals_[3 * std::size_t(local[v[k]])];
        // Corner normals meeting at one vertex are summed here and scaled to unit length at the
        // end, which smooths across the triangles of this face.
        at[0] += n[0], at[1] += n[1], at[2] += n[2];
      }
    }
  }
  model_.resize(3 * used.size());
  vertices_.resize(3 * used.size());
  for (std::size_t i = 0; i < used.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) {
      model_[3 * i + k] = m.positions[3 * std::size_t(used[i]) + k];
      vertices_[3 * i + k] = float(model_[3 * i + k]);
    }
  if (normals) {
    normals_.resize(3 * used.size(), 0.0f);
    for (std::size_t i = 0; i < used.size(); ++i) {
      float* n = &normals_[3 * i];
      const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (l > 0.0f && std::isfinite(l)) {
        n[0] /= l, n[1] /= l, n[2] /= l;
      } else {
        // Opposing normals can cancel to zero, which has no direction, so a fixed unit vector
        // stands in.
        n[0] = 0.0f, n[1] = 0.0f, n[2] = 1.0f;
      }
    }
  }
}

int NUVMeshFaceGP::GetSourceFace() const {
  if (!mesh_) return -1;
  const auto& ids = mesh_->Data().faceIds;
  // The first selected triangle speaks for the face. An empty run yields ids.size(), which fails
  // the range test and gives -1.
  const std::size_t t = list_.empty() ? (count_ > 0 ? first_ : ids.size()) : list_.front();
  return t < ids.size() ? static_cast<int>(ids[t]) : -1;
}
