#pragma once

#include <array>
#include <string>

#include "nuv/import/Model.h"

namespace nuv::import::test {

struct EdgeCounts {
  std::size_t edges = 0;
  std::size_t boundary = 0;     // used by one triangle
  std::size_t nonManifold = 0;  // used by more than two
  std::size_t misoriented = 0;  // used twice in the same direction
  bool Closed() const { return edges > 0 && boundary == 0 && nonManifold == 0 && misoriented == 0; }
};

EdgeCounts CountEdges(const MeshData& mesh);
double SignedVolume(const MeshData& mesh);  // divergence theorem
double Area(const MeshData& mesh);
std::array<double, 3> Vertex(const MeshData& mesh, std::uint32_t v);

// A scratch directory removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string DataPath(const std::string& name);  // tests/host/product/import/data/<name>

}  // namespace nuv::import::test
