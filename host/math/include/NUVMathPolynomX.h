#pragma once
#include <cstddef>
#include <vector>

// A polynomial in one variable x: c0 + c1 x + c2 x^2 + ... The zero polynomial has degree 0.
class NUVMathPolynomX {
 public:
  // The zero polynomial.
  NUVMathPolynomX() : coefficients_(1, 0.0) {}
  // coefficients: c0 first; an empty list gives the zero polynomial.
  explicit NUVMathPolynomX(std::vector<double> coefficients);

  int GetDegree() const { return int(coefficients_.size()) - 1; }
  // degree + 1 coefficients, c0 first.
  const std::vector<double>& GetCoefficients() const { return coefficients_; }
  // Writes degree + 1 coefficients, c0 first, into coefficients.
  void GetCoefficients(double* coefficients) const;
  // c_k; 0 beyond the degree or for a negative k.
  double GetCoefficient(int k) const {
    return k >= 0 && k < int(coefficients_.size()) ? coefficients_[size_t(k)] : 0.0;
  }
  // Grows the degree when k is beyond it; ignored for a negative k.
  void SetCoefficient(int k, double value);

  double Evaluate(double x) const;
  NUVMathPolynomX Derivative() const;

  friend NUVMathPolynomX operator+(const NUVMathPolynomX& a, const NUVMathPolynomX& b);
  friend NUVMathPolynomX operator*(const NUVMathPolynomX& a, const NUVMathPolynomX& b);
  friend NUVMathPolynomX operator*(double s, const NUVMathPolynomX& a);

 private:
  std::vector<double> coefficients_;
};
