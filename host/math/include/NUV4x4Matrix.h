#pragma once
#include "NUVMath3DCoordinates.h"
#include "NUVMathAxis.h"
#include "NUVMathTransformation.h"

// A 4x4 homogeneous matrix in the column-vector convention: a point maps as M * p. Its columns
// are U, V, W (the images of the x, y and z directions) and O (the image of the origin), so the
// matrix of an axis has the axis's first, second and third directions and origin as columns.
//
// A child placed in a parent maps to world as M_parent * M_child; a path from the top composes
// M_top * ... * M_leaf.
//
// Storage is double. The float overloads serve callers that hold graphics data in floats.
// Entries are addressed (row, column), 0 to 3.
class NUV4x4Matrix {
 public:
  // The identity.
  NUV4x4Matrix() : m_{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
  // values: sixteen doubles, row after row.
  explicit NUV4x4Matrix(const double* values);
  // Columns U, V, W and O; the last row is (0, 0, 0, 1).
  NUV4x4Matrix(const NUVMathVector& u, const NUVMathVector& v, const NUVMathVector& w,
               const NUVMathPoint& o) {
    SetComponents(u, v, w, o);
  }
  NUV4x4Matrix(const NUVMathVector& u, const NUVMathVector& v, const NUVMathVector& w,
               const NUVMathVector& o) {
    SetComponents(u, v, w, o);
  }
  NUV4x4Matrix(const NUVMathVectorf& u, const NUVMathVectorf& v, const NUVMathVectorf& w,
               const NUVMathVectorf& o) {
    SetComponents(u, v, w, o);
  }
  NUV4x4Matrix(const NUVMathVectorf& u, const NUVMathVectorf& v, const NUVMathVectorf& w,
               const NUVMathPointf& o) {
    SetComponents(u, v, w, o);
  }
  // The placement of the axis: columns first, second, third direction and origin.
  explicit NUV4x4Matrix(const NUVMathAxis& axis) {
    SetComponents(axis.GetFirstDirection(), axis.GetSecondDirection(), axis.GetThirdDirection(),
                  axis.GetOrigin());
  }
  explicit NUV4x4Matrix(const NUVMathTransformation& t);

  static NUV4x4Matrix Identity() { return NUV4x4Matrix(); }
  static NUV4x4Matrix Translation(const NUVMathVector& t);
  // Rotation by angle (radians, right-handed about direction) about the line through centre.
  // A zero direction gives the identity.
  static NUV4x4Matrix Rotation(double angle, const NUVMathVector& direction,
                               const NUVMathPoint& centre = NUVMathO);

  // Entry (row, column); 0 outside 0..3.
  double Get(int row, int column) const { return InRange(row, column) ? m_[row][column] : 0.0; }
  // Ignored outside 0..3.
  void Set(int row, int column, double value) {
    if (InRange(row, column)) m_[row][column] = value;
  }
  // values: sixteen doubles, row after row.
  void GetValues(double* values) const;
  void SetValues(const double* values);

  // Columns U, V, W and O (the upper three rows). Setting them makes the last row (0, 0, 0, 1).
  void GetComponents(NUVMathVector& u, NUVMathVector& v, NUVMathVector& w, NUVMathPoint& o) const;
  void GetComponents(NUVMathVector& u, NUVMathVector& v, NUVMathVector& w, NUVMathVector& o) const;
  void GetComponents(NUVMathVectorf& u, NUVMathVectorf& v, NUVMathVectorf& w,
                     NUVMathVectorf& o) const;
  void GetComponents(NUVMathVectorf& u, NUVMathVectorf& v, NUVMathVectorf& w,
                     NUVMathPointf& o) const;
  void SetComponents(const NUVMathVector& u, const NUVMathVector& v, const NUVMathVector& w,
                     const NUVMathPoint& o);
  void SetComponents(const NUVMathVector& u, const NUVMathVector& v, const NUVMathVector& w,
                     const NUVMathVector& o) {
    SetComponents(u, v, w, NUVMathPoint(o));
  }
  void SetComponents(const NUVMathVectorf& u, const NUVMathVectorf& v, const NUVMathVectorf& w,
                     const NUVMathVectorf& o) {
    SetComponents(NUVMathVector(u), NUVMathVector(v), NUVMathVector(w),
                  NUVMathPoint(o.x, o.y, o.z));
  }
  void SetComponents(const NUVMathVectorf& u, const NUVMathVectorf& v, const NUVMathVectorf& w,
                     const NUVMathPointf& o) {
    SetComponents(NUVMathVector(u), NUVMathVector(v), NUVMathVector(w), NUVMathPoint(o));
  }

  // The O column (the translation part).
  NUVMathVector GetTranslation() const { return NUVMathVector(m_[0][3], m_[1][3], m_[2][3]); }
  void SetTranslation(const NUVMathVector& t) { m_[0][3] = t.x, m_[1][3] = t.y, m_[2][3] = t.z; }

  // Columns as an axis (first, second, third direction, origin).
  NUVMathAxis GetAxis() const;
  // The affine part (upper three rows).
  NUVMathTransformation GetTransformation() const;

  // Last row exactly (0, 0, 0, 1).
  bool IsAffine() const {
    return m_[3][0] == 0.0 && m_[3][1] == 0.0 && m_[3][2] == 0.0 && m_[3][3] == 1.0;
  }
  bool IsIdentity(double tolerance = 0.0) const { return IsEqual(NUV4x4Matrix(), tolerance); }
  bool IsEqual(const NUV4x4Matrix& o, double tolerance = 0.0) const;

  // Returns 0, or 1 when the matrix is singular or not finite; inverse is then unchanged.
  int GetInvertedMatrix(NUV4x4Matrix& inverse) const;
  // The inverse, or the identity when the matrix has none (use the other form to know).
  NUV4x4Matrix GetInvertedMatrix() const;

  friend NUV4x4Matrix operator*(const NUV4x4Matrix& a, const NUV4x4Matrix& b);
  NUV4x4Matrix& operator*=(const NUV4x4Matrix& b) { return *this = *this * b; }

  // Points take the translation (and, for a projective matrix, the division by w, skipped when
  // w is 0); vectors take the upper-left 3x3 only.
  NUVMathPoint Apply(const NUVMathPoint& p) const;
  NUVMathVector Apply(const NUVMathVector& v) const {
    return NUVMathVector(m_[0][0] * v.x + m_[0][1] * v.y + m_[0][2] * v.z,
                         m_[1][0] * v.x + m_[1][1] * v.y + m_[1][2] * v.z,
                         m_[2][0] * v.x + m_[2][1] * v.y + m_[2][2] * v.z);
  }
  NUVMathPointf Apply(const NUVMathPointf& p) const {
    return NUVMathPointf(Apply(NUVMathPoint(p)));
  }
  NUVMathVectorf Apply(const NUVMathVectorf& v) const {
    return NUVMathVectorf(Apply(NUVMathVector(v)));
  }
  friend NUVMathPoint operator*(const NUV4x4Matrix& m, const NUVMathPoint& p) { return m.Apply(p); }
  friend NUVMathVector operator*(const NUV4x4Matrix& m, const NUVMathVector& v) {
    return m.Apply(v);
  }
  friend NUVMathPointf operator*(const NUV4x4Matrix& m, const NUVMathPointf& p) {
    return m.Apply(p);
  }
  friend NUVMathVectorf operator*(const NUV4x4Matrix& m, const NUVMathVectorf& v) {
    return m.Apply(v);
  }

 private:
  static bool InRange(int row, int column) {
    return row >= 0 && row < 4 && column >= 0 && column < 4;
  }
  double m_[4][4]{};  // m_[row][column]
};
