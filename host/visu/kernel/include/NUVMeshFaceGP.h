// A face primitive over triangles of a shared welded mesh: its float vertices, normals and index
// list are made on first use (drawing, picking), never for the engines, which read the mesh.
//
// Vertices are the mesh vertices its triangles use, numbered in first use; model positions are
// the mesh's doubles; a vertex's normal is the mean of the corner normals its triangles give it
// in this face (none when the mesh has no corner normals). Triangles with an index past the
// mesh's vertices are left out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "NUV3DFaceGP.h"
#include "nuv/geom/mesh.h"

class NUVMeshFaceGP : public NUV3DFaceGP {
  NUVDeclareClass
 public:
  // Triangles [first, first + count) of mesh, or, when list is not empty, the triangles it
  // names (ids past the mesh are left out).
  NUVMeshFaceGP(std::shared_ptr<const nuv::geom::SharedMesh> mesh, std::size_t first,
                std::size_t count, std::vector<std::uint32_t> list = {});

  const std::shared_ptr<const nuv::geom::SharedMesh>& GetMesh() const { return mesh_; }
  // The source face (B-rep face, mesh primitive; 0-based, the mesh's face id) of its first
  // triangle; -1 when the mesh carries no face ids or the face has no triangle.
  int GetSourceFace() const;

 protected:
  ~NUVMeshFaceGP() override = default;
  void Fill() override;

 private:
  std::shared_ptr<const nuv::geom::SharedMesh> mesh_;
  std::size_t first_ = 0, count_ = 0;
  std::vector<std::uint32_t> list_;
};
