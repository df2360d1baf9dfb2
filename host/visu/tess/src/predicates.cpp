#include "predicates.h"

#include <cmath>

namespace nuv::tess::detail {
namespace {

// Knuth's two-sum: s + err == a + b exactly.
inline void TwoSum(double a, double b, double& s, double& err) {
  s = a + b;
  const double bVirtual = s - a;
  const double aVirtual = s - bVirtual;
  err = (a - aVirtual) + (b - bVirtual);
}

// Adds b to the expansion e (non-overlapping components, increasing magnitude, no zeros) in place.
inline int GrowExpansion(double* e, int length, double b) {
  double q = b;
  int out = 0;
  for (int i = 0; i < length; ++i) {
    double sum;
    double err;
    TwoSum(q, e[i], sum, err);
    q = sum;
    if (err != 0) e[out++] = err;
  }
  if (q != 0) e[out++] = q;
  return out;
}

}  // namespace

int OrientationExact(const Point2& a, const Point2& b, const Point2& c) {
  // (a - c) x (b - c) expanded into six products, each split exactly into product and error.
  const double factors[6][2] = {{a.x, b.y},  {-a.x, c.y}, {-c.x, b.y},
                                {-a.y, b.x}, {a.y, c.x},  {b.x, c.y}};
  double expansion[13];
  int length = 0;
  for (const auto& f : factors) {
    const double p = f[0] * f[1];
    const double err = std::fma(f[0], f[1], -p);
    length = GrowExpansion(expansion, length, err);
    length = GrowExpansion(expansion, length, p);
  }
  if (length == 0) return 0;
  const double top = expansion[length - 1];
  return top > 0 ? 1 : (top < 0 ? -1 : 0);
}

}  // namespace nuv::tess::detail
