#pragma once
#include "NUVMath3DCoordinates.h"

// A plane given by an origin and two directions (first, second). The directions need not be unit
// length nor orthogonal: parameters (u, v) always mean origin + u * first + v * second. Its normal
// is first x second, normalised. When the two directions are parallel or zero the plane is
// degenerate: IsValid() is false, the normal is zero and Project fails.
class NUVMathPlane {
 public:
  // The xy plane through the origin.
  NUVMathPlane() : first_(NUVMathI), second_(NUVMathJ) {}
  NUVMathPlane(const NUVMathPoint& origin, const NUVMathVector& first, const NUVMathVector& second)
      : origin_(origin), first_(first), second_(second) {}
  // The plane through origin with the given normal; its directions are made unit, orthogonal and
  // such that first x second points along the normal. A zero normal gives zero directions.
  NUVMathPlane(const NUVMathPoint& origin, const NUVMathVector& normal);
  // The plane through a, b and c: origin a, directions b - a and c - a.
  NUVMathPlane(const NUVMathPoint& a, const NUVMathPoint& b, const NUVMathPoint& c)
      : origin_(a), first_(b - a), second_(c - a) {}

  const NUVMathPoint& GetOrigin() const { return origin_; }
  void GetOrigin(NUVMathPoint& origin) const { origin = origin_; }
  void GetDirections(NUVMathVector& first, NUVMathVector& second) const {
    first = first_, second = second_;
  }
  const NUVMathVector& GetFirstDirection() const { return first_; }
  const NUVMathVector& GetSecondDirection() const { return second_; }
  void SetOrigin(const NUVMathPoint& origin) { origin_ = origin; }
  void SetDirections(const NUVMathVector& first, const NUVMathVector& second) {
    first_ = first, second_ = second;
  }

  bool IsValid() const;
  // Unit normal, zero for a degenerate plane.
  NUVMathVector GetNormal() const;
  void GetNormal(NUVMathVector& normal) const { normal = GetNormal(); }

  NUVMathPoint EvalPoint(double u, double v) const { return origin_ + first_ * u + second_ * v; }
  void EvalPoint(double u, double v, NUVMathPoint& p) const { p = EvalPoint(u, v); }

  // Parameters of the orthogonal projection of p. Returns 0, or 1 for a degenerate plane
  // (u and v are then 0).
  int Project(const NUVMathPoint& p, double& u, double& v) const;
  // The orthogonal projection of p; the origin for a degenerate plane.
  NUVMathPoint Project(const NUVMathPoint& p) const;

  // Positive on the side the normal points to; 0 for a degenerate plane.
  double SignedDistanceTo(const NUVMathPoint& p) const { return (p - origin_).Dot(GetNormal()); }
  double DistanceTo(const NUVMathPoint& p) const { return std::abs(SignedDistanceTo(p)); }

 private:
  NUVMathPoint origin_;
  NUVMathVector first_, second_;
};
