// Representations of whole section results and of section interferences.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "NUV2DPrimitives.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVApplicationFrame.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVSiLaResultRecords.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiLaSectionVisuServices_Internal.h"
#include "NUVVisProperties.h"

using nuv_orv_visu::Block;

namespace {

bool IsWhite(unsigned r, unsigned g, unsigned b) {
  return r == 255 && g == 255 && b == 255;
}

// Hands the child over to the bag: the reference from its creation is dropped once the bag has it.
// A null child is ignored, which lets callers pass a builder's result straight in.
void AddAndRelease(NUV3DBagRep* bag, NUVRep* child) {
  if (!child) return;
  bag->AddChild(child);
  child->Release();
}

// Width (property 4) and line type (property 3) of the result's curves, 1 and 1 unreadable;
// opacity (property 1) and colour (property 0) when readable.
struct CurveLook {
  // An opacity of -1 means it was not read, so it cannot match the value that BuildSurfacicResult
  // compares it with.
  int width = 1, lineType = 1, opacity = -1;
  int red = 255, green = 255, blue = 255;
  bool hasColor = false;
};
// Each property is read on its own, so one that fails keeps its default and does not affect the
// others.
CurveLook LookOf(NUVBaseUnknown* object) {
  CurveLook look;
  NUVIVisProperties_var vp(object ? object->GetImpl() : nullptr);
  if (!vp) return look;
  NUVVisPropertiesValues v;
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyWidth, NUVGeomLine))) v.GetWidth(look.width);
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyLineType, NUVGeomLine)))
    v.GetLineType(look.lineType);
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyOpacity, NUVGeomLine)))
    v.GetOpacity(look.opacity);
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyColor, NUVGeomLine)))
    look.hasColor = SUCCEEDED(v.GetColor(look.red, look.green, look.blue));
  return look;
}

// True when the environment variable is set to a non-empty text or when the named workbench is
// current. An empty variable counts as not set.
bool ThickLook() {
  const char* w6 = std::getenv("NUV_LOOK_W6");
  return (w6 && *w6) || NUVGetCurrentWorkbenchName() == "NUVZEBImmersiveReview";
}

// Takes ownership of the axis that GetPosition returns; null when there is no result or no plane.
std::unique_ptr<NUVMathAxis> PlaneAxis(NUVISiSectionResult* result) {
  NUVISiSectionPlane_var plane = result ? result->GetFather() : nullptr;
  return std::unique_ptr<NUVMathAxis>(plane ? plane->GetPosition() : nullptr);
}

// The oriented contours collected over the records, freed with the accumulator.
struct Collected {
  float* points = nullptr;
  int* sizes = nullptr;
  int nbContours = 0, nbFloats = 0, pureRed = 0, nearRed = 0;
  // The accumulator holds references to the members above, so BuildSection updates this object's
  // own pointers and counts directly.
  nuv_orv_visu::Accumulator acc{points, sizes, nbContours, nbFloats, pureRed, nearRed};
  Collected() = default;
  // A copy would free the same arrays twice, and a defaulted one would have an accumulator still
  // bound to the source object's members.
  Collected(const Collected&) = delete;
  Collected& operator=(const Collected&) = delete;
  ~Collected() {
    // The arrays must come from new[], as the Accumulator contract in the internal header says.
    delete[] points;
    delete[] sizes;
  }
};

// The reddish overlay over all records: one fill of the oriented contours and a circle around it,
// placed by the plane's axis.
NUVRep* OverlayRep(const Collected& c, const NUVMathAxis& axis) {
  if (c.nbContours < 1) return nullptr;
  auto* polygon = new NUV2DPolyPolygonGP(c.points, c.nbContours, c.sizes, 1, 4);
  NUV3DPlanarFaceGP* face = nullptr;
  float centre[2] = {0, 0};
  float* centreOut = centre;
  float radius = 0;
  const HRESULT hr =
      NUVSiLaSectionVisuServices::TransformTo3D(polygon, &face, 1, centreOut, radius);
  // The reason is copied out before the polygon is released, since the polygon may not outlive
  // that call.
  const std::string why = polygon->GetFillError();
  polygon->Release();
  if (FAILED(hr) || !face) {
    // Index -1 marks a problem of the overlay as a whole, as no single record is to blame.
    nuv_orv_visu::FillProblems().push_back({-1, why.empty() ? "no area to fill" : why});
    return nullptr;
  }
  // Used for both green and blue, so a larger value gives a paler red. Near red wins over pure
  // red: with both flags set the colour is 255, 150, 150; with neither it is 255, 0, 0.
  const int g = c.nearRed ? 150 : c.pureRed ? 100 : 0;
  const NUV3DBoundingSphere sphere(NUVMathPointf(centre[0], centre[1], 0.0f), radius);
  auto* fill = new NUV3DCustomRep(face, Block(0, NUVColorRule::kAlways, 255, g, g, 1, 1));
  face->Release();
  fill->SetBoundingElement(sphere);
  // The circle's radius is 0.55 times the radius returned above: 10 gives a circle of 5.5. The
  // sphere keeps the full 10 and so encloses it.
  auto* circle = new NUV3DArcCircleRep(
      NUVMathPointf(centre[0], centre[1], 0.0f), NUVMathVectorf(0, 0, 1),
      radius * 0.5f * 11.0f / 10.0f, NUVMathVectorf(0, 1, 0), 0.0f, float(2.0 * std::numbers::pi));
  circle->SetColorRGBA(255, unsigned(g), unsigned(g), 255);
  circle->SetThickness(3);
  circle->SetBoundingElement(sphere);
  auto* bag = new NUV3DBagRep();
  // Fill and circle are built in the plane's own frame at z = 0; this matrix is what places them
  // in the model.
  bag->SetMatrix(NUV4x4Matrix(axis));
  AddAndRelease(bag, circle);
  AddAndRelease(bag, fill);
  return bag;
}

}  // namespace

namespace nuv_orv_visu {

// One record as polylines with its point marks (the record bag of BuildPolylineRep).
NUV3DBagRep* PolylineRecordBag(const NUVSiLaResultRecords::Record& r, unsigned width,
                               unsigned lineType, unsigned red, unsigned green, unsigned blue) {
  auto* bag = new NUV3DBagRep();
  // Any other identifier gives an empty bag, not null, so the caller can add it like the rest.
  if (r.identifier != 1 && r.identifier != -1) return bag;
  const int colourRed = int(red), colourGreen = int(green), colourBlue = int(blue);
  // Six doubles are two points, the least that makes a line.
  if (r.coordinates && r.coordinateCount >= 6) {
    NUVGraphicAttributeSet block =
        Block(r.identifier == -1 ? 1 : 0, NUVColorRule::kUnlessWhite, colourRed, colourGreen,
              colourBlue, int(width), int(lineType));
    if (ThickLook()) block.SetThickness(3);
    // Integer division drops an incomplete last point: 20 doubles give 6 points, and only 18
    // values are copied.
    const int nbPoints = r.coordinateCount / 3;
    std::vector<float> f(r.coordinates, r.coordinates + 3 * std::size_t(nbPoints));
    NUV3DCustomRep* rep = nullptr;
    // A count of -1 means there are no separate polylines: all points go into one line primitive
    // and pointsPerPolyline is not read.
    if (r.polylineCount == -1) {
      auto* gp = new NUV3DLineGP(f.data(), nbPoints, 1, 0);
      rep = new NUV3DCustomRep(gp, block);
      gp->Release();
    } else if (r.pointsPerPolyline) {
      int at = 0;
      for (int i = 0; i < r.polylineCount; ++i) {
        const int n = r.pointsPerPolyline[i];
        // Stops at the first count that does not fit the points left, keeping the polylines
        // already made. With 10 points and counts 4, 4, 5, the third needs 5 where 2 remain, so
        // two are drawn.
        if (n < 0 || n > nbPoints - at) break;
        auto* gp = new NUV3DPolylineGP(f.data() + 3 * std::size_t(at), n, 1);
        // The first polyline creates the representation and later ones join it, so a record yields
        // one representation however many polylines it has. It stays null when no polyline was
        // accepted.
        if (!rep)
          rep = new NUV3DCustomRep(gp, block);
        else
          rep->AddGP(gp, block);
        gp->Release();
        at += n;
      }
    }
    if (rep) {
      rep->SetBoundingElement(SphereOfBox(f.data(), nbPoints));
      rep->SetThickness(3);
      AddAndRelease(bag, rep);
    }
  }
  if (r.points && r.pointCount > 0) {
    auto* marks = new NUV3DBagRep();
    std::vector<float> f(r.points, r.points + 3 * std::size_t(r.pointCount));
    for (int i = 0; i < r.pointCount; ++i) {
      auto* p = new NUV3DPointRep(NUVMathPointf(f[3 * i], f[3 * i + 1], f[3 * i + 2]), 1);
      // White is not set on the marks, which then keep the point representation's default colour.
      if (!IsWhite(red, green, blue)) p->SetColorRGBA(red, green, blue, 255);
      AddAndRelease(marks, p);
    }
    marks->SetBoundingElement(SphereOfBox(f.data(), r.pointCount));
    AddAndRelease(bag, marks);
  }
  return bag;
}

// One record through the generic builder (the record bag of BuildSurfacicResult).
NUV3DBagRep* SurfacicRecordBag(NUVISiSectionResult* result, const NUVSiLaResultRecords::Record& r,
                               int index, const NUVMathAxis* axis, int fillMode, bool orient,
                               bool draw, unsigned colourFlag, unsigned red, unsigned green,
                               unsigned blue, int width, int lineType, Accumulator& acc) {
  SectionInput in;
  in.recordIndex = index;
  in.coordinates = r.coordinates;
  in.counts = r.pointsPerPolyline;
  in.nbPolylines = r.polylineCount;
  in.nbCoordinates = r.coordinateCount;
  in.recordRed = r.red, in.recordGreen = r.green, in.recordBlue = r.blue;
  // The drawing colour can be overridden, but recordRed, recordGreen and recordBlue always carry
  // the record's own colour to the builder.
  in.red = colourFlag ? int(red) : r.red;
  in.green = colourFlag ? int(green) : r.green;
  in.blue = colourFlag ? int(blue) : r.blue;
  in.thickness = width;
  in.lineType = lineType;
  in.result = result;
  in.axis = axis;
  in.chainMode = fillMode;
  in.recordKind = r.kind;
  // Asks the builder to collect oriented contours in acc. BuildSurfacicResult sets it only when it
  // needs them for the overlay.
  in.orient = orient ? 1 : 0;
  in.recordId = r.identifier;
  in.nbCloudPoints = r.pointCount;
  in.cloudPoints = r.points;
  in.draw = draw;
  return BuildSection(in, acc);
}

}  // namespace nuv_orv_visu

// Returns a reference to the shared list, which both BuildSurfacicResult methods clear when they
// start on a valid object. Copy it to keep the problems of one build; BuildPolylineRep does not
// clear it.
const std::vector<NUVSiLaFillProblem>& NUVSiLaSectionVisuServices::GetLastFillProblems() {
  return nuv_orv_visu::FillProblems();
}

// Returns null only for a null result; a result without contours gives an empty bag. With
// colourFlag 0 each record is drawn in its own colour, otherwise all take the given one.
NUV3DBagRep* NUVSiLaSectionVisuServices::BuildPolylineRep(NUVISiSectionResult_var result,
                                                          unsigned width, unsigned lineType,
                                                          unsigned colourFlag, unsigned red,
                                                          unsigned green, unsigned blue) {
  if (!result) return nullptr;
  auto* main = new NUV3DBagRep();
  if (result->GetNbContours() == 0) return main;
  NUVSiLaResultRecords records(result);
  for (int k = 0; k < records.Count(); ++k) {
    const NUVSiLaResultRecords::Record& r = *records.Get(k);
    const unsigned cr = colourFlag ? red : unsigned(r.red);
    const unsigned cg = colourFlag ? green : unsigned(r.green);
    const unsigned cb = colourFlag ? blue : unsigned(r.blue);
    AddAndRelease(main, nuv_orv_visu::PolylineRecordBag(r, width, lineType, cr, cg, cb));
  }
  return main;
}

NUV3DBagRep* NUVSiLaSectionVisuServices::BuildSurfacicResult(NUVISiSectionResult_var result,
                                                             int fillMode, int fillStyle,
                                                             unsigned colourFlag, unsigned red,
                                                             unsigned green, unsigned blue) {
  if (!result) return nullptr;
  nuv_orv_visu::FillProblems().clear();
  auto* main = new NUV3DBagRep();
  const CurveLook look = LookOf(result);
  NUVSiLaResultRecords records(result);
  if (records.Count() == 0) return main;
  const std::unique_ptr<NUVMathAxis> axis = PlaneAxis(result);
  // The overlay needs both values at 1; otherwise the records are drawn without being oriented or
  // collected.
  const bool overall = fillMode == 1 && fillStyle == 1;
  Collected collected;
  // A section kept as interferences is drawn by its interferences; only the overlay over all
  // of its records is the result's own.
  const bool draw = !records.FromInterferences();
  // With draw off and overall on, the records still go through the builder, because the overlay is
  // made from what they leave in collected.
  if (draw || overall)
    for (int k = 0; k < records.Count(); ++k) {
      NUV3DBagRep* bag = nuv_orv_visu::SurfacicRecordBag(
          result, *records.Get(k), k, axis.get(), fillMode, overall, draw, colourFlag, red, green,
          blue, look.width, look.lineType, collected.acc);
      if (draw)
        AddAndRelease(main, bag);
      else
        bag->Release();
    }
  // Must follow the loop, as it fills the contours of all records together. Without an axis the
  // overlay cannot be placed and is left out.
  if (overall && axis) AddAndRelease(main, OverlayRep(collected, *axis));
  return main;
}

// Returns 1 only for a matching mode text: 3D depends on three settings of the plane, ZEB on the
// result's fill mode. Any other text gives 0, as does an interference whose father is no result or
// has no plane.
int NUVSiLaSectionVisuServices::IsFillModeActivated(NUVISiInterference_var interference,
                                                    NUVUnicodeString mode) {
  if (!interference) return 0;
  NUVISpecObject_var father = interference->GetFather();
  NUVISiSectionResult_var result(father.get());
  NUVISiSectionPlane_var plane = result ? result->GetFather() : nullptr;
  if (!plane) return 0;
  if (plane->Get3DCutMode() == 1 && plane->GetSectionStyle() == 1 &&
      plane->GetVolumeCutMode() == 0 && mode == "3D")
    return 1;
  return result->GetFillMode() == 1 && mode == "ZEB" ? 1 : 0;
}

NUVRep* NUVSiLaSectionVisuServices::BuildSurfacicResult(NUVISiInterference_var& interference,
                                                        NUVUnicodeString mode) {
  if (!interference) return nullptr;
  NUVISpecObject_var father = interference->GetFather();
  NUVISiSectionResult_var result(father.get());
  if (!result) return nullptr;
  nuv_orv_visu::FillProblems().clear();
  const CurveLook look = LookOf(result);
  const int entries = interference->GetNbEntries();
  NUVISiSectionPlane_var plane = result->GetFather();
  const bool filled = IsFillModeActivated(interference, mode) == 1;

  // The record index is the interference's place in its result, looked up and never written
  // back: drawing leaves the document as it is. The stored index (which reads 0 when it was
  // never set) serves only for an interference its result does not list.
  int index = -1;
  NUVListValNUVISpecObject_var list;
  int count = 0;
  if (SUCCEEDED(result->GetInterferences(list, count))) {
    int position = 0;
    for (const NUVISpecObject_var& member : list) {
      // Members that are not interferences do not advance the position. In a list of another
      // object, A and B, B gets index 1.
      if (!NUVISiInterference_var(member.get())) continue;
      if (NUVIsSameObject(member.get(), interference.get())) {
        index = position;
        break;
      }
      ++position;
    }
  }
  if (index < 0) index = std::max(interference->GetFatherIndex(), 0);
  NUVRawCollint kinds;
  result->GetRepType(kinds);
  // The kinds are read from 1 while index starts at 0, so index 2 reads the third kind. A list too
  // short for the index gives kind 0.
  const int kind = kinds.Size() > index ? kinds.Get(index + 1) : 0;
  int ir = 0, ig = 0, ib = 0;
  interference->GetColor(ir, ig, ib);
  // The result's curve colour replaces the interference's only when its opacity reads exactly 20
  // and a colour could be read.
  const bool ownColour = look.opacity == 20 && look.hasColor;

  auto* bag = new NUV3DBagRep();
  if (filled && plane) {
    Collected unused;
    double* cloud = nullptr;
    int cloudValues = 0;
    interference->GetPoints(cloud, cloudValues, -1);
    // Owns the point array for the whole loop, since every entry's input points into it.
    std::unique_ptr<double[]> cloudOwned(cloud);
    for (int k = 0; k < entries; ++k) {
      const std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
      double* coordinates = nullptr;
      int values = 0, polylines = 0;
      int* counts = nullptr;
      interference->GetContours(coordinates, values, counts, polylines, k);
      std::unique_ptr<double[]> c(coordinates);
      std::unique_ptr<int[]> n(counts);
      nuv_orv_visu::SectionInput in;
      in.recordIndex = index;
      in.coordinates = coordinates;
      in.counts = counts;
      in.nbPolylines = polylines;
      // Switches off the polylines of direct mode. The real number of doubles goes into
      // coordinateLimit instead, which is 0 when there are no coordinates.
      in.nbCoordinates = -1;
      in.coordinateLimit = coordinates ? values : 0;
      // Without a colour of its own the filled form is drawn in black, while the interference's
      // colour still reaches the builder as the record colour.
      in.red = ownColour ? look.red : 0;
      in.green = ownColour ? look.green : 0;
      in.blue = ownColour ? look.blue : 0;
      in.recordRed = ir, in.recordGreen = ig, in.recordBlue = ib;
      in.thickness = look.width;
      in.lineType = look.lineType;
      in.result = result.get();
      in.axis = axis.get();
      in.chainMode = 1;
      in.recordKind = kind;
      in.recordId = 1;
      in.nbCloudPoints = cloudValues / 3;
      in.cloudPoints = cloud;
      AddAndRelease(bag, nuv_orv_visu::BuildSection(in, unused.acc));
    }
  } else {
    // The polyline form of the interference's own entries: its result holds no records once
    // its section is kept as interferences.
    const unsigned cr = ownColour ? unsigned(look.red) : unsigned(ir);
    const unsigned cg = ownColour ? unsigned(look.green) : unsigned(ig);
    const unsigned cb = ownColour ? unsigned(look.blue) : unsigned(ib);
    // An interference with no entries still gets one pass, so that its points are drawn.
    for (int k = 0; k < std::max(entries, 1); ++k) {
      NUVSiLaResultRecords::Record r;
      // PolylineRecordBag draws only identifiers 1 and -1; this is the plain case.
      r.identifier = 1;
      double* coordinates = nullptr;
      int* counts = nullptr;
      interference->GetContours(coordinates, r.coordinateCount, counts, r.polylineCount, k);
      // These owners free the arrays at the end of each pass. That is early enough because
      // PolylineRecordBag copies the coordinates into floats and keeps no pointer to the record.
      std::unique_ptr<double[]> c(coordinates);
      std::unique_ptr<int[]> n(counts);
      double* points = nullptr;
      int values = 0;
      // Points belong to the whole interference, not to an entry, so they go with the first pass
      // only and are marked once.
      if (k == 0) interference->GetPoints(points, values, -1);
      std::unique_ptr<double[]> p(points);
      r.coordinates = coordinates;
      r.pointsPerPolyline = counts;
      r.points = points;
      r.pointCount = values / 3;
      AddAndRelease(bag, nuv_orv_visu::PolylineRecordBag(r, unsigned(look.width),
                                                         unsigned(look.lineType), cr, cg, cb));
    }
  }
  bag->ComputeBoundingElement(1);
  return bag;
}
