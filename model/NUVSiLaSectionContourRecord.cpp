#include "NUVSiLaSectionContourRecord.h"

#if __has_include("NUVRepPath.h")
#include "NUVRepPath.h"
#define NUV_ORV_HAS_REP_PATH 1
#endif

void NUVSiLaSectionContourRecord::Release() {
  // Everything the record holds is freed, whatever its identifier says: an empty slot holds
  // nothing, and a filled one that was marked -2 must not leak.
#ifdef NUV_ORV_HAS_REP_PATH
  delete path;
#endif
  delete[] coordinates;
  delete[] pointsPerPolyline;
  delete[] points;
  identifier = -2;
  path = nullptr;
  coordinates = nullptr;
  coordinateCount = 0;
  pointsPerPolyline = nullptr;
  polylineCount = 0;
  red = green = blue = 0;
  kind = 0;
  pointCount = 0;
  points = nullptr;
}

bool NUVSiLaSectionContourRecord::HasConsistentPolylines() const {
  if (!coordinates || coordinateCount < 0) return false;
  if (polylineCount == -1) return true;
  if (polylineCount < 0 || (polylineCount > 0 && !pointsPerPolyline)) return false;
  long long total = 0;
  for (int i = 0; i < polylineCount; ++i) {
    if (pointsPerPolyline[i] < 0) return false;
    total += pointsPerPolyline[i];
  }
  return 3 * total <= coordinateCount;
}
