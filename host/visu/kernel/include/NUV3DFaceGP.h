// Face primitives: tessellated faces of surfacic representations and planar faces.
//
// Arrays, as the visualisation keeps them:
// - vertices: x, y, z floats, three per vertex (nbVertexFloats values);
// - normals: x, y, z floats, one normal per vertex (nbNormalFloats = nbVertexFloats) or one for
//   the whole face (nbNormalFloats = 3, a planar face), or none;
// - index lists (triangles, strips, fans): each index designates the FIRST OF THE THREE FLOATS
//   of a vertex, i.e. 3 * vertex number (vertex 5 is index 15);
// - triangles: 3 indices per triangle; strips and fans: all lists one after another, with one
//   size (index count) per strip or fan.
// Counts are trusted as the lengths of the arrays passed; a negative count counts as 0. Indices
// that are negative, not a multiple of 3 or beyond the vertices make the face invalid (IsValid
// is false with a reason); drawing and geometry then skip the triangles that use them.
//
// Model positions: a face made from double coordinates keeps them (SetModelPositions) beside
// the float vertices, so that cuts and measures work on the model's own numbers while drawing
// uses the floats.
//
// Deferred faces (made by a subclass from a shared mesh) build their arrays on first use, once,
// from whichever thread asks first: engines that read the shared mesh never pay for them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "NUVGraphicPrimitive.h"
#include "NUVTriangleLists.h"

// Read-only view of a face's arrays; valid while the face lives and is not changed.
struct NUVFaceData {
  const float* vertices = nullptr;
  int nbVertexFloats = 0;
  const float* normals = nullptr;
  int nbNormalFloats = 0;
  const int* triangles = nullptr;
  int nbTriangles = 0;
  const int* strips = nullptr;
  int nbStrips = 0;
  const int* stripSizes = nullptr;
  const int* fans = nullptr;
  int nbFans = 0;
  const int* fanSizes = nullptr;
};

// Base of primitives that carry a tessellation of their own.
class NUV3DBoundingGP : public NUVGraphicPrimitive {
  NUVDeclareClass
 protected:
  NUV3DBoundingGP() = default;
  ~NUV3DBoundingGP() override = default;
};

class NUV3DFaceGP : public NUV3DBoundingGP {
  NUVDeclareClass
 public:
  // texture: null, or 2 floats per vertex. hint1, hint2 (3 and 21 in every use) and reserved
  // are kept for the drawing.
  NUV3DFaceGP(const float* vertices, int nbVertexFloats, const float* normals, int nbNormalFloats,
              const int* triangles, int nbTriangles, const int* strips, int nbStrips,
              const int* stripSizes, const int* fans, int nbFans, const int* fanSizes,
              const float* texture = nullptr, int hint1 = 3, int hint2 = 21,
              const void* reserved = nullptr);

  NUVFaceData Get() const;
  int GetNbVertices() const {
    Ready();
    return int(vertices_.size() / 3);
  }
  const float* GetTexture() const {
    Ready();
    return texture_.empty() ? nullptr : texture_.data();
  }
  void GetHints(int& hint1, int& hint2) const { hint1 = hint1_, hint2 = hint2_; }

  bool IsValid() const {
    Ready();
    return reason_.empty();
  }
  // Why the face is invalid; empty when valid.
  const std::string& GetReason() const {
    Ready();
    return reason_;
  }

  // Keeps xyz (nbValues doubles, 3 per vertex) as the face's model positions and rewrites the
  // float vertices from them. False, and nothing changed, when nbValues differs from the number of
  // vertex floats or xyz is null.
  bool SetModelPositions(const double* xyz, int nbValues);
  // The model positions (3 per vertex), or null when the face has only its floats.
  const double* GetModelPositions() const {
    Ready();
    return model_.empty() ? nullptr : model_.data();
  }
  // Vertex i (0-based) in double: the model position when kept, else the widened float.
  NUVMathPoint GetVertex(int i) const;

  // Vertex index triples (vertex numbers, 0-based) of every valid triangle: the triangle list,
  // then the strips (alternate triangles turned so that all keep the strip's orientation), then
  // the fans; triangles using an invalid index or repeating a vertex are left out.
  std::vector<std::array<int, 3>> GetTriangleVertices() const;

  void GetGeometry(NUVPrimitiveGeometry& out) const override;
  // The vertices the triangles use, each once.
  void GetBoundsPoints(std::vector<NUVMathPoint>& out) const override;

 protected:
  struct Deferred {};
  // A deferred face: Fill() makes its arrays on first use.
  explicit NUV3DFaceGP(Deferred, int hint1 = 3, int hint2 = 21);
  ~NUV3DFaceGP() override = default;
  void Validate();
  // Fills vertices_, normals_, the index lists and model_ of a deferred face; Validate follows.
  virtual void Fill() {}

  std::vector<float> vertices_, normals_, texture_;
  std::vector<int> triangles_, strips_, stripSizes_, fans_, fanSizes_;
  std::vector<double> model_;
  int hint1_, hint2_;
  std::string reason_;

 private:
  void Ready() const {
    if (deferred_) Materialise();
  }
  // Calls f(a, b, c) with the vertex numbers of every valid triangle, in GetTriangleVertices'
  // order and with its rules.
  template <class F>
  void ForEachTriangle(F&& f) const {
    Ready();
    const long long limit = (long long)(vertices_.size());
    auto vertex = [&](int index) {
      return (index < 0 || index % 3 != 0 || index >= limit) ? -1 : index / 3;
    };
    auto add = [&](int a, int b, int c) {
      const int va = vertex(a), vb = vertex(b), vc = vertex(c);
      if (va < 0 || vb < 0 || vc < 0 || va == vb || vb == vc || va == vc) return;
      f(va, vb, vc);
    };
    NUVForEachListedTriangle(triangles_, strips_, stripSizes_, fans_, fanSizes_, add);
  }
  void Materialise() const;
  bool deferred_ = false;
  mutable std::once_flag filled_;
};

// A face lying in one plane, with one normal for the whole face.
class NUV3DPlanarFaceGP : public NUV3DFaceGP {
  NUVDeclareClass
 public:
  // normal: three floats.
  NUV3DPlanarFaceGP(const float* vertices, int nbVertexFloats, const float* normal,
                    const int* triangles, int nbTriangles, const int* strips, int nbStrips,
                    const int* stripSizes, const int* fans, int nbFans, const int* fanSizes,
                    const float* texture = nullptr, int hint1 = 3, int hint2 = 21);

  NUVMathVectorf GetNormal() const;

 protected:
  ~NUV3DPlanarFaceGP() override = default;
};
