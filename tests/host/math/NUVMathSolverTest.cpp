/*
 * Checks the numeric solvers: dense linear systems, cubics fitted to end values and slopes, and
 * point sets of arbitrary dimension. The cubic test feeds the linear solver, turning polynomial
 * coefficients into Bezier control points. The point set test computes chord lengths and
 * derivatives and reads points back through a cursor. Return codes matter throughout: 0 is
 * success, and other values tell kinds of failure apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "NUVMath.h"

namespace {

NUVMathNxNFullMatrix MatrixOf(int n, const std::vector<double>& rowAfterRow) {
  NUVMathNxNFullMatrix m(n);
  // The single index runs row after row. EXPECT is used because ASSERT returns without a value and
  // so cannot stand in a function that returns a matrix.
  for (int i = 0; i < n * n; ++i) EXPECT_EQ(m.SetCoef(i, rowAfterRow[size_t(i)]), 0);
  return m;
}

TEST(NUVMathNxNMatrixTest, SolvesAKnownSystemThatNeedsPivoting) {
  // Zero in the first pivot position; solution (1, -2, 3).
  const NUVMathNxNFullMatrix m = MatrixOf(3, {0, 2, 1, 1, 1, 1, 2, -1, 4});
  const double rhs[3] = {-1, 2, 16};
  double x[3] = {};
  ASSERT_EQ(m.Solve(rhs, x), 0);
  EXPECT_NEAR(x[0], 1.0, 1e-14);
  EXPECT_NEAR(x[1], -2.0, 1e-14);
  EXPECT_NEAR(x[2], 3.0, 1e-14);
  EXPECT_EQ(m.GetCoef(0, 0), 0.0);  // the matrix itself is kept

  // Two right-hand sides at once, solved in place: solutions (1, -2, 3) and (2, 0, -1).
  double both[6] = {-1, 2, 16, -1, 1, 0};
  // The right-hand sides lie one whole vector after the other, three values each. Passing the same
  // array twice means the solver must not read a value it has already overwritten.
  ASSERT_EQ(m.Solve(both, both, 2), 0);
  const double expected[6] = {1, -2, 3, 2, 0, -1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(both[i], expected[i], 1e-14) << i;
}

TEST(NUVMathNxNMatrixTest, SingularOrBadInputIsReportedAndLeavesTheSolution) {
  // The second row is twice the first, so the rank is 2. Code 1 means singular; code 2 means
  // unusable arguments, such as size 0, a null pointer or a vector of the wrong length.
  const NUVMathNxNFullMatrix singular = MatrixOf(3, {1, 2, 3, 2, 4, 6, 0, 1, 1});
  const double rhs[3] = {1, 2, 3};
  double x[3] = {7, 7, 7};
  EXPECT_EQ(singular.Solve(rhs, x), 1);
  EXPECT_EQ(x[0], 7.0);
  EXPECT_EQ(NUVMathNxNFullMatrix(0).Solve(rhs, x), 2);
  EXPECT_EQ(singular.Solve(nullptr, x), 2);
  std::vector<double> wrongSize(2, 1.0), out;
  EXPECT_EQ(singular.Solve(wrongSize, out), 2);
  NUVMathNxNFullMatrix copy = singular;
  // Row 3 and flat index 9 are each one past the end; such writes are refused, and a read outside
  // gives 0.
  EXPECT_NE(copy.SetCoef(3, 0, 1.0), 0);
  EXPECT_NE(copy.SetCoef(9, 1.0), 0);
  EXPECT_EQ(copy.GetCoefs(), singular.GetCoefs());
  EXPECT_EQ(copy.GetCoef(-1, 0), 0.0);
}

TEST(NUVMathPointsToCubicTest, HermiteEndsAndBezierControlPoints) {
  const double p0 = 2.0, d0 = -1.0, p1 = 5.0, d1 = 4.0, h = 0.5;
  NUVMathPolynomX cubic;
  ASSERT_EQ(NUVMathPointsToCubic(p0, d0, p1, d1, h, cubic), 0);
  EXPECT_NEAR(cubic.Evaluate(0.0), p0, 1e-15);
  EXPECT_NEAR(cubic.Evaluate(1.0), p1, 1e-14);
  // dC/dt = dC/ds / h.
  EXPECT_NEAR(cubic.Derivative().Evaluate(0.0) / h, d0, 1e-14);
  EXPECT_NEAR(cubic.Derivative().Evaluate(1.0) / h, d1, 1e-14);
  // A zero span has no slope scale. The refused call must leave the cubic as it was, because its
  // coefficients are solved against below.
  EXPECT_NE(NUVMathPointsToCubic(p0, d0, p1, d1, 0.0, cubic), 0);

  // The fit's step: coefficients of the arc's basis polynomials as columns, solved against the
  // cubic, give its control points. With the Bernstein basis these are the Bezier points.
  const NUVMathPolynomX s({0.0, 1.0}), t({1.0, -1.0});
  // Here t is 1 - s, so the four products are the Bernstein polynomials.
  const NUVMathPolynomX basis[4] = {t * t * t, 3.0 * (s * t * t), 3.0 * (s * s * t), s * s * s};
  NUVMathNxNFullMatrix m(4);
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) ASSERT_EQ(m.SetCoef(k, j, basis[j].GetCoefficient(k)), 0);
  std::vector<double> poles;
  ASSERT_EQ(m.Solve(cubic.GetCoefficients(), poles), 0);
  ASSERT_EQ(poles.size(), 4u);
  // With these numbers the control points are 2, 2 - 1/6, 5 - 2/3 and 5.
  EXPECT_NEAR(poles[0], p0, 1e-14);
  EXPECT_NEAR(poles[1], p0 + h * d0 / 3.0, 1e-14);
  EXPECT_NEAR(poles[2], p1 - h * d1 / 3.0, 1e-14);
  EXPECT_NEAR(poles[3], p1, 1e-14);
}

TEST(NUVMathSetOfPointsNDTest, ChordParametersAndDerivativesExactOnAParabola) {
  // Points of (t, t^2, 1) at t = 0, 1, 3, 4: derivative (1, 2t, 0).
  const double ts[4] = {0, 1, 3, 4};
  NUVMathSetOfPointsND set(3);
  for (double t : ts) {
    const double p[3] = {t, t * t, 1.0};
    set.AddPoint(p);
  }
  ASSERT_EQ(set.GetNumberOfPoints(), 4);

  std::vector<double> chord;
  ASSERT_EQ(set.ComputeParameters(chord), 0);
  ASSERT_EQ(chord.size(), 4u);
  EXPECT_EQ(chord[0], 0.0);
  EXPECT_NEAR(chord[1], std::sqrt(2.0), 1e-15);  // |(1, 1, 0)|
  for (size_t i = 1; i < chord.size(); ++i) EXPECT_GT(chord[i], chord[i - 1]);

  std::vector<double> derivatives;
  // The true parameters are passed, not the chord lengths, since the curve is quadratic only in t.
  // The result holds three values per point: entry 7 is the y slope at t = 3, which is 6.
  ASSERT_EQ(set.ComputeDerivatives(std::vector<double>(ts, ts + 4), derivatives), 0);
  ASSERT_EQ(derivatives.size(), 12u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(derivatives[size_t(3 * i)], 1.0, 1e-14) << i;
    EXPECT_NEAR(derivatives[size_t(3 * i + 1)], 2.0 * ts[i], 1e-13) << i;
    EXPECT_NEAR(derivatives[size_t(3 * i + 2)], 0.0, 1e-14) << i;
  }

  // Reading with the cursor gives the points in order, then stops.
  double p[3];
  set.Restart();
  int count = 0;
  while (set.GetNextPoint(p) == 0) EXPECT_EQ(p[0], ts[count++]);
  EXPECT_EQ(count, 4);
}

TEST(NUVMathSetOfPointsNDTest, RepeatedPointsAreReported) {
  const double xyz[9] = {0, 0, 0, 1, 0, 0, 1, 0, 0};
  const NUVMathSetOfPointsND set(3, 3, xyz);
  std::vector<double> parameters;
  EXPECT_EQ(set.ComputeParameters(parameters), 2);
  std::vector<double> derivatives(1, 42.0);
  // Code 2 stands for repeated points, code 1 for a count that does not fit: two parameters for
  // three points, or an empty set. The 42 proves that nothing is written on failure.
  EXPECT_EQ(set.ComputeDerivatives(parameters, derivatives), 2);
  EXPECT_EQ(derivatives, std::vector<double>(1, 42.0));
  EXPECT_EQ(set.ComputeDerivatives(std::vector<double>(2, 0.0), derivatives), 1);
  EXPECT_EQ(NUVMathSetOfPointsND(3).ComputeParameters(parameters), 1);
  double out[3];
  EXPECT_NE(set.GetPoint(3, out), 0);
}

}  // namespace
