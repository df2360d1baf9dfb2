// The projection route of a section: the visible edges of products, seen from the plane's
// normal side, projected onto the plane by the host's hidden-line computer, in the arrays the
// interference engine fills.
//
// Output of ComputeProjectionFor3DCom, index i per product in input order, all new[] arrays that
// belong to the caller (delete[] each entry, then the array):
//   coordinates[i]     x, y, z of two points per visible segment, segments one after the other,
//                      on the section plane, in model coordinates (double throughout)
//   pointCounts[i]     segment count + 1 ints: 2 per segment, then 0
//   polylineCounts[i]  the segment count
// A product without a path, without geometry or without a visible edge gets null entries and a
// segment count of 0 (it gives no record; the other products keep theirs).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathAxis.h"

class NUVRepPath;
class NUV4x4Matrix;

class NUVOrvSectionServices {
 public:
  // The paths are read only. S_OK with the three arrays set; E_FAIL, leaving the three outputs
  // null, without an axis or when no result browser can be had. When the hidden-line
  // computation itself fails the call returns S_OK with null outputs (no section).
  static HRESULT ComputeProjectionFor3DCom(int productCount, NUVRepPath** products,
                                           NUVMathAxis* planeAxis, double*** coordinates,
                                           int*** pointCounts, int** polylineCounts);
  // count points (x, y, z each) moved onto the plane z = 0 of matrix's frame: M (M^-1 p with
  // z := 0). A new[] array of 3 * count doubles; the input is not changed. Null for a count
  // below 1 or a null input; the points as given when the matrix cannot be inverted.
  static double* Get3DProjectedPoints(const double* points, int count, const NUV4x4Matrix& matrix);
};

// S_OK while one of the measure commands ("MeasEdge", "MeasBtwn", "MeasInertiaCmd",
// "ZEBDistanceCmd", "MeasArcSection") is the current editor's active command; E_FAIL otherwise,
// also without an editor or an active command. Section curves are pickable by measures then.
extern "C" HRESULT ORV_IsCmdActive();
