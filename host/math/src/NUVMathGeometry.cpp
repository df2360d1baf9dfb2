#include <cmath>

#include "NUVMathAxis.h"
#include "NUVMathPlane.h"

namespace {

// Sine of the angle below which two directions count as parallel.
constexpr double kFlatSine = 1e-12;

}  // namespace

NUVMathPlane::NUVMathPlane(const NUVMathPoint& origin, const NUVMathVector& normal)
    : origin_(origin) {
  NUVMathVector n = normal;
  if (n.Normalize() != 0) return;
  // Start from the world axis least aligned with the normal so the frame is well conditioned;
  // a normal along z then gives the world x and y directions.
  NUVMathVector helper = NUVMathI;
  if (std::abs(n.y) < std::abs(n.x) && std::abs(n.y) <= std::abs(n.z))
    helper = NUVMathJ;
  else if (std::abs(n.z) < std::abs(n.x) && std::abs(n.z) < std::abs(n.y))
    helper = NUVMathK;
  first_ = helper - n * n.Dot(helper);
  first_.Normalize();
  second_ = n.Cross(first_);
}

bool NUVMathPlane::IsValid() const {
  const double cross = first_.Cross(second_).SquareNorm();
  const double scale = first_.SquareNorm() * second_.SquareNorm();
  return std::isfinite(cross) && cross > 0.0 && cross > kFlatSine * kFlatSine * scale;
}

NUVMathVector NUVMathPlane::GetNormal() const {
  if (!IsValid()) return NUVMathVector();
  return first_.Cross(second_).GetNormalized();
}

int NUVMathPlane::Project(const NUVMathPoint& p, double& u, double& v) const {
  u = v = 0.0;
  if (!IsValid()) return 1;
  // Normal equations of min |w - u first - v second|: exact for skewed directions too.
  const NUVMathVector w = p - origin_;
  const double a = first_.SquareNorm(), b = first_.Dot(second_), c = second_.SquareNorm();
  const double r1 = w.Dot(first_), r2 = w.Dot(second_);
  const double det = a * c - b * b;
  if (!(det > 0.0)) return 1;
  u = (r1 * c - r2 * b) / det;
  v = (a * r2 - b * r1) / det;
  return 0;
}

NUVMathPoint NUVMathPlane::Project(const NUVMathPoint& p) const {
  double u = 0.0, v = 0.0;
  Project(p, u, v);
  return EvalPoint(u, v);
}

bool NUVMathAxis::IsOrthonormal(double tolerance) const {
  return std::abs(first_.Norm() - 1.0) <= tolerance &&
         std::abs(second_.Norm() - 1.0) <= tolerance &&
         std::abs(third_.Norm() - 1.0) <= tolerance && std::abs(first_.Dot(second_)) <= tolerance &&
         std::abs(first_.Dot(third_)) <= tolerance && std::abs(second_.Dot(third_)) <= tolerance;
}

int NUVMathAxis::Orthonormalize() {
  NUVMathVector f = first_;
  if (f.Normalize() != 0) return 1;
  const double secondNorm = second_.Norm();
  NUVMathVector s = second_ - f * f.Dot(second_);
  if (!std::isfinite(secondNorm) || !(s.Norm() > kFlatSine * secondNorm) || s.Normalize() != 0)
    return 1;
  first_ = f;
  second_ = s;
  third_ = f.Cross(s);
  return 0;
}
