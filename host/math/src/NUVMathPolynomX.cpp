/*
 * Stores a polynomial as its list of coefficients, lowest power first, and builds the Hermite
 * cubic on top of it. The constructor keeps the list from being empty, which the degree and the
 * product's size rely on. Results are not trimmed, so leading zeros count in the degree: x plus -x
 * still has degree 1.
 */
#include "NUVMathPolynomX.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "NUVMathPointsToCubic.h"

NUVMathPolynomX::NUVMathPolynomX(std::vector<double> coefficients)
    : coefficients_(std::move(coefficients)) {
  if (coefficients_.empty()) coefficients_.push_back(0.0);
}

void NUVMathPolynomX::GetCoefficients(double* coefficients) const {
  std::copy(coefficients_.begin(), coefficients_.end(), coefficients);
}

// Setting a zero beyond the degree still grows the list, with the gap filled by zeros.
void NUVMathPolynomX::SetCoefficient(int k, double value) {
  if (k < 0) return;
  if (size_t(k) >= coefficients_.size()) coefficients_.resize(size_t(k) + 1, 0.0);
  coefficients_[size_t(k)] = value;
}

// Horner's scheme, highest coefficient first: 1 + 2x + 3x^2 at x = 2 goes 3, 8, 17.
double NUVMathPolynomX::Evaluate(double x) const {
  double result = 0.0;
  for (auto it = coefficients_.rbegin(); it != coefficients_.rend(); ++it)
    result = result * x + *it;
  return result;
}

// A constant leaves d empty, which the constructor turns into the zero polynomial.
NUVMathPolynomX NUVMathPolynomX::Derivative() const {
  std::vector<double> d;
  for (size_t k = 1; k < coefficients_.size(); ++k) d.push_back(double(k) * coefficients_[k]);
  return NUVMathPolynomX(std::move(d));
}

NUVMathPolynomX operator+(const NUVMathPolynomX& a, const NUVMathPolynomX& b) {
  std::vector<double> c(std::max(a.coefficients_.size(), b.coefficients_.size()), 0.0);
  for (size_t k = 0; k < c.size(); ++k) c[k] = a.GetCoefficient(int(k)) + b.GetCoefficient(int(k));
  return NUVMathPolynomX(std::move(c));
}

NUVMathPolynomX operator*(const NUVMathPolynomX& a, const NUVMathPolynomX& b) {
  // Degrees add up, so two lists of 2 coefficients give 3.
  std::vector<double> c(a.coefficients_.size() + b.coefficients_.size() - 1, 0.0);
  for (size_t i = 0; i < a.coefficients_.size(); ++i)
    for (size_t j = 0; j < b.coefficients_.size(); ++j)
      c[i + j] += a.coefficients_[i] * b.coefficients_[j];
  return NUVMathPolynomX(std::move(c));
}

NUVMathPolynomX operator*(double s, const NUVMathPolynomX& a) {
  std::vector<double> c = a.coefficients_;
  for (double& v : c) v *= s;
  return NUVMathPolynomX(std::move(c));
}

int NUVMathPointsToCubic(double p0, double d0, double p1, double d1, double h,
                         NUVMathPolynomX& cubic) {
  if (!(h > 0.0) || !std::isfinite(h)) return 1;
  // Hermite form in s = (t - t_start) / h: the end derivatives scale by h.
  const double m0 = h * d0, m1 = h * d1;
  cubic = NUVMathPolynomX({p0, m0, 3.0 * (p1 - p0) - 2.0 * m0 - m1, 2.0 * (p0 - p1) + m0 + m1});
  return 0;
}
