#include "NUVSiLaContourSplineFit.h"

#include <cmath>
#include <numeric>

int NUVKnotVector::PoleCount() const {
  const int total = std::accumulate(mults.begin(), mults.end(), 0);
  return total - degree - 1;
}

void ContourSplineFit::Init(const std::vector<double>* set, int ix, int iy, int iz) {
  Release();
  points = set;
  index[0] = ix, index[1] = iy, index[2] = iz;
}

void ContourSplineFit::Release() {
  coordinates.clear();
  derivatives.clear();
  knotVector.reset();
  curve.reset();
  points = nullptr;
  n = 0;
}

std::unique_ptr<NUVKnotVector> CreateInterpolationKnotVector(
    const std::vector<double>* set, int coordinateCount, const int index[3],
    std::vector<double>& coordinates, std::vector<double>& derivatives, int n) {
  if (!set || coordinateCount != 3 || n < 2 || set->size() < std::size_t(3 * n)) return nullptr;
  for (int c = 0; c < 3; ++c)
    if (index[c] < 0 || index[c] > 2) return nullptr;
  coordinates.assign(std::size_t(3 * n), 0.0);
  derivatives.assign(std::size_t(3 * n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      coordinates[std::size_t(c * n + i)] = (*set)[std::size_t(3 * i + index[c])];
  auto at = [&](int c, int i) { return coordinates[std::size_t(c * n + i)]; };
  std::vector<double> t(std::size_t(n), 0.0);
  for (int i = 1; i < n; ++i) {
    double d2 = 0;
    for (int c = 0; c < 3; ++c) d2 += (at(c, i) - at(c, i - 1)) * (at(c, i) - at(c, i - 1));
    const double h = std::sqrt(d2);
    if (!(h > 0.0) || !std::isfinite(h)) return nullptr;
    t[std::size_t(i)] = t[std::size_t(i - 1)] + h;
  }
  auto kv = std::make_unique<NUVKnotVector>();
  kv->degree = 3;
  kv->knots = t;
  kv->mults.assign(std::size_t(n), 2);
  kv->mults.front() = kv->mults.back() = 4;
  // Secant slopes, then the three-point estimate inside and the parabolic one at the ends.
  for (int c = 0; c < 3; ++c) {
    auto slope = [&](int i) {
      return (at(c, i + 1) - at(c, i)) / (t[std::size_t(i + 1)] - t[std::size_t(i)]);
    };
    auto& D = derivatives;
    if (n == 2) {
      D[std::size_t(c * n)] = D[std::size_t(c * n + 1)] = slope(0);
      continue;
    }
    for (int i = 1; i + 1 < n; ++i) {
      const double h0 = t[std::size_t(i)] - t[std::size_t(i - 1)];
      const double h1 = t[std::size_t(i + 1)] - t[std::size_t(i)];
      D[std::size_t(c * n + i)] = (h1 * slope(i - 1) + h0 * slope(i)) / (h0 + h1);
    }
    D[std::size_t(c * n)] = 2.0 * slope(0) - D[std::size_t(c * n + 1)];
    D[std::size_t(c * n + n - 1)] = 2.0 * slope(n - 2) - D[std::size_t(c * n + n - 2)];
  }
  return kv;
}

std::vector<double> ComputeInterpolationPoles(const std::vector<double>& coordinates,
                                              const std::vector<double>& derivatives, int n,
                                              const NUVKnotVector* knotVector,
                                              int coordinateCount) {
  if (!knotVector || coordinateCount != 3 || n < 2 || knotVector->ArcCount() != n - 1 ||
      knotVector->PoleCount() != 2 * n || coordinates.size() < std::size_t(3 * n) ||
      derivatives.size() < std::size_t(3 * n))
    return {};
  std::vector<double> poles(std::size_t(3 * 2 * n), 0.0);
  const auto& t = knotVector->knots;
  for (int c = 0; c < 3; ++c) {
    auto P = [&](int i) { return coordinates[std::size_t(c * n + i)]; };
    auto D = [&](int i) { return derivatives[std::size_t(c * n + i)]; };
    // Arc a (1-based) runs from point a-1 to point a; its Bezier poles are P, P + hD/3,
    // Q - hD/3, Q; with doubled knots, the shared end points are not poles of their own.
    poles[std::size_t(c)] = P(0);
    for (int a = 1; a < n; ++a) {
      const double h = t[std::size_t(a)] - t[std::size_t(a - 1)];
      poles[std::size_t(3 * (2 * a - 1) + c)] = P(a - 1) + h * D(a - 1) / 3.0;
      poles[std::size_t(3 * (2 * a) + c)] = P(a) - h * D(a) / 3.0;
    }
    poles[std::size_t(3 * (2 * n - 1) + c)] = P(n - 1);
  }
  return poles;
}

void FitContourSpline(ContourSplineFit& fit) {
  fit.coordinates.clear();
  fit.derivatives.clear();
  fit.knotVector.reset();
  fit.curve.reset();
  fit.n = fit.points ? int(fit.points->size() / 3) : 0;
  fit.knotVector = CreateInterpolationKnotVector(fit.points, 3, fit.index, fit.coordinates,
                                                 fit.derivatives, fit.n);
  if (!fit.knotVector) return;
  auto curve = std::make_unique<NUVBSplineCurve>();
  if (fit.n == 2) {
    curve->degree = 1;
    curve->knots = {0.0, 1.0};
    curve->mults = {2, 2};
    for (int i = 0; i < 2; ++i)
      for (int c = 0; c < 3; ++c) curve->poles.push_back(fit.coordinates[std::size_t(c * 2 + i)]);
  } else {
    curve->degree = fit.knotVector->degree;
    curve->knots = fit.knotVector->knots;
    curve->mults = fit.knotVector->mults;
    curve->poles =
        ComputeInterpolationPoles(fit.coordinates, fit.derivatives, fit.n, fit.knotVector.get(), 3);
    if (curve->poles.empty()) return;
  }
  fit.curve = std::move(curve);
}
