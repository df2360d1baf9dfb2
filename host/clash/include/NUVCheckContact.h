// Contact loops: groups the contact pieces that a clash computation found between two products
// into connected loops.
//
// Input: pointCount points, x, y, z each (3 * pointCount doubles). The mode says how they form
// pieces:
//   kSegments (1): points 2i and 2i + 1 are one segment (an odd last point stands alone);
//   kPolyline (0): point i and point i + 1 are one segment, for every i.
// Points closer than the merge tolerance are one vertex; a segment whose two ends are one vertex,
// and a point that belongs to no segment, is an isolated vertex. Points with a non-finite
// coordinate are left out (they belong to no loop). The default tolerance is 1e-7 times the
// diagonal of the box of the finite points (at least 1e-12), so results do not depend on the
// model's units.
//
// Output: one loop per connected set of vertices, loops ordered by their smallest point index.
// A loop lists one point index per vertex (the smallest index of the points merged into it),
// 0-based into the given points, in walking order: a closed loop (every vertex joined to exactly
// two others) from its smallest index round, an open chain from its end of smaller index, any
// other graph in depth-first order from its smallest index. The same input always gives the
// same output.
#pragma once

#include <vector>

#include "NUVList.h"

class NUVCheckContact {
 public:
  static constexpr int kPolyline = 0;
  static constexpr int kSegments = 1;

  NUVCheckContact() = default;

  // A tolerance > 0 replaces the default for the next Process; 0 restores the default.
  void SetTolerance(double tolerance) { tolerance_ = tolerance > 0.0 ? tolerance : 0.0; }
  // Computes the loops; the points are copied. Returns the number of loops, or -1 (no loop) for
  // a negative count, null points with a positive count or an unknown mode.
  int Process(int pointCount, const double* points, int mode);

  int GetNumOfLoops() const { return static_cast<int>(loops_.size()); }
  // Point indices of loop (0-based), in walking order; empty for an unknown loop.
  NUVRawCollint GetListOfPointsInALoop(int loop) const;
  // 1 when every vertex of loop is joined to exactly two others (a closed ring of at least
  // three vertices), 0 otherwise or for an unknown loop.
  int IsLoopClosed(int loop) const;
  // The tolerance the last Process used (0 before any).
  double GetUsedTolerance() const { return usedTolerance_; }
  // The points given to the last Process.
  int GetNbPoints() const { return static_cast<int>(points_.size() / 3); }
  const double* GetPoints() const { return points_.empty() ? nullptr : points_.data(); }

 private:
  struct Loop {
    std::vector<int> points;
    bool closed = false;
  };
  double tolerance_ = 0.0;
  double usedTolerance_ = 0.0;
  std::vector<double> points_;
  std::vector<Loop> loops_;
};
