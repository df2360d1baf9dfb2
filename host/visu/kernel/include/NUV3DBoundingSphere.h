// Bounding sphere of a representation, in the representation's own coordinates.
#pragma once

#include <span>

#include "NUV4x4Matrix.h"
#include "NUVMathPointf.h"

class NUV3DBoundingSphere {
 public:
  // The empty sphere: contains nothing; extending it by a sphere gives that sphere.
  NUV3DBoundingSphere() = default;
  // flag: kept for callers that pass one (0 in every use), not interpreted.
  NUV3DBoundingSphere(const NUVMathPointf& center, float radius, int flag = 0)
      : center_(center), radius_(radius < 0.0f ? 0.0f : radius), empty_(false), flag_(flag) {}

  // The smallest sphere around the box of the points that contains all of them (centre at the
  // box centre). Empty for no point; non-finite points are skipped.
  static NUV3DBoundingSphere FromPoints(std::span<const NUVMathPoint> points);
  // The same from x, y, z triples.
  static NUV3DBoundingSphere FromPositions(std::span<const double> xyz);

  bool IsEmpty() const { return empty_; }
  const NUVMathPointf& GetCenter() const { return center_; }
  float GetRadius() const { return empty_ ? 0.0f : radius_; }
  int GetFlag() const { return flag_; }
  void Set(const NUVMathPointf& center, float radius) {
    *this = NUV3DBoundingSphere(center, radius, flag_);
  }
  void Clear() { *this = NUV3DBoundingSphere(); }

  // Grows to contain other as well (unchanged when it already does).
  void AddSphere(const NUV3DBoundingSphere& other);
  void AddPoint(const NUVMathPoint& point);
  // True when point lies within the radius plus tolerance.
  bool Contains(const NUVMathPoint& point, double tolerance = 0.0) const;
  bool Contains(const NUV3DBoundingSphere& other, double tolerance = 0.0) const;
  // A sphere containing the image of this one under m (the radius grows by the largest column
  // length of m's linear part).
  NUV3DBoundingSphere Transformed(const NUV4x4Matrix& m) const;

  friend bool operator==(const NUV3DBoundingSphere&, const NUV3DBoundingSphere&) = default;

 private:
  NUVMathPointf center_{};
  float radius_ = 0.0f;
  bool empty_ = true;
  int flag_ = 0;
};
