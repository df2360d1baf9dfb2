#pragma once
// Points and vectors of 3D space, in double (model coordinates) and in float (graphics data).
// Include the header named after the class you use (NUVMathVector.h, NUVMathPointf.h, ...).
//
// Conventions shared by all four classes:
// - plain value types with public x, y, z;
// - point - point = vector, point + vector = point; points also add and scale so that barycentres
//   read naturally ((A + B + C) / 3);
// - float widens to double implicitly, double narrows to float only explicitly;
// - angles are in radians.

#include <cmath>
#include <numbers>

inline constexpr double NUVMathDefaultAngularTolerance = 1e-10;

namespace nuv_math_detail {

// Shared body of NUVMathVector and NUVMathVectorf (V is the concrete class).
template <class T, class V>
class Vector3 {
 public:
  T x{}, y{}, z{};

  constexpr Vector3() = default;
  constexpr Vector3(T ax, T ay, T az) : x(ax), y(ay), z(az) {}

  T GetX() const { return x; }
  T GetY() const { return y; }
  T GetZ() const { return z; }
  void SetX(T v) { x = v; }
  void SetY(T v) { y = v; }
  void SetZ(T v) { z = v; }
  void SetCoord(T ax, T ay, T az) { x = ax, y = ay, z = az; }
  // coords: three values.
  void SetCoord(const T* coords) { x = coords[0], y = coords[1], z = coords[2]; }
  void GetCoord(T& ax, T& ay, T& az) const { ax = x, ay = y, az = z; }
  void GetCoord(T* coords) const { coords[0] = x, coords[1] = y, coords[2] = z; }

  T SquareNorm() const { return x * x + y * y + z * z; }
  T Norm() const { return std::sqrt(SquareNorm()); }
  // True when the length is at most tolerance.
  bool IsNull(T tolerance = T(0)) const { return Norm() <= tolerance; }

  // Makes the vector unit length. Returns 0, or 1 when the vector is zero or not finite; the
  // vector is then left as it was.
  int Normalize() {
    const T n = Norm();
    if (!(n > T(0)) || !std::isfinite(n)) return 1;
    x /= n, y /= n, z /= n;
    return 0;
  }
  // Unit copy; a zero or non-finite vector is returned unchanged.
  V GetNormalized() const {
    V v = Self();
    v.Normalize();
    return v;
  }

  T Dot(const V& o) const { return x * o.x + y * o.y + z * o.z; }
  V Cross(const V& o) const { return V(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }

  // Parallel (same or opposite direction) when the sine of the angle between the two is at most
  // tolerance. A zero vector counts as parallel to every vector: it has no direction to differ by.
  bool IsParallel(const V& o, double tolerance = NUVMathDefaultAngularTolerance) const {
    const double n1 = Norm(), n2 = o.Norm();
    if (!(n1 > 0.0) || !(n2 > 0.0)) return true;
    return double(Cross(o).Norm()) <= tolerance * n1 * n2;
  }

  // Angle to o in [0, pi]; 0 when either vector is zero.
  double GetAngleTo(const V& o) const {
    const double s = Cross(o).Norm(), c = Dot(o);
    if (s == 0.0 && c == 0.0) return 0.0;
    return std::atan2(s, c);
  }
  // Angle from this vector to o, counter-clockwise when seen from the side reference points to,
  // in [0, 2 pi).
  double GetAngleTo(const V& o, const V& reference) const {
    const double a = GetAngleTo(o);
    if (double(Cross(o).Dot(reference)) < 0.0) return 2.0 * std::numbers::pi - a;
    return a;
  }

  bool IsEqual(const V& o, T tolerance = T(0)) const {
    return std::abs(x - o.x) <= tolerance && std::abs(y - o.y) <= tolerance &&
           std::abs(z - o.z) <= tolerance;
  }

  V& operator+=(const V& o) { return x += o.x, y += o.y, z += o.z, Self(); }
  V& operator-=(const V& o) { return x -= o.x, y -= o.y, z -= o.z, Self(); }
  V& operator*=(T s) { return x *= s, y *= s, z *= s, Self(); }
  V& operator/=(T s) { return x /= s, y /= s, z /= s, Self(); }

  friend V operator+(const V& a, const V& b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
  friend V operator-(const V& a, const V& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
  friend V operator-(const V& a) { return V(-a.x, -a.y, -a.z); }
  friend V operator*(const V& a, T s) { return V(a.x * s, a.y * s, a.z * s); }
  friend V operator*(T s, const V& a) { return V(a.x * s, a.y * s, a.z * s); }
  friend V operator/(const V& a, T s) { return V(a.x / s, a.y / s, a.z / s); }
  // Dot product.
  friend T operator*(const V& a, const V& b) { return a.Dot(b); }
  // Cross product (mind the low precedence of ^: parenthesise).
  friend V operator^(const V& a, const V& b) { return a.Cross(b); }
  friend bool operator==(const V& a, const V& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

 private:
  V& Self() { return static_cast<V&>(*this); }
  const V& Self() const { return static_cast<const V&>(*this); }
};

// Shared body of NUVMathPoint and NUVMathPointf (V is the matching vector class).
template <class T, class P, class V>
class Point3 {
 public:
  T x{}, y{}, z{};

  constexpr Point3() = default;
  constexpr Point3(T ax, T ay, T az) : x(ax), y(ay), z(az) {}

  T GetX() const { return x; }
  T GetY() const { return y; }
  T GetZ() const { return z; }
  void SetX(T v) { x = v; }
  void SetY(T v) { y = v; }
  void SetZ(T v) { z = v; }
  void SetCoord(T ax, T ay, T az) { x = ax, y = ay, z = az; }
  // coords: three values.
  void SetCoord(const T* coords) { x = coords[0], y = coords[1], z = coords[2]; }
  void GetCoord(T& ax, T& ay, T& az) const { ax = x, ay = y, az = z; }
  void GetCoord(T* coords) const { coords[0] = x, coords[1] = y, coords[2] = z; }

  T SquareDistanceTo(const P& o) const {
    const T dx = x - o.x, dy = y - o.y, dz = z - o.z;
    return dx * dx + dy * dy + dz * dz;
  }
  T DistanceTo(const P& o) const { return std::sqrt(SquareDistanceTo(o)); }

  bool IsEqual(const P& o, T tolerance = T(0)) const {
    return std::abs(x - o.x) <= tolerance && std::abs(y - o.y) <= tolerance &&
           std::abs(z - o.z) <= tolerance;
  }

  P& operator+=(const V& v) { return x += v.x, y += v.y, z += v.z, Self(); }
  P& operator-=(const V& v) { return x -= v.x, y -= v.y, z -= v.z, Self(); }

  friend V operator-(const P& a, const P& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
  friend P operator+(const P& a, const V& v) { return P(a.x + v.x, a.y + v.y, a.z + v.z); }
  friend P operator-(const P& a, const V& v) { return P(a.x - v.x, a.y - v.y, a.z - v.z); }
  // Affine combinations (barycentres, midpoints).
  friend P operator+(const P& a, const P& b) { return P(a.x + b.x, a.y + b.y, a.z + b.z); }
  friend P operator*(const P& a, T s) { return P(a.x * s, a.y * s, a.z * s); }
  friend P operator*(T s, const P& a) { return P(a.x * s, a.y * s, a.z * s); }
  friend P operator/(const P& a, T s) { return P(a.x / s, a.y / s, a.z / s); }
  friend bool operator==(const P& a, const P& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

 private:
  P& Self() { return static_cast<P&>(*this); }
};

}  // namespace nuv_math_detail

class NUVMathVector;
class NUVMathPoint;

class NUVMathVectorf : public nuv_math_detail::Vector3<float, NUVMathVectorf> {
 public:
  using Vector3::Vector3;
  constexpr NUVMathVectorf() = default;
  explicit NUVMathVectorf(const NUVMathVector& v);
};

class NUVMathVector : public nuv_math_detail::Vector3<double, NUVMathVector> {
 public:
  using Vector3::Vector3;
  constexpr NUVMathVector() = default;
  constexpr NUVMathVector(const NUVMathVectorf& v) : Vector3(v.x, v.y, v.z) {}
  explicit NUVMathVector(const NUVMathPoint& p);
};

class NUVMathPointf : public nuv_math_detail::Point3<float, NUVMathPointf, NUVMathVectorf> {
 public:
  using Point3::Point3;
  constexpr NUVMathPointf() = default;
  explicit NUVMathPointf(const NUVMathPoint& p);
  explicit constexpr NUVMathPointf(const NUVMathVectorf& v) : Point3(v.x, v.y, v.z) {}
};

class NUVMathPoint : public nuv_math_detail::Point3<double, NUVMathPoint, NUVMathVector> {
 public:
  using Point3::Point3;
  constexpr NUVMathPoint() = default;
  constexpr NUVMathPoint(const NUVMathPointf& p) : Point3(p.x, p.y, p.z) {}
  explicit constexpr NUVMathPoint(const NUVMathVector& v) : Point3(v.x, v.y, v.z) {}
};

inline NUVMathVectorf::NUVMathVectorf(const NUVMathVector& v)
    : Vector3(float(v.x), float(v.y), float(v.z)) {}
inline NUVMathVector::NUVMathVector(const NUVMathPoint& p) : Vector3(p.x, p.y, p.z) {}
inline NUVMathPointf::NUVMathPointf(const NUVMathPoint& p)
    : Point3(float(p.x), float(p.y), float(p.z)) {}

inline constexpr NUVMathPoint NUVMathO{0.0, 0.0, 0.0};
inline constexpr NUVMathVector NUVMathI{1.0, 0.0, 0.0};
inline constexpr NUVMathVector NUVMathJ{0.0, 1.0, 0.0};
inline constexpr NUVMathVector NUVMathK{0.0, 0.0, 1.0};
inline constexpr NUVMathPointf NUVMathOf{0.0f, 0.0f, 0.0f};
inline constexpr NUVMathVectorf NUVMathIf{1.0f, 0.0f, 0.0f};
inline constexpr NUVMathVectorf NUVMathJf{0.0f, 1.0f, 0.0f};
inline constexpr NUVMathVectorf NUVMathKf{0.0f, 0.0f, 1.0f};
