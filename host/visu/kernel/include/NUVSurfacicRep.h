// Surfacic representation: the tessellated faces of a body, each with its attribute set.
//
// Faces are NUV3DFaceGP primitives (float vertices for drawing). Faces built from model
// coordinates keep them as doubles too (NUV3DFaceGP::SetModelPositions; the face's GetVertex
// and GetModelPositions give them back), so that cutting and measuring read the model's own
// numbers.
//
// A representation read from a file also holds the welded mesh its faces were made from
// (GetSharedMesh): the engines cut and project that mesh, shared, instead of the faces.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "NUV3DFaceGP.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVMathPoint.h"
#include "NUVRep.h"
#include "nuv/geom/mesh.h"

// The vertices and tessellated edges of the B-rep a representation was made from, in the
// representation's frame, numbered as the B-rep numbers them (index i is vertex or edge i + 1):
// what picks come near besides faces. An edge without curve (degenerated) has no points.
struct NUVRepWireframe {
  std::vector<NUVMathPoint> vertices;
  std::vector<std::vector<NUVMathPoint>> edges;
};

class NUVSurfacicRep : public NUV3DRep {
  NUVDeclareClass
 public:
  NUVSurfacicRep() = default;

  // Appends face (the rep takes a reference) with a copy of attribute; 0 for a null face.
  int AddGeomFace(NUV3DFaceGP* face, const NUVGraphicAttributeSet& attribute);
  int AddGeomFace(NUV3DFaceGP* face) { return AddGeomFace(face, GetGraphicAttributeSet()); }
  void Empty() override;

  // The welded mesh whose triangles are the faces' triangles (in the mesh's order); null for
  // representations made face by face. Adding or removing faces drops it.
  void SetSharedMesh(std::shared_ptr<const nuv::geom::SharedMesh> mesh);
  const std::shared_ptr<const nuv::geom::SharedMesh>& GetSharedMesh() const { return mesh_; }

  // The B-rep's wire frame, kept with the faces; null for representations of meshes. Emptying
  // the faces drops it. Given as a maker, it is made on the first GetWireframe: only picks need
  // it, and making it reads the whole B-rep (a section job never does).
  void SetWireframe(std::shared_ptr<const NUVRepWireframe> wireframe);
  void SetWireframe(std::function<std::shared_ptr<const NUVRepWireframe>()> make);
  std::shared_ptr<const NUVRepWireframe> GetWireframe() const;

  int GeomNumberOfFaces() const { return int(faces_.size()); }
  // Face index (0-based), null out of range.
  NUV3DFaceGP* GeomFace(int index) const;
  // Attribute of face index, changeable in place; null out of range.
  NUVGraphicAttributeSet* GeomFaceAttribut(int index);
  const NUVGraphicAttributeSet* GeomFaceAttribut(int index) const;
  // Replaces the attribute of face index; 0 out of range.
  int SetGeomFaceAttribut(int index, const NUVGraphicAttributeSet& attribute);

  int GetPrimitiveCount() const override { return GeomNumberOfFaces(); }
  NUVGraphicPrimitive* GetPrimitive(int index) const override { return GeomFace(index); }
  const NUVGraphicAttributeSet* GetPrimitiveAttribute(int index) const override {
    return GeomFaceAttribut(index);
  }

 protected:
  ~NUVSurfacicRep() override = default;
  NUV3DBoundingSphere ComputeContentBounds() const override;

 private:
  struct Face {
    NUVVar<NUV3DFaceGP> gp;
    NUVGraphicAttributeSet attribute;
  };
  std::vector<Face> faces_;
  std::shared_ptr<const nuv::geom::SharedMesh> mesh_;
  mutable std::mutex wireframeMutex_;
  mutable std::function<std::shared_ptr<const NUVRepWireframe>()> makeWireframe_;
  mutable std::shared_ptr<const NUVRepWireframe> wireframe_;
};
