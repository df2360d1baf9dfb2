#pragma once
// Neutral model produced by the product loader: a tree of instances whose leaves reference shared
// representations (welded triangle meshes, with the B-rep kept alongside when the source has one).
//
// Conventions
// - Units: millimetres for STEP, IGES and glTF (converted by the loader); BREP, STL and OBJ carry
//   no unit and are taken as millimetres.
// - Matrix4 is column-major with column vectors: columns U, V, W (directions) and O (origin), so a
//   point maps as M·p. A child placed in its parent maps to world as M_parent·M_child.
// - Mesh triangles are counter-clockwise seen from outside (right-hand rule gives the outward
//   normal) when the source orientation is sound. Indices are 0-based.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "nuv/geom/mesh.h"

namespace nuv::import {

using Colour = nuv::geom::Colour;
using Box = nuv::geom::Box;

struct Matrix4 {
  // m[col * 4 + row]; the last row is (0, 0, 0, 1) for placements.
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  double operator()(int row, int col) const { return m[col * 4 + row]; }
  double& operator()(int row, int col) { return m[col * 4 + row]; }
  static Matrix4 Identity() { return {}; }
  static Matrix4 Translation(double x, double y, double z);
  Matrix4 operator*(const Matrix4& rhs) const;
  std::array<double, 3> Apply(const std::array<double, 3>& p) const;  // M·p, point
  bool IsIdentity() const;
};

// Welded triangle mesh of one representation, in the representation's own frame (the host's one
// mesh type, see nuv/geom/mesh.h).
using MeshData = nuv::geom::MeshData;

// Shared, read-only handle to a B-rep shape (an Open CASCADE TopoDS_Shape). Copying shares it.
// nuv/import/OcctShape.h gives code that links Open CASCADE access to the shape.
class ShapeHandle {
 public:
  struct Impl;
  ShapeHandle() = default;
  explicit ShapeHandle(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  bool IsNull() const { return impl_ == nullptr; }
  const Impl* Get() const { return impl_.get(); }

 private:
  std::shared_ptr<const Impl> impl_;
};

// A representation from a B-rep source: the mesh keeps analytic faces reachable through the shape.
// Face id i of the mesh is face i + 1 of TopExp::MapShapes(shape, TopAbs_FACE).
struct ShapeData {
  MeshData mesh;
  ShapeHandle shape;
  // One entry per body (each solid in exploration order, then one body for the faces outside
  // any solid if there are such): the face ids of its faces, in order.
  std::vector<std::vector<std::uint32_t>> bodyFaces;
  double deflection = 0;  // linear deflection the mesh was made with, millimetres

  // For each body, the colours of its faces in order (the face's own colour, else its body's,
  // else the part's; unset if none of them has one).
  std::vector<std::vector<Colour>> BodyFaceColours() const;
};

struct Representation {
  std::string name;  // name of the product whose geometry this is
  std::variant<MeshData, ShapeData> data;

  bool IsShape() const { return std::holds_alternative<ShapeData>(data); }
  const ShapeData* Shape() const { return std::get_if<ShapeData>(&data); }
  const MeshData& Mesh() const;
  MeshData& Mesh();
};

struct Node {
  std::string name;         // instance name if the file gives one, else the product name
  std::string productName;  // name of the product (part or assembly) this node instantiates
  Matrix4 placement;        // in the parent node's frame
  Colour colour;            // instance colour if set, else the product's colour, else unset
  int parent = -1;
  std::vector<int> children;  // node indices, in file order
  int rep = -1;               // index into Assembly::reps, -1 for assembly nodes
};

// A representation used by several instances is loaded and meshed once; nodes share its index.
struct Assembly {
  std::vector<Node> nodes;
  int root = -1;
  std::vector<Representation> reps;
  std::string sourcePath;

  // Placement of a node in the root's parent frame: M_root·…·M_node.
  Matrix4 WorldPlacement(int node) const;
  // Box of every instance's mesh in world coordinates.
  Box WorldBox() const;
};

}  // namespace nuv::import
