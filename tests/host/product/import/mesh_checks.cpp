/*
 * Measures triangle meshes for the import tests and handles their scratch files. The edge, volume
 * and area loops step through the index list in threes and skip an incomplete last triple. Volume
 * and area fetch corners through Vertex, whose at() throws when an index lies beyond the
 * positions.
 */
#include "mesh_checks.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace nuv::import::test {

EdgeCounts CountEdges(const MeshData& mesh) {
  // Two neighbours wound the same way use their shared edge in opposite directions, so (3, 7) and
  // (7, 3) stay separate keys here.
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
  const auto& t = mesh.triangles;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    for (int k = 0; k < 3; ++k) ++directed[{t[i + k], t[i + (k + 1) % 3]}];
  }
  EdgeCounts c;
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> undirected;
  for (const auto& [e, n] : directed) {
    // Folding onto (min, max) adds both directions: 1 + 1 = 2 uses for an inner edge.
    undirected[{std::min(e.first, e.second), std::max(e.first, e.second)}] += n;
    if (n > 1) ++c.misoriented;
  }
  c.edges = undirected.size();
  for (const auto& [e, n] : undirected) {
    if (n == 1) ++c.boundary;
    if (n > 2) ++c.nonManifold;
  }
  return c;
}

std::array<double, 3> Vertex(const MeshData& mesh, std::uint32_t v) {
  return {mesh.positions.at(3 * v), mesh.positions.at(3 * v + 1), mesh.positions.at(3 * v + 2)};
}

double SignedVolume(const MeshData& mesh) {
  double v = 0;
  const auto& t = mesh.triangles;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const auto a = Vertex(mesh, t[i]), b = Vertex(mesh, t[i + 1]), c = Vertex(mesh, t[i + 2]);
    // Six times the signed volume of the tetrahedron from the origin to this triangle; over a
    // closed mesh the origin's position cancels out.
    v += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return v / 6;
}

double Area(const MeshData& mesh) {
  double s = 0;
  const auto& t = mesh.triangles;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const auto a = Vertex(mesh, t[i]), b = Vertex(mesh, t[i + 1]), c = Vertex(mesh, t[i + 2]);
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double x = u[1] * w[2] - u[2] * w[1], y = u[2] * w[0] - u[0] * w[2],
                 z = u[0] * w[1] - u[1] * w[0];
    s += 0.5 * std::sqrt(x * x + y * y + z * z);
  }
  return s;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nuv_import_XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TempDir::~TempDir() {
  // A failed removal goes into ec instead of being thrown from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string DataPath(const std::string& name) {
  return std::string(NUV_SOURCE_DIR) + "/tests/host/product/import/data/" + name;
}

}  // namespace nuv::import::test
