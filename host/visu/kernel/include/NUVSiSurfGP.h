// Penetration surfaces of interferences: a face record with a centre and a radius.
#pragma once

#include <vector>

#include "NUVGraphicPrimitive.h"

// Face record of a penetration surface. Same array conventions as NUV3DFaceGP (x, y, z floats,
// indices designating the first float of a vertex). Counts: vertex and normal VALUE counts (3 per
// vertex), triangle, strip and fan counts; strip and fan sizes give the index count of each.
// Setters copy; a null array or a count below 1 stores an empty array (count 0). Strip and fan
// indices are as many as their sizes add up to.
class NUVIntFaceGP : public NUVGraphicPrimitive {
  NUVDeclareClass public : NUVIntFaceGP() = default;

  void SetVertices(const float* values, int count);
  void SetNormals(const float* values, int count);
  void SetTriangles(const int* indices, int nbTriangles);
  void SetStrips(const int* indices, int nbStrips, const int* sizes);
  void SetFans(const int* indices, int nbFans, const int* sizes);

  const float* GetVertices() const { return Data(vertices_); }
  int GetNbVertexValues() const { return int(vertices_.size()); }
  const float* GetNormals() const { return Data(normals_); }
  int GetNbNormalValues() const { return int(normals_.size()); }
  const int* GetTriangles() const { return Data(triangles_); }
  int GetNbTriangles() const { return int(triangles_.size() / 3); }
  const int* GetStrips() const { return Data(strips_); }
  int GetNbStrips() const { return int(stripSizes_.size()); }
  const int* GetStripSizes() const { return Data(stripSizes_); }
  const int* GetFans() const { return Data(fans_); }
  int GetNbFans() const { return int(fanSizes_.size()); }
  const int* GetFanSizes() const { return Data(fanSizes_); }

  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUVIntFaceGP() override = default;

 private:
  template <class T>
  static const T* Data(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
  }
  std::vector<float> vertices_, normals_;
  std::vector<int> triangles_, strips_, stripSizes_, fans_, fanSizes_;
};

class NUVSiSurfGP : public NUVGraphicPrimitive {
  NUVDeclareClass public : NUVSiSurfGP() = default;

  // The face record (held with a reference of the surface), or null.
  NUVIntFaceGP* GetFace() const { return face_.get(); }
  void SetFace(NUVIntFaceGP* face) { face_ = face; }
  float GetRadius() const { return radius_; }
  void SetRadius(float radius) { radius_ = radius; }
  void GetCenter(float center[3]) const {
    center[0] = center_[0], center[1] = center_[1], center[2] = center_[2];
  }
  void SetCenter(const float center[3]) {
    center_[0] = center[0], center_[1] = center[1], center_[2] = center[2];
  }
  // Face, then centre at the middle of the box (lowest, highest) and radius half its diagonal.
  void Set(NUVIntFaceGP* face, const float highest[3], const float lowest[3]);

  void GetGeometry(NUVPrimitiveGeometry& out) const override;

 protected:
  ~NUVSiSurfGP() override = default;

 private:
  NUVVar<NUVIntFaceGP> face_;
  float radius_ = 0.0f;
  float center_[3] = {0.0f, 0.0f, 0.0f};
};
