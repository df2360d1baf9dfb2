// The pieces of an interference's representation, for both of its visualisation extensions:
// contours and points of one entry, penetration surfaces or edges of one entry, arrows, end marks
// and segment of its distance, the distance text in 3D or as a 2D annotation, and the line
// attributes read from the interference's father.
//
// Every function hands what it builds to the caller's bag (which the caller owns) and returns 0
// without drawing for a null bag or a null interference. Arrays received from the interference are
// freed in every path.
//
// Attribute blocks start from the host's base block. "Own colour unless white": a colour that is
// asked for and is not pure white gives marker 255 with the colour (alpha 255); otherwise the
// block keeps the marker 253 (no colour of its own). Thickness t is kept below 56, line type l
// below 64; larger values (or negative ones) give 1.
#pragma once

#include "NUVISiInterference.h"
#include "NUVISpecObject.h"
#include "NUVString.h"

class NUV3DBagRep;
class NUV3DCustomRep;
class NUVSiSurfGP;
struct NUVMathPoint;

// Line attributes handed down by the representation builders.
struct NUVSiLaLineAttributes {
  int found = 0;       // 1 when width and line type were read from the father
  unsigned width = 1;  // thickness of the lines
  unsigned lineType = 1;
  int colourFlag = 0;  // 20 when a colour was read, 0 when not
  int red = 255, green = 255, blue = 255;
};

namespace nuv_interf_visu {

// Width, line type and (only when the father's opacity reads 20) colour of the father's curve
// properties; found := 1 once the father answers the visual properties. Outputs untouched for a
// null father or one without visual properties.
void ReadFatherLineAttributes(NUVISpecObject_var father, NUVSiLaLineAttributes& attributes);

// Entry k's contours (drawn for flag f = 1 as lines, f = -1 in line display) in colour of value v,
// and entry k's separate points as a cloud. colourFlag 0 draws in the interference's own colour.
// 1 when something was added.
int BuildEntryContours(NUVISiInterference_var interference, int k, int v, int f, NUV3DBagRep* bag,
                       const NUVSiLaLineAttributes& attributes);

// The up-to-four penetration surface sets of entry k (state 8) in their display modes. 1 when
// any set existed.
int BuildEntrySurfaces(NUVISiInterference_var interference, int k, int v, int n, NUV3DBagRep* bag);

// One penetration surface as a half-transparent face (alpha 128): value 2 yellow, value 3 green
// on side 0 and red on side 1, black otherwise; mode 2 turns transparency on; view flag 1 draws
// it over the scene. 1 when added.
int BuildSurfaceFaceRep(NUVSiSurfGP* set, int v, int side, int mode, int viewFlag,
                        NUV3DBagRep* bag);

// Entry k's penetration: its surface for data versions from 1400 (and older data stored with
// surface indices in state 12), else its entry points as edges (1200 to 1399: triangle edges,
// 9 doubles a triangle; older: segments from 18 doubles on).
void BuildEntryPenetration(NUVISiInterference_var interference, int k, int n, int v,
                           NUV3DBagRep* bag);

// Arrows and marks of the distance A-B of whole value v (d signed distance): none for v = 2 or
// for v = 1 shorter than 1e-6; values 3 and 4 an arrow at both ends and a first mark of symbol 9,
// others an arrow at B and a first mark of symbol 7. 1 when the marks were added.
int BuildDistanceArrows(int v, const NUVMathPoint& a, const NUVMathPoint& b, NUV3DBagRep* bag,
                        const NUVSiLaLineAttributes& attributes, double d);

// Arrow at Q pointing from P to Q, in a new custom rep; null when P and Q coincide (no
// direction to point along).
NUV3DCustomRep* BuildFixedArrowRep(const NUVMathPoint& p, const NUVMathPoint& q,
                                   const NUVSiLaLineAttributes& attributes);

// New bag: a point at A (symbol s1), a point at B (symbol s2) and the segment A-B.
NUV3DBagRep* BuildDistanceMarks(const NUVMathPoint& a, const NUVMathPoint& b, int s1, int s2,
                                const NUVSiLaLineAttributes& attributes);

// The length text of d at the middle of A-B as a 3D annotation text. 1 when added (nothing for
// an empty text).
int BuildDistanceText3D(double d, const NUVMathPoint& a, const NUVMathPoint& b, NUV3DBagRep* bag,
                        const NUVSiLaLineAttributes& attributes);

// The same text as a 2D annotation whose height follows the zoom (height factor size), placed
// at the middle of A-B. 1 when added.
int BuildDistanceText2D(double d, const NUVMathPoint& a, const NUVMathPoint& b, NUV3DBagRep* bag,
                        int size, const NUVSiLaLineAttributes& attributes);

// A model length (mm) in the user's length unit of the host's "LENGTH" magnitude, with its
// symbol ("12.5mm", "1.9685in"). Empty without the magnitude or its units.
NUVUnicodeString FormatLengthText(double length);

// 1 when the interference carries "InterfIndice" and its state is state.
int HasSurfaceIndices(NUVISiInterference_var interference, int state);

}  // namespace nuv_interf_visu

// What one of the four contour and surface builders of the representations draws.
struct NUVSiLaInterferenceRecipe {
  bool surfaces = false;           // state 8: penetration surfaces, contours in the own colour
  NUVSiLaLineAttributes entries;   // contours of the entries (unless surfaces)
  NUVSiLaLineAttributes distance;  // arrows, marks and text
  enum Text { kNoText, kText3D, kText2D } text = kNoText;
  int annotationSize = 0;  // height factor of the 2D text
};

namespace nuv_interf_visu {

// A new bag (owned by the caller): for each entry flagged 1 or -1 in entry order its contours and
// points and its penetration; then, when distance data exist and some entry was drawn or the
// any-entry flag is non-zero, the distance arrows, marks and text. Null for a null interference.
NUV3DBagRep* BuildInterferenceBag(NUVISiInterference_var interference,
                                  const NUVSiLaInterferenceRecipe& recipe);

}  // namespace nuv_interf_visu
