// A placement in the plane: columns U and V (the images of the x and y directions) and O (the
// image of the origin), so a 2D point maps as x * U + y * V + O. Used by 2D bags.
#pragma once

#include "NUV4x4Matrix.h"
#include "NUVMath2DCoordinates.h"

class NUV3x3Matrix {
 public:
  // The identity.
  NUV3x3Matrix() = default;
  NUV3x3Matrix(const NUVMathVector2D& u, const NUVMathVector2D& v, const NUVMathPoint2D& o)
      : u_(u), v_(v), o_(o) {}

  void GetComponents(NUVMathVector2D& u, NUVMathVector2D& v, NUVMathPoint2D& o) const {
    u = u_, v = v_, o = o_;
  }
  void SetComponents(const NUVMathVector2D& u, const NUVMathVector2D& v, const NUVMathPoint2D& o) {
    u_ = u, v_ = v, o_ = o;
  }
  NUVMathPoint2D Apply(const NUVMathPoint2D& p) const {
    return NUVMathPoint2D(o_.x + p.x * u_.x + p.y * v_.x, o_.y + p.x * u_.y + p.y * v_.y);
  }
  // The same placement in the plane z = 0 of space: columns (u, 0), (v, 0), (0, 0, 1), (o, 0).
  NUV4x4Matrix To4x4() const {
    return NUV4x4Matrix(NUVMathVector(u_.x, u_.y, 0.0), NUVMathVector(v_.x, v_.y, 0.0), NUVMathK,
                        NUVMathPoint(o_.x, o_.y, 0.0));
  }
  friend NUV3x3Matrix operator*(const NUV3x3Matrix& a, const NUV3x3Matrix& b) {
    const NUVMathPoint2D bo = a.Apply(b.o_);
    return NUV3x3Matrix(
        NUVMathVector2D(a.u_.x * b.u_.x + a.v_.x * b.u_.y, a.u_.y * b.u_.x + a.v_.y * b.u_.y),
        NUVMathVector2D(a.u_.x * b.v_.x + a.v_.x * b.v_.y, a.u_.y * b.v_.x + a.v_.y * b.v_.y), bo);
  }
  friend bool operator==(const NUV3x3Matrix&, const NUV3x3Matrix&) = default;

 private:
  NUVMathVector2D u_{1.0, 0.0};
  NUVMathVector2D v_{0.0, 1.0};
  NUVMathPoint2D o_{};
};
