/*
 * Holds an Open CASCADE shape and an indexed map of its faces, built at once from a shape or on
 * first access from a callback. Shape and Faces both go through Make.
 */
#include <TopExp.hxx>

#include "nuv/import/OcctShape.h"

namespace nuv::import {

ShapeHandle::Impl::Impl(const TopoDS_Shape& shape) {
  // Using up the flag here keeps Make from later calling the empty make_.
  std::call_once(once_, [&] {
    shape_ = shape;
    TopExp::MapShapes(shape_, TopAbs_FACE, faces_);
  });
}

ShapeHandle::Impl::Impl(std::function<TopoDS_Shape()> make) : make_(std::move(make)) {}

void ShapeHandle::Impl::Make() const {
  // Concurrent callers wait for the first. If make_ throws, the flag stays unset and the next
  // access tries again.
  std::call_once(once_, [this] {
    shape_ = make_();
    make_ = nullptr;  // what it held (the encoded shape) is not needed any more
    TopExp::MapShapes(shape_, TopAbs_FACE, faces_);
  });
}

const TopoDS_Shape& ShapeHandle::Impl::Shape() const {
  Make();
  return shape_;
}

const TopTools_IndexedMapOfShape& ShapeHandle::Impl::Faces() const {
  Make();
  return faces_;
}

ShapeHandle MakeShapeHandle(const TopoDS_Shape& shape) {
  return ShapeHandle(std::make_shared<const ShapeHandle::Impl>(shape));
}

const TopoDS_Shape& OcctShape(const ShapeHandle& handle) {
  static const TopoDS_Shape null;
  return handle.IsNull() ? null : handle.Get()->Shape();
}

const TopoDS_Shape& OcctFace(const ShapeHandle& handle, std::uint32_t faceId) {
  static const TopoDS_Shape null;
  if (handle.IsNull()) return null;
  const TopTools_IndexedMapOfShape& faces = handle.Get()->Faces();
  if (faceId >= static_cast<std::uint32_t>(faces.Extent())) return null;
  // Face ids count from 0, the map from 1.
  return faces(static_cast<int>(faceId) + 1);
}

}  // namespace nuv::import
