#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "NUVMath3DCoordinates.h"

// An ordered list of 3D points (for example the control points of a curve). Indices count
// from 0 and are bounds-checked.
class NUVMathSetOfPoints {
 public:
  NUVMathSetOfPoints() = default;
  explicit NUVMathSetOfPoints(std::vector<NUVMathPoint> points) : points_(std::move(points)) {}
  // xyz: count points of three doubles each; nothing is read when xyz is null or count < 1.
  NUVMathSetOfPoints(int count, const double* xyz);

  int GetNumberOfPoints() const { return int(points_.size()); }
  // Returns 0, or 1 when index is outside the set (p unchanged).
  int GetPoint(int index, NUVMathPoint& p) const {
    if (index < 0 || index >= GetNumberOfPoints()) return 1;
    p = points_[size_t(index)];
    return 0;
  }
  // Returns 0, or 1 when index is outside the set.
  int SetPoint(int index, const NUVMathPoint& p) {
    if (index < 0 || index >= GetNumberOfPoints()) return 1;
    points_[size_t(index)] = p;
    return 0;
  }
  void AddPoint(const NUVMathPoint& p) { points_.push_back(p); }
  const std::vector<NUVMathPoint>& GetPoints() const { return points_; }

 private:
  std::vector<NUVMathPoint> points_;
};
