#pragma once
#include "NUVMath3DCoordinates.h"

// A vector kept at unit length when built. Built from a zero or non-finite vector it stays as
// given, and IsValid() tells the caller (there is no direction to invent). Arithmetic gives plain
// NUVMathVector results.
class NUVMathDirection : public NUVMathVector {
 public:
  NUVMathDirection() : NUVMathVector(1.0, 0.0, 0.0) {}
  NUVMathDirection(double ax, double ay, double az) : NUVMathVector(ax, ay, az) { Normalize(); }
  NUVMathDirection(const NUVMathVector& v) : NUVMathVector(v) { Normalize(); }

  bool IsValid() const { return std::abs(SquareNorm() - 1.0) <= 1e-12; }
};
