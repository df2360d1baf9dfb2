// The section plane's alternative look: corner marks, coordinate read-out, unit label and a
// ruler along the rectangle's edges, added to the plane's representation (in its own frame).
#pragma once

#include <array>
#include <string>

#include "NUVIZEBSnap.h"
#include "NUVMathPointf.h"

class NUV3DBagRep;

namespace nuv_look {

// Most ticks drawn along one edge; a ruler that would need more draws none on that edge.
inline constexpr int kMaxTicks = 10000;

// The ruler of a plane of half sizes h and w in a unit of f model millimetres named unit (null
// or empty: no unit): k the power of ten of the step (10^e, e = the integer part of
// log10(min(h, w) / 5 / f)), step = k·f. Ticks only where the step is at least f (k >= 1) and
// everything is finite and positive; the label "k*unit\n" for k > 1, "unit\n" otherwise (the
// unit name bounded to 32 characters), none without unit.
struct Ruler {
  int k = 0;
  float step = 0;
  bool ticks = false;
  std::string label;
};
Ruler MakeRuler(float h, float w, double f, const char* unit);
// The same in the user's current length unit (the "LENGTH" magnitude; millimetres, no label,
// without it).
Ruler MakeRuler(float h, float w);

// Adds, in this order: the chamfer lines A-B, C-D, G-H, E-F; the four corner triangles; the
// read-out bag at corner C2; the unit label at C1 (when made); the ticks along U (5, 10 and
// 15 long as present), then along V. corners: C0 .. C3 of the rectangle.
void AddAlternativeLook(NUV3DBagRep* bag, const std::array<NUVMathPointf, 4>& corners, float h,
                        float w, NUVIZEBSnap_var snap);

}  // namespace nuv_look
