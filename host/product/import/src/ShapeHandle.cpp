#include <TopExp.hxx>

#include "nuv/import/OcctShape.h"

namespace nuv::import {

ShapeHandle MakeShapeHandle(const TopoDS_Shape& shape) {
  auto impl = std::make_shared<ShapeHandle::Impl>();
  impl->shape = shape;
  TopExp::MapShapes(shape, TopAbs_FACE, impl->faces);
  return ShapeHandle(std::move(impl));
}

const TopoDS_Shape& OcctShape(const ShapeHandle& handle) {
  static const TopoDS_Shape null;
  return handle.IsNull() ? null : handle.Get()->shape;
}

const TopoDS_Shape& OcctFace(const ShapeHandle& handle, std::uint32_t faceId) {
  static const TopoDS_Shape null;
  if (handle.IsNull() || faceId >= static_cast<std::uint32_t>(handle.Get()->faces.Extent())) {
    return null;
  }
  return handle.Get()->faces(static_cast<int>(faceId) + 1);
}

}  // namespace nuv::import
