// Implementation of NUVISiSectionResult for "SECTION_RESULT" features: one object per result
// feature, kept with it. It owns the result's contour records (transient, never stored).
//
// The build step and the freeze conversion reach this object with From (the feature's
// NUVISiSectionResult implementation, when it is this class).
#pragma once

#include <memory>

#include "NUVCallbackManager.h"
#include "NUVISiSectionResult.h"
#include "NUVNotification.h"
#include "NUVOrvRegistration.h"
#include "NUVSiLaSectionContourRecord.h"
#include "NUVSpecCatalog.h"

// The result's modification event: its class name is the event name.
class NUVSiLaSectionResult_SectionResultGetModifyNotificationEvt : public NUVNotification {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
};

// Two kinds of state meet here. The fields at the end live in memory with this object: contour
// records, chain flags, viewer, fill settings, name and box. Integer lists are read and written
// through an attribute key by GetIntList and SetIntList.
class NUVSiLaSectionResult_SectionResult : public NUVISiSectionResult, public NUVEventSubscriber {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // The implementation object of a result (any interface pointer of the feature), or null. No
  // reference is added: it lives as long as the feature.
  static NUVSiLaSectionResult_SectionResult* From(NUVBaseUnknown* result);

  NUVSiLaSectionResult_SectionResult();

  // The three numbered getters are one method with a 1-based entry: GetResultMode3 asks for entry
  // 3, not index 2.
  int GetResultMode1() override { return GetResultMode(1); }
  int GetResultMode2() override { return GetResultMode(2); }
  int GetResultMode3() override { return GetResultMode(3); }
  int* GetResultModes() override;
  NUVISiSectionPlane_var GetFather() override;
  // Callers use the returned text as the event name and must allow for null: the build hook
  // dispatches nothing in that case.
  const char* GetModifyNotification() override;
  NUVSiLaSectionViewer* GetViewer() override { return viewer_; }
  // Overwrites the raw pointer and does nothing to the viewer held before. Null is accepted and
  // means no viewer, so users of GetViewer have to test it.
  void SetViewer(NUVSiLaSectionViewer* viewer) override { viewer_ = viewer; }
  // The array decides, not the counter: without records_ the answer is 0 even if recordCount_
  // still holds an older number.
  int GetNbContours() override { return records_ ? recordCount_ : 0; }
  // The setters mirror the getters: the same 1-based entry, with value and update passed on
  // unchanged and the result code handed back.
  HRESULT SetResultMode1(int value, int update) override { return SetResultMode(1, value, update); }
  HRESULT SetResultMode2(int value, int update) override { return SetResultMode(2, value, update); }
  HRESULT SetResultMode3(int value, int update) override { return SetResultMode(3, value, update); }
  HRESULT SetResultModes(const int* values, int update) override;
  HRESULT ReplaceInterferences(NUVListValNUVISpecObject_var list, int update) override;
  HRESULT SetFather(NUVISiSectionPlane_var plane) override;
  NUVMathAxis* GetFatherPosition() override;
  // The build hook passes an axis that it deletes soon after the call, so an implementation has to
  // copy the values and must not keep the address.
  HRESULT SetFatherPosition(const NUVMathAxis& axis) override;
  HRESULT AddObject(NUVBaseUnknown_var object, int notify) override;
  HRESULT AddObjects(const NUVListValNUVISpecObject_var& list, int notify) override;
  HRESULT RemoveObject(NUVBaseUnknown_var object, int notify) override;
  HRESULT RemoveObjects(const NUVListValNUVISpecObject_var& list, int notify) override;
  HRESULT GetInterference(int n, NUVISiInterference_var& out) override;
  int GetNbInterferences() override;
  HRESULT GetInterferences(NUVListValNUVISpecObject_var& list, int& count) override;
  // Built on GetNbContours, so it follows the same rule for a missing array. The count is reduced
  // to 0 or 1: five records give 1.
  int HasContours() override { return GetNbContours() != 0 ? 1 : 0; }
  HRESULT ChainPolylineArrays(int polylineCount, const int* pointsPerPolyline, int start,
                              const double* coordinates, int resetFlags, int& pointCount,
                              double*& points, int& nextStart, int& totalPoints) override;
  HRESULT GetChainedContour(int keepFlags, int record, int start, int& pointCount, double*& points,
                            int& red, int& green, int& blue, int& nextStart,
                            int& totalPoints) override;
  void PickContour(const float point[3], int& pointCount, double*& points) override;
  HRESULT ExportToPart(NUVDocument*& document) override;
  HRESULT ExportToDrawing(NUVDocument*& document) override;
  int GetFillMode() override { return fillMode_; }
  // The mode is stored as given, without a range check; the same goes for the fill style.
  void SetFillMode(int mode) override { fillMode_ = mode; }
  int GetFillStyle() override { return fillStyle_; }
  void SetFillStyle(int style) override { fillStyle_ = style; }
  void BuildContoursFromInterferences(int which) override;
  HRESULT SetResultVisuMode(int mode) override;
  int GetResultVisuMode() override;
  HRESULT SetGridValues(const double* values) override;
  double* GetGridValues() override;
  HRESULT SetFreezeMode(int mode) override;
  int GetFreezeMode() override;
  HRESULT GetBoundingBox(NUVMathPoint& minimum, NUVMathPoint& maximum) override;
  // Stored in this object's own field. The information lists take the name they show from
  // NUVISpecObject::GetDisplayName instead.
  void SetName(NUVUnicodeString name) override { name_ = name; }
  NUVUnicodeString GetName() override { return name_; }
  HRESULT SetRepType(const NUVRawCollint& kinds) override;
  HRESULT GetRepType(NUVRawCollint& kinds) override;
  void UpdateFromContours() override;
  void ComputeContoursBoundingBox() override;
  HRESULT GetViewerPosition(NUVRawCollint& dimensions, NUVRawCollint& position) override;
  HRESULT SetViewerPosition(const NUVRawCollint& dimensions,
                            const NUVRawCollint& position) override;
  HRESULT ExportRepToPart(NUVDocument*& document, NUVRep* representation) override;
  HRESULT GetPartColorFor2DFill(NUVRawCollint& colours) override;
  HRESULT SetPartColorFor2DFill(const NUVRawCollint& colours) override;
  HRESULT GetInterfModifiedColor(NUVRawCollint& colour) override;
  HRESULT SetInterfModifiedColor(const NUVRawCollint& colour) override;
  HRESULT OpenViewer(NUVCommand* receiver) override;
  int IsPointInSphere(const double* point, const float* centre, float radius) override;
  int ArePointsEqual(const double* p, const double* q) override;
  double DotProduct(const double* u, const double* v) override;
  HRESULT AllocateContours(int n) override;
  HRESULT ClearContours() override;
  HRESULT SetContour(int index, int identifier, NUVRepPath* path, double* coordinates,
                     int coordinateCount, int* pointsPerPolyline, int polylineCount, int red,
                     int green, int blue, int kind, double* points, int pointCount) override;
  // Mind the last two arguments: pointCount comes before points here, while SetContour takes
  // points first. The other arguments keep the same order in both.
  HRESULT GetContour(int index, int& identifier, NUVRepPath*& path, double*& coordinates,
                     int& coordinateCount, int*& pointsPerPolyline, int& polylineCount, int& red,
                     int& green, int& blue, int& kind, int& pointCount, double*& points) override;
  HRESULT CreateInterferencesFromContours() override;

  // Record index (0-based) for the conversion and the build step; null out of range.
  NUVSiLaSectionContourRecord* GetRecord(int index);
  // The export counter (grows by one before each export).
  int GetExportCounter() const { return exportCounter_; }
  // Increments before returning: the first call on a new counter gives 1, the next 2.
  // GetExportCounter then repeats the number just handed out, without using up another.
  int NextExportNumber() { return ++exportCounter_; }
  // The cached box of the records (minimum x, y, z, maximum x, y, z).
  const double* GetCachedBoundingBox() const { return box_; }

 protected:
  // Protected, so code outside the class family can neither delete the object directly nor create
  // one on the stack.
  ~NUVSiLaSectionResult_SectionResult() override;

 private:
  int GetResultMode(int entry);
  // The numbered public setters all end here, so a rule for storing one mode or for acting on
  // update belongs in this method.
  HRESULT SetResultMode(int entry, int value, int update);
  void RunUpdate();
  void Announce(int notify);
  HRESULT GetIntList(const NUVSpecAttrKey* key, NUVRawCollint& out);
  HRESULT SetIntList(const NUVSpecAttrKey* key, const NUVRawCollint& values);
  // Static: it works on the array it is given and has no access to box_ unless the caller passes
  // that.
  static void StartBox(double* box);

  int exportCounter_ = 0;
  NUVSiLaSectionViewer* viewer_ = nullptr;
  // Owns the records as one block. Replacing or resetting it destroys them all together, so a
  // record pointer obtained earlier must not be used after that.
  std::unique_ptr<NUVSiLaSectionContourRecord[]> records_;
  // An owned array does not know its own length, so this count has to change together with
  // records_; loops bounded by it would otherwise run past the block.
  int recordCount_ = 0;
  // Owned separately from the records and with its own count, so resizing one array does not
  // resize the other.
  std::unique_ptr<int[]> chainFlags_;
  int chainFlagCount_ = 0;
  // A result starts with fill mode 1 and fill style 0 until a setter changes them.
  int fillMode_ = 1;
  int fillStyle_ = 0;
  NUVUnicodeString name_;
  // Starts as six zeros, which is also the box of a single point at the origin. Zeros alone
  // therefore do not tell whether a box has been computed.
  double box_[6] = {0, 0, 0, 0, 0, 0};
};
