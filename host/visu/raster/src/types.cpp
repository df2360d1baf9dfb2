/*
 * Builds and combines 4x4 affine transforms and offers small vector and box helpers around them.
 * Matrices are addressed as (row, column) and act on column vectors, so translation sits in the
 * fourth column and the right-hand factor of a product applies first. Translation and Scale go
 * through FromColumns, while Rotation relies on Normalized to spot an axis without direction.
 */
#include "nuv/raster/types.h"

#include <algorithm>

namespace nuv::raster {

Vec3 Normalized(const Vec3& v) {
  const double len = Length(v);
  // Written as a negation so that a NaN length is caught too; Rotation tests for the zero vector
  // returned here.
  if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0};
  return v / len;
}

bool IsFinite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Mat4 Mat4::FromColumns(const Vec3& u, const Vec3& v, const Vec3& w, const Vec3& o) {
  Mat4 m;
  const Vec3* cols[4] = {&u, &v, &w, &o};
  for (int c = 0; c < 4; ++c) {
    m(0, c) = cols[c]->x;
    m(1, c) = cols[c]->y;
    m(2, c) = cols[c]->z;
    m(3, c) = c == 3 ? 1.0 : 0.0;
  }
  return m;
}

Mat4 Mat4::Translation(const Vec3& t) {
  return FromColumns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t);
}

Mat4 Mat4::Scale(double sx, double sy, double sz) {
  return FromColumns({sx, 0, 0}, {0, sy, 0}, {0, 0, sz}, {0, 0, 0});
}

Mat4 Mat4::Rotation(const Vec3& axis, double angle) {
  const Vec3 a = Normalized(axis);
  if (a == Vec3{0, 0, 0}) return Mat4();
  // Rodrigues' formula, angle in radians. For axis z and a quarter turn c = 0, s = 1, t = 1, so
  // m(1, 0) = 1 and m(0, 1) = -1: x turns to y.
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  Mat4 m;
  m(0, 0) = t * a.x * a.x + c;
  m(0, 1) = t * a.x * a.y - s * a.z;
  m(0, 2) = t * a.x * a.z + s * a.y;
  m(1, 0) = t * a.x * a.y + s * a.z;
  m(1, 1) = t * a.y * a.y + c;
  m(1, 2) = t * a.y * a.z - s * a.x;
  m(2, 0) = t * a.x * a.z - s * a.y;
  m(2, 1) = t * a.y * a.z + s * a.x;
  m(2, 2) = t * a.z * a.z + c;
  return m;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += (*this)(i, k) * o(k, j);
      r(i, j) = s;
    }
  }
  return r;
}

Mat4 Mat4::NormalMatrix() const {
  const Mat4& m = *this;
  // Cofactor matrix of the 3x3 block = det · inverse-transpose; the scale does not matter for
  // normals, only the sign of det does.
  Mat4 c;
  c(0, 0) = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
  c(0, 1) = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
  c(0, 2) = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
  c(1, 0) = m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2);
  c(1, 1) = m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0);
  c(1, 2) = m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1);
  c(2, 0) = m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1);
  c(2, 1) = m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2);
  c(2, 2) = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  const double det = m(0, 0) * c(0, 0) + m(0, 1) * c(0, 1) + m(0, 2) * c(0, 2);
  if (!(std::abs(det) > 0) || !std::isfinite(det)) return Mat4();
  // Scale(-1, 1, 1) has cofactors (1, -1, -1) on the diagonal and det = -1; the factor s makes
  // them (-1, 1, 1), so a mirrored normal stays on its side of the surface.
  const double s = det > 0 ? 1.0 : -1.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c(i, j) *= s;
  return c;
}

bool Mat4::Inverse(Mat4* out) const {
  // Gauss-Jordan with partial pivoting on [M | I].
  double a[4][8];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      a[i][j] = (*this)(i, j);
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    // An absolute limit, not scaled to the matrix; a NaN pivot fails it too.
    if (!(std::abs(a[pivot][col]) > 1e-300)) return false;
    if (pivot != col)
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    const double inv = 1.0 / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      if (f == 0) continue;
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r(i, j) = a[i][j + 4];
  // Elimination can overflow even with accepted pivots. out is written only past this test, so a
  // failure leaves it unchanged.
  if (!r.IsFinite()) return false;
  *out = r;
  return true;
}

bool Mat4::IsFinite() const {
  return std::all_of(m_.begin(), m_.end(), [](double v) { return std::isfinite(v); });
}

void Box3::Add(const Vec3& p) {
  // A NaN coordinate leaves its axis as it was: std::min and std::max return the first argument
  // when the comparison is false, so the argument order matters.
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

}  // namespace nuv::raster
