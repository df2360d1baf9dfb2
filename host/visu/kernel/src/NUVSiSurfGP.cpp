/*
 * Holds a face as flat vertex and index arrays and expands it into triangles on demand; a second
 * primitive wraps such a face with a bounding sphere. The setters copy the caller's arrays without
 * checking them against each other, so they can be called in any order, and indices are checked
 * when GetGeometry reads them.
 */
#include "NUVSiSurfGP.h"

#include "NUVTriangleLists.h"

#include <cmath>

NUVImplementHostClass(NUVIntFaceGP, NUVGraphicPrimitive)
    NUVImplementHostClass(NUVSiSurfGP, NUVGraphicPrimitive)

        namespace {
  template <class T>
  void Assign(std::vector<T> & to, const T* values, long long count) {
    if (!values || count < 1)
      to.clear();
    else
      to.assign(values, values + count);
  }

  // Negative sizes become 0 and the sum tells how many indices to read: {3, -1, 4} becomes {3, 0,
  // 4} and reads 7. If idx is null the sizes are dropped too, so the two arrays stay consistent.
  void AssignLists(std::vector<int> & indices, std::vector<int> & sizes, const int* idx, int n,
                   const int* sz) {
    Assign(sizes, sz, n);
    long long total = 0;
    for (int& s : sizes) total += (s = s < 0 ? 0 : s);
    Assign(indices, idx, total);
    if (indices.size() != size_t(total)) sizes.clear();
  }

}  // namespace

void NUVIntFaceGP::SetVertices(const float* values, int count) {
  Assign(vertices_, values, count);
}
void NUVIntFaceGP::SetNormals(const float* values, int count) {
  Assign(normals_, values, count);
}
void NUVIntFaceGP::SetTriangles(const int* indices, int nbTriangles) {
  Assign(triangles_, indices, 3LL * nbTriangles);
}
void NUVIntFaceGP::SetStrips(const int* indices, int nbStrips, const int* sizes) {
  AssignLists(strips_, stripSizes_, indices, nbStrips, sizes);
}
void NUVIntFaceGP::SetFans(const int* indices, int nbFans, const int* sizes) {
  AssignLists(fans_, fanSizes_, indices, nbFans, sizes);
}

void NUVIntFaceGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  // Indices are offsets into the float array, not vertex numbers: with 9 floats the limit is 7 and
  // 0, 3 and 6 pass. Signed arithmetic keeps the limit negative for an empty array.
  const long long limit = (long long)(vertices_.size()) - 2;
  auto at = [&](int index, NUVMathPoint& p) {
    if (index < 0 || index % 3 != 0 || index >= limit) return false;
    p = NUVMathPoint(vertices_[size_t(index)], vertices_[size_t(index) + 1],
                     vertices_[size_t(index) + 2]);
    return true;
  };
  auto add = [&](int a, int b, int c) {
    NUVMathPoint pa, pb, pc;
    if (at(a, pa) && at(b, pb) && at(c, pc)) out.triangles.push_back({pa, pb, pc});
  };
  NUVForEachListedTriangle(triangles_, strips_, stripSizes_, fans_, fanSizes_, add);
  // Bare vertices become points when no list was given, not when the listed triangles were
  // rejected.
  if (triangles_.empty() && stripSizes_.empty() && fanSizes_.empty())
    for (size_t i = 0; i + 2 < vertices_.size(); i += 3)
      out.points.push_back(NUVMathPoint(vertices_[i], vertices_[i + 1], vertices_[i + 2]));
}

// Null corners still replace the face but keep the old sphere. Corners (2, 4, 4) and (0, 0, 0)
// give centre (1, 2, 2) and radius 3, half the diagonal.
void NUVSiSurfGP::Set(NUVIntFaceGP* face, const float highest[3], const float lowest[3]) {
  SetFace(face);
  if (!highest || !lowest) return;
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    center_[i] = 0.5f * (highest[i] + lowest[i]);
    const double d = double(highest[i]) - double(lowest[i]);
    d2 += d * d;
  }
  radius_ = static_cast<float>(0.5 * std::sqrt(d2));
}

void NUVSiSurfGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  if (face_) face_->GetGeometry(out);
}
