/*
 * Converts a 4x4 matrix to and from arrays, frames and affine transformations, and inverts,
 * multiplies and applies it. Points are columns: the first three columns carry the frame's
 * directions, the fourth its origin, and the bottom row the projective part. The double
 * GetComponents is the base for the other component readers, the axis and the transformation.
 * Inversion and Apply both branch on IsAffine(), so a placement takes the shorter path and any
 * other matrix the full four-row one.
 */
#include "NUV4x4Matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "NUVMath3x3.h"

NUV4x4Matrix::NUV4x4Matrix(const double* values) {
  SetValues(values);
}

// The bottom row is not written here; it stays as the default constructor leaves it.
NUV4x4Matrix::NUV4x4Matrix(const NUVMathTransformation& t) : NUV4x4Matrix() {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m_[r][c] = t.GetCoef(r, c);
  SetTranslation(t.GetVector());
}

NUV4x4Matrix NUV4x4Matrix::Translation(const NUVMathVector& t) {
  NUV4x4Matrix m;
  m.SetTranslation(t);
  return m;
}

// The rotation is built as a NUVMathTransformation about the line through centre, so a zero
// direction gives the identity.
NUV4x4Matrix NUV4x4Matrix::Rotation(double angle, const NUVMathVector& direction,
                                    const NUVMathPoint& centre) {
  return NUV4x4Matrix(NUVMathTransformation(angle, NUVMathLine(centre, direction)));
}

// Row after row: the translation lands at values[3], [7] and [11]. The twelve coefficients of
// NUVMathTransformation run column after column instead, so the two arrays cannot be exchanged.
void NUV4x4Matrix::GetValues(double* values) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) values[4 * r + c] = m_[r][c];
}

void NUV4x4Matrix::SetValues(const double* values) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m_[r][c] = values[4 * r + c];
}

// The bottom row is not reported, so a projective matrix loses that part here and in GetAxis and
// GetTransformation, which build on this.
void NUV4x4Matrix::GetComponents(NUVMathVector& u, NUVMathVector& v, NUVMathVector& w,
                                 NUVMathPoint& o) const {
  u.SetCoord(m_[0][0], m_[1][0], m_[2][0]);
  v.SetCoord(m_[0][1], m_[1][1], m_[2][1]);
  w.SetCoord(m_[0][2], m_[1][2], m_[2][2]);
  o.SetCoord(m_[0][3], m_[1][3], m_[2][3]);
}

void NUV4x4Matrix::GetComponents(NUVMathVector& u, NUVMathVector& v, NUVMathVector& w,
                                 NUVMathVector& o) const {
  NUVMathPoint p;
  GetComponents(u, v, w, p);
  o = NUVMathVector(p);
}

void NUV4x4Matrix::GetComponents(NUVMathVectorf& u, NUVMathVectorf& v, NUVMathVectorf& w,
                                 NUVMathVectorf& o) const {
  NUVMathVector du, dv, dw, dO;
  GetComponents(du, dv, dw, dO);
  u = NUVMathVectorf(du), v = NUVMathVectorf(dv), w = NUVMathVectorf(dw), o = NUVMathVectorf(dO);
}

void NUV4x4Matrix::GetComponents(NUVMathVectorf& u, NUVMathVectorf& v, NUVMathVectorf& w,
                                 NUVMathPointf& o) const {
  NUVMathVectorf of;
  GetComponents(u, v, w, of);
  o = NUVMathPointf(of);
}

// Overwrites all sixteen values; the bottom row becomes 0 0 0 1, whatever it held before.
void NUV4x4Matrix::SetComponents(const NUVMathVector& u, const NUVMathVector& v,
                                 const NUVMathVector& w, const NUVMathPoint& o) {
  const double columns[4][3] = {{u.x, u.y, u.z}, {v.x, v.y, v.z}, {w.x, w.y, w.z}, {o.x, o.y, o.z}};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) m_[r][c] = columns[c][r];
    m_[3][c] = c == 3 ? 1.0 : 0.0;
  }
}

NUVMathAxis NUV4x4Matrix::GetAxis() const {
  NUVMathVector u, v, w;
  NUVMathPoint o;
  GetComponents(u, v, w, o);
  return NUVMathAxis(o, u, v, w);
}

NUVMathTransformation NUV4x4Matrix::GetTransformation() const {
  NUVMathVector u, v, w, o;
  GetComponents(u, v, w, o);
  return NUVMathTransformation(u, v, w, o);
}

bool NUV4x4Matrix::IsEqual(const NUV4x4Matrix& o, double tolerance) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Written as a negated <= so that a NaN difference counts as unequal, even when both entries
      // are NaN.
      if (!(std::abs(m_[r][c] - o.m_[r][c]) <= tolerance)) return false;
    }
  return true;
}

// Returns 0, or 1 when the matrix is singular or the result is not finite. The work goes into
// result and is copied out last, so inverse is unchanged on failure and may be this same matrix.
int NUV4x4Matrix::GetInvertedMatrix(NUV4x4Matrix& inverse) const {
  NUV4x4Matrix result;
  if (IsAffine()) {
    // Placements are affine: invert the 3x3 part alone so its conditioning, not the size of
    // the translation, decides singularity.
    double a[3][3], inv[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[r][c] = m_[r][c];
    if (nuv_math_detail::Invert3x3(a, inv) != 0) return 1;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) result.m_[r][c] = inv[r][c];
      // From q = A p + t follows p = A^-1 q - A^-1 t. With a scale of 2 and t.x = 4, the inverse
      // has scale 0.5 and translation -2: x = 1 maps to 6 and back to 1.
      result.m_[r][3] = -(inv[r][0] * m_[0][3] + inv[r][1] * m_[1][3] + inv[r][2] * m_[2][3]);
    }
  } else {
    // Gauss-Jordan with partial pivoting on [M | I].
    double a[4][8];
    double largest = 0.0;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        a[r][c] = m_[r][c];
        a[r][c + 4] = r == c ? 1.0 : 0.0;
        largest = std::max(largest, std::abs(m_[r][c]));
      }
    // std::max passes over NaN entries, so this test stops only infinite and all-zero matrices;
    // NaN is left to the pivot test and the finite check at the end.
    if (!std::isfinite(largest) || largest == 0.0) return 1;
    // The threshold is relative to the largest entry, so scaling the whole matrix does not change
    // whether it counts as singular.
    const double tiny = 16.0 * std::numeric_limits<double>::epsilon() * largest;
    for (int col = 0; col < 4; ++col) {
      int pivot = col;
      for (int r = col + 1; r < 4; ++r)
        if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
      if (!(std::abs(a[pivot][col]) > tiny)) return 1;
      if (pivot != col)
        for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
      // Copied first, because the loop below overwrites a[col][col] with 1 on its way; f is copied
      // for the same reason.
      const double p = a[col][col];
      for (int c = 0; c < 8; ++c) a[col][c] /= p;
      for (int r = 0; r < 4; ++r) {
        if (r == col || a[r][col] == 0.0) continue;
        const double f = a[r][col];
        for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
      }
    }
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) result.m_[r][c] = a[r][c + 4];
  }
  // Finite input can still overflow, for instance in the translation products of the affine
  // branch, which Invert3x3 has not checked.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      if (!std::isfinite(result.m_[r][c])) return 1;
    }
  inverse = result;
  return 0;
}

// A failed inversion is not reported: the default-constructed matrix comes back. Callers that must
// tell the cases apart need the status overload.
NUV4x4Matrix NUV4x4Matrix::GetInvertedMatrix() const {
  NUV4x4Matrix inverse;
  GetInvertedMatrix(inverse);
  return inverse;
}

// The product applies b first, then a: with a scaling by 2 and b translating x by 3, the x
// translation of the product is 6.
NUV4x4Matrix operator*(const NUV4x4Matrix& a, const NUV4x4Matrix& b) {
  NUV4x4Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m_[i][j] = a.m_[i][0] * b.m_[0][j] + a.m_[i][1] * b.m_[1][j] + a.m_[i][2] * b.m_[2][j] +
                   a.m_[i][3] * b.m_[3][j];
  return r;
}

NUVMathPoint NUV4x4Matrix::Apply(const NUVMathPoint& p) const {
  NUVMathPoint q(m_[0][0] * p.x + m_[0][1] * p.y + m_[0][2] * p.z + m_[0][3],
                 m_[1][0] * p.x + m_[1][1] * p.y + m_[1][2] * p.z + m_[1][3],
                 m_[2][0] * p.x + m_[2][1] * p.y + m_[2][2] * p.z + m_[2][3]);
  if (IsAffine()) return q;
  const double w = m_[3][0] * p.x + m_[3][1] * p.y + m_[3][2] * p.z + m_[3][3];
  // A point with w = 0 has no finite image, so q is returned undivided.
  return w != 0.0 ? q / w : q;
}
