// The measurable element under a pick in a viewer: the B-rep face of the picked triangle, in the
// picked product's path.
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

// The face hit by pick as a measurable element (null when the pick hit no face of a mesh with a
// registered B-rep, or the face cannot be measured).
NUVIMeasurableInContext_var NUVMakePickedElement(const NUVPickPath& pick);
