/*
 * Holds an affine map x -> A x + t: a_ is A, indexed [row][column], and t_ is t. A map comes from
 * three columns, from a rotation about a line, or from AxisToAxis, which combines GetInverse and
 * operator*. The two operations that can fail return 0 on success and 1 otherwise, and write their
 * output on success only.
 */
#include "NUVMathTransformation.h"

#include <cmath>

#include "NUVMath3x3.h"

NUVMathTransformation::NUVMathTransformation(const NUVMathVector& first,
                                             const NUVMathVector& second,
                                             const NUVMathVector& third,
                                             const NUVMathVector& translation)
    : t_(translation) {
  const NUVMathVector* columns[3] = {&first, &second, &third};
  for (int c = 0; c < 3; ++c) {
    a_[0][c] = columns[c]->x;
    a_[1][c] = columns[c]->y;
    a_[2][c] = columns[c]->z;
  }
}

NUVMathTransformation::NUVMathTransformation(double angle, const NUVMathLine& line)
    : NUVMathTransformation() {
  NUVMathVector k = line.GetDirection();
  // Without a usable direction or angle the map stays as the delegated constructor left it.
  if (k.Normalize() != 0 || !std::isfinite(angle)) return;
  const double c = std::cos(angle), s = std::sin(angle), v = 1.0 - c;
  // Rodrigues: R = c I + s [k]x + (1 - c) k k^T.
  a_[0][0] = c + v * k.x * k.x;
  a_[0][1] = v * k.x * k.y - s * k.z;
  a_[0][2] = v * k.x * k.z + s * k.y;
  a_[1][0] = v * k.y * k.x + s * k.z;
  a_[1][1] = c + v * k.y * k.y;
  a_[1][2] = v * k.y * k.z - s * k.x;
  a_[2][0] = v * k.z * k.x - s * k.y;
  a_[2][1] = v * k.z * k.y + s * k.x;
  a_[2][2] = c + v * k.z * k.z;
  const NUVMathVector centre(line.GetOrigin());
  // Chosen so that points of the line stay put. A quarter turn about z through (1, 0, 0) gives (1,
  // 0, 0) - (0, 1, 0) = (1, -1, 0).
  t_ = centre - Apply(centre);
}

int NUVMathTransformation::AxisToAxis(const NUVMathAxis& from, const NUVMathAxis& to,
                                      NUVMathTransformation& result) {
  const NUVMathTransformation placeFrom(from.GetFirstDirection(), from.GetSecondDirection(),
                                        from.GetThirdDirection(), NUVMathVector(from.GetOrigin()));
  const NUVMathTransformation placeTo(to.GetFirstDirection(), to.GetSecondDirection(),
                                      to.GetThirdDirection(), NUVMathVector(to.GetOrigin()));
  NUVMathTransformation inverse;
  if (placeFrom.GetInverse(inverse) != 0) return 1;
  // Read from right to left: inverse takes a point to its coordinates in from, then placeTo puts
  // those coordinates in to.
  result = placeTo * inverse;
  return 0;
}

void NUVMathTransformation::GetCoef(double* coef) const {
  // Column by column: coef[3] is a_[0][1], and the translation fills coef[9] to coef[11].
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) coef[3 * c + r] = a_[r][c];
  t_.GetCoord(coef + 9);
}

void NUVMathTransformation::SetCoef(const double* coef) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) a_[r][c] = coef[3 * c + r];
  t_.SetCoord(coef + 9);
}

double NUVMathTransformation::GetDeterminant() const {
  return a_[0][0] * (a_[1][1] * a_[2][2] - a_[1][2] * a_[2][1]) -
         a_[0][1] * (a_[1][0] * a_[2][2] - a_[1][2] * a_[2][0]) +
         a_[0][2] * (a_[1][0] * a_[2][1] - a_[1][1] * a_[2][0]);
}

int NUVMathTransformation::GetInverse(NUVMathTransformation& inverse) const {
  NUVMathTransformation result;
  if (nuv_math_detail::Invert3x3(a_, result.a_) != 0) return 1;
  // y = A x + t gives x = A^-1 y - A^-1 t. Working in a local lets inverse be this same object.
  result.t_ = -result.Apply(t_);
  if (!std::isfinite(result.t_.SquareNorm())) return 1;
  inverse = result;
  return 0;
}

bool NUVMathTransformation::IsEqual(const NUVMathTransformation& o, double tolerance) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Negated so that a NaN difference counts as unequal.
      if (!(std::abs(a_[r][c] - o.a_[r][c]) <= tolerance)) return false;
    }
  return t_.IsEqual(o.t_, tolerance);
}

NUVMathTransformation operator*(const NUVMathTransformation& a, const NUVMathTransformation& b) {
  NUVMathTransformation r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.a_[i][j] = a.a_[i][0] * b.a_[0][j] + a.a_[i][1] * b.a_[1][j] + a.a_[i][2] * b.a_[2][j];
  // b acts first: a(b(x)) = A (B x + tb) + ta.
  r.t_ = a.Apply(b.t_) + a.t_;
  return r;
}
