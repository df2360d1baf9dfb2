// The journal's pick line: a user's click in a viewer.
#pragma once

#include <string>
#include <vector>

class NUVViewer;
class NUVBaseUnknown;

struct NUVJournalPick {
  int modifiers = 0;  // NUVDeviceEvent flags: shift, ctrl
  std::string viewer;
  enum Kind { kModelPoint, kPixel, kFace } kind = kModelPoint;
  double at[3] = {0, 0, 0};  // the model point, or the pixel in at[0], at[1]
  std::string product;       // kFace: the product's name
  int face = 0;              // kFace: the face number in the product's part (1-based)
};

// Reads "pick [shift|ctrl]... VIEWER X,Y,Z", "pick [shift|ctrl]... VIEWER px PX,PY" and
// "pick [shift|ctrl]... VIEWER PRODUCT face N". False with why on a bad line.
bool NUVParseJournalPick(const std::vector<std::string>& words, NUVJournalPick& pick,
                         std::string& why);

// Clicks in viewer: the pointer comes to the point (a move), then clicks there. For a face, the
// point is the first of the face's triangle centres whose pick lands on that face of product.
// 0 done (handled tells whether a manipulator laid on the picked path took the click), 1 the
// point is not on screen or the face is not seen, 2 no such face.
int NUVRunJournalPick(const NUVJournalPick& pick, NUVViewer* viewer, NUVBaseUnknown* product,
                      bool& handled, std::string& why);
