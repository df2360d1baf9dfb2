/*
 * Gives small value types for plane geometry that keep positions and displacements apart. Lengths
 * and products belong to the vector, so distances between double points are taken by subtracting
 * first and measuring the result. The two point classes convert into each other, which is why one
 * is declared early and one constructor is defined last.
 */
#pragma once
// Points and vectors of the plane: NUVMathVector2D and NUVMathPoint2D in double, NUVMathPoint2Df
// in float (2D graphics data). point - point = vector, point + vector = point.

#include <cmath>

class NUVMathVector2D {
 public:
  double x{}, y{};

  constexpr NUVMathVector2D() = default;
  constexpr NUVMathVector2D(double ax, double ay) : x(ax), y(ay) {}

  double GetX() const { return x; }
  double GetY() const { return y; }
  void SetCoord(double ax, double ay) { x = ax, y = ay; }

  double SquareNorm() const { return x * x + y * y; }
  double Norm() const { return std::sqrt(SquareNorm()); }
  // Returns 0, or 1 for a zero or non-finite vector, which is left as it was.
  int Normalize() {
    const double n = Norm();
    // The negated test also rejects a NaN length, which compares false with everything; isfinite
    // then stops an infinite one. Otherwise (3, 4) has length 5 and becomes (0.6, 0.8).
    if (!(n > 0.0) || !std::isfinite(n)) return 1;
    x /= n, y /= n;
    return 0;
  }
  double Dot(const NUVMathVector2D& o) const { return x * o.x + y * o.y; }
  // z component of the 3D cross product: positive when o is counter-clockwise from this.
  double Cross(const NUVMathVector2D& o) const { return x * o.y - y * o.x; }

  NUVMathVector2D& operator+=(const NUVMathVector2D& o) { return x += o.x, y += o.y, *this; }
  NUVMathVector2D& operator-=(const NUVMathVector2D& o) { return x -= o.x, y -= o.y, *this; }
  NUVMathVector2D& operator*=(double s) { return x *= s, y *= s, *this; }
  friend NUVMathVector2D operator+(const NUVMathVector2D& a, const NUVMathVector2D& b) {
    return {a.x + b.x, a.y + b.y};
  }
  friend NUVMathVector2D operator-(const NUVMathVector2D& a, const NUVMathVector2D& b) {
    return {a.x - b.x, a.y - b.y};
  }
  friend NUVMathVector2D operator-(const NUVMathVector2D& a) { return {-a.x, -a.y}; }
  friend NUVMathVector2D operator*(const NUVMathVector2D& a, double s) {
    return {a.x * s, a.y * s};
  }
  friend NUVMathVector2D operator*(double s, const NUVMathVector2D& a) {
    return {a.x * s, a.y * s};
  }
  // The divisor is not checked: zero gives infinities or NaN under IEEE arithmetic.
  friend NUVMathVector2D operator/(const NUVMathVector2D& a, double s) {
    return {a.x / s, a.y / s};
  }
  // Exact comparison without tolerance: 0.0 equals -0.0, and a vector holding NaN differs even
  // from itself.
  friend bool operator==(const NUVMathVector2D&, const NUVMathVector2D&) = default;
};

// Declared ahead because the converting constructor below takes it by reference.
class NUVMathPoint2Df;

class NUVMathPoint2D {
 public:
  double x{}, y{};

  constexpr NUVMathPoint2D() = default;
  constexpr NUVMathPoint2D(double ax, double ay) : x(ax), y(ay) {}
  constexpr NUVMathPoint2D(const NUVMathPoint2Df& p);

  double GetX() const { return x; }
  double GetY() const { return y; }
  void SetCoord(double ax, double ay) { x = ax, y = ay; }
  // From (0, 0) to (3, 4) this gives 25; comparing squares saves the root that DistanceTo takes.
  double SquareDistanceTo(const NUVMathPoint2D& o) const { return (*this - o).SquareNorm(); }
  double DistanceTo(const NUVMathPoint2D& o) const { return (*this - o).Norm(); }

  friend NUVMathVector2D operator-(const NUVMathPoint2D& a, const NUVMathPoint2D& b) {
    return {a.x - b.x, a.y - b.y};
  }
  friend NUVMathPoint2D operator+(const NUVMathPoint2D& a, const NUVMathVector2D& v) {
    return {a.x + v.x, a.y + v.y};
  }
  friend NUVMathPoint2D operator-(const NUVMathPoint2D& a, const NUVMathVector2D& v) {
    return {a.x - v.x, a.y - v.y};
  }
  friend bool operator==(const NUVMathPoint2D&, const NUVMathPoint2D&) = default;
};

class NUVMathPoint2Df {
 public:
  float x{}, y{};

  constexpr NUVMathPoint2Df() = default;
  constexpr NUVMathPoint2Df(float ax, float ay) : x(ax), y(ay) {}
  // Explicit because narrowing can lose digits: 16777217 becomes 16777216.
  explicit constexpr NUVMathPoint2Df(const NUVMathPoint2D& p) : x(float(p.x)), y(float(p.y)) {}

  float GetX() const { return x; }
  float GetY() const { return y; }
  void SetCoord(float ax, float ay) { x = ax, y = ay; }
  // Unlike the double version, hypot avoids overflow when the differences are squared.
  float DistanceTo(const NUVMathPoint2Df& o) const { return std::hypot(x - o.x, y - o.y); }
  friend bool operator==(const NUVMathPoint2Df&, const NUVMathPoint2Df&) = default;
};

// Reading p.x needs the complete float class, so the body stands here; constexpr makes it
// implicitly inline, and widening to double is exact.
constexpr NUVMathPoint2D::NUVMathPoint2D(const NUVMathPoint2Df& p) : x(p.x), y(p.y) {}
