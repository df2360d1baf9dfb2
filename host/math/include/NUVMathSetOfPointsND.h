#pragma once
#include <vector>

// An ordered list of points of a given dimension (1 or more), with a read cursor and the two
// estimates a curve fit through the points needs: a chord-length parametrisation and one
// derivative per point. Indices count from 0 and are bounds-checked.
class NUVMathSetOfPointsND {
 public:
  // An empty set of points of the given dimension (a dimension below 1 is taken as 1).
  explicit NUVMathSetOfPointsND(int dimension);
  // coordinates: count points of dimension doubles each; nothing is read when null or count < 1.
  NUVMathSetOfPointsND(int dimension, int count, const double* coordinates);

  int GetDimension() const { return dimension_; }
  int GetNumberOfPoints() const { return int(coordinates_.size() / size_t(dimension_)); }

  // coordinates: dimension doubles. Ignored when null.
  void AddPoint(const double* coordinates);
  // Writes the dimension coordinates of point index. Returns 0, or 1 when index is outside the
  // set or coordinates is null.
  int GetPoint(int index, double* coordinates) const;

  // Puts the read cursor before the first point.
  void Restart() { cursor_ = 0; }
  // Writes the point under the cursor and moves on. Returns 0, or 1 past the last point (or
  // when coordinates is null).
  int GetNextPoint(double* coordinates);

  // One parameter per point: 0 at the first point, then the accumulated distance between
  // consecutive points (chord length). Returns 0; 1 for an empty set; 2 when two consecutive
  // points coincide (their parameters are then equal).
  int ComputeParameters(std::vector<double>& parameters) const;
  // One derivative per point at the given parameters, dimension doubles per point, point after
  // point: the derivative at t_i of the parabola through the point and its neighbours (the
  // chord for two points, zero for one). Returns 0; 1 when parameters does not hold one value per
  // point; 2 when the parameters are not strictly increasing (derivatives not written).
  int ComputeDerivatives(const std::vector<double>& parameters,
                         std::vector<double>& derivatives) const;

 private:
  int dimension_;
  int cursor_ = 0;
  std::vector<double> coordinates_;
};
