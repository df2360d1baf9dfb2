// Interface of an interference feature (late type "INTERFERENCE"): a frozen section contour of
// one cut product, or a clash or distance result of two products.
//
// Everything persistent lives in the feature's attributes:
//   "InterfInfos" (int list): colour at 1-3, layout flag at 4 (0 full, else compact), entry count
//     n at 5, the type / any-entry flag at 6, entry flags at 7 .. n+6, then the entry values and
//     the state (full layout: whole value at n+7, entry k at n+k+8, state at 2n+8; compact: entry
//     k at n+k+7, which is also the whole value for k = -1, state at 2n+7).
//   "InterfCoord" (double list): -1, -1, P, first block (P values), Q, second block (Q values),
//     0.0, or 7.0 followed by distance, point A, point B.
//   "InterfNbPt", "InterfIndice": counts and offsets of the blocks and packed surfaces.
//   "InterfCoordPoint", "InterfNbPoint": separate point sets and their running totals.
//   "InterfPathElem1/2", "InterfSizePath": the products and per-entry paths of both sides.
//
// Position 6 of "InterfInfos" is written by the factory and the InitFrom operations as the
// interference's type, and read as the any-entry flag (non-zero: something is flagged). The entry
// flag setters keep a non-zero value there while some entry stays flagged, write 1 when it was 0
// and an entry becomes flagged, and 0 when no entry remains flagged; they return S_FALSE when
// that last case replaced a type other than 0 and 1, so that the loss is never silent.
//
// Entry indices k are 0-based; k = -1 means the whole interference where an operation says so.
// List positions are 1-based. Stored lists are outside input: every position read from them is
// checked, and a damaged list gives an empty answer or an error, never a read out of bounds.
// Arrays handed out (double*, int*) are new[] arrays that the caller frees with delete[];
// surfaces (NUVSiSurfGP*) and path elements are new objects owned by the caller (surfaces are
// released with Release, path elements deleted).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVILinkableObject.h"
#include "NUVList.h"
#include "NUVOrvHostTypes.h"
#include "NUVString.h"

class NUVSiSurfGP;
class NUVPathElement;
class NUV3DViewpoint;

NUVDeclareIID(NUVISiInterference, "6b2f0e3c-8d41-4a7e-b9c5-1e0d7a3f5c62");
class NUVISiInterference : public virtual NUVBaseUnknown {
 public:
  // The side's product: among the first L elements of the side's path list, the last that is a
  // product, else element L. Null when L is 0 or out of the list, or for the second side of data
  // versions 1 to 702.
  virtual NUVILinkableObject_var GetFirstProduct() = 0;
  virtual NUVILinkableObject_var GetSecondProduct() = 0;
  // k = -1: the side's product path from the root product down; k >= 0: entry k's path. A new
  // path element (delete), or null.
  virtual NUVPathElement* GetFirstPathElement(int k) = 0;
  virtual NUVPathElement* GetSecondPathElement(int k) = 0;
  virtual int Reserved1() = 0;
  virtual int Reserved2() = 0;
  virtual int Reserved3() = 0;
  virtual int Reserved4() = 0;
  // One display mode per surface set; transient, 0 at creation.
  virtual void SetSurfaceDisplayModes(int mode1, int mode2, int mode3, int mode4) = 0;
  virtual void GetSurfaceDisplayModes(int& mode1, int& mode2, int& mode3, int& mode4) = 0;
  // n, "InterfInfos" position 5; 0 when unreadable.
  virtual int GetNbEntries() = 0;
  // Entry value k (k = -1: the whole interference); 0 out of range or when unreadable.
  virtual int GetEntryValue(int k) = 0;
  // Polyline geometry of entry k (-1: the whole first block as one point set). Outputs cleared
  // first; contourCount -1 means one point run with a single point count. Nothing is handed out
  // when the interference holds no points for k.
  virtual void GetContours(double*& coordinates, int& valueCount, int*& pointsPerContour,
                           int& contourCount, int k) = 0;
  virtual int GetExtraIndex() = 0;
  // Separate points of entry k (-1: all entries) as x, y, z doubles; valueCount counts doubles.
  // E_FAIL for k < -1; S_OK otherwise (outputs stay cleared when nothing is stored).
  virtual HRESULT GetPoints(double*& coordinates, int& valueCount, int k) = 0;
  // Surface of entry k for the visuals (rebuilt from the entry's points for older data). Always
  // E_FAIL: look at the output.
  virtual HRESULT GetSurfaceSet(NUVSiSurfGP*& surface, int k, int n) = 0;
  // Second-block points of entry k.
  virtual void GetEntryPoints(double*& coordinates, int& valueCount, int k) = 0;
  // Penetration surfaces of entry k, one per set; a null output is skipped.
  virtual void GetSurfaces(NUVSiSurfGP** surface1, NUVSiSurfGP** surface2, NUVSiSurfGP** surface3,
                           NUVSiSurfGP** surface4, int k, int n) = 0;
  // State: -1 when unreadable; GetStateCode gives -10 when the state position lies beyond the
  // list, GetState -1.
  virtual int GetStateCode() = 0;
  virtual int GetState() = 0;
  // E_FAIL when the list is unreadable or too short.
  virtual HRESULT SetState(int state) = 0;
  // Positions 1-3; 0, 0, 0 when unreadable.
  virtual void GetColor(int& red, int& green, int& blue) = 0;
  // n + 1 ints: position 6 (any-entry flag), then the n entry flags; null when unreadable.
  virtual int* GetEntryFlags() = 0;
  virtual int GetEntryFlag(int k) = 0;
  // 7 doubles (distance, A, B): a stored distance of 0 replaced by |AB|, negated when the whole
  // value is 1. Null without distance data.
  virtual double* GetDistance() = 0;
  // 8 doubles, the first 7 the stored distance data. Null without distance data.
  virtual double* GetDistanceData() = 0;
  // Appends (marker 7.0) or overwrites the seven distance values. E_FAIL for null values or an
  // unreadable "InterfCoord".
  virtual HRESULT SetDistanceData(const double* values) = 0;
  virtual NUVISpecObject_var GetFather() = 0;
  // Null clears the link.
  virtual HRESULT SetFather(NUVISpecObject_var father) = 0;
  // Writes n + 1 values at positions 6 .. n+6 as given.
  virtual HRESULT SetEntryFlagBlock(const int* values) = 0;
  // Writes entry flag k (0 <= k < n) and recomputes position 6 (see above). Nothing is written
  // for another k.
  virtual HRESULT SetEntryFlag(int k, int value) = 0;
  // count must equal n (>= 1).
  virtual HRESULT SetEntryFlags(int count, const int* values) = 0;
  // Writes the position GetEntryValue reads for k; another k changes nothing.
  virtual HRESULT SetEntryValue(int value, int k) = 0;
  virtual int Reserved5() = 0;
  // Stores n point sets (counts in points, 3 doubles each) as the separate points, copying them.
  // A set whose array is null counts as empty. E_FAIL when n < 1 or an array argument is null.
  virtual HRESULT SetPoints(int n, double** pointArrays, int* pointCounts) = 0;
  virtual int Reserved6() = 0;
  // Stores a computed interference of n entries with up to four sets of penetration surfaces
  // (each set n surfaces or null), then makes its sub-interferences (contact loops of entry 0)
  // when the environment and the "Clash" settings ask for them. counts[i] points to entry i's
  // point count. The colour is kept.
  virtual HRESULT InitFromSurfaces(int type, int n, NUVRepPath** paths1, NUVRepPath** paths2,
                                   int* values, double** coordinates, int** counts, int* unread,
                                   NUVSiSurfGP** set1, NUVSiSurfGP** set2, NUVSiSurfGP** set3,
                                   NUVSiSurfGP** set4, double* distanceData, int state) = 0;
  // Stores n entries of first points (counts1[i] points to a count) and second points
  // (counts2[i] is a count). The colour is kept.
  virtual HRESULT InitFromPoints(int type, int n, NUVRepPath** paths1, NUVRepPath** paths2,
                                 int* values, double** coordinates1, int* unread1, int** counts1,
                                 int* unread2, double** coordinates2, int* counts2,
                                 double* distanceData) = 0;
  virtual int Reserved7() = 0;
  // Transient viewpoint: 1 and a copy when one is stored, 0 otherwise.
  virtual int GetViewpoint(NUV3DViewpoint& viewpoint) = 0;
  virtual HRESULT SetViewpoint(const NUV3DViewpoint& viewpoint) = 0;
  // Transient stored representation (held with a reference) and two values.
  virtual HRESULT GetStoredRep(NUVRep*& rep, float& value1) = 0;
  virtual HRESULT SetStoredRep(NUVRep* rep, float value1, float value2) = 0;
  virtual HRESULT GetStoredRepValue(float& value2) = 0;
  // "InterfVersion"; 0 when the feature does not carry it.
  virtual int GetVersion() = 0;
  virtual HRESULT SetVersion(int version) = 0;
  // Transient texts; the getters answer 1.
  virtual int GetText1(NUVUnicodeString& text) = 0;
  virtual HRESULT SetText1(const NUVUnicodeString& text) = 0;
  virtual int GetText2(NUVUnicodeString& text) = 0;
  virtual HRESULT SetText2(const NUVUnicodeString& text) = 0;
  virtual int GetText3(NUVUnicodeString& text) = 0;
  virtual HRESULT SetText3(const NUVUnicodeString& text) = 0;
  virtual int GetText4(NUVUnicodeString& text) = 0;
  virtual HRESULT SetText4(const NUVUnicodeString& text) = 0;
  virtual HRESULT SetText5(const NUVUnicodeString& text) = 0;
  virtual HRESULT GetText5(NUVUnicodeString& text) = 0;
  virtual HRESULT SetText6(const NUVUnicodeString& text) = 0;
  virtual HRESULT GetText6(NUVUnicodeString& text) = 0;
  // "InterfFatherIndice": 0-based position among the father's interferences; 0 when not carried.
  virtual int GetFatherIndex() = 0;
  virtual HRESULT SetFatherIndex(int index) = 0;
  // The "SUBINTERFERENCE" features of "ListOfSubInterfs", in order.
  virtual NUVListValNUVISpecObject_var GetSubInterferences() = 0;
  virtual int GetNbSubInterferences() = 0;
  // The first value of the first block inside the object's coordinate cache, or null. Valid only
  // until the next call that stores geometry, changes the object's component state or destroys
  // it: copy what you need at once.
  virtual const double* GetPointCoordinates() = 0;

  NUVDeclareInterface(NUVISiInterference)
};
NUVDeclareVar(NUVISiInterference);
