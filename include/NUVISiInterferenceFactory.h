// Creator of interference features, answered by section, clash and distance results
// ("SECTION_RESULT", "ITFCLASH_RESULT", "DISTANCE_RESULT").
//
// Both operations instantiate an "INTERFERENCE" in the father's container, write data version
// 1400, the infos (type, colour), the two sides' paths and the geometry of entry 0, and link it
// to the father. Arrays are copied: the caller keeps and frees its own. Per-entry arguments are
// arrays of n slots; "none" is a null pointer.
//   values: n entry values (or null); the colour is stored only when values are given and the
//     first is 0.
//   coordinates[0]: the first block; valueCounts[0] (when given) is the number of doubles the
//     array holds, and a geometry that needs more is refused.
//   pointsPerPolyline[0]: polylineCounts[0] point counts, or one count when polylineCounts[0]
//     is -1 (one point set).
//   secondCoordinates[0], secondCounts[0]: second points (count in points).
//   distanceData: 7 doubles (distance, point A, point B) or null.
// Geometry is stored for n = 0 and n = 1 only; fill interferences of more entries with
// NUVISiInterference::InitFromPoints or InitFromSurfaces.
// The result is null when anything fails; no half-made interference is left in the container.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVOrvHostTypes.h"
#include "NUVString.h"

NUVDeclareIID(NUVISiInterferenceFactory, "4e8a2d19-b7c3-4f05-9a61-3d2c8e7f1b40");
class NUVISiInterferenceFactory : public virtual NUVBaseUnknown {
 public:
  // The two sides given as products (with n = 0 each side holds its product once; with n > 0
  // the product's father and the product, once per entry).
  virtual NUVISpecObject_var CreateInterferenceFromProducts(
      NUVUnicodeString name, int type, NUVBaseUnknown_var product1, NUVBaseUnknown_var product2,
      int n, int* values, double** coordinates, int* valueCounts, int** pointsPerPolyline,
      int* polylineCounts, double** secondCoordinates, int* secondCounts, double* distanceData,
      int red, int green, int blue, NUVDocument* document) = 0;
  // The two sides given as representation paths, paths1 and paths2 (n slots each, slot 0 when
  // n = 0, or null). An empty name lets the host name the feature.
  virtual NUVISpecObject_var CreateInterference(NUVUnicodeString name, int type,
                                                NUVRepPath** paths1, NUVRepPath** paths2, int n,
                                                int* values, double** coordinates, int* valueCounts,
                                                int** pointsPerPolyline, int* polylineCounts,
                                                double** secondCoordinates, int* secondCounts,
                                                double* distanceData, int red, int green, int blue,
                                                NUVDocument* document) = 0;

  NUVDeclareInterface(NUVISiInterferenceFactory)
};
NUVDeclareVar(NUVISiInterferenceFactory);
