// Interface of a section result ("SECTION_RESULT" feature of the "contsectionplane" container).
//
// A result holds transient contour records (one per cut product, owned by the implementation
// object, never stored with the document) and persistent attributes: its father plane, the
// attached objects of "SectionResultList" (section interferences that store the section, markers,
// measures), modes, grid values, colours and its section window's place.
//
// Indices of contour records are 0-based and checked (negative ones too): an index out of range
// stores nothing or reports E_FAIL. List attributes are 1-based. Arrays returned as int* or
// double* are new[] arrays that the caller frees with delete[]; axes are new objects that the
// caller deletes. A setter that returns S_OK may have written nothing (a missing key, a list too
// short): S_OK is no proof of a write.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVMathAxis.h"
#include "NUVMathPoint.h"
#include "NUVOrvHostTypes.h"
#include "NUVString.h"

NUVDeclareIID(NUVISiSectionResult, "3f1c9a20-5e7b-4b61-9d2e-6a0c8f4e2b12");
class NUVISiSectionResult : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiSectionResult)
  // clang-format on
 public:
  // "SectionResultModes" entries 1, 2, 3; 0 when unreachable.
  virtual int GetResultMode1() = 0;
  virtual int GetResultMode2() = 0;
  virtual int GetResultMode3() = 0;
  // Every entry in order (delete[]), at least three entries (missing ones read 0); null when the
  // list is empty, the key is missing or unreachable.
  virtual int* GetResultModes() = 0;
  // Object linked under "Father" when it is a plane; null otherwise.
  virtual NUVISiSectionPlane_var GetFather() = 0;
  // The result's modification event name.
  virtual const char* GetModifyNotification() = 0;
  // The section window showing the result (not owned), or null.
  virtual NUVSiLaSectionViewer* GetViewer() = 0;
  virtual void SetViewer(NUVSiLaSectionViewer* viewer) = 0;
  // Number of contour records; 0 without a record array.
  virtual int GetNbContours() = 0;
  // Write one mode entry when it exists; with update != 0 the host update of the result feature.
  virtual HRESULT SetResultMode1(int value, int update) = 0;
  virtual HRESULT SetResultMode2(int value, int update) = 0;
  virtual HRESULT SetResultMode3(int value, int update) = 0;
  // values holds three entries; overwrites entries 1 .. min(list length, 3); never changes the
  // list's length; the update as above, also for a null array.
  virtual HRESULT SetResultModes(const int* values, int update) = 0;
  // Removes every section interference of "SectionResultList" (other members stay) and appends
  // the interferences of list with father indices 0, 1, ...; update != 0: host update.
  virtual HRESULT ReplaceInterferences(NUVListValNUVISpecObject_var list, int update) = 0;
  // Links plane under "Father"; a null plane unsets it.
  virtual HRESULT SetFather(NUVISiSectionPlane_var plane) = 0;
  // New axis from "SectionResultFatherPos", directions normalised; null when the list does not
  // hold exactly 12 values, the key is missing or unreachable. The caller deletes it.
  virtual NUVMathAxis* GetFatherPosition() = 0;
  virtual HRESULT SetFatherPosition(const NUVMathAxis& axis) = 0;
  // Appends object to "SectionResultList" unless it is already there; notify != 0: modify event.
  virtual HRESULT AddObject(NUVBaseUnknown_var object, int notify) = 0;
  // Appends every element, without duplicate test; one event when notify != 0.
  virtual HRESULT AddObjects(const NUVListValNUVISpecObject_var& list, int notify) = 0;
  virtual HRESULT RemoveObject(NUVBaseUnknown_var object, int notify) = 0;
  virtual HRESULT RemoveObjects(const NUVListValNUVISpecObject_var& list, int notify) = 0;
  // The n-th member (1-based) of "SectionResultList" that answers NUVISiInterference; E_FAIL
  // when there is none or unreachable.
  virtual HRESULT GetInterference(int n, NUVISiInterference_var& out) = 0;
  // The record count while records exist, otherwise the number of section interferences.
  virtual int GetNbInterferences() = 0;
  // While records exist: E_FAIL, count := record count, list untouched. Otherwise the list is
  // emptied and receives the interferences in order; count their number.
  virtual HRESULT GetInterferences(NUVListValNUVISpecObject_var& list, int& count) = 0;
  virtual int HasContours() = 0;
  // Chains the polylines of the given arrays into one contour from polyline start. points is a
  // new array of 3 * pointCount doubles (delete[]). S_OK when the chain closed with more than 4
  // points.
  virtual HRESULT ChainPolylineArrays(int polylineCount, const int* pointsPerPolyline, int start,
                                      const double* coordinates, int resetFlags, int& pointCount,
                                      double*& points, int& nextStart, int& totalPoints) = 0;
  // Chains the polylines of record from polyline start; S_OK when the chain closed with at least
  // 4 points. points is a new array (delete[]).
  virtual HRESULT GetChainedContour(int keepFlags, int record, int start, int& pointCount,
                                    double*& points, int& red, int& green, int& blue,
                                    int& nextStart, int& totalPoints) = 0;
  // The closed contour through the polyline nearest to point; points is a new array (delete[]).
  virtual void PickContour(const float point[3], int& pointCount, double*& points) = 0;
  virtual HRESULT ExportToPart(NUVDocument*& document) = 0;
  virtual HRESULT ExportToDrawing(NUVDocument*& document) = 0;
  // Fill mode (1 filled, 0 polylines) and fill style (1 adds the overlay): transient members.
  virtual int GetFillMode() = 0;
  virtual void SetFillMode(int mode) = 0;
  virtual int GetFillStyle() = 0;
  virtual void SetFillStyle(int style) = 0;
  // Rebuilds records from the section interferences (which: one 0-based index, -1 all).
  virtual void BuildContoursFromInterferences(int which) = 0;
  // "ResultVisuMode" = fill mode + 10 * fill style. Set: E_FAIL when unreachable or missing key.
  virtual HRESULT SetResultVisuMode(int mode) = 0;
  // 1 when unreachable or the key is missing.
  virtual int GetResultVisuMode() = 0;
  // values holds five entries; overwrites entries 1 .. min(list length, 5) of "GridValues".
  // E_FAIL when unreachable.
  virtual HRESULT SetGridValues(const double* values) = 0;
  // Every entry in order (delete[]), at least five entries (missing ones read 0.0); null when
  // the list is empty, the key is missing or unreachable.
  virtual double* GetGridValues() = 0;
  // Writes "FreezeMode" and declares the father plane again to the review controller; E_FAIL
  // when unreachable or the key is missing.
  virtual HRESULT SetFreezeMode(int mode) = 0;
  // 1 (frozen) when unreachable or the key is missing.
  virtual int GetFreezeMode() = 0;
  virtual HRESULT GetBoundingBox(NUVMathPoint& minimum, NUVMathPoint& maximum) = 0;
  // A transient name kept for callers.
  virtual void SetName(NUVUnicodeString name) = 0;
  virtual NUVUnicodeString GetName() = 0;
  // "repType". Set: E_FAIL when unreachable or the key is missing. Get: kinds is emptied, then
  // receives every entry; a negative code when unreachable.
  virtual HRESULT SetRepType(const NUVRawCollint& kinds) = 0;
  virtual HRESULT GetRepType(NUVRawCollint& kinds) = 0;
  // Converts the records into section interferences when there are any; then the 3D rep event.
  virtual void UpdateFromContours() = 0;
  // Box of the records' coordinates and points, kept for GetBoundingBox.
  virtual void ComputeContoursBoundingBox() = 0;
  // dimensions := "SectionViewerDim" (width, height), position := "SectionViewerPos" (x, y).
  virtual HRESULT GetViewerPosition(NUVRawCollint& dimensions, NUVRawCollint& position) = 0;
  virtual HRESULT SetViewerPosition(const NUVRawCollint& dimensions,
                                    const NUVRawCollint& position) = 0;
  virtual HRESULT ExportRepToPart(NUVDocument*& document, NUVRep* representation) = 0;
  virtual HRESULT GetPartColorFor2DFill(NUVRawCollint& colours) = 0;
  virtual HRESULT SetPartColorFor2DFill(const NUVRawCollint& colours) = 0;
  virtual HRESULT GetInterfModifiedColor(NUVRawCollint& colour) = 0;
  virtual HRESULT SetInterfModifiedColor(const NUVRawCollint& colour) = 0;
  // Opens a section window on the result: S_OK, S_FALSE when it already has one, E_FAIL.
  virtual HRESULT OpenViewer(NUVCommand* receiver) = 0;
  virtual int IsPointInSphere(const double* point, const float* centre, float radius) = 0;
  virtual int ArePointsEqual(const double* p, const double* q) = 0;
  virtual double DotProduct(const double* u, const double* v) = 0;
  // Releases the records, then makes n empty records (identifier -2); E_FAIL when n < 1.
  virtual HRESULT AllocateContours(int n) = 0;
  // Releases every record and the array (the chaining flags stay).
  virtual HRESULT ClearContours() = 0;
  // Stores the fields into record index (0-based), taking ownership of path and the arrays
  // (new[] arrays). When index is out of range nothing is stored and the call returns E_FAIL;
  // ownership then stays with the caller.
  virtual HRESULT SetContour(int index, int identifier, NUVRepPath* path, double* coordinates,
                             int coordinateCount, int* pointsPerPolyline, int polylineCount,
                             int red, int green, int blue, int kind, double* points,
                             int pointCount) = 0;
  // Copies record index's fields to the outputs; the record keeps ownership of the arrays and
  // the path. E_FAIL when index is out of range (only path is then written, null).
  virtual HRESULT GetContour(int index, int& identifier, NUVRepPath*& path, double*& coordinates,
                             int& coordinateCount, int*& pointsPerPolyline, int& polylineCount,
                             int& red, int& green, int& blue, int& kind, int& pointCount,
                             double*& points) = 0;
  // Converts the records into section interferences under "SectionResultList" and clears them.
  virtual HRESULT CreateInterferencesFromContours() = 0;
};
NUVDeclareVar(NUVISiSectionResult);
