#pragma once
// Private to nuv_math: the 3x3 inversion shared by the transformation and the 4x4 matrix.
#include <cmath>

namespace nuv_math_detail {

// inv := a^-1 by cofactors. Returns 0, or 1 when a is singular or not finite. Singular means the
// determinant is negligible against the product of the column lengths (a scale-free measure of
// how flat the three columns are), so a small but sound frame still inverts.
inline int Invert3x3(const double a[3][3], double inv[3][3]) {
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  double scale = 1.0;
  for (int c = 0; c < 3; ++c)
    scale *= std::sqrt(a[0][c] * a[0][c] + a[1][c] * a[1][c] + a[2][c] * a[2][c]);
  if (!std::isfinite(det) || !std::isfinite(scale) || det == 0.0 || std::abs(det) <= 1e-14 * scale)
    return 1;
  const double r = 1.0 / det;
  double out[3][3];
  out[0][0] = c00 * r;
  out[1][0] = c01 * r;
  out[2][0] = c02 * r;
  out[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * r;
  out[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * r;
  out[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * r;
  out[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * r;
  out[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * r;
  out[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (!std::isfinite(out[i][j])) return 1;
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv[i][j] = out[i][j];
  return 0;
}

}  // namespace nuv_math_detail
