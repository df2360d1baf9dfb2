#pragma once
#include <vector>

#include "NUVMathMxNMatrix.h"

// A square dense matrix with a linear solver (Gaussian elimination with partial pivoting; the
// matrix itself is not changed).
class NUVMathNxNMatrix : public NUVMathMxNMatrix {
 public:
  NUVMathNxNMatrix() = default;
  // n x n, all entries 0.
  explicit NUVMathNxNMatrix(int n) : NUVMathMxNMatrix(n, n) {}

  int GetDimension() const { return rows_; }

  // Solves M x = b for rhsCount right-hand sides. rhs and solution hold rhsCount blocks of n
  // doubles each (one block per right-hand side); they may be the same array.
  // Returns 0; 1 when the matrix is singular or the result is not finite; 2 for bad arguments
  // (empty matrix, null arrays, rhsCount < 1). On failure solution is unchanged.
  int Solve(const double* rhs, double* solution, int rhsCount = 1) const;
  // Same with one right-hand side of n entries; solution is resized on success.
  int Solve(const std::vector<double>& rhs, std::vector<double>& solution) const;
};
