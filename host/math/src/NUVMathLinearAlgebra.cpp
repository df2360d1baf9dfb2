/*
 * Multiplies a rows-by-columns matrix by a vector and solves square linear systems. Solve copies
 * the matrix and its right-hand sides into one augmented array, reduces that to upper triangular
 * form with row pivoting, then substitutes backwards for each right-hand side. The matrix itself
 * is not modified, so it can be solved against again. The vector overload checks sizes and passes
 * on to the pointer one.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "NUVMathMxNMatrix.h"
#include "NUVMathNxNMatrix.h"

NUVMathMxNMatrix::NUVMathMxNMatrix(int rows, int columns) {
  if (rows <= 0 || columns <= 0) return;
  rows_ = rows;
  columns_ = columns;
  values_.assign(size_t(rows) * size_t(columns), 0.0);
}

// x holds one value per column and y one per row. y is written while x is still being read, so the
// two must not overlap.
int NUVMathMxNMatrix::Multiply(const double* x, double* y) const {
  if (x == nullptr || y == nullptr) return 1;
  for (int r = 0; r < rows_; ++r) {
    double sum = 0.0;
    for (int c = 0; c < columns_; ++c) sum += values_[Index(r, c)] * x[c];
    y[r] = sum;
  }
  return 0;
}

// Returns 0, 1 for a singular or non-finite system, 2 for bad arguments. Solution is written only
// on success and may be the same buffer as rhs.
int NUVMathNxNMatrix::Solve(const double* rhs, double* solution, int rhsCount) const {
  const int n = rows_;
  if (n <= 0 || rhs == nullptr || solution == nullptr || rhsCount < 1) return 2;
  const size_t width = size_t(n) + size_t(rhsCount);
  // Augmented copy [M | B], one row per equation.
  std::vector<double> a(size_t(n) * width);
  double largest = 0.0;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      a[size_t(r) * width + size_t(c)] = values_[Index(r, c)];
      largest = std::max(largest, std::abs(values_[Index(r, c)]));
    }
    // Right-hand sides lie one after another in rhs: for n = 2, the second starts at rhs[2].
    // Solutions use the same layout.
    for (int k = 0; k < rhsCount; ++k)
      a[size_t(r) * width + size_t(n) + size_t(k)] = rhs[size_t(k) * size_t(n) + size_t(r)];
  }
  if (!std::isfinite(largest) || largest == 0.0) return 1;
  const double tiny = double(n) * std::numeric_limits<double>::epsilon() * largest;
  auto at = [&](int r, size_t c) -> double& { return a[size_t(r) * width + c]; };
  for (int col = 0; col < n; ++col) {
    // Taking the largest entry keeps the factors f at most 1 in size and gets past a zero on the
    // diagonal, as in the rows (0, 1) and (2, 0).
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::abs(at(r, size_t(col))) > std::abs(at(pivot, size_t(col)))) pivot = r;
    if (!(std::abs(at(pivot, size_t(col))) > tiny)) return 1;
    if (pivot != col)
      for (size_t c = 0; c < width; ++c) std::swap(at(pivot, c), at(col, c));
    for (int r = col + 1; r < n; ++r) {
      const double f = at(r, size_t(col)) / at(col, size_t(col));
      if (f == 0.0) continue;
      for (size_t c = size_t(col); c < width; ++c) at(r, c) -= f * at(col, c);
    }
  }
  std::vector<double> x(size_t(n) * size_t(rhsCount));
  for (int k = 0; k < rhsCount; ++k) {
    const size_t b = size_t(n) + size_t(k);
    // Runs from the last row up, since each row needs the unknowns after it.
    for (int r = n - 1; r >= 0; --r) {
      double sum = at(r, b);
      for (int c = r + 1; c < n; ++c)
        sum -= at(r, size_t(c)) * x[size_t(k) * size_t(n) + size_t(c)];
      const double value = sum / at(r, size_t(r));
      if (!std::isfinite(value)) return 1;
      x[size_t(k) * size_t(n) + size_t(r)] = value;
    }
  }
  std::copy(x.begin(), x.end(), solution);
  return 0;
}

int NUVMathNxNMatrix::Solve(const std::vector<double>& rhs, std::vector<double>& solution) const {
  if (rows_ <= 0 || int(rhs.size()) != rows_) return 2;
  std::vector<double> x(rhs.size());
  const int status = Solve(rhs.data(), x.data(), 1);
  if (status == 0) solution = std::move(x);
  return status;
}
