/*
 * Supplies the matrix arithmetic and the walks over the assembly tree that turn a node's local
 * placement into world coordinates. WorldBox runs each placed mesh through WorldPlacement and
 * Apply. Points are column vectors, so the rightmost matrix acts first.
 */
#include "nuv/import/Model.h"

#include <cmath>

namespace nuv::import {

Matrix4 Matrix4::Translation(double x, double y, double z) {
  // Only the last column is set, so this relies on a default-constructed Matrix4 being the
  // identity.
  Matrix4 t;
  t(0, 3) = x;
  t(1, 3) = y;
  t(2, 3) = z;
  return t;
}

Matrix4 Matrix4::operator*(const Matrix4& rhs) const {
  Matrix4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += (*this)(r, k) * rhs(k, c);
      out(r, c) = s;
    }
  }
  return out;
}

// Reads the top three rows only, without a perspective divide, so the matrix must be affine.
std::array<double, 3> Matrix4::Apply(const std::array<double, 3>& p) const {
  std::array<double, 3> q{};
  for (int r = 0; r < 3; ++r) {
    q[r] = (*this)(r, 0) * p[0] + (*this)(r, 1) * p[1] + (*this)(r, 2) * p[2] + (*this)(r, 3);
  }
  return q;
}

bool Matrix4::IsIdentity() const {
  // Exact comparison: a placement off by rounding error counts as not identity.
  return m == Identity().m;
}

std::vector<std::vector<Colour>> ShapeData::BodyFaceColours() const {
  std::vector<std::vector<Colour>> out;
  out.reserve(bodyFaces.size());
  for (const auto& faces : bodyFaces) {
    auto& colours = out.emplace_back();
    colours.reserve(faces.size());
    for (std::uint32_t f : faces) {
      // A face without a colour entry gets the default Colour, so the result keeps the shape of
      // bodyFaces.
      colours.push_back(f < mesh.faceColours.size() ? mesh.faceColours[f] : Colour{});
    }
  }
  return out;
}

const MeshData& Representation::Mesh() const {
  if (const ShapeData* s = Shape()) return s->mesh;
  return std::get<MeshData>(data);
}

MeshData& Representation::Mesh() {
  if (ShapeData* s = std::get_if<ShapeData>(&data)) return s->mesh;
  return std::get<MeshData>(data);
}

Matrix4 Assembly::WorldPlacement(int node) const {
  Matrix4 m;
  // Bounded by the node count so that a corrupt parent chain cannot loop.
  for (std::size_t guard = 0;
       node >= 0 && static_cast<std::size_t>(node) < nodes.size() && guard <= nodes.size();
       ++guard) {
    // The parent goes on the left, so a point takes the node's own placement first and the root's
    // last.
    m = nodes[node].placement * m;
    node = nodes[node].parent;
  }
  return m;
}

Box Assembly::WorldBox() const {
  Box box;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const int rep = nodes[i].rep;
    // Nodes without a valid representation, such as pure groups, add nothing to the box.
    if (rep < 0 || static_cast<std::size_t>(rep) >= reps.size()) continue;
    const MeshData& mesh = reps[rep].Mesh();
    const Matrix4 m = WorldPlacement(static_cast<int>(i));
    for (std::size_t v = 0; v + 2 < mesh.positions.size(); v += 3) {
      const auto p = m.Apply({mesh.positions[v], mesh.positions[v + 1], mesh.positions[v + 2]});
      box.Add(p[0], p[1], p[2]);
    }
  }
  return box;
}

}  // namespace nuv::import
