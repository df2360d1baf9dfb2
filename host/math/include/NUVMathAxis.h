#pragma once
#include "NUVMath3DCoordinates.h"

// An axis system: an origin and three directions (first, second, third). As a placement it maps
// local (x, y, z) to origin + x * first + y * second + z * third. The default axis is the world
// frame: origin (0, 0, 0), directions (1, 0, 0), (0, 1, 0), (0, 0, 1).
//
// Stored as twelve doubles in the order first, second, third direction, then origin
// (GetValues / SetValues). Directions are kept as given; IsOrthonormal, IsDirect and
// Orthonormalize let callers insist on a sound frame.
class NUVMathAxis {
 public:
  NUVMathAxis() : first_(NUVMathI), second_(NUVMathJ), third_(NUVMathK) {}
  // The world directions at another origin.
  explicit NUVMathAxis(const NUVMathPoint& origin)
      : origin_(origin), first_(NUVMathI), second_(NUVMathJ), third_(NUVMathK) {}
  NUVMathAxis(const NUVMathPoint& origin, const NUVMathVector& first, const NUVMathVector& second,
              const NUVMathVector& third)
      : origin_(origin), first_(first), second_(second), third_(third) {}
  // values: twelve doubles, first, second, third direction, origin.
  explicit NUVMathAxis(const double* values) { SetValues(values); }

  void GetValues(double* values) const {
    first_.GetCoord(values);
    second_.GetCoord(values + 3);
    third_.GetCoord(values + 6);
    origin_.GetCoord(values + 9);
  }
  void SetValues(const double* values) {
    first_.SetCoord(values);
    second_.SetCoord(values + 3);
    third_.SetCoord(values + 6);
    origin_.SetCoord(values + 9);
  }

  const NUVMathPoint& GetOrigin() const { return origin_; }
  const NUVMathVector& GetFirstDirection() const { return first_; }
  const NUVMathVector& GetSecondDirection() const { return second_; }
  const NUVMathVector& GetThirdDirection() const { return third_; }
  void GetOrigin(NUVMathPoint& origin) const { origin = origin_; }
  void GetFirstDirection(NUVMathVector& v) const { v = first_; }
  void GetSecondDirection(NUVMathVector& v) const { v = second_; }
  void GetThirdDirection(NUVMathVector& v) const { v = third_; }
  void GetDirections(NUVMathVector& first, NUVMathVector& second, NUVMathVector& third) const {
    first = first_, second = second_, third = third_;
  }

  void SetOrigin(const NUVMathPoint& origin) { origin_ = origin; }
  void SetFirstDirection(const NUVMathVector& v) { first_ = v; }
  void SetSecondDirection(const NUVMathVector& v) { second_ = v; }
  void SetThirdDirection(const NUVMathVector& v) { third_ = v; }
  void SetDirections(const NUVMathVector& first, const NUVMathVector& second,
                     const NUVMathVector& third) {
    first_ = first, second_ = second, third_ = third;
  }

  // Unit, mutually orthogonal directions, within tolerance.
  bool IsOrthonormal(double tolerance = 1e-9) const;
  // Right-handed: (first x second) . third > 0.
  bool IsDirect() const { return first_.Cross(second_).Dot(third_) > 0.0; }
  // Makes the frame orthonormal and right-handed: first keeps its line, second stays in the plane
  // of first and second (on the same side), third := first x second. Returns 0, or 1 when first
  // and second are zero or parallel; the axis is then left as it was.
  int Orthonormalize();

  bool IsEqual(const NUVMathAxis& o, double tolerance = 0.0) const {
    return origin_.IsEqual(o.origin_, tolerance) && first_.IsEqual(o.first_, tolerance) &&
           second_.IsEqual(o.second_, tolerance) && third_.IsEqual(o.third_, tolerance);
  }

 private:
  NUVMathPoint origin_;
  NUVMathVector first_, second_, third_;
};
