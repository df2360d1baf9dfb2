// Helpers shared by the services' source files (not exported).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NUV3DBoundingSphere.h"
#include "NUV4x4Matrix.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVISiSectionResult.h"
#include "NUVSiLaResultRecords.h"
#include "NUVSiLaSectionVisuServices.h"
#include "nuv/tess/rings.h"

class NUVRep;
class NUV3DBagRep;
class NUVMathAxis;

namespace nuv_orv_visu {

// An attribute block from the base block with these fields.
NUVGraphicAttributeSet Block(unsigned display, NUVColorRule rule, int red, int green, int blue,
                             int thickness, int lineType);

// The fill problems of the current build (GetLastFillProblems).
std::vector<NUVSiLaFillProblem>& FillProblems();

// Sphere at the centre of the points' box with the box's full diagonal as radius.
NUV3DBoundingSphere SphereOfBox(const float* xyz, int nbPoints);

// A chain in a plane's frame (the inverse of the plane's matrix applied to its points).
struct FramedChain {
  std::vector<nuv::tess::Point2> ring;  // x, y of every point but the closing one
  std::vector<float> outline;           // x, y, z of every point, in float
  double zlo = 0, zhi = 0;              // the points' heights along the normal
  double extent = 0;                    // largest coordinate, in absolute value
};
struct ChainPiece;
// One chain of a record's polylines.
struct Chain {
  bool closed = false;  // the ends meet and it has 4 points or more
  const double* points = nullptr;
  int nbPoints = 0;
  int totalPoints = 0;
  int red = 255, green = 255, blue = 255;  // the record's colour
  const ChainPiece* piece = nullptr;       // where the chain is kept
};
// A chain from ChainArrays in the frame of which inverse is the inverse matrix, made once a
// frame: the representations that share the chain share this too. Valid while the chain is.
const FramedChain& InFrame(const Chain& chain, const NUV4x4Matrix& inverse);
// Every chain of the polylines, in the result's chaining order (NUVISiSectionResult::
// ChainPolylineArrays from polyline 0, then from each next start).
void ChainArrays(NUVISiSectionResult* result, const double* coordinates, const int* counts,
                 int nbPolylines, int red, int green, int blue,
                 const std::function<void(const Chain&)>& onChain);

// What the generic builder draws one record (or interference entry) from.
struct SectionInput {
  int recordIndex = 0;
  const double* coordinates = nullptr;
  const int* counts = nullptr;
  int nbPolylines = 0;
  int nbCoordinates = 0;                   // direct mode's count of doubles (-1: draw no polyline)
  int coordinateLimit = -1;                // doubles the coordinates hold (-1: nbCoordinates)
  int red = 255, green = 255, blue = 255;  // the colour to draw in
  int recordRed = 255, recordGreen = 255, recordBlue = 255;  // the record's own colour
  int thickness = 1, lineType = 1;
  NUVISiSectionResult* result = nullptr;
  const NUVMathAxis* axis = nullptr;
  int chainMode = 0, recordKind = 0, orient = 0, recordId = 1;
  int nbCloudPoints = 0;
  const double* cloudPoints = nullptr;
  bool draw = true;  // false: only collect the oriented contours and the red flags
};
// What carries over from record to record (the caller frees the arrays with delete[]).
struct Accumulator {
  float*& contourPoints;
  int*& contourSizes;
  int& nbContours;
  int& nbContourFloats;
  int& pureRedFound;
  int& nearRedFound;
};
// The generic builder: a new bag (never null).
NUV3DBagRep* BuildSection(const SectionInput& in, Accumulator& acc);

// The filled region of rings (even-odd) in the plane z = 0 as a custom representation of one
// planar face with the fill block in the colour, its vertices kept in double; null with the
// reason when the rings cannot be filled. The same rings in the same colour as the call before
// give the same representation again (one more reference).
NUVRep* FillRep(const std::vector<nuv::tess::Point2>& points, const std::vector<int>& sizes,
                int red, int green, int blue, std::string& why);

// One record as polylines with its point marks, in the colour (a record bag of
// BuildPolylineRep).
NUV3DBagRep* PolylineRecordBag(const NUVSiLaResultRecords::Record& r, unsigned width,
                               unsigned lineType, unsigned red, unsigned green, unsigned blue);
// One record through the generic builder (a record bag of BuildSurfacicResult); colourFlag 0
// draws in the record's colour.
NUV3DBagRep* SurfacicRecordBag(NUVISiSectionResult* result, const NUVSiLaResultRecords::Record& r,
                               int index, const NUVMathAxis* axis, int fillMode, bool orient,
                               bool draw, unsigned colourFlag, unsigned red, unsigned green,
                               unsigned blue, int width, int lineType, Accumulator& acc);

}  // namespace nuv_orv_visu
