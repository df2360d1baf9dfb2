#pragma once
#include "NUVMath3DCoordinates.h"
#include "NUVMathAxis.h"
#include "NUVMathLine.h"

// An affine transformation p -> A p + t (A 3x3 linear part, t translation vector).
//
// Its twelve coefficients (GetCoef / SetCoef / the array constructor) are the columns of A, then
// t: the images of (1, 0, 0), (0, 1, 0), (0, 0, 1), then the translation. The transformation that
// takes the default axis onto an axis thus has that axis's twelve values (NUVMathAxis::GetValues)
// as coefficients.
//
// Composition follows function composition: (T1 * T2)(p) = T1(T2(p)).
class NUVMathTransformation {
 public:
  // The identity.
  NUVMathTransformation() : a_{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
  // coef: twelve doubles as described above.
  explicit NUVMathTransformation(const double* coef) { SetCoef(coef); }
  // Linear part of columns first, second, third; then the translation.
  NUVMathTransformation(const NUVMathVector& first, const NUVMathVector& second,
                        const NUVMathVector& third, const NUVMathVector& translation);
  // A pure translation.
  explicit NUVMathTransformation(const NUVMathVector& translation) : NUVMathTransformation() {
    t_ = translation;
  }
  // Rotation by angle (radians, right-handed about the line's direction) about the line. A line
  // with a zero direction gives the identity.
  NUVMathTransformation(double angle, const NUVMathLine& line);

  // The transformation taking axis from onto axis to (the placement of to times the inverse of
  // the placement of from). Returns 0, or 1 when from is singular; result is then unchanged.
  static int AxisToAxis(const NUVMathAxis& from, const NUVMathAxis& to,
                        NUVMathTransformation& result);

  // coef: twelve doubles.
  void GetCoef(double* coef) const;
  void SetCoef(const double* coef);
  // Entry of the linear part (row and column 0 to 2); 0 outside that range.
  double GetCoef(int row, int column) const {
    return row >= 0 && row < 3 && column >= 0 && column < 3 ? a_[row][column] : 0.0;
  }
  NUVMathVector GetVector() const { return t_; }
  void GetVector(NUVMathVector& translation) const { translation = t_; }
  void SetVector(const NUVMathVector& translation) { t_ = translation; }

  double GetDeterminant() const;
  // Returns 0, or 1 when the linear part is singular or not finite; inverse is then unchanged.
  int GetInverse(NUVMathTransformation& inverse) const;

  bool IsIdentity(double tolerance = 0.0) const {
    return IsEqual(NUVMathTransformation(), tolerance);
  }
  bool IsEqual(const NUVMathTransformation& o, double tolerance = 0.0) const;

  NUVMathPoint Apply(const NUVMathPoint& p) const {
    return NUVMathPoint(a_[0][0] * p.x + a_[0][1] * p.y + a_[0][2] * p.z + t_.x,
                        a_[1][0] * p.x + a_[1][1] * p.y + a_[1][2] * p.z + t_.y,
                        a_[2][0] * p.x + a_[2][1] * p.y + a_[2][2] * p.z + t_.z);
  }
  // Vectors take the linear part only.
  NUVMathVector Apply(const NUVMathVector& v) const {
    return NUVMathVector(a_[0][0] * v.x + a_[0][1] * v.y + a_[0][2] * v.z,
                         a_[1][0] * v.x + a_[1][1] * v.y + a_[1][2] * v.z,
                         a_[2][0] * v.x + a_[2][1] * v.y + a_[2][2] * v.z);
  }
  // The origin as a point, the directions as vectors (not renormalised).
  NUVMathAxis Apply(const NUVMathAxis& axis) const {
    return NUVMathAxis(Apply(axis.GetOrigin()), Apply(axis.GetFirstDirection()),
                       Apply(axis.GetSecondDirection()), Apply(axis.GetThirdDirection()));
  }

  friend NUVMathTransformation operator*(const NUVMathTransformation& a,
                                         const NUVMathTransformation& b);
  NUVMathTransformation& operator*=(const NUVMathTransformation& b) { return *this = *this * b; }
  friend NUVMathPoint operator*(const NUVMathTransformation& t, const NUVMathPoint& p) {
    return t.Apply(p);
  }
  friend NUVMathVector operator*(const NUVMathTransformation& t, const NUVMathVector& v) {
    return t.Apply(v);
  }
  friend NUVMathAxis operator*(const NUVMathTransformation& t, const NUVMathAxis& axis) {
    return t.Apply(axis);
  }

 private:
  double a_[3][3]{};  // a_[row][column]
  NUVMathVector t_;
};
