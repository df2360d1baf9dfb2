// Smooth curve through a section polyline: two points give a segment; three or more a C1 cubic
// B-spline through every point (piecewise cubic Hermite written as B-spline poles, interior
// knots doubled). Parameters are chord lengths; derivatives are three-point estimates.
#pragma once

#include <memory>
#include <vector>

#include "NUVPartModeler.h"

// Knots of a clamped, non-periodic B-spline: distinct values and their multiplicities.
struct NUVKnotVector {
  int degree = 3;
  std::vector<double> knots;
  std::vector<int> mults;
  int ArcCount() const { return knots.empty() ? 0 : int(knots.size()) - 1; }
  int PoleCount() const;
};

struct ContourSplineFit {
  int n = 0;
  std::vector<double> coordinates;  // 3n: all x, then all y, then all z
  std::vector<double> derivatives;  // laid out the same way
  std::unique_ptr<NUVKnotVector> knotVector;
  const std::vector<double>* points = nullptr;  // three doubles per point, not owned
  int index[3] = {0, 1, 2};
  std::unique_ptr<NUVBSplineCurve> curve;

  void Init(const std::vector<double>* set, int ix, int iy, int iz);
  // The fitted curve; null when none could be made. The caller may take it.
  NUVBSplineCurve* GetCurve() { return curve.get(); }
  void Release();
};

void FitContourSpline(ContourSplineFit& fit);

// The cubic knot vector on the chord-length parameters, filling the buffers (3n each); null
// without points, with fewer than two points, or when two consecutive points coincide (a zero
// parameter span has no derivative).
std::unique_ptr<NUVKnotVector> CreateInterpolationKnotVector(
    const std::vector<double>* set, int coordinateCount, const int index[3],
    std::vector<double>& coordinates, std::vector<double>& derivatives, int n);

// Poles (three doubles each, knotVector.PoleCount() of them) of the Hermite cubics; empty
// without a knot vector.
std::vector<double> ComputeInterpolationPoles(const std::vector<double>& coordinates,
                                              const std::vector<double>& derivatives, int n,
                                              const NUVKnotVector* knotVector, int coordinateCount);

// The wire through a section polyline (three doubles per point; a closed one repeats its first
// point at the end). The polyline is split at its corners (the direction turns by more than
// cornerDegrees from one segment to the next): a straight run between corners becomes a line,
// any other run a curve fitted through its points, so the corners stay sharp. A closed polyline
// without corners is one curve. Empty when a run has no curve (fewer than two
// points, two equal consecutive points, a point not finite).
NUVPrtWire FitContourWire(const std::vector<double>& points, double cornerDegrees = 30.0);
