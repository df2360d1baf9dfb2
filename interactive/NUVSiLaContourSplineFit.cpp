/*
 * Turns a polyline into a wire of B-spline edges that keeps its corners sharp. FitContourWire
 * finds the corners, cuts the points into runs and gives each run to FitRun, which reduces a
 * straight run to its two ends. FitContourSpline then builds chord-length knots and derivatives,
 * and from these the poles. ContourSplineFit carries the buffers between the steps: Init must come
 * before the fit, and a null curve afterwards means failure.
 */
#include "NUVSiLaContourSplineFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

// Uses the B-spline rule that poles equal the sum of multiplicities minus degree minus 1. Three
// points give multiplicities 4, 2, 4, so 10 - 3 - 1 = 6 poles, two per point.
int NUVKnotVector::PoleCount() const {
  const int total = std::accumulate(mults.begin(), mults.end(), 0);
  return total - degree - 1;
}

// Only the pointer is kept, so the point vector must outlive the call to FitContourSpline. The
// indices say which value of each triple serves as x, y and z.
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

// Regroups the point triples by axis, sums the distances between neighbours into parameters, then
// estimates a derivative at each point. The buffers are resized only after the arguments pass the
// checks, and may stay partly filled when a bad distance stops the work later.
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
    // Written as a negation so that a NaN distance is refused along with zero. Passing spans make
    // the parameters strictly increasing, which the divisions below rely on.
    if (!(h > 0.0) || !std::isfinite(h)) return nullptr;
    t[std::size_t(i)] = t[std::size_t(i - 1)] + h;
  }
  auto kv = std::make_unique<NUVKnotVector>();
  kv->degree = 3;
  kv->knots = t;
  // In a cubic, a double knot leaves the first derivative continuous. Multiplicity 4 at the ends
  // clamps the curve to the first and last point.
  kv->mults.assign(std::size_t(n), 2);
  kv->mults.front() = kv->mults.back() = 4;
  // Secant slopes, then the three-point estimate inside and the parabolic one at the ends.
  for (int c = 0; c < 3; ++c) {
    auto slope = [&](int i) {
      return (at(c, i + 1) - at(c, i)) / (t[std::size_t(i + 1)] - t[std::size_t(i)]);
    };
    auto& D = derivatives;
    // With two points there is no inner point for the three-point estimate, so both ends take the
    // slope of the only segment.
    if (n == 2) {
      D[std::size_t(c * n)] = D[std::size_t(c * n + 1)] = slope(0);
      continue;
    }
    for (int i = 1; i + 1 < n; ++i) {
      const double h0 = t[std::size_t(i)] - t[std::size_t(i - 1)];
      const double h1 = t[std::size_t(i + 1)] - t[std::size_t(i)];
      // The weights are crossed so that the shorter span counts more. With h0 = 1, h1 = 3 and
      // slopes 2 and 6 the result is (3 * 2 + 1 * 6) / 4 = 3.
      D[std::size_t(c * n + i)] = (h1 * slope(i - 1) + h0 * slope(i)) / (h0 + h1);
    }
    // Needs the inner derivatives, so it follows the loop. With a first slope of 2 and an inner
    // derivative of 3, the end derivative is 2 * 2 - 3 = 1.
    D[std::size_t(c * n)] = 2.0 * slope(0) - D[std::size_t(c * n + 1)];
    D[std::size_t(c * n + n - 1)] = 2.0 * slope(n - 2) - D[std::size_t(c * n + n - 2)];
  }
  return kv;
}

std::vector<double> ComputeInterpolationPoles(const std::vector<double>& coordinates,
                                              const std::vector<double>& derivatives, int n,
                                              const NUVKnotVector* knotVector,
                                              int coordinateCount) {
  // The pole count must be 2n because the loop below writes fixed positions: one pole for each end
  // and two for each of the n - 1 arcs.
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
      // Arc a fills poles 2a - 1 and 2a. For n = 3 these are 1 and 2, then 3 and 4, while the end
      // points take 0 and 5.
      poles[std::size_t(3 * (2 * a - 1) + c)] = P(a - 1) + h * D(a - 1) / 3.0;
      poles[std::size_t(3 * (2 * a) + c)] = P(a) - h * D(a) / 3.0;
    }
    poles[std::size_t(3 * (2 * n - 1) + c)] = P(n - 1);
  }
  return poles;
}

// Clears earlier results but keeps points and index, so the same input can be fitted again.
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
  // The cubic knots have already proved that the two points differ; the edge itself is a plain
  // degree 1 segment on the range 0 to 1.
  if (fit.n == 2) {
    curve->degree = 1;
    curve->knots = {0.0, 1.0};
    curve->mults = {2, 2};
    // Goes from the buffer's grouping by axis back to one x, y, z triple per pole.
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

namespace {

using Point = std::array<double, 3>;

Point At(const std::vector<double>& v, std::size_t i) {
  return {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
}

double Distance(const Point& a, const Point& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Angle in degrees between segments a-b and b-c.
double Turning(const Point& a, const Point& b, const Point& c) {
  double dot = 0, u2 = 0, v2 = 0;
  for (int k = 0; k < 3; ++k) {
    const double u = b[k] - a[k], v = c[k] - b[k];
    dot += u * v, u2 += u * u, v2 += v * v;
  }
  // A segment without length has no direction, so it counts as no turn.
  if (!(u2 > 0) || !(v2 > 0)) return 0.0;
  // Rounding can push the cosine slightly past 1, where acos would return NaN.
  return std::acos(std::clamp(dot / std::sqrt(u2 * v2), -1.0, 1.0)) * 180.0 / M_PI;
}

// The points lie on the chord between the first and the last, to the float noise of a mesh.
bool Straight(const std::vector<Point>& run) {
  const Point& a = run.front();
  const Point& b = run.back();
  const double chord = Distance(a, b);
  // A run round a closed polyline with a single corner starts and ends at the same point and so
  // has no chord to test against.
  if (!(chord > 0)) return false;
  for (std::size_t i = 1; i + 1 < run.size(); ++i) {
    const Point& p = run[i];
    double t = 0;
    for (int k = 0; k < 3; ++k) t += (p[k] - a[k]) * (b[k] - a[k]);
    t /= chord * chord;
    // A point that projects beyond either end would be lost if the run were replaced by its chord.
    if (t < 0 || t > 1) return false;
    Point q;
    for (int k = 0; k < 3; ++k) q[std::size_t(k)] = a[k] + t * (b[k] - a[k]);
    if (Distance(p, q) > 1e-5 * chord) return false;
  }
  return true;
}

bool FitRun(const std::vector<Point>& run, NUVPrtWire& wire) {
  std::vector<double> flat;
  if (run.size() > 2 && Straight(run)) {
    flat = {run.front()[0], run.front()[1], run.front()[2],
            run.back()[0],  run.back()[1],  run.back()[2]};
  } else {
    for (const Point& p : run) flat.insert(flat.end(), p.begin(), p.end());
  }
  ContourSplineFit fit;
  fit.Init(&flat, 0, 1, 2);
  FitContourSpline(fit);
  if (!fit.GetCurve()) return false;
  wire.edges.push_back(std::move(*fit.GetCurve()));
  return true;
}

}  // namespace

NUVPrtWire FitContourWire(const std::vector<double>& points, double cornerDegrees) {
  NUVPrtWire wire;
  std::size_t n = points.size() / 3;
  if (n < 2) return wire;
  // Ends closer than the section's own point spacing floor close the polyline.
  const bool closed = n >= 4 && Distance(At(points, 0), At(points, n - 1)) <= 0.01;
  // A closed polyline's points without the repeated first one, taken cyclically.
  const std::size_t m = closed ? n - 1 : n;
  std::vector<Point> p(m);
  for (std::size_t i = 0; i < m; ++i) p[i] = At(points, i);
  std::vector<std::size_t> corners;
  // The ends of an open polyline have only one neighbour and are skipped. In a closed one, the
  // modulo gives point 0 the last point as its predecessor.
  for (std::size_t i = closed ? 0 : 1; i < (closed ? m : m - 1); ++i)
    if (Turning(p[(i + m - 1) % m], p[i], p[(i + 1) % m]) > cornerDegrees) corners.push_back(i);
  // Without a corner there is nowhere to cut, so the original points are fitted with the closing
  // point included, which brings the curve back to its start.
  if (closed && corners.empty()) {
    ContourSplineFit fit;
    fit.Init(&points, 0, 1, 2);
    FitContourSpline(fit);
    if (fit.GetCurve()) wire.edges.push_back(std::move(*fit.GetCurve()));
    return wire;
  }
  // Runs from corner to corner (an open polyline's ends count as corners).
  std::vector<std::size_t> cuts = corners;
  if (!closed) {
    cuts.insert(cuts.begin(), 0);
    cuts.push_back(m - 1);
  }
  // A closed polyline has as many runs as corners: cuts 0, 1, 2, 3 of a square give four, the last
  // from 3 back to 0. An open one with one corner has three cuts and two runs.
  const std::size_t runs = closed ? cuts.size() : cuts.size() - 1;
  for (std::size_t r = 0; r < runs; ++r) {
    const std::size_t from = cuts[r];
    const std::size_t to = closed ? cuts[(r + 1) % cuts.size()] : cuts[r + 1];
    std::vector<Point> run{p[from]};
    std::size_t i = from;
    // The step comes before the test because from equals to when a closed polyline has one corner;
    // the run must then go all the way round.
    do {
      i = (i + 1) % m;
      run.push_back(p[i]);
    } while (i != to);
    // One failed run discards the whole wire, so the caller gets no contour with a gap.
    if (!FitRun(run, wire)) return NUVPrtWire{};
  }
  return wire;
}
