// Static visualisation services of the sectioning module, exported for all its subsystems.
//
// Representations returned are new (one reference, owned by the caller: Release or Destroy).
// Arrays returned are new[] arrays that the caller frees with delete[]. Smart pointers taken by
// value are released by the services.
//
// Attribute blocks: every primitive gets the two-word block of the visualisation kernel
// (NUVMakeGraphicAttributeSet): base (0xFD040400, 255); "colour unless white" leaves pure white
// (255, 255, 255) unset (marker 253); thickness t when t < 56 else 1, line type l when l < 64
// else 1 (compared unsigned).
//
// Planar frame of a section: the father plane's position M (first, second, third direction,
// origin); contours are filled in M's plane z = 0 and placed back by bags whose matrix is M.
#pragma once

class NUVIFmuDialogBox;

#include <string>
#include <vector>

#include "NUVISiInterference.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVList.h"
#include "NUVString.h"

class NUVRep;
class NUV3DBagRep;
class NUV3DPlanarFaceGP;
class NUV2DPolyPolygonGP;
class NUVGraphicPrimitive;
class NUV4x4Matrix;
class NUVMathAxis;

// Display mode of a section plane: the plane's show attribute, 0 shown, any other value (1) in
// no-show.
using NUVSiLaPlaneVisuMode = int;

// A record drawn without its fill, and why (its contours show as outlines and polylines).
struct NUVSiLaFillProblem {
  int record = -1;
  std::string reason;
};

class NUVSiLaSectionVisuServices {
 public:
  // Declares the plane's result to the review controller of the plane's document, so that the
  // host tells it when products change: the result with flags 0x4FD; unless the result is
  // frozen and when the review navigator declares product links, a link to each product of the
  // plane's list (0x4FD | 0x8000) and to each father product above it (0x84B1). Declaring again
  // replaces the flags and adds no second declaration or link. E_FAIL for a null plane; S_OK
  // otherwise (also when there is no document, controller or result: nothing is declared).
  static HRESULT DeclarePlaneToZEBController(NUVISiSectionPlane_var plane);

  // ---- result representations ----

  // Every record as polylines (records of identifier 1 or -1; others give an empty record
  // bag), one record bag per record in record order, with the record's second points as marks.
  // colourFlag 0: each record in its own colour; otherwise every record in (red, green, blue).
  // Null for a null result.
  static NUV3DBagRep* BuildPolylineRep(NUVISiSectionResult_var result, unsigned width,
                                       unsigned lineType, unsigned colourFlag, unsigned red,
                                       unsigned green, unsigned blue);
  // Every record through the generic builder: fillMode 1 chains and fills the closed contours in
  // the father plane's frame (open chains as polylines), 0 draws the raw polylines; fillMode 1
  // with fillStyle 1 lays the reddish overlay (a fill of all records' oriented contours and a
  // circle around it) over them. Null for a null result. Without father plane the closed
  // contours are drawn as polylines, unfilled.
  static NUV3DBagRep* BuildSurfacicResult(NUVISiSectionResult_var result, int fillMode,
                                          int fillStyle, unsigned colourFlag, unsigned red,
                                          unsigned green, unsigned blue);
  // The representation of a section interference: its entries filled when IsFillModeActivated,
  // else its result's polylines. mode: "3D" or "ZEB". Null for a null interference or one
  // without result.
  static NUVRep* BuildSurfacicResult(NUVISiInterference_var& interference, NUVUnicodeString mode);
  // 1 when the interference's result has a father plane and either mode is "3D" with the
  // plane's 3D cut 1, style 1 (plane) and volume cut 0, or mode is "ZEB" and the result's fill
  // mode is 1; else 0.
  static int IsFillModeActivated(NUVISiInterference_var interference, NUVUnicodeString mode);

  // Records whose fill was refused during the last BuildSurfacicResult (either form), in the
  // order met. UI thread only.
  static const std::vector<NUVSiLaFillProblem>& GetLastFillProblems();

  // ---- generic builder's public helpers ----

  // The polygon's tessellation as a planar face in its plane z = 0 (normal (0, 0, 1)): its
  // triangles, strips and fans in order. computeBox 1: centre (the caller's two floats) and
  // radius of the box of the vertices used. S_OK with *face new, E_FAIL (face untouched) for a
  // null polygon or one without tessellation.
  static HRESULT TransformTo3D(NUV2DPolyPolygonGP* polygon, NUV3DPlanarFaceGP** face,
                               int computeBox, float*& centre, float& radius);
  // A bag of point representations at the points (x, y, z), each in the colour unless white,
  // with the sphere of their box. Null when nbPoints < 1 or xyz is null.
  static NUV3DBagRep* GenerateCloudFromPoints(int nbPoints, double* xyz, int red, int green,
                                              int blue);
  // Centre (the caller's two floats) and radius (the full diagonal of the 2D box) of the
  // contours' points (x, y pairs; the counts add up to the points). No point: the start box
  // (+-1e30).
  static void GetBBFromGP(float* points, int nbContours, int* pointsPerContour, float*& centre,
                          float& radius);
  // Primitive index of a surfacic (its face) or custom representation; kind := 0 for a face,
  // 1 for a planar face or a polyline, unchanged otherwise. Null for other representations or
  // out of range.
  static NUVGraphicPrimitive* GetFaceFromLineRep(NUVRep* rep, int index, int& kind);
  // count := the representation's primitives (faces of a surfacic rep, 1 for a cylinder or pipe
  // that holds geometry, primitives of a custom rep). 1 for a null rep, else 0.
  static int GetNbGP(NUVRep* rep, int& count);

  // ---- planes, events, projections, export lists ----

  // mode := 1 when the plane's show property (type 7, geometry 0) is no-show, 0 when shown;
  // unchanged when the plane or its visual properties are missing.
  static void GetPlaneVisualizationMode(NUVISiSectionPlane_var plane, NUVSiLaPlaneVisuMode& mode);
  // Writes the show property (no-show for mode != 0), announces it to the plane's model events
  // (NUVModifyVisProperties) and, with notify 1, sends the 3D representation event.
  static void ManagePlaneVisualization(NUVISiSectionPlane_var plane, NUVSiLaPlaneVisuMode mode,
                                       int notify);
  // notify 1: NUVSiMuModify3DRepEvent(object).
  static void Modify3DRepEvent(NUVBaseUnknown_var object, int notify);
  // The n points (x, y, z) in the frame of m (m^-1 p) as x, y, 0 floats (3 * (n + 2) floats) or
  // x, y floats (2 * n + 4 floats); centre and radius of their x, y box when n >= 2. Null for a
  // singular matrix, n < 1 or null points.
  static float* Get3DProjectedPoints(double* xyz, int n, NUV4x4Matrix& m, float*& centre,
                                     float& radius);
  static float* GetProjectedPoints(double* xyz, int n, NUV4x4Matrix& m, float*& centre,
                                   float& radius);
  // Appends to reps the line representations below bag (custom, surfacic, cylinder and pipe
  // representations whose display field is 0, and point representations), each once; children
  // whose no-show bit is set are skipped, levels of detail give their first level. 1 for a null
  // bag, 2 for a null list, else 0.
  static int ListeLineRep(NUV3DBagRep* bag, NUVListPtr<NUVRep>* reps);

  // ---- export file names and the publish box ----

  // Proposes in box the result's alias with every "." replaced by "_" when the host's file-name
  // check accepts it, else "Section_<hour>_<minute>_<second>" from the host clock. Nothing
  // without a box or without an alias.
  static void GenerateDefaultName(NUVISiSectionResult_var result, NUVIFmuDialogBox*& box);
  // A new hidden file dialog "PublishPanel" (style 0x1801200) on the main window with the eight
  // export types and the title "SaveBoxTitle" of "NUVSiLaSectionCommand"; the caller owns it.
  // Null without an application frame or when the host gives no box.
  static NUVIFmuDialogBox* OnCreatePublishBox();

 private:
  // One record (or interference entry) as a bag; axis is the plane's position (null: the
  // closed contours are not filled). The accumulators (oriented contours, sizes, counts, red
  // flags) carry over from record to record.
  static NUV3DBagRep* BuildGenericSection(
      int recordIndex, double* coordinates, int* pointsPerPolyline, int nbPolylines, int red,
      int green, int blue, int thickness, int lineType, NUVISiSectionResult_var result,
      NUVMathAxis* axis, float*& contourPoints, int*& contourSizes, int& nbContours,
      int& nbContourFloats, int& pureRedFound, int& nearRedFound, int chainMode, int recordKind,
      int orient, int recordId, int nbCoordinates, int nbCloudPoints, double* cloudPoints);
  static NUVUnicodeString ConvToStr(int value);
};
