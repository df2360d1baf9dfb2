#pragma once
#include "NUVMathPolynomX.h"

// The cubic Hermite segment of one coordinate over an arc of parameter length h: the polynomial
// C(s), s in [0, 1] the arc's normalised parameter (s = (t - t_start) / h), with
// C(0) = p0, C(1) = p1, dC/dt = d0 at the start and d1 at the end (so dC/ds = h d0, h d1).
// Returns 0, or 1 when h is not positive and finite (cubic unchanged).
int NUVMathPointsToCubic(double p0, double d0, double p1, double d1, double h,
                         NUVMathPolynomX& cubic);
