#pragma once

#include <Message_ProgressRange.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>
#include <vector>

#include "nuv/import/Load.h"

namespace nuv::import::detail {

struct MeshStats {
  std::size_t facesWithoutTriangulation = 0;
  std::size_t droppedTriangles = 0;  // bad indices or collapsed by the weld
};

// Meshes the shape's faces with BRepMesh_IncrementalMesh; returns the linear deflection used.
double TriangulateShape(const TopoDS_Shape& shape, const LoadOptions& options,
                        const Message_ProgressRange& range);

// Builds a welded mesh from the triangulations on the faces of `faces` (face id = index - 1).
// Nodes shared through edge polygons (B-rep meshes) are merged topologically, then nodes with
// identical coordinates. Corner normals come from the surface where there is one, else from the
// triangulation's normals, else from the adjacent triangles of the face.
MeshData MeshFromTriangulations(const TopTools_IndexedMapOfShape& faces, MeshStats& stats);

// Face ids of each solid of `shape`, then of the faces outside any solid (see ShapeData).
std::vector<std::vector<std::uint32_t>> BodyFaces(const TopoDS_Shape& shape,
                                                  const TopTools_IndexedMapOfShape& faces);

// Meshes `shape` and packs mesh, handle and bodies. `colourFaces` fills the per-face colours
// (sized to the face count) before they are stored in the mesh; it may be empty.
// In the reader process: MakeShapeData calls beforeMeshing before its mesher writes into a
// shape (which may share parts with the shapes before it) and meshed once the shape will not
// change any more, so that the shape can be written out while the mesh is made from it. Set for
// the calling thread; none by default.
struct ShapeSink {
  std::function<void()> beforeMeshing;
  std::function<void(const TopoDS_Shape&)> meshed;
};
void SetShapeSink(ShapeSink sink);

using FaceColourer = std::function<void(const TopTools_IndexedMapOfShape&, std::vector<Colour>&)>;
ShapeData MakeShapeData(const TopoDS_Shape& shape, const FaceColourer& colourFaces,
                        const LoadOptions& options, const Message_ProgressRange& range,
                        MeshStats& stats);

}  // namespace nuv::import::detail
