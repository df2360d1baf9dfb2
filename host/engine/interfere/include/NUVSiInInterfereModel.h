// The host's interference engine: products cut by cutting faces, per cut product the polylines
// where the faces meet the product's tessellated bodies (NUVSectionCutter.h gives the rules of
// the cut, in world coordinates, millimetres).
//
// Use: AddSpec records a computation (nothing is computed), Compute computes every recorded one,
// GetResult hands a computation's output to the caller. Paths given to AddSpec are copied: the
// caller keeps its own and may delete them at once. Every array and path handed out is new and
// belongs to the caller: arrays are new[] (delete[]), paths are new NUVRepPath (delete). The
// model never throws; input it cannot use is skipped and reported by GetMessages.
//
// AddSpec(products, productCount, faces, faceCount, operation, mode, weld, minimumLength,
//         sphereMarginPercent, chainTolerance, content, chain):
//   operation  2: section of the products by the faces; no other operation exists (-1).
//   mode       21: polylines only; 22 ("wireframe"): polylines and separate points, the points
//              where a face touches a surface at one point and where the products' line
//              primitives cross a face. Other values: -1.
//   weld       vertex weld tolerance of the bodies, a fraction of each body's box diagonal
//              (0: bit-identical vertices).
//   minimumLength       open polylines shorter than this (mm) are dropped (0: none).
//   sphereMarginPercent the bounding-sphere pre-test grows each face's sphere by this much.
//   chainTolerance      distance (mm) under which piece ends join across faces (0: 1e-7 of
//                       the sizes concerned).
//   content    bit 1 (value 1) polylines, bit 2 (value 2) separate points (with mode 22 only);
//              3 both.
//   chain      1 joins the pieces that different faces cut from one body end to end; 0 keeps
//              one polyline per face piece.
// The build step of a section plane calls AddSpec(..., 2, 21 or 22, 0.0, 0.0, 5.0, 0.0, 3, 1).
// It returns the computation's id (1, 2, ...) or -1 for arguments it refuses (negative counts,
// null arrays with non-zero counts, an operation, mode or content of no meaning).
//
// GetResult(id, count, products, indices, faces, modes, faceMasks, coordinates, pointCounts,
//           polylineCounts, lengths, closedCounts, which, keep, secondCoordinates,
//           secondCounts): every output pointer may be null (that output is not made). For
//   result i (0 <= i < count), one per cut product in product order:
//   products[i]        copy of the product's path (null when the product was given null)
//   indices[i]         0-based index of the product in AddSpec's list
//   faces[i]           copy of the path of the first face that cut it
//   modes[i]           1 closed loops only, 2 some open polyline, 3 separate points only
//   faceMasks[i]       bit k: face k cut it (bit 31 for faces beyond 31)
//   coordinates[i]     x, y, z of every polyline point, polylines one after the other; a closed
//                      polyline repeats its first point at its end
//   pointCounts[i]     points of each polyline (polylineCounts[i] entries)
//   polylineCounts[i]  number of polylines (0 with points only: coordinates[i] and pointCounts[i]
//                      are then null)
//   lengths[i]         length (mm) of each polyline (polylineCounts[i] entries)
//   closedCounts[i]    number of closed polylines
//   secondCoordinates[i], secondCounts[i]: the separate points (x, y, z each) and their number;
//                      with mode 21 or without content bit 2 the two top-level arrays are not
//                      made (left null).
//   which   the outputs to make: bit 1 polylines (coordinates, point and polyline counts,
//           lengths, closed counts), bit 2 separate points; 3 both.
//   keep    0: the computation is forgotten once handed out (a second GetResult fails); 1: it
//           stays for another call.
// S_OK; E_FAIL for an id that is unknown, not computed or already handed out (count 0, outputs
// null). Every top-level array has count entries; with count 0 none is made.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NUVBaseUnknown.h"

class NUVRepPath;

class NUVSiInInterfereModel {
 public:
  NUVSiInInterfereModel();
  ~NUVSiInInterfereModel();
  NUVSiInInterfereModel(const NUVSiInInterfereModel&) = delete;
  NUVSiInInterfereModel& operator=(const NUVSiInInterfereModel&) = delete;

  int AddSpec(NUVRepPath** products, int productCount, NUVRepPath** faces, int faceCount,
              int operation, int mode, double weld, double minimumLength,
              double sphereMarginPercent, double chainTolerance, int content, int chain);
  // Computes every recorded computation not yet computed. S_OK; E_FAIL when one of them failed
  // as a whole (its result is then empty; GetMessages says why).
  HRESULT Compute();
  HRESULT GetResult(int id, int* count, NUVRepPath*** products, int** indices, NUVRepPath*** faces,
                    int** modes, int** faceMasks, double*** coordinates, int*** pointCounts,
                    int** polylineCounts, double*** lengths, int** closedCounts, int which,
                    int keep, double*** secondCoordinates, int** secondCounts);

  // What Compute skipped or could not do, in order.
  const std::vector<std::string>& GetMessages() const { return messages_; }

 private:
  struct Spec;
  std::vector<std::unique_ptr<Spec>> specs_;
  std::vector<std::string> messages_;
};
