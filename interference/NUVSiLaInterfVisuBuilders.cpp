/*
 * Turns the stored results of an interference into reps that can be displayed, gathered in one
 * bag. BuildInterferenceBag drives the work: it reads the entry flags, lets the entry builders
 * draw contours, points and surfaces or edges, and ends with the distance arrows, marks and text.
 * Each builder wraps its geometry in a rep, drops its own reference once the container has taken
 * the object, and passes the rep to the bag. Arrays received from the interference go straight
 * into unique_ptr, so early returns free them too. Lengths become text through FormatLengthText,
 * and an empty text means that nothing is drawn.
 */
#include "NUVSiLaInterfVisuBuilders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "NUV2DReps.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVISpecAttrAccess.h"
#include "NUVSiLaGeoAnnotation2DGP.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiSurfGP.h"
#include "NUVUnits.h"
#include "NUVVisProperties.h"

namespace nuv_interf_visu {
namespace {

// With colourAsked false the rule is kNone, so callers can pass whatever red, green and blue they
// hold without asking for a colour.
NUVGraphicAttributeSet Block(unsigned display, bool colourAsked, int red, int green, int blue,
                             int thickness, int lineType) {
  NUVAttributeFields f;
  f.display = display;
  f.colorRule = colourAsked ? NUVColorRule::kUnlessWhite : NUVColorRule::kNone;
  f.red = red, f.green = green, f.blue = blue;
  f.thickness = thickness;
  f.lineType = lineType;
  return NUVMakeGraphicAttributeSet(f);
}

NUVGraphicAttributeSet PaletteBlock(unsigned display, unsigned index, int thickness, int lineType) {
  NUVAttributeFields f;
  f.display = display;
  f.colorRule = NUVColorRule::kPalette;
  f.paletteIndex = index;
  f.thickness = thickness;
  f.lineType = lineType;
  return NUVMakeGraphicAttributeSet(f);
}

// Gives the caller's reference to the bag. A null child is skipped, so the result of a builder
// that may return null, such as BuildFixedArrowRep, can be passed in unchecked.
void AddAndRelease(NUV3DBagRep* bag, NUVRep* child) {
  if (!child) return;
  bag->AddChild(child);
  child->Release();
}

// Sphere at the middle of the box of the points with the box's full diagonal as radius.
NUV3DBoundingSphere SphereOf(const std::vector<float>& xyz) {
  // The bounds start crossed, so the first point replaces both of them, and bounds that are still
  // crossed after the loop mean that no point was read.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  // The test on i + 2 leaves out an incomplete last triple: with 7 values the points at 0 and 3
  // are read and the value at 6 is ignored.
  for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], xyz[i + std::size_t(c)]);
      hi[c] = std::max(hi[c], xyz[i + std::size_t(c)]);
    }
  if (lo[0] > hi[0]) return NUV3DBoundingSphere();
  const NUVMathPointf centre((lo[0] + hi[0]) / 2.0f, (lo[1] + hi[1]) / 2.0f,
                             (lo[2] + hi[2]) / 2.0f);
  // The corners lie only half a diagonal from the centre, so the sphere holds the points with room
  // to spare: a box of 2 by 3 by 6 has corners 3.5 away and gets radius 7.
  const double radius =
      std::sqrt(double(hi[0] - lo[0]) * (hi[0] - lo[0]) + double(hi[1] - lo[1]) * (hi[1] - lo[1]) +
                double(hi[2] - lo[2]) * (hi[2] - lo[2]));
  return NUV3DBoundingSphere(centre, float(radius));
}

// The arithmetic stays in double and is narrowed to float only at the end, so rounding happens
// once per coordinate.
NUVMathPointf Middle(const NUVMathPoint& a, const NUVMathPoint& b) {
  return NUVMathPointf(float(a.x + (b.x - a.x) * 0.5), float(a.y + (b.y - a.y) * 0.5),
                       float(a.z + (b.z - a.z) * 0.5));
}

}  // namespace

void ReadFatherLineAttributes(NUVISpecObject_var father, NUVSiLaLineAttributes& a) {
  NUVIVisProperties_var vp(father ? father->GetImpl() : nullptr);
  if (!vp) return;
  NUVVisPropertiesValues v;
  // The reads are independent. One that fails leaves the caller's value in its field, and the
  // others still count.
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyWidth, NUVGeomLine, 0, 0))) v.GetWidth(a.width);
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyLineType, NUVGeomLine, 0, 0)))
    v.GetLineType(a.lineType);
  int opacity = 0;
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyOpacity, NUVGeomLine, 0, 0)) &&
      SUCCEEDED(v.GetOpacity(opacity)) && opacity == 20) {
    a.colourFlag = 20;
    if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyColor, NUVGeomLine, 0, 0)))
      v.GetColor(a.red, a.green, a.blue);
  } else {
    // The flag is reset even if the caller had set it, while red, green and blue keep their old
    // values. Readers must therefore test the flag before they use the colour.
    a.colourFlag = 0;
  }
  // Set once the father has answered with visual properties, whether or not each single read
  // succeeded. BuildEntryContours then takes width and line type from here instead of 1 and 1.
  a.found = 1;
}

int BuildEntryContours(NUVISiInterference_var interference, int k, int v, int f, NUV3DBagRep* bag,
                       const NUVSiLaLineAttributes& a) {
  if (!interference || !bag) return 0;
  double* coordinates = nullptr;
  int c = 0, m = 0;
  int* perContour = nullptr;
  // c counts doubles, not points. m is -1 for a plain list of segment ends, or the number of
  // polylines whose point counts stand in perContour.
  interference->GetContours(coordinates, c, perContour, m, k);
  const std::unique_ptr<double[]> ownCoordinates(coordinates);
  const std::unique_ptr<int[]> ownCounts(perContour);

  int red = a.red, green = a.green, blue = a.blue;
  // The replaced colour serves twice: for contours of value 0 and for the point cloud at the end,
  // whatever the value is.
  if (a.colourFlag == 0) interference->GetColor(red, green, blue);

  int result = 0;
  // Six doubles make two points, the least that gives a line. Leftover values are dropped: c = 14
  // gives 4 points and copies 12 doubles.
  if (coordinates && c >= 6) {
    const int nbPoints = c / 3;
    std::vector<float> xyz(coordinates, coordinates + 3 * std::size_t(nbPoints));
    const unsigned display = f == -1 ? 1u : 0u;
    const int thickness = a.found == 1 ? int(a.width) : 1;
    const int lineType = a.found == 1 ? int(a.lineType) : 1;
    NUVGraphicAttributeSet block;
    // Value 0 is the only one drawn in the colour found above. Value 1 takes palette index 4,
    // value 2 index 2 and the rest index 3.
    if (v == 0)
      block = Block(display, true, red, green, blue, thickness, lineType);
    else
      block = PaletteBlock(display, v == 1 ? 4u : v == 2 ? 2u : 3u, thickness, lineType);

    NUV3DCustomRep* rep = nullptr;
    if (m == -1) {
      auto* line = new NUV3DLineGP(xyz.data(), nbPoints, 1, 0);
      rep = new NUV3DCustomRep(line, block);
      line->Release();
    } else if (m >= 1 && perContour) {
      rep = new NUV3DCustomRep();
      rep->SetGraphicAttributeSet(block);
      // Counts points, not floats: with counts 3 and 2 the second polyline starts at point 3,
      // which is float 9.
      int at = 0;
      for (int i = 0; i < m; ++i) {
        // Comparing with the points still left avoids a sum that could overflow. With 5 points and
        // counts 3 and 3, the second run finds only 2 left and stops the loop, but the first
        // polyline stays and is shown.
        const int count = perContour[i];
        // Counts are stored data: a run that leaves the coordinates ends the drawing.
        if (count < 0 || count > nbPoints - at) break;
        auto* polyline = new NUV3DPolylineGP(xyz.data() + 3 * std::size_t(at), count, 1);
        rep->AddGP(polyline, block);
        polyline->Release();
        at += count;
      }
    }
    if (rep) {
      // The sphere covers all the coordinates read, including points that no polyline used.
      rep->SetBoundingElement(SphereOf(xyz));
      rep->SetThickness(3);
      AddAndRelease(bag, rep);
      result = 1;
    }
  }

  // The entry's own points: drawing every entry's points with each entry would repeat them.
  double* points = nullptr;
  int values = 0;
  interference->GetPoints(points, values, k);
  const std::unique_ptr<double[]> ownPoints(points);
  const int p = values / 3;
  if (points && p > 0)
    if (NUVRep* cloud =
            NUVSiLaSectionVisuServices::GenerateCloudFromPoints(p, points, red, green, blue)) {
      AddAndRelease(bag, cloud);
      result = 1;
    }
  return result;
}

int BuildSurfaceFaceRep(NUVSiSurfGP* set, int v, int side, int mode, int viewFlag,
                        NUV3DBagRep* bag) {
  if (!bag || !set) return 0;
  int red = 0, green = 0;
  if (v == 2) {
    red = 255, green = 255;
  } else if (v == 3 && side == 0) {
    green = 255;
  } else if (v == 3 && side == 1) {
    red = 255;
  }
  NUVGraphicAttributeSet block;
  block.SetColor(NUVGraphicAttributeSet::kOwnColor);
  block.SetColorRGBA(unsigned(red), unsigned(green), 0u, 128u);
  block.SetTransparentMode(mode == 2 ? 1 : 0);

  // The face is fetched before any rep is allocated, so this return has nothing to release.
  const NUVIntFaceGP* record = set->GetFace();
  if (!record) return 0;
  // A record without normals gets zero normals, one per vertex value; the face copies them.
  std::vector<float> zeros;
  const float* normals = record->GetNormals();
  int nbNormals = record->GetNbNormalValues();
  if (nbNormals == 0) {
    zeros.assign(std::size_t(record->GetNbVertexValues()), 0.0f);
    normals = zeros.empty() ? nullptr : zeros.data();
    nbNormals = int(zeros.size());
  }
  auto* face =
      new NUV3DFaceGP(record->GetVertices(), record->GetNbVertexValues(), normals, nbNormals,
                      record->GetTriangles(), record->GetNbTriangles(), record->GetStrips(),
                      record->GetNbStrips(), record->GetStripSizes(), record->GetFans(),
                      record->GetNbFans(), record->GetFanSizes(), nullptr, 3, 21, nullptr);
  auto* rep = new NUVSiSurfRep();
  // Only BuildEntryPenetration passes 1. BuildEntrySurfaces passes 2 and keeps the default view
  // mode.
  if (viewFlag == 1) rep->SetViewMode(2, 1);
  block.SetType(2);
  rep->AddGP(face, block);
  face->Release();
  rep->SetType(2);
  // The bounding sphere comes from the set itself and is not computed from the vertices as it is
  // for contours and edges.
  float centre[3];
  set->GetCenter(centre);
  rep->SetBoundingElement(
      NUV3DBoundingSphere(NUVMathPointf(centre[0], centre[1], centre[2]), set->GetRadius()));
  AddAndRelease(bag, rep);
  return 1;
}

int BuildEntrySurfaces(NUVISiInterference_var interference, int k, int v, int n, NUV3DBagRep* bag) {
  if (!interference || !bag) return 0;
  NUVSiSurfGP *s1 = nullptr, *s2 = nullptr, *s3 = nullptr, *s4 = nullptr;
  interference->GetSurfaces(&s1, &s2, &s3, &s4, k, n);
  int m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  interference->GetSurfaceDisplayModes(m1, m2, m3, m4);
  // Sets are drawn in the order s1, s3, s2, s4 and modes are matched to that order, so s3 goes
  // with m2 and s2 with m3. The first two are side 0 and the last two side 1, which decides green
  // or red for value 3.
  const struct {
    NUVSiSurfGP* set;
    int mode, side;
  } order[4] = {{s1, m1, 0}, {s3, m2, 0}, {s2, m3, 1}, {s4, m4, 1}};
  int result = 0;
  for (const auto& o : order) {
    if (!o.set) continue;
    // Mode 1 hides a set, but its reference must still be released, and the set still counts in
    // the result because that reports existence, not drawing.
    if (o.mode != 1) BuildSurfaceFaceRep(o.set, v, o.side, o.mode, 2, bag);
    o.set->Release();
    result = 1;
  }
  return result;
}

void BuildEntryPenetration(NUVISiInterference_var interference, int k, int n, int v,
                           NUV3DBagRep* bag) {
  if (!interference || !bag) return;
  const int version = interference->GetVersion();
  // Once this branch is taken there is no fallback to edges: if no set comes back, nothing is
  // drawn for the penetration.
  if (version >= 1400 || HasSurfaceIndices(interference, 12)) {
    NUVSiSurfGP* set = nullptr;
    interference->GetSurfaceSet(set, k, n);
    if (set) {
      BuildSurfaceFaceRep(set, v, 0, 0, 1, bag);
      set->Release();
    }
    return;
  }
  double* coordinates = nullptr;
  int c = 0;
  interference->GetEntryPoints(coordinates, c, k);
  const std::unique_ptr<double[]> own(coordinates);
  if (!coordinates) return;
  std::vector<float> points;
  if (version >= 1200 && c >= 9) {
    // Each triangle of 9 doubles becomes three segments, so six points or 18 floats. With c = 20
    // two triangles are drawn and the last 2 doubles are ignored.
    for (int t = 0; t + 9 <= c; t += 9) {
      const double* p = coordinates + t;
      // Corner numbers in pairs, one pair per edge, since the line geometry below takes its points
      // two by two.
      const int edges[6] = {0, 1, 1, 2, 2, 0};
      for (int e : edges)
        for (int j = 0; j < 3; ++j) points.push_back(float(p[3 * e + j]));
    }
  } else if (version < 1200 && c >= 18) {
    points.assign(coordinates, coordinates + 3 * std::size_t(c / 3));
  } else {
    return;
  }
  const unsigned index = v == 2 ? 78u : v == 3 ? 5u : 3u;
  auto* line = new NUV3DLineGP(points.data(), int(points.size() / 3), 1, 0);
  auto* rep = new NUV3DCustomRep(line, PaletteBlock(0, index, 0, 1));
  line->Release();
  rep->SetBoundingElement(SphereOf(points));
  AddAndRelease(bag, rep);
}

NUV3DCustomRep* BuildFixedArrowRep(const NUVMathPoint& p, const NUVMathPoint& q,
                                   const NUVSiLaLineAttributes& a) {
  // Subtracting in double before narrowing keeps short directions far from the origin: x values
  // 1000000 and 1000000.01 give 0.01, though as floats the two would be equal.
  const NUVMathVectorf direction(float(q.x - p.x), float(q.y - p.y), float(q.z - p.z));
  // Coincident ends give no direction: an arrow would point nowhere.
  if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return nullptr;
  auto* arrow = new NUV3DFixedArrowGP(NUVMathPointf(q), direction, 0, 4, 0);
  auto* rep = new NUV3DCustomRep(
      arrow, Block(0, a.colourFlag != 0, a.red, a.green, a.blue, int(a.width), int(a.lineType)));
  arrow->Release();
  return rep;
}

NUV3DBagRep* BuildDistanceMarks(const NUVMathPoint& a, const NUVMathPoint& b, int s1, int s2,
                                const NUVSiLaLineAttributes& attributes) {
  // A colour is asked for only at exactly 20, while the arrows and texts accept a non-zero flag.
  // ReadFatherLineAttributes writes just 0 or 20, for which both tests agree; a new flag value
  // would split them.
  const NUVGraphicAttributeSet own =
      Block(0, attributes.colourFlag == 20, attributes.red, attributes.green, attributes.blue,
            int(attributes.width), int(attributes.lineType));
  auto* bag = new NUV3DBagRep();
  auto* first = new NUV3DPointRep(NUVMathPointf(a), s1);
  auto* second = new NUV3DPointRep(NUVMathPointf(b), s2);
  auto* segment = new NUV3DLineRep(a, b);
  for (NUVRep* r :
       {static_cast<NUVRep*>(first), static_cast<NUVRep*>(second), static_cast<NUVRep*>(segment)}) {
    r->SetGraphicAttributeSet(own);
    AddAndRelease(bag, r);
  }
  // The loop has already released the segment, so this call relies on the reference held by the
  // bag.
  segment->SetType(0);
  return bag;
}

int BuildDistanceArrows(int v, const NUVMathPoint& a, const NUVMathPoint& b, NUV3DBagRep* bag,
                        const NUVSiLaLineAttributes& attributes, double d) {
  if (!bag || v == 2 || (v == 1 && std::fabs(d) < 1e-6)) return 0;
  const bool both = v == 3 || v == 4;
  // The arrow sits at the second point passed, so (b, a) puts one at A and (a, b) one at B. When A
  // and B coincide both are null and skipped, but the marks are still added and the result is 1.
  if (both) AddAndRelease(bag, BuildFixedArrowRep(b, a, attributes));
  AddAndRelease(bag, BuildFixedArrowRep(a, b, attributes));
  AddAndRelease(bag, BuildDistanceMarks(a, b, both ? 9 : 7, 9, attributes));
  return 1;
}

int BuildDistanceText3D(double d, const NUVMathPoint& a, const NUVMathPoint& b, NUV3DBagRep* bag,
                        const NUVSiLaLineAttributes& attributes) {
  if (!bag) return 0;
  const NUVUnicodeString text = FormatLengthText(d);
  if (text.str().empty()) return 0;
  const NUVMathPointf m = Middle(a, b);
  auto* gp = new NUV3DAnnotationTextGP(m, text.ConvertToChar(), 3, 0.0f, 0);
  auto* rep = new NUV3DCustomRep(
      gp, Block(0, attributes.colourFlag != 0, attributes.red, attributes.green, attributes.blue,
                int(attributes.width), int(attributes.lineType)));
  gp->Release();
  // With d the length of A-B the sphere reaches twice as far as the ends: for d = 10 they lie 5
  // from the middle and the radius is 10.
  rep->SetBoundingElement(NUV3DBoundingSphere(m, float(std::fabs(d))));
  AddAndRelease(bag, rep);
  return 1;
}

int BuildDistanceText2D(double d, const NUVMathPoint& a, const NUVMathPoint& b, NUV3DBagRep* bag,
                        int size, const NUVSiLaLineAttributes& attributes) {
  if (!bag) return 0;
  const NUVUnicodeString text = FormatLengthText(d);
  if (text.str().empty()) return 0;
  const NUVMathPointf m = Middle(a, b);
  const NUVGraphicAttributeSet block =
      Block(0, attributes.colourFlag != 0, attributes.red, attributes.green, attributes.blue,
            int(attributes.width), int(attributes.lineType));
  NUVRawColldouble parameters;
  // The annotation reads its parameters by position, so all ten are appended in order, including
  // the zeros.
  for (int i = 1; i <= 10; ++i)
    parameters.Append(i == 1 ? double(size) : i == 7 ? -10000.0 : i == 8 ? 1.0 : 0.0);
  auto* annotation = new NUVSiLaGeoAnnotation2DGP(NUVMathPoint2Df(0.0f, 0.0f), text, parameters,
                                                  NUVUnicodeString("Coure.pfb"));
  auto* custom = new NUV2DCustomRep();
  custom->AddGP(annotation, block);
  annotation->Release();
  auto* bag2D = new NUV2DBagRep();
  bag2D->AddChild(custom);
  custom->Release();
  // A 2D rep cannot go into the 3D bag directly. The annotation is nested in a custom rep, then in
  // a 2D bag, and this rep anchors that bag at the middle point.
  auto* placed = new NUV2DTo3DRep(bag2D, m, NUVMathJf, NUVMathKf, 1);
  bag2D->Release();
  AddAndRelease(bag, placed);
  return 1;
}

NUVUnicodeString FormatLengthText(double length) {
  NUVICkeMagnitude_var magnitude = NUVParmDictionary::FindMagnitude("LENGTH");
  // An infinite or NaN length gives an empty text, which makes both text builders return 0 without
  // drawing.
  if (!magnitude || !std::isfinite(length)) return NUVUnicodeString("");
  NUVICkeUnit_var model = magnitude->GetModelUnit();
  NUVICkeUnit_var shown = magnitude->GetCurrentUnit();
  // The length goes through a common base value: the model unit converts it to that base, and the
  // current unit formats the base for display.
  const double base = model ? model->Convert(length) : 0.0;
  if (!shown) return NUVUnicodeString("");
  return NUVUnicodeString(shown->Show(base, 0).CastToCharPtr());
}

int HasSurfaceIndices(NUVISiInterference_var interference, int state) {
  if (!interference) return 0;
  NUVISpecAttrAccess_var access(interference->GetImpl());
  return access && access->HasAttribute("InterfIndice") && interference->GetState() == state ? 1
                                                                                             : 0;
}

}  // namespace nuv_interf_visu

namespace nuv_interf_visu {

NUV3DBagRep* BuildInterferenceBag(NUVISiInterference_var interference,
                                  const NUVSiLaInterferenceRecipe& recipe) {
  if (!interference) return nullptr;
  auto* bag = new NUV3DBagRep();
  const int n = interference->GetNbEntries();
  const std::unique_ptr<int[]> flags(interference->GetEntryFlags());
  const std::unique_ptr<double[]> distance(interference->GetDistance());
  bool drawn = false;
  for (int k = 0; flags && k < n; ++k) {
    // Slot 0 holds the any-entry flag, so entry k is found at k + 1.
    const int f = flags[std::size_t(k) + 1];
    if (f != 1 && f != -1) continue;
    const int v = interference->GetEntryValue(k);
    if (recipe.surfaces) {
      // Default attributes have found and colourFlag at 0, which gives thickness 1, line type 1
      // and the interference's own colour for value 0.
      BuildEntryContours(interference, k, v, f, bag, NUVSiLaLineAttributes());
      BuildEntrySurfaces(interference, k, v, n, bag);
    } else {
      BuildEntryContours(interference, k, v, f, bag, recipe.entries);
      BuildEntryPenetration(interference, k, n, v, bag);
    }
    // Set for each entry that passes the flag test, even if its builders added nothing, so the
    // distance is still shown for it.
    drawn = true;
  }
  if (distance && (drawn || (flags && flags[0] != 0))) {
    const int v = interference->GetEntryValue(-1);
    const NUVMathPoint a(distance[1], distance[2], distance[3]);
    const NUVMathPoint b(distance[4], distance[5], distance[6]);
    // The arrows get the signed distance and the texts its absolute value, since GetDistance
    // returns a negative length when the whole value is 1 and the text should carry no minus sign.
    BuildDistanceArrows(v, a, b, bag, recipe.distance, distance[0]);
    const double d = std::fabs(distance[0]);
    if (recipe.text == NUVSiLaInterferenceRecipe::kText3D)
      BuildDistanceText3D(d, a, b, bag, recipe.distance);
    else if (recipe.text == NUVSiLaInterferenceRecipe::kText2D)
      BuildDistanceText2D(d, a, b, bag, recipe.annotationSize, recipe.distance);
  }
  return bag;
}

}  // namespace nuv_interf_visu
