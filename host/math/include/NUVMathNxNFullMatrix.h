#pragma once
#include "NUVMathNxNMatrix.h"

// A square matrix with every entry stored: the workspace for small dense systems.
class NUVMathNxNFullMatrix : public NUVMathNxNMatrix {
 public:
  using NUVMathNxNMatrix::NUVMathNxNMatrix;
};
