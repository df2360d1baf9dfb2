/*
 * Keeps a triangulated face as copied float and index arrays and hands it out as raw arrays, as
 * triangles or as points for bounds. Indices are 3 * vertex, that is, offsets into the vertex
 * floats. A face given its arrays copies and validates them in the constructor, while a deferred
 * one starts empty and is filled and validated once by Materialise. Bad input is not thrown but
 * described in reason_. SetModelPositions adds double positions, which GetVertex then prefers to
 * the floats.
 */
#include "NUV3DFaceGP.h"

#include <string>

NUVImplementHostClass(NUV3DBoundingGP, NUVGraphicPrimitive)
    NUVImplementHostClass(NUV3DFaceGP, NUV3DBoundingGP)
        NUVImplementHostClass(NUV3DPlanarFaceGP, NUV3DFaceGP)

            namespace {
  template <class T>
  std::vector<T> Copy(const T* values, long long count) {
    if (!values || count < 1) return {};
    return std::vector<T>(values, values + count);
  }

  // Sizes copied; their total (negative sizes count as 0) gives the number of indices to copy.
  void CopyLists(const int* indices, int count, const int* sizes, std::vector<int>& outIndices,
                 std::vector<int>& outSizes, bool& badSize) {
    // count is the number of strips or fans, not of indices; sizes 4 and 3 mean that 7 indices are
    // read from the caller's array.
    outSizes = Copy(sizes, count);
    long long total = 0;
    for (int& s : outSizes) {
      if (s < 0) {
        badSize = true;
        // A negative size would move the running start of the later lists backwards.
        s = 0;
      }
      total += s;
    }
    outIndices = Copy(indices, total);
    if (!indices && total > 0) {
      // Without indices the sizes must go too, or a walk over the lists would read from an empty
      // array.
      outSizes.clear();
      badSize = true;
    }
  }

  template <class T>
  const T* DataOrNull(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
  }

}  // namespace

NUV3DFaceGP::NUV3DFaceGP(const float* vertices, int nbVertexFloats, const float* normals,
                         int nbNormalFloats, const int* triangles, int nbTriangles,
                         const int* strips, int nbStrips, const int* stripSizes, const int* fans,
                         int nbFans, const int* fanSizes, const float* texture, int hint1,
                         int hint2, const void*)
    : vertices_(Copy(vertices, nbVertexFloats)),
      normals_(Copy(normals, nbNormalFloats)),
      triangles_(Copy(triangles, 3LL * nbTriangles)),
      hint1_(hint1),
      hint2_(hint2) {
  // Shared by both lists, and reported only after Validate, which clears reason_ and whose own
  // finding takes precedence.
  bool badSize = false;
  CopyLists(strips, nbStrips, stripSizes, strips_, stripSizes_, badSize);
  CopyLists(fans, nbFans, fanSizes, fans_, fanSizes_, badSize);
  // Two texture values are read for each vertex: 12 vertex floats are 4 vertices and need 8 values
  // from the caller.
  if (texture) texture_ = Copy(texture, (long long)(vertices_.size() / 3) * 2);
  Validate();
  if (badSize && reason_.empty()) reason_ = "a strip or fan has a negative size or no indices";
}

NUV3DFaceGP::NUV3DFaceGP(Deferred, int hint1, int hint2)
    : hint1_(hint1), hint2_(hint2), deferred_(true) {}

void NUV3DFaceGP::Materialise() const {
  // Callers on other threads wait here until the one fill is done. If the fill throws, the flag
  // stays unset and the next call tries again.
  std::call_once(filled_, [this] {
    // The face is never const as made (it is created with new), only seen through const here.
    auto* self = const_cast<NUV3DFaceGP*>(this);
    self->Fill();
    self->Validate();
  });
}

void NUV3DFaceGP::Validate() {
  reason_.clear();
  if (vertices_.size() % 3 != 0) {
    reason_ = "vertex value count " + std::to_string(vertices_.size()) + " is not a multiple of 3";
    return;
  }
  // Normals may be absent, a single one for the face, or one for each vertex: with 12 vertex
  // floats the count must be 0, 3 or 12.
  if (!normals_.empty() && normals_.size() != 3 && normals_.size() != vertices_.size()) {
    reason_ = "normal value count " + std::to_string(normals_.size()) +
              " is neither 3 nor the vertex value count";
    return;
  }
  // The count is a multiple of 3 by now, so an index that passes the check has its y and z in
  // range as well.
  const long long limit = (long long)(vertices_.size());
  auto check = [&](const std::vector<int>& list, const char* what) {
    for (size_t i = 0; i < list.size(); ++i) {
      const int v = list[i];
      // With 12 vertex floats the valid indices are 0, 3, 6 and 9; 4 falls between vertices and 12
      // is past the end.
      if (v < 0 || v % 3 != 0 || v >= limit) {
        reason_ = std::string(what) + " index " + std::to_string(v) + " at position " +
                  std::to_string(i) + " does not designate a vertex (indices are 3 * vertex)";
        return false;
      }
    }
    return true;
  };
  // Stops at the first list that fails, so reason_ names the first problem.
  if (check(triangles_, "triangle") && check(strips_, "strip")) check(fans_, "fan");
}

// The pointers lead into the face's own arrays and hold only while it lives and they are not
// refilled; an empty array gives null. Vertices and normals are counted in floats, triangles,
// strips and fans in whole items. The positions are the floats even when double ones are set.
NUVFaceData NUV3DFaceGP::Get() const {
  Ready();
  NUVFaceData d;
  d.vertices = DataOrNull(vertices_);
  d.nbVertexFloats = int(vertices_.size());
  d.normals = DataOrNull(normals_);
  d.nbNormalFloats = int(normals_.size());
  d.triangles = DataOrNull(triangles_);
  d.nbTriangles = int(triangles_.size() / 3);
  d.strips = DataOrNull(strips_);
  d.nbStrips = int(stripSizes_.size());
  d.stripSizes = DataOrNull(stripSizes_);
  d.fans = DataOrNull(fans_);
  d.nbFans = int(fanSizes_.size());
  d.fanSizes = DataOrNull(fanSizes_);
  return d;
}

bool NUV3DFaceGP::SetModelPositions(const double* xyz, int nbValues) {
  Ready();
  // The count must match the existing vertices, since the index lists stay as they are; otherwise
  // nothing changes.
  if (!xyz || nbValues < 0 || size_t(nbValues) != vertices_.size()) return false;
  model_.assign(xyz, xyz + nbValues);
  // The floats are rewritten from the doubles so that both describe the same shape.
  for (size_t i = 0; i < model_.size(); ++i) vertices_[i] = static_cast<float>(model_[i]);
  return true;
}

// i is a vertex number, not an index as stored in the lists: vertex 2 starts at value 6. Out of
// range gives a default point.
NUVMathPoint NUV3DFaceGP::GetVertex(int i) const {
  Ready();
  if (i < 0 || size_t(i) * 3 + 2 >= vertices_.size()) return NUVMathPoint();
  const size_t k = size_t(i) * 3;
  if (!model_.empty()) return NUVMathPoint(model_[k], model_[k + 1], model_[k + 2]);
  return NUVMathPoint(vertices_[k], vertices_[k + 1], vertices_[k + 2]);
}

std::vector<std::array<int, 3>> NUV3DFaceGP::GetTriangleVertices() const {
  std::vector<std::array<int, 3>> out;
  ForEachTriangle([&](int a, int b, int c) { out.push_back({a, b, c}); });
  return out;
}

void NUV3DFaceGP::GetGeometry(NUVPrimitiveGeometry& out) const {
  for (const auto& t : GetTriangleVertices())
    out.triangles.push_back({GetVertex(t[0]), GetVertex(t[1]), GetVertex(t[2])});
}

void NUV3DFaceGP::GetBoundsPoints(std::vector<NUVMathPoint>& out) const {
  // In vertex order, not first use: the sphere (box centre, farthest point) is the same, and
  // neither the triangle list nor a point per use is made.
  std::vector<char> used(std::size_t(GetNbVertices()), 0);
  std::size_t count = 0;
  auto use = [&](int v) {
    char& u = used[std::size_t(v)];
    // Goes up at the first use of a vertex only: two triangles that share an edge make 6 uses but
    // 4 points, and the reserve below is exact.
    count += u == 0;
    u = 1;
  };
  ForEachTriangle([&](int a, int b, int c) { use(a), use(b), use(c); });
  out.reserve(out.size() + count);
  for (std::size_t v = 0; v < used.size(); ++v)
    if (used[v]) out.push_back(GetVertex(int(v)));
}

// A null normal is passed on with a count of 0, so the face has no normals and GetNormal returns a
// default vector.
NUV3DPlanarFaceGP::NUV3DPlanarFaceGP(const float* vertices, int nbVertexFloats, const float* normal,
                                     const int* triangles, int nbTriangles, const int* strips,
                                     int nbStrips, const int* stripSizes, const int* fans,
                                     int nbFans, const int* fanSizes, const float* texture,
                                     int hint1, int hint2)
    : NUV3DFaceGP(vertices, nbVertexFloats, normal, normal ? 3 : 0, triangles, nbTriangles, strips,
                  nbStrips, stripSizes, fans, nbFans, fanSizes, texture, hint1, hint2) {}

NUVMathVectorf NUV3DPlanarFaceGP::GetNormal() const {
  if (normals_.size() < 3) return NUVMathVectorf();
  return NUVMathVectorf(normals_[0], normals_[1], normals_[2]);
}
