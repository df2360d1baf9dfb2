// The measurable element under a pick in a viewer: the B-rep vertex, edge or face of the pick,
// or a point of a mesh, in the picked product's path.
//
// The B-rep of a representation read from a file is found through its welded mesh: the loader
// registers each mesh's shape (NUVRegisterMeshShape); the registry holds the mesh weakly, so a
// mesh that goes also takes its entry.
#pragma once

#include <memory>

#include "NUVIMeasurable.h"
#include "nuv/geom/mesh.h"
#include "nuv/import/Model.h"

class NUVPickPath;

void NUVRegisterMeshShape(const std::shared_ptr<const nuv::geom::SharedMesh>& mesh,
                          const nuv::import::ShapeHandle& shape);
// The shape registered for mesh; a null handle when none.
nuv::import::ShapeHandle NUVFindMeshShape(const nuv::geom::SharedMesh* mesh);

// What a face pick hit as a measurable element: on a mesh with a registered B-rep the vertex
// or edge the pick came near, else the face; on a mesh without one a point (the triangle's
// corner the pick came near, else the point hit). Null when the pick hit no face of a mesh or
// the element cannot be measured.
NUVIMeasurableInContext_var NUVMakePickedElement(const NUVPickPath& pick);
