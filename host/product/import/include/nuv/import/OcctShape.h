#pragma once
// Open CASCADE access to the B-rep behind a ShapeHandle, for code that links Open CASCADE
// (measure services reading analytic faces). Including this header needs the Open CASCADE
// include directory and linking TKernel/TKBRep.

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>
#include <mutex>

#include "nuv/import/Model.h"

namespace nuv::import {

// A shape handed back by a reader process comes encoded and is read back on first use (a
// section job never uses it); the first use may come from any thread.
struct ShapeHandle::Impl {
  explicit Impl(const TopoDS_Shape& shape);
  explicit Impl(std::function<TopoDS_Shape()> make);

  const TopoDS_Shape& Shape() const;
  const TopTools_IndexedMapOfShape& Faces() const;  // face id i is Faces()(i + 1)

 private:
  void Make() const;

  mutable std::once_flag once_;
  mutable std::function<TopoDS_Shape()> make_;
  mutable TopoDS_Shape shape_;
  mutable TopTools_IndexedMapOfShape faces_;
};

// Wraps a shape; its faces are numbered as TopExp::MapShapes(shape, TopAbs_FACE) does.
ShapeHandle MakeShapeHandle(const TopoDS_Shape& shape);

// The shape, or a null shape for a null handle.
const TopoDS_Shape& OcctShape(const ShapeHandle& handle);

// The face with the given id, or a null shape when the id is out of range.
const TopoDS_Shape& OcctFace(const ShapeHandle& handle, std::uint32_t faceId);

}  // namespace nuv::import
