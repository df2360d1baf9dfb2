// Small value types shared by the slicer's headers.
#pragma once

#include <array>

namespace nuv::slicer {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Affine map in the column-vector convention: p' = M·p. Stored column-major: element (row r,
// column c) is m[4 * c + r], so columns 0-2 are the images of the axes and column 3 is the
// origin. The last row must be exactly (0, 0, 0, 1).
struct Mat4d {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4d Identity() { return {}; }
  static Mat4d FromColumns(const Vec3& u, const Vec3& v, const Vec3& w, const Vec3& origin) {
    Mat4d r;
    r.m = {u.x, u.y, u.z, 0, v.x, v.y, v.z, 0, w.x, w.y, w.z, 0, origin.x, origin.y, origin.z, 1};
    return r;
  }
  double operator()(int row, int col) const { return m[4 * col + row]; }
  double& operator()(int row, int col) { return m[4 * col + row]; }
};

enum class Status {
  kOk,
  kInvalidInput,  // malformed arrays, a non-affine or non-finite matrix, a degenerate face
  kOutOfMemory,
  kInternalError,  // a fault of the slicer itself; the message says what
};

}  // namespace nuv::slicer
