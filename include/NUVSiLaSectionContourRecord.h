// Contour record: the cut of one product in a section result.
#pragma once

#include "NUVOrvHostTypes.h"

// Field order as the result stores it. The record owns its product path and its three arrays;
// Release frees them (new[] arrays, the path through its virtual destructor). An empty slot has
// identifier -2 and nothing allocated.
//
// coordinates: x, y, z of every polyline point, polylines one after the other (coordinateCount
// doubles, three per point). pointsPerPolyline: polylineCount ints; polylineCount -1 means the
// coordinates form one line primitive that is not split into polylines. points: pointCount
// points of three doubles each, drawn as point marks.
struct NUVSiLaSectionContourRecord {
  // -2: empty slot; 0: rebuilt from a section interference; other values from the build step.
  int identifier = -2;
  NUVRepPath* path = nullptr;
  double* coordinates = nullptr;
  int coordinateCount = 0;
  int* pointsPerPolyline = nullptr;
  int polylineCount = 0;
  int red = 0, green = 0, blue = 0;
  // 0 to 3: two-bit display field of the cut product's leaf representation; 2 draws polylines
  // only, without chaining.
  int kind = 0;
  int pointCount = 0;
  double* points = nullptr;

  NUVSiLaSectionContourRecord() = default;
  NUVSiLaSectionContourRecord(const NUVSiLaSectionContourRecord&) = delete;
  NUVSiLaSectionContourRecord& operator=(const NUVSiLaSectionContourRecord&) = delete;
  ~NUVSiLaSectionContourRecord() { Release(); }

  // Frees what the record owns and makes it an empty slot (identifier -2).
  void Release();
  // Number of points the coordinates hold (coordinateCount / 3, 0 without coordinates).
  int CoordinatePointCount() const {
    return coordinates && coordinateCount > 0 ? coordinateCount / 3 : 0;
  }
  // True when pointsPerPolyline describes polylines that all lie inside the coordinates.
  bool HasConsistentPolylines() const;
};
