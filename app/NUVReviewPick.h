// The journal's pick line: a user's click in a viewer.
#pragma once

#include <string>
#include <vector>

#include "NUVMath2DCoordinates.h"

class NUVViewer;
class NUVBaseUnknown;

struct NUVJournalPick {
  int modifiers = 0;  // NUVDeviceEvent flags: shift, ctrl
  std::string viewer;
  enum Kind { kModelPoint, kPixel, kFace, kVertex, kEdge } kind = kModelPoint;
  double at[3] = {0, 0, 0};  // the model point, or the pixel in at[0], at[1]
  std::string product;       // kFace, kVertex, kEdge: the product's name
  int face = 0;  // kFace, kVertex, kEdge: the face's, vertex's or edge's number in the part
                 // (1-based)
  bool OnProduct() const { return kind == kFace || kind == kVertex || kind == kEdge; }
};

// Reads "pick [shift|ctrl]... VIEWER X,Y,Z", "pick [shift|ctrl]... VIEWER px PX,PY" and
// "pick [shift|ctrl]... VIEWER PRODUCT face|vertex|edge N". False with why on a bad line.
bool NUVParseJournalPick(const std::vector<std::string>& words, NUVJournalPick& pick,
                         std::string& why);

// Clicks in viewer: the pointer comes to the point (a move), then clicks there. For a face, the
// point is the first of the face's triangle centres whose pick lands on that face of product
// and near none of its vertices and edges; for a vertex, the vertex when the pick there comes
// near it; for an edge, the first point along it whose pick comes near that edge (and no
// vertex). 0 done (handled tells whether a manipulator laid on the picked path took the click),
// 1 the point is not on screen or the face, vertex or edge is not seen, 2 no such one.
// The pixel (y upward) NUVRunJournalPick clicks at, with its codes.
int NUVFindJournalPickPixel(const NUVJournalPick& pick, NUVViewer* viewer, NUVBaseUnknown* product,
                            NUVMathPoint2D& at, std::string& why);
int NUVRunJournalPick(const NUVJournalPick& pick, NUVViewer* viewer, NUVBaseUnknown* product,
                      bool& handled, std::string& why);
