/*
 * Grows bounding boxes one point at a time and turns finished mesh data into a shared, read-only
 * object, computing its box from the positions first when it arrives empty.
 */
#include "nuv/geom/mesh.h"

namespace nuv::geom {

void Box::Add(double x, double y, double z) {
  const double p[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    // A NaN coordinate fails both tests and leaves the box unchanged.
    if (p[i] < min[i]) min[i] = p[i];
    if (p[i] > max[i]) max[i] = p[i];
  }
}

void Box::Add(const Box& other) {
  if (other.IsEmpty()) return;
  Add(other.min[0], other.min[1], other.min[2]);
  Add(other.max[0], other.max[1], other.max[2]);
}

std::shared_ptr<const SharedMesh> SharedMesh::Make(MeshData&& data) {
  // Some readers leave the box to the holder.
  if (data.box.IsEmpty())
    for (std::size_t i = 0; i + 2 < data.positions.size(); i += 3)
      data.box.Add(data.positions[i], data.positions[i + 1], data.positions[i + 2]);
  return std::make_shared<const SharedMesh>(std::move(data));
}

}  // namespace nuv::geom
