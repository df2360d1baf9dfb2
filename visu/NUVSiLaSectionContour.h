// Planar contour set: the closed contours of one cut product in the section plane's own 2D frame
// (x to the right, y upward), oriented so that the material lies to the right of every contour:
// outer contours clockwise, holes counter-clockwise.
//
// Points are x, y floats, the contours one after the other without separator. A contour is
// expected closed (its last point repeats its first). Contour indices are 1-based and checked: an
// index out of range changes nothing and tests as 0.
//
// Reference counted (NUVBaseUnknown): made with one reference, destroyed by its last Release.
#pragma once

#include <vector>

#include "NUVBaseUnknown.h"

class NUVSiLaSectionContour : public NUVBaseUnknown {
 public:
  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;

  // One contour of nbPoints points. points (2 * nbPoints floats) must be a new[] array: the set
  // takes it over and frees it with delete[]. A null array or a negative count gives an empty
  // first contour.
  NUVSiLaSectionContour(int nbPoints, float* points);

  // Appends a contour; the points are copied. Nothing is added for a null array or nbPoints < 1.
  void AddContour(int nbPoints, const float* points);

  // The set's own arrays (no copy): they stay owned by the set and live as long as it does.
  // pointsPerContour holds nbContours counts, points 2 * totalPoints floats.
  void GetContourData(int& nbContours, int*& pointsPerContour, int& totalPoints, float*& points);

  // Reverses the point order of contour k (1-based) in place.
  void ReverseContour(int k);

  // Crossing of a ray (origin x, y, direction x, y) with a segment (P x, y, Q x, y) in single
  // precision: 1 when the ray meets the segment inside it or at its end point Q (then
  // continueFlag := 0 so that the next segment, which starts at Q, is skipped), else 0. beyond := 1
  // when the lines meet ahead of the origin but outside the segment or at P; parallel := 1 when
  // the directions are parallel (or mirrored about an axis). Degenerate input counts as no
  // crossing.
  int IntersectRaySegment(const float ray[4], const float segment[4], int& beyond,
                          int& continueFlag, int& parallel) const;

  // 1 when contour k lies inside an odd number of the other contours (a hole), else 0. Exact:
  // contour k is located against contour j by its first point that is not on contour j, with a
  // half-open crossing rule, so that rays grazing vertices and repeated points do not matter.
  // Contours are closed implicitly for this test. A contour lying entirely on another one is not
  // counted inside it.
  int IsInsideOtherContour(int k);

  // 1 when the region enclosed by contour k lies to the right of its direction of travel
  // (clockwise, negative area), else 0. Contours of 3 points or fewer, and contours without area,
  // give 0.
  int IsInteriorOnRight(int k) const;

  // Reverses the outer contours whose interior lies on their left and the holes whose own area
  // lies on their right.
  void OrientContours();

  int GetNbContours() const { return static_cast<int>(sizes_.size()); }
  int GetTotalPoints() const { return total_; }

 protected:
  ~NUVSiLaSectionContour() override;

 private:
  struct Box {
    float minX, minY, maxX, maxY;
  };
  // Float index of the first point of contour k (0-based), -1 out of range.
  long StartOf(int k0) const;
  const Box& BoxOf(int k0);

  int total_ = 0;
  std::vector<int> sizes_;
  std::vector<float> points_;
  std::vector<Box> boxes_;  // per contour, filled on demand
};

// The exported list of contour sets is NUVListPtrNUVSiLaSectionContour (NUVOrvSectionLists.h).
