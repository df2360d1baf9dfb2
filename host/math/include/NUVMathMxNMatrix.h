#pragma once
#include <cstddef>
#include <vector>

// A dense matrix of doubles with rows x columns entries, stored row after row. Rows and columns
// count from 0; every access is bounds-checked. A size that is not positive gives an empty matrix.
class NUVMathMxNMatrix {
 public:
  NUVMathMxNMatrix() = default;
  // All entries 0.
  NUVMathMxNMatrix(int rows, int columns);

  int GetNumberOfRows() const { return rows_; }
  int GetNumberOfColumns() const { return columns_; }

  // Returns 0, or 1 when (row, column) is outside the matrix (nothing written).
  int SetCoef(int row, int column, double value) {
    if (!InRange(row, column)) return 1;
    values_[Index(row, column)] = value;
    return 0;
  }
  // index: position in the row-after-row storage, 0 to rows * columns - 1.
  int SetCoef(int index, double value) {
    if (index < 0 || index >= int(values_.size())) return 1;
    values_[size_t(index)] = value;
    return 0;
  }
  // 0 outside the matrix.
  double GetCoef(int row, int column) const {
    return InRange(row, column) ? values_[Index(row, column)] : 0.0;
  }
  // The entries, row after row.
  const std::vector<double>& GetCoefs() const { return values_; }

  // y := M x, x of columns entries, y of rows entries. Returns 0, or 1 without x or y.
  int Multiply(const double* x, double* y) const;

 protected:
  bool InRange(int row, int column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < columns_;
  }
  size_t Index(int row, int column) const {
    return size_t(row) * size_t(columns_) + size_t(column);
  }

  int rows_ = 0;
  int columns_ = 0;
  std::vector<double> values_;
};
