// Exact orientation test: a floating-point evaluation with a forward error bound decides almost
// every call; only near-collinear triples fall through to the exact expansion.
#pragma once

#include "nuv/tess/rings.h"

namespace nuv::tess::detail {

// Coordinates up to this magnitude keep every product of the exact path finite.
inline constexpr double kMaxCoordinate = 1e100;

int OrientationExact(const Point2& a, const Point2& b, const Point2& c);

inline int Orient(const Point2& a, const Point2& b, const Point2& c) {
  // (3 + 16 eps) eps with eps = 2^-53: the bound for (a - c) x (b - c) evaluated in doubles.
  constexpr double kErrBound = (3.0 + 16.0 * 0x1p-53) * 0x1p-53;
  const double detLeft = (a.x - c.x) * (b.y - c.y);
  const double detRight = (a.y - c.y) * (b.x - c.x);
  const double det = detLeft - detRight;
  double detSum;
  if (detLeft > 0) {
    if (detRight <= 0) return det > 0 ? 1 : (det < 0 ? -1 : 0);
    detSum = detLeft + detRight;
  } else if (detLeft < 0) {
    if (detRight >= 0) return det > 0 ? 1 : (det < 0 ? -1 : 0);
    detSum = -detLeft - detRight;
  } else {
    return det > 0 ? 1 : (det < 0 ? -1 : 0);
  }
  const double bound = kErrBound * detSum;
  if (det >= bound || -det >= bound) return det > 0 ? 1 : -1;
  return OrientationExact(a, b, c);
}

}  // namespace nuv::tess::detail
