/*
 * Computes bounding spheres with a float centre and radius around double precision input. A set of
 * points gives a sphere centred on its box; spheres can then grow by a point or another sphere, be
 * tested for containment, or be moved by a matrix. Whenever a centre is rounded to float, the
 * radius is measured again from the rounded centre and CoveringRadius rounds it up, so that
 * narrowing does not shrink the sphere.
 */
#include "NUV3DBoundingSphere.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Finite(const NUVMathPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The float radius that covers distance d from the float centre.
float CoveringRadius(double d) {
  float r = static_cast<float>(d);
  // The conversion rounds to nearest and may fall short: 0.7 becomes about 0.69999999, so the next
  // float up, about 0.70000005, is taken.
  if (double(r) < d) r = std::nextafter(r, std::numeric_limits<float>::infinity());
  return r;
}

template <class PointAt>
NUV3DBoundingSphere SphereOf(std::size_t n, const PointAt& at) {
  bool any = false;
  NUVMathPoint lo, hi;
  for (std::size_t i = 0; i < n; ++i) {
    const NUVMathPoint p = at(i);
    // Points with an infinite or NaN coordinate are left out here and in the second pass, as one
    // of them would spoil the box and the radius. With no finite point the result is a default
    // sphere.
    if (!Finite(p)) continue;
    if (!any) {
      lo = hi = p;
      any = true;
      continue;
    }
    lo = NUVMathPoint(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = NUVMathPoint(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  if (!any) return {};
  // For (0,0,0), (4,0,0) and (0,2,0) the box centre is (2,1,0) and the largest square distance 5,
  // so the radius is about 2.236.
  const NUVMathPointf c(NUVMathPoint((lo + hi) * 0.5));
  const NUVMathPoint cd(c);
  // One root for the farthest point: the root is monotonic and correctly rounded, so this is
  // the largest of the distances exactly.
  double r2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const NUVMathPoint p = at(i);
    if (Finite(p)) r2 = std::max(r2, cd.SquareDistanceTo(p));
  }
  return NUV3DBoundingSphere(c, CoveringRadius(std::sqrt(r2)));
}

}  // namespace

NUV3DBoundingSphere NUV3DBoundingSphere::FromPoints(std::span<const NUVMathPoint> points) {
  return SphereOf(points.size(), [&](std::size_t i) { return points[i]; });
}

NUV3DBoundingSphere NUV3DBoundingSphere::FromPositions(std::span<const double> xyz) {
  // One or two values left over after the last full triple are ignored.
  return SphereOf(xyz.size() / 3, [&](std::size_t i) {
    return NUVMathPoint(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
  });
}

bool NUV3DBoundingSphere::Contains(const NUVMathPoint& p, double tolerance) const {
  if (empty_) return false;
  return NUVMathPoint(center_).DistanceTo(p) <= double(radius_) + tolerance;
}

bool NUV3DBoundingSphere::Contains(const NUV3DBoundingSphere& o, double tolerance) const {
  // An empty sphere lies in every sphere, even in another empty one, so this test comes before the
  // one on empty_.
  if (o.empty_) return true;
  if (empty_) return false;
  return NUVMathPoint(center_).DistanceTo(NUVMathPoint(o.center_)) + double(o.radius_) <=
         double(radius_) + tolerance;
}

void NUV3DBoundingSphere::AddSphere(const NUV3DBoundingSphere& o) {
  if (o.empty_ || Contains(o)) return;
  if (empty_ || o.Contains(*this)) {
    // The extent is taken over from o, but the flag stays that of this sphere.
    const int flag = flag_;
    *this = o;
    flag_ = flag;
    return;
  }
  const NUVMathPoint c1(center_), c2(o.center_);
  const NUVMathVector d = c2 - c1;
  const double dist = d.Norm();
  // Neither sphere contains the other here, so the new one spans both far ends. Centres at x = 0
  // and 10 with radii 2 and 1 give r = 6.5 and a centre at 4.5, which reaches from -2 to 11.
  const double r = (dist + radius_ + o.radius_) * 0.5;
  const NUVMathPoint c = c1 + d * ((r - radius_) / dist);
  const NUVMathPointf cf(c);
  // Cover both spheres from the rounded centre.
  const double need = std::max(NUVMathPoint(cf).DistanceTo(c1) + radius_,
                               NUVMathPoint(cf).DistanceTo(c2) + o.radius_);
  center_ = cf;
  radius_ = CoveringRadius(need);
}

void NUV3DBoundingSphere::AddPoint(const NUVMathPoint& p) {
  if (!Finite(p)) return;
  // The point enters as a sphere at its float position whose radius is the rounding error, 0 when
  // the coordinates fit a float exactly.
  AddSphere(NUV3DBoundingSphere(NUVMathPointf(p),
                                CoveringRadius(NUVMathPoint(NUVMathPointf(p)).DistanceTo(p))));
}

NUV3DBoundingSphere NUV3DBoundingSphere::Transformed(const NUV4x4Matrix& m) const {
  if (empty_) return *this;
  const NUVMathPoint c = m.Apply(NUVMathPoint(center_));
  // The largest stretch of the linear part: the longest column when the columns are orthogonal
  // (rigid motions, uniform scales), else the Frobenius norm, which bounds it.
  NUVMathVector col[3];
  for (int j = 0; j < 3; ++j) col[j] = NUVMathVector(m.Get(0, j), m.Get(1, j), m.Get(2, j));
  double scale = 0.0, frobenius = 0.0;
  for (const NUVMathVector& c3 : col) {
    scale = std::max(scale, c3.Norm());
    frobenius += c3.SquareNorm();
  }
  // Relative to the square of the longest column, so that the test for right angles does not
  // depend on the scale of the matrix.
  const double tol = 1e-12 * scale * scale;
  // A shear with columns (1,0,0), (1,1,0), (0,0,1) stretches by about 1.618, more than its longest
  // column, 1.414; the Frobenius norm gives 2 and covers it.
  if (std::abs(col[0].Dot(col[1])) > tol || std::abs(col[0].Dot(col[2])) > tol ||
      std::abs(col[1].Dot(col[2])) > tol)
    scale = std::sqrt(frobenius);
  const NUVMathPointf cf(c);
  const double need = NUVMathPoint(cf).DistanceTo(c) + double(radius_) * scale;
  NUV3DBoundingSphere s(cf, CoveringRadius(need), flag_);
  return s;
}
