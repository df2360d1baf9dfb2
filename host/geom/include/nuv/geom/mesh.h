// The host's one welded mesh: made once when a product is read, then shared read-only by the
// session's surfacic representation, the interference engine and the hidden-line computer.
//
// Conventions
// - Coordinates are millimetres in double, in the representation's own frame.
// - Triangles are three 0-based vertex indices, counter-clockwise seen from outside (right-hand
//   rule gives the outward normal) when the source orientation is sound.
// - Welded: no two vertices have the same position (bit for bit, -0 equal to +0), so engines
//   that would weld again skip it. Readers promise this; a mesh that breaks the promise cuts with
//   open polylines where it is not welded, never with a fault.
// - Colours are RGB 0-255 as written in the file; `set` says whether the file gave one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

namespace nuv::geom {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool set = false;

  friend bool operator==(const Colour&, const Colour&) = default;
};

// Axis-aligned box; empty when min > max (the default).
struct Box {
  std::array<double, 3> min{1e300, 1e300, 1e300};
  std::array<double, 3> max{-1e300, -1e300, -1e300};

  bool IsEmpty() const { return min[0] > max[0] || min[1] > max[1] || min[2] > max[2]; }
  void Add(double x, double y, double z);
  void Add(const Box& other);
};

// The arrays of a welded mesh, as readers fill them.
struct MeshData {
  std::vector<double> positions;         // xyz per vertex
  std::vector<std::uint32_t> triangles;  // 3 vertex indices per triangle
  // Empty, or 9 floats per triangle: unit normals at its three corners. Kept per corner because
  // welded vertices on a sharp edge have one normal per adjacent face.
  std::vector<float> cornerNormals;
  // Empty, or one entry per triangle: the source face it came from (B-rep face, or glTF/OBJ
  // primitive). Face ids index faceColours.
  std::vector<std::uint32_t> faceIds;
  std::vector<Colour> faceColours;  // per face id; colour.set false where the file gave none
  // B-rep sources only: the mesh edges on B-rep edges that are not tangent between their faces
  // (free edges included, seams left out), two vertex indices each.
  std::vector<std::uint32_t> featureEdges;
  // B-rep sources only: the chordal deflection of the tessellation (millimetres), so also how far
  // apart the polygons of two faces meeting along one curve in a view can lie; 0 when unknown.
  double deflection = 0.0;
  Box box;  // of the positions

  std::size_t VertexCount() const { return positions.size() / 3; }
  std::size_t TriangleCount() const { return triangles.size() / 3; }
};

// A welded mesh held by shared pointer and never changed, with the structures engines derive
// from it (cutting trees, projection adjacency). Derived structures live exactly as long as the
// mesh: when the last holder lets go, they go with it. Thread-safe.
class SharedMesh {
 public:
  // Takes the arrays without copying them (and fills the box when it is empty).
  static std::shared_ptr<const SharedMesh> Make(MeshData&& data);

  const MeshData& Data() const { return data_; }
  std::size_t VertexCount() const { return data_.VertexCount(); }
  std::size_t TriangleCount() const { return data_.TriangleCount(); }

  // The structure of type T derived with parameter, built by make() (returning
  // std::shared_ptr<const T>) on first request. Two threads asking at once may both build; the
  // first stored is kept and given to both.
  template <class T, class Make>
  std::shared_ptr<const T> Derived(double parameter, const Make& make) const {
    if (auto found = Find<T>(parameter)) return found;
    std::shared_ptr<const T> built = make();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Slot& s : derived_)
      if (s.type == std::type_index(typeid(T)) && s.parameter == parameter)
        return std::static_pointer_cast<const T>(s.value);
    derived_.push_back({std::type_index(typeid(T)), parameter, built});
    return built;
  }
  // The structure if it was built, else null.
  template <class T>
  std::shared_ptr<const T> Find(double parameter) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Slot& s : derived_)
      if (s.type == std::type_index(typeid(T)) && s.parameter == parameter)
        return std::static_pointer_cast<const T>(s.value);
    return nullptr;
  }
  std::size_t DerivedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return derived_.size();
  }

  explicit SharedMesh(MeshData&& data) : data_(std::move(data)) {}
  SharedMesh(const SharedMesh&) = delete;
  SharedMesh& operator=(const SharedMesh&) = delete;

 private:
  struct Slot {
    std::type_index type;
    double parameter;
    std::shared_ptr<const void> value;
  };
  const MeshData data_;
  mutable std::mutex mutex_;
  mutable std::vector<Slot> derived_;
};

}  // namespace nuv::geom
