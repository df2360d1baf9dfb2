// Small value types shared by the raster library: vectors, matrices, boxes, colours and the
// status that every fallible call returns. Model coordinates are double precision.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace nuv::raster {

struct Vec3 {
  double x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
  constexpr bool operator==(const Vec3&) const = default;
};

constexpr Vec3 operator*(double s, const Vec3& v) {
  return v * s;
}
constexpr double Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vec3& v) {
  return std::sqrt(Dot(v, v));
}
// Zero vector for a zero (or non-finite) input.
Vec3 Normalized(const Vec3& v);
bool IsFinite(const Vec3& v);

struct Vec4 {
  double x = 0, y = 0, z = 0, w = 0;
};

// 4x4 matrix, column-vector convention: a point maps as M·p. Columns 0..2 are the images of the
// axes (U, V, W), column 3 the origin O. Stored column-major.
class Mat4 {
 public:
  constexpr Mat4() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  static constexpr Mat4 Identity() { return Mat4(); }
  // Builds [U V W O] with the last row (0 0 0 1).
  static Mat4 FromColumns(const Vec3& u, const Vec3& v, const Vec3& w, const Vec3& o);
  static Mat4 Translation(const Vec3& t);
  static Mat4 Scale(double sx, double sy, double sz);
  // Rotation by angle (radians) about an axis through the origin; identity for a zero axis.
  static Mat4 Rotation(const Vec3& axis, double angle);

  constexpr double operator()(int row, int col) const { return m_[col * 4 + row]; }
  constexpr double& operator()(int row, int col) { return m_[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(const Vec4& p) const {
    const double* m = m_.data();
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12] * p.w,
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13] * p.w,
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] * p.w,
            m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15] * p.w};
  }
  // Point (w = 1), no perspective divide.
  Vec3 TransformPoint(const Vec3& p) const {
    const double* m = m_.data();
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  // Direction (w = 0).
  Vec3 TransformVector(const Vec3& v) const {
    const double* m = m_.data();
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
  }
  // Inverse-transpose of the upper 3x3, for normals. Identity if singular.
  Mat4 NormalMatrix() const;
  // General inverse; false (and *this untouched in *out) if the matrix is singular.
  bool Inverse(Mat4* out) const;
  bool IsFinite() const;

  const std::array<double, 16>& data() const { return m_; }

 private:
  std::array<double, 16> m_;
};

// Axis-aligned box; empty until a point is added.
struct Box3 {
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  Vec3 min{kInf, kInf, kInf};
  Vec3 max{-kInf, -kInf, -kInf};

  bool IsEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
  void Add(const Vec3& p);
  Vec3 Center() const { return (min + max) * 0.5; }
  double Diagonal() const { return IsEmpty() ? 0.0 : Length(max - min); }
};

// A placement: origin and two axes; the third axis is x_axis × y_axis (right-handed).
struct Frame {
  Vec3 origin{0, 0, 0};
  Vec3 x_axis{1, 0, 0};
  Vec3 y_axis{0, 1, 0};
};

// Straight (not premultiplied) 8-bit colour; alpha 255 is opaque.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr bool operator==(const Rgba&) const = default;
};

// Result of a fallible call: ok, or failed with a reason a caller can show.
class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string reason) { return Status(std::move(reason)); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& reason() const { return reason_; }

 private:
  explicit Status(std::string reason) : ok_(false), reason_(std::move(reason)) {}
  bool ok_ = true;
  std::string reason_;
};

}  // namespace nuv::raster
