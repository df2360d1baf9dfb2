#pragma once
// Open CASCADE access to the B-rep behind a ShapeHandle, for code that links Open CASCADE
// (measure services reading analytic faces). Including this header needs the Open CASCADE
// include directory and linking TKernel/TKBRep.

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include "nuv/import/Model.h"

namespace nuv::import {

struct ShapeHandle::Impl {
  TopoDS_Shape shape;
  TopTools_IndexedMapOfShape faces;  // face id i is faces(i + 1)
};

// Wraps a shape; its faces are numbered as TopExp::MapShapes(shape, TopAbs_FACE) does.
ShapeHandle MakeShapeHandle(const TopoDS_Shape& shape);

// The shape, or a null shape for a null handle.
const TopoDS_Shape& OcctShape(const ShapeHandle& handle);

// The face with the given id, or a null shape when the id is out of range.
const TopoDS_Shape& OcctFace(const ShapeHandle& handle, std::uint32_t faceId);

}  // namespace nuv::import
