#pragma once
#include "NUVMath3DCoordinates.h"

// An infinite line: an origin and a direction (not necessarily of unit length). A line whose
// direction is zero degenerates to its origin: distances and projections then refer to the origin.
class NUVMathLine {
 public:
  // The x axis.
  NUVMathLine() : direction_(NUVMathI) {}
  NUVMathLine(const NUVMathPoint& origin, const NUVMathVector& direction)
      : origin_(origin), direction_(direction) {}
  // The line through a and b, directed from a to b.
  NUVMathLine(const NUVMathPoint& a, const NUVMathPoint& b) : origin_(a), direction_(b - a) {}

  const NUVMathPoint& GetOrigin() const { return origin_; }
  void GetOrigin(NUVMathPoint& origin) const { origin = origin_; }
  const NUVMathVector& GetDirection() const { return direction_; }
  void GetDirection(NUVMathVector& direction) const { direction = direction_; }
  void SetOrigin(const NUVMathPoint& origin) { origin_ = origin; }
  void SetDirection(const NUVMathVector& direction) { direction_ = direction; }

  bool IsValid() const { return direction_.SquareNorm() > 0.0; }

  // origin + t * direction.
  NUVMathPoint EvalPoint(double t) const { return origin_ + direction_ * t; }
  // Parameter of the foot of p on the line (0 for a degenerate line).
  double GetParameter(const NUVMathPoint& p) const {
    const double dd = direction_.SquareNorm();
    return dd > 0.0 ? (p - origin_).Dot(direction_) / dd : 0.0;
  }
  NUVMathPoint Project(const NUVMathPoint& p) const { return EvalPoint(GetParameter(p)); }
  double SquareDistanceTo(const NUVMathPoint& p) const { return Project(p).SquareDistanceTo(p); }
  double DistanceTo(const NUVMathPoint& p) const { return Project(p).DistanceTo(p); }

 private:
  NUVMathPoint origin_;
  NUVMathVector direction_;
};
