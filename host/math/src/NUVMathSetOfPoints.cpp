/*
 * Holds ordered points, in 3D or in any dimension, and estimates the parameters and derivatives
 * for a curve fit. The N-dimensional set keeps its coordinates in one flat array, point i starting
 * at i * dimension, and adds whole points only, so the size stays a multiple of the dimension.
 * ComputeParameters comes first and its result feeds ComputeDerivatives, which refuses the equal
 * parameters that coinciding points produce.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "NUVMathSetOfPoints.h"
#include "NUVMathSetOfPointsND.h"

NUVMathSetOfPoints::NUVMathSetOfPoints(int count, const double* xyz) {
  if (xyz == nullptr || count < 1) return;
  points_.reserve(size_t(count));
  for (int i = 0; i < count; ++i) points_.emplace_back(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
}

// The lower bound of 1 also keeps GetNumberOfPoints from dividing by zero.
NUVMathSetOfPointsND::NUVMathSetOfPointsND(int dimension) : dimension_(std::max(dimension, 1)) {}

NUVMathSetOfPointsND::NUVMathSetOfPointsND(int dimension, int count, const double* coordinates)
    : NUVMathSetOfPointsND(dimension) {
  if (coordinates == nullptr || count < 1) return;
  // Uses the clamped dimension_, not the argument: a dimension of 0 with count 5 reads five
  // doubles.
  coordinates_.assign(coordinates, coordinates + size_t(count) * size_t(dimension_));
}

void NUVMathSetOfPointsND::AddPoint(const double* coordinates) {
  if (coordinates == nullptr) return;
  coordinates_.insert(coordinates_.end(), coordinates, coordinates + dimension_);
}

int NUVMathSetOfPointsND::GetPoint(int index, double* coordinates) const {
  if (coordinates == nullptr || index < 0 || index >= GetNumberOfPoints()) return 1;
  const auto first = coordinates_.begin() + std::ptrdiff_t(index) * dimension_;
  std::copy(first, first + dimension_, coordinates);
  return 0;
}

// A failed read leaves the cursor in place, so a point added after the end was reached is returned
// by the next call.
int NUVMathSetOfPointsND::GetNextPoint(double* coordinates) {
  if (GetPoint(cursor_, coordinates) != 0) return 1;
  ++cursor_;
  return 0;
}

int NUVMathSetOfPointsND::ComputeParameters(std::vector<double>& parameters) const {
  const int n = GetNumberOfPoints();
  parameters.assign(size_t(n), 0.0);
  if (n == 0) return 1;
  int status = 0;
  const size_t d = size_t(dimension_);
  for (size_t i = 1; i < size_t(n); ++i) {
    double square = 0.0;
    for (size_t c = 0; c < d; ++c) {
      const double delta = coordinates_[i * d + c] - coordinates_[(i - 1) * d + c];
      square += delta * delta;
    }
    const double chord = std::sqrt(square);
    // The loop goes on after a coincidence, so parameters is complete even with status 2: (0, 0),
    // (3, 4), (3, 4) gives 0, 5, 5. A NaN chord is reported the same way.
    if (!(chord > 0.0)) status = 2;
    parameters[i] = parameters[i - 1] + chord;
  }
  return status;
}

int NUVMathSetOfPointsND::ComputeDerivatives(const std::vector<double>& parameters,
                                             std::vector<double>& derivatives) const {
  const size_t n = size_t(GetNumberOfPoints());
  if (parameters.size() != n || n == 0) return 1;
  for (size_t i = 1; i < n; ++i)
    if (!(parameters[i] > parameters[i - 1]) || !std::isfinite(parameters[i])) return 2;
  const size_t d = size_t(dimension_);
  std::vector<double> out(n * d, 0.0);
  auto p = [&](size_t i, size_t c) { return coordinates_[i * d + c]; };
  // Slope of chord i (from point i to point i + 1).
  auto slope = [&](size_t i, size_t c) {
    return (p(i + 1, c) - p(i, c)) / (parameters[i + 1] - parameters[i]);
  };
  // A single point matches neither branch and keeps its zero derivative.
  if (n == 2) {
    for (size_t c = 0; c < d; ++c) out[c] = out[d + c] = slope(0, c);
  } else if (n >= 3) {
    // Derivatives of the parabola through three consecutive points (exact on quadratics).
    for (size_t i = 1; i + 1 < n; ++i) {
      // Each slope is weighted by the other interval's length, so the shorter chord counts more.
      // For t^2 at t = 0, 1, 3 the slopes are 1 and 4, and (2 * 1 + 1 * 4) / 3 = 2, the exact
      // derivative at 1.
      const double h0 = parameters[i] - parameters[i - 1], h1 = parameters[i + 1] - parameters[i];
      for (size_t c = 0; c < d; ++c)
        out[i * d + c] = (h1 * slope(i - 1, c) + h0 * slope(i, c)) / (h0 + h1);
    }
    // The end points have one neighbour, so the parabola of the nearest three points is
    // differentiated at its end. In the same example this gives (4 * 1 - 1 * 4) / 3 = 0 at the
    // start and (5 * 4 - 2 * 1) / 3 = 6 at the end.
    const double a0 = parameters[1] - parameters[0], a1 = parameters[2] - parameters[1];
    const double b0 = parameters[n - 2] - parameters[n - 3],
                 b1 = parameters[n - 1] - parameters[n - 2];
    for (size_t c = 0; c < d; ++c) {
      out[c] = ((2.0 * a0 + a1) * slope(0, c) - a0 * slope(1, c)) / (a0 + a1);
      out[(n - 1) * d + c] = ((2.0 * b1 + b0) * slope(n - 2, c) - b1 * slope(n - 3, c)) / (b0 + b1);
    }
  }
  derivatives = std::move(out);
  return 0;
}
