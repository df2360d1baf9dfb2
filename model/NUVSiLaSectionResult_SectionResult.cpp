/*
 * Stores and serves a section result. Modes, grid values, the father link, the attached objects
 * and the colour lists live in the feature's attributes; contour records, bounding box, fill mode
 * and viewer pointer live in this object. While contour records exist they stand for the section,
 * so GetNbInterferences gives their count and GetInterferences hands out no list. The exports and
 * the section window at the end build on these accessors, and ExportRepToPart changes some of the
 * state for a while and then restores it.
 */
#include "NUVSiLaSectionResult_SectionResult.h"

#include "NUVFrmLayout.h"
#include "NUVINavigateObject.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVViewer.h"

#include <algorithm>
#include <cmath>

#include "NUV3DBagRep.h"
#include "NUVISiInterference.h"
#include "NUVISiSectionPlane.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaExportRepToPart.h"
#include "NUVSiLaExportToDrawing.h"
#include "NUVSiLaExportToPart.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"

using Keys = NUVKeySetNUVSiMuStUpDocument;
using nuv_orv::AttrOf;
using nuv_orv::HasKey;

NUVOrvImplementClass(NUVSiLaSectionResult_SectionResultGetModifyNotificationEvt, Implementation,
                     NUVNotification, "NUVNull");

NUVOrvImplementClass(NUVSiLaSectionResult_SectionResult, DataExtension, NUVISiSectionResult,
                     "SECTION_RESULT");
NUVOrvBOARow(NUVISiSectionResult, NUVSiLaSectionResult_SectionResult);

namespace {
// The fill mode is the setting turned round: a stored 0 gives 1 and any other value gives 0. A
// missing repository or a failed read gives 1, the same as a stored 0.
int ReadFillModeSetting() {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
  int filled = 0;
  if (!repo || FAILED(repo->ReadSetting("SectionFilled", &filled, 1))) return 1;
  return filled == 0 ? 1 : 0;
}

// An int array of at least minimum entries holding the list (missing entries 0).
template <class T, class L>
T* PaddedCopy(const L& values, int minimum) {
  // The empty parentheses zero the array before the list is copied in: a list of two with a
  // minimum of three gives its two values and a 0. A longer list is kept whole. The caller owns
  // the array and frees it with delete[].
  T* out = new T[size_t(std::max(values.Size(), minimum))]();
  values.FillArray(out);
  return out;
}

}  // namespace

NUVSiLaSectionResult_SectionResult::NUVSiLaSectionResult_SectionResult()
    : fillMode_(ReadFillModeSetting()) {}

// The viewer pointer is only dropped here. The window itself is deleted by the life cycle
// extension when the feature is removed.
NUVSiLaSectionResult_SectionResult::~NUVSiLaSectionResult_SectionResult() {
  ClearContours();
  chainFlags_.reset();
  chainFlagCount_ = 0;
  viewer_ = nullptr;
}

// Gives null when the object does not offer the interface, and also when another class implements
// it. Code that needs the members of this class has to test for that.
NUVSiLaSectionResult_SectionResult* NUVSiLaSectionResult_SectionResult::From(
    NUVBaseUnknown* result) {
  NUVISiSectionResult_var r(result);
  return dynamic_cast<NUVSiLaSectionResult_SectionResult*>(r.get());
}

const char* NUVSiLaSectionResult_SectionResult::GetModifyNotification() {
  // The string is the class name of the event, so renaming that class changes the notification
  // that listeners see.
  return NUVSiLaSectionResult_SectionResultGetModifyNotificationEvt::MetaObject()->GetClassName();
}

void NUVSiLaSectionResult_SectionResult::RunUpdate() {
  if (NUVISpecObject_var spec{GetImpl()}) spec->Update();
}

void NUVSiLaSectionResult_SectionResult::Announce(int notify) {
  if (notify) NUVSiMuModifyModelEvent(GetImpl(), nullptr);
}

// ---- Modes --------------------------------------------------------------------------------------

int NUVSiLaSectionResult_SectionResult::GetResultMode(int entry) {
  // Entries count from 1. An unreadable entry gives 0, which a caller cannot tell from a stored 0.
  NUVISpecAttrAccess_var a = AttrOf(this);
  int v = 0;
  if (!a || FAILED(a->GetInteger(Keys::GetKeySECTION_RESULTSectionResultModes(), v, entry)))
    return 0;
  return v;
}

HRESULT NUVSiLaSectionResult_SectionResult::SetResultMode(int entry, int value, int update) {
  if (NUVISpecAttrAccess_var a = AttrOf(this))
    a->SetInteger(Keys::GetKeySECTION_RESULTSectionResultModes(), value, entry);
  if (update) RunUpdate();
  return S_OK;
}

int* NUVSiLaSectionResult_SectionResult::GetResultModes() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVRawCollint v;
  if (!a || FAILED(a->GetIntegerList(Keys::GetKeySECTION_RESULTSectionResultModes(), v)) ||
      v.Size() == 0)
    return nullptr;
  // The array has at least three entries and belongs to the caller. A missing or empty list gives
  // null instead, so the pointer must be tested first.
  return PaddedCopy<int>(v, 3);
}

HRESULT NUVSiLaSectionResult_SectionResult::SetResultModes(const int* values, int update) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTSectionResultModes();
  if (a && values) {
    // The caller's array holds three modes.
    const int n = std::min(a->GetListSize(key), 3);
    // Attribute entries start at 1 and the array at 0, so entry i takes values[i - 1]. Entries the
    // list does not have yet are not created: a list of two takes two modes and leaves the third
    // out.
    for (int i = 1; i <= n; ++i) a->SetInteger(key, values[i - 1], i);
  }
  if (update) RunUpdate();
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::SetResultVisuMode(int mode) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTResultVisuMode();
  if (!HasKey(a, key)) return E_FAIL;
  return SUCCEEDED(a->SetInteger(key, mode)) ? S_OK : E_FAIL;
}

int NUVSiLaSectionResult_SectionResult::GetResultVisuMode() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  int v = 1;
  // Returns the literal 1 and not v, so the default does not depend on what a failed read left in
  // v.
  if (!a || FAILED(a->GetInteger(Keys::GetKeySECTION_RESULTResultVisuMode(), v))) return 1;
  return v;
}

HRESULT NUVSiLaSectionResult_SectionResult::SetFreezeMode(int mode) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTFreezeMode();
  if (!HasKey(a, key) || FAILED(a->SetInteger(key, mode))) return E_FAIL;
  // The mode is already stored when the plane is declared again, so the controller is told after
  // the change and not before it. Without a father plane the stored mode is the whole effect.
  if (NUVISiSectionPlane_var plane = GetFather())
    NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane);
  return S_OK;
}

int NUVSiLaSectionResult_SectionResult::GetFreezeMode() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  int v = 1;
  if (!a || FAILED(a->GetInteger(Keys::GetKeySECTION_RESULTFreezeMode(), v))) return 1;
  return v;
}

// ---- Grid values
// ---------------------------------------------------------------------------------

HRESULT NUVSiLaSectionResult_SectionResult::SetGridValues(const double* values) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  if (!a) return E_FAIL;
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTGridValues();
  // A null array or a feature without this attribute counts as nothing to do, not as an error.
  // Only an object without attribute access fails.
  if (!values || !HasKey(a, key)) return S_OK;
  // The caller's array holds the five grid values.
  const int n = std::min(a->GetListSize(key), 5);
  for (int i = 1; i <= n; ++i) a->SetDouble(key, values[i - 1], i);
  return S_OK;
}

double* NUVSiLaSectionResult_SectionResult::GetGridValues() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVRawColldouble v;
  if (!a || FAILED(a->GetDoubleList(Keys::GetKeySECTION_RESULTGridValues(), v)) || v.Size() == 0)
    return nullptr;
  // At least five entries, owned by the caller; null when no grid values are stored.
  return PaddedCopy<double>(v, 5);
}

// ---- Father -----------------------------------------------------------------------------------

NUVISiSectionPlane_var NUVSiLaSectionResult_SectionResult::GetFather() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVBaseUnknown_var link;
  if (!a || FAILED(a->GetLink(Keys::GetKeySECTION_RESULTFather(), link))) return nullptr;
  // A link to something that is not a section plane gives null, just as a missing link does.
  return NUVISiSectionPlane_var(link.get());
}

// Sets only the result's side of the relation; a null plane clears it. The plane's own link to the
// result is a separate attribute and is not touched here.
HRESULT NUVSiLaSectionResult_SectionResult::SetFather(NUVISiSectionPlane_var plane) {
  if (NUVISpecAttrAccess_var a = AttrOf(this)) {
    const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTFather();
    if (plane)
      a->SetLink(key, plane->GetImpl());
    else
      a->Unset(key);
  }
  return S_OK;
}

NUVMathAxis* NUVSiLaSectionResult_SectionResult::GetFatherPosition() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVRawColldouble v;
  // A stored position is exactly twelve values. Any other count is treated as no position, which
  // keeps the conversion below from reading past the end. The caller owns the new axis.
  if (!a || FAILED(a->GetDoubleList(Keys::GetKeySECTION_RESULTSectionResultFatherPos(), v)) ||
      v.Size() != 12)
    return nullptr;
  return new NUVMathAxis(nuv_orv::AxisFromStoredValues(v.Values().data()));
}

HRESULT NUVSiLaSectionResult_SectionResult::SetFatherPosition(const NUVMathAxis& axis) {
  double values[12];
  // The order written here has to be the one AxisFromStoredValues reads back in GetFatherPosition.
  // The values are a snapshot, so a later move of the plane does not change them.
  axis.GetValues(values);
  if (NUVISpecAttrAccess_var a = AttrOf(this))
    a->SetDoubleList(Keys::GetKeySECTION_RESULTSectionResultFatherPos(),
                     NUVRawColldouble(values, 12));
  return S_OK;
}

// ---- Attached objects -------------------------------------------------------------------------

HRESULT NUVSiLaSectionResult_SectionResult::AddObject(NUVBaseUnknown_var object, int notify) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTSectionResultList();
  if (a && object) {
    NUVListValNUVBaseUnknown_var current;
    bool present = false;
    // Objects are compared by their implementation, because two interface pointers to one feature
    // may differ. If the list cannot be read, the object counts as absent and is appended.
    if (SUCCEEDED(a->GetLinkList(key, current)))
      for (const auto& e : current) present = present || (e && e->GetImpl() == object->GetImpl());
    if (!present) a->AppendLink(key, object->GetImpl());
  }
  Announce(notify);
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::AddObjects(const NUVListValNUVISpecObject_var& list,
                                                       int notify) {
  // Unlike AddObject, this does not look for members that are already linked: an object that
  // occurs twice in the list is appended twice. Null entries are skipped.
  if (NUVISpecAttrAccess_var a = AttrOf(this))
    for (const auto& e : list)
      if (e) a->AppendLink(Keys::GetKeySECTION_RESULTSectionResultList(), e->GetImpl());
  Announce(notify);
  return S_OK;
}

namespace {
void RemoveLinked(NUVISpecAttrAccess* a, const NUVSpecAttrKey* key, NUVBaseUnknown* object) {
  if (!a || !object) return;
  NUVListValNUVBaseUnknown_var current;
  if (FAILED(a->GetLinkList(key, current))) return;
  // Walks from the end, because RemoveAt shifts the entries behind it. With the object at
  // positions 2 and 3, removing 3 first leaves 2 valid; the other way round, the second match
  // would have moved. Only links go, the object itself is not deleted.
  for (int i = current.Size(); i >= 1; --i)
    if (current[i] && current[i]->GetImpl() == object->GetImpl()) a->RemoveAt(key, i);
}
}  // namespace

HRESULT NUVSiLaSectionResult_SectionResult::RemoveObject(NUVBaseUnknown_var object, int notify) {
  RemoveLinked(AttrOf(this), Keys::GetKeySECTION_RESULTSectionResultList(), object.get());
  Announce(notify);
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::RemoveObjects(const NUVListValNUVISpecObject_var& list,
                                                          int notify) {
  // RemoveLinked reads the list afresh for each object, so the positions it uses already reflect
  // the removals before it.
  NUVISpecAttrAccess_var a = AttrOf(this);
  for (const auto& e : list)
    RemoveLinked(a, Keys::GetKeySECTION_RESULTSectionResultList(), e.get());
  Announce(notify);
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::GetInterference(int n, NUVISiInterference_var& out) {
  out = nullptr;
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVListValNUVBaseUnknown_var members;
  if (!a || n < 1 || FAILED(a->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), members)))
    return E_FAIL;
  // n counts interferences only and starts at 1. In a list of a marker, A and B, n = 2 gives B,
  // because the marker does not raise k.
  int k = 0;
  for (const auto& m : members) {
    NUVISiInterference_var i(m.get());
    if (i && ++k == n) {
      out = i;
      return S_OK;
    }
  }
  return E_FAIL;
}

int NUVSiLaSectionResult_SectionResult::GetNbInterferences() {
  // Records take precedence over the attribute list, so that a section held as contours still
  // reports its size.
  if (records_) return recordCount_;
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVListValNUVBaseUnknown_var members;
  if (!a || FAILED(a->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), members)))
    return 0;
  int n = 0;
  for (const auto& m : members)
    if (NUVISiInterference_var(m.get())) ++n;
  return n;
}

HRESULT NUVSiLaSectionResult_SectionResult::GetInterferences(NUVListValNUVISpecObject_var& list,
                                                             int& count) {
  // The failure here still carries information: count is the number of records, while list stays
  // as it was. A caller that only wants the number can use it, but must not read the list.
  if (records_) {
    count = recordCount_;
    return E_FAIL;
  }
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVListValNUVBaseUnknown_var members;
  if (!a || FAILED(a->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), members)))
    return E_FAIL;
  // Cleared only after the links were read, so a failed read leaves the caller's list and count
  // unchanged.
  list.RemoveAll();
  count = 0;
  for (const auto& m : members)
    if (NUVISiInterference_var(m.get())) {
      list.Append(NUVISpecObject_var(m.get()));
      ++count;
    }
  return S_OK;
}

// ---- Integer lists ------------------------------------------------------------------------------

HRESULT NUVSiLaSectionResult_SectionResult::GetIntList(const NUVSpecAttrKey* key,
                                                       NUVRawCollint& out) {
  out.RemoveAll();
  NUVISpecAttrAccess_var a = AttrOf(this);
  if (!a) return E_FAIL;
  NUVRawCollint v;
  // An attribute that cannot be read still gives S_OK with an empty list; E_FAIL means there is no
  // attribute access at all. Callers therefore test the size before they use entries, as the
  // conversion to interferences does with the modified colour.
  if (SUCCEEDED(a->GetIntegerList(key, v))) out = v;
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::SetIntList(const NUVSpecAttrKey* key,
                                                       const NUVRawCollint& values) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  // Stricter than GetIntList: a feature without the attribute is a failure here, so a caller
  // learns that its values were not stored.
  if (!HasKey(a, key)) return E_FAIL;
  return SUCCEEDED(a->SetIntegerList(key, values)) ? S_OK : E_FAIL;
}

// The kinds follow the order of the interferences. BuildContoursFromInterferences takes entry k +
// 1 for record k, and 0 where the list is too short, so reordering one list without the other
// mixes up the kinds.
HRESULT NUVSiLaSectionResult_SectionResult::SetRepType(const NUVRawCollint& kinds) {
  return SetIntList(Keys::GetKeySECTION_RESULTrepType(), kinds);
}

HRESULT NUVSiLaSectionResult_SectionResult::GetRepType(NUVRawCollint& kinds) {
  return GetIntList(Keys::GetKeySECTION_RESULTrepType(), kinds);
}

HRESULT NUVSiLaSectionResult_SectionResult::GetPartColorFor2DFill(NUVRawCollint& colours) {
  return GetIntList(Keys::GetKeySECTION_RESULTPartColorFor2DFill(), colours);
}

HRESULT NUVSiLaSectionResult_SectionResult::SetPartColorFor2DFill(const NUVRawCollint& colours) {
  return SetIntList(Keys::GetKeySECTION_RESULTPartColorFor2DFill(), colours);
}

// Entries 1 to 3 are read as red, green and blue when interferences are created. A shorter list
// leaves each interference the colour of its own record.
HRESULT NUVSiLaSectionResult_SectionResult::GetInterfModifiedColor(NUVRawCollint& colour) {
  return GetIntList(Keys::GetKeySECTION_RESULTInterfModifiedColor(), colour);
}

HRESULT NUVSiLaSectionResult_SectionResult::SetInterfModifiedColor(const NUVRawCollint& colour) {
  return SetIntList(Keys::GetKeySECTION_RESULTInterfModifiedColor(), colour);
}

HRESULT NUVSiLaSectionResult_SectionResult::GetViewerPosition(NUVRawCollint& dimensions,
                                                              NUVRawCollint& position) {
  HRESULT hr = GetIntList(Keys::GetKeySECTION_RESULTSectionViewerDim(), dimensions);
  if (FAILED(hr)) {
    // GetIntList has already emptied dimensions, so both outputs are empty on failure.
    position.RemoveAll();
    return hr;
  }
  return GetIntList(Keys::GetKeySECTION_RESULTSectionViewerPos(), position);
}

HRESULT NUVSiLaSectionResult_SectionResult::SetViewerPosition(const NUVRawCollint& dimensions,
                                                              const NUVRawCollint& position) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  if (!a) return E_FAIL;
  // The two lists are written independently, so a feature that has only one of the attributes
  // still stores that one.
  SetIntList(Keys::GetKeySECTION_RESULTSectionViewerDim(), dimensions);
  SetIntList(Keys::GetKeySECTION_RESULTSectionViewerPos(), position);
  return S_OK;
}

// ---- Contour records
// ------------------------------------------------------------------------------

NUVSiLaSectionContourRecord* NUVSiLaSectionResult_SectionResult::GetRecord(int index) {
  // Record indices start at 0, unlike the attribute lists. The returned pointer is valid only
  // until the records are allocated again or cleared.
  if (!records_ || index < 0 || index >= recordCount_) return nullptr;
  return &records_[size_t(index)];
}

HRESULT NUVSiLaSectionResult_SectionResult::AllocateContours(int n) {
  // The old records go first, whatever n is, so even a call that fails leaves no earlier contour
  // behind.
  ClearContours();
  if (n < 1) {
    recordCount_ = n;
    return E_FAIL;
  }
  records_ = std::make_unique<NUVSiLaSectionContourRecord[]>(size_t(n));
  recordCount_ = n;
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::ClearContours() {
  records_.reset();
  recordCount_ = 0;
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::SetContour(int index, int identifier, NUVRepPath* path,
                                                       double* coordinates, int coordinateCount,
                                                       int* pointsPerPolyline, int polylineCount,
                                                       int red, int green, int blue, int kind,
                                                       double* points, int pointCount) {
  NUVSiLaSectionContourRecord* r = GetRecord(index);
  if (!r) return E_FAIL;
  // What the record held has to be released before its pointers are overwritten. The new arrays
  // are stored as passed and not copied, so the caller must not free them while the record uses
  // them.
  r->Release();
  r->identifier = identifier;
  r->path = path;
  r->coordinates = coordinates;
  r->coordinateCount = coordinateCount;
  r->pointsPerPolyline = pointsPerPolyline;
  r->polylineCount = polylineCount;
  r->red = red;
  r->green = green;
  r->blue = blue;
  r->kind = kind;
  r->points = points;
  r->pointCount = pointCount;
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::GetContour(int index, int& identifier,
                                                       NUVRepPath*& path, double*& coordinates,
                                                       int& coordinateCount,
                                                       int*& pointsPerPolyline, int& polylineCount,
                                                       int& red, int& green, int& blue, int& kind,
                                                       int& pointCount, double*& points) {
  // The pointers are lent from the record, not copied, so the caller must not delete them. The
  // last two parameters come as pointCount, then points, the reverse of SetContour. For a bad
  // index path alone is reset, and the other outputs keep their old values.
  NUVSiLaSectionContourRecord* r = GetRecord(index);
  if (!r) {
    path = nullptr;
    return E_FAIL;
  }
  identifier = r->identifier;
  path = r->path;
  coordinates = r->coordinates;
  coordinateCount = r->coordinateCount;
  pointsPerPolyline = r->pointsPerPolyline;
  polylineCount = r->polylineCount;
  red = r->red;
  green = r->green;
  blue = r->blue;
  kind = r->kind;
  pointCount = r->pointCount;
  points = r->points;
  return S_OK;
}

// ---- Bounding box
// ----------------------------------------------------------------------------------

void NUVSiLaSectionResult_SectionResult::StartBox(double* box) {
  // The box starts inside out, so the first point sets both corners. A box that meets no point
  // keeps its minimum above its maximum, which is how an empty one can be recognised.
  box[0] = box[1] = box[2] = 1e30;
  box[3] = box[4] = box[5] = -1e30;
}

namespace {
void Widen(double* box, const double* xyz, long long triples) {
  for (long long t = 0; t < triples; ++t)
    for (int c = 0; c < 3; ++c) {
      // Both the minimum and the maximum are tested for every value: a first point (2, 5, 1) makes
      // both corners (2, 5, 1), and a second point (4, 3, 1) then gives (2, 3, 1) and (4, 5, 1).
      const double v = xyz[3 * t + c];
      box[c] = std::min(box[c], v);
      box[3 + c] = std::max(box[3 + c], v);
    }
}
}  // namespace

void NUVSiLaSectionResult_SectionResult::ComputeContoursBoundingBox() {
  if (!records_) return;
  double box[6];
  StartBox(box);
  for (int i = 0; i < recordCount_; ++i) {
    const NUVSiLaSectionContourRecord& r = records_[size_t(i)];
    // The product is taken in long long so that a large pointCount cannot overflow int.
    if ((r.coordinateCount < 1 && 3LL * r.pointCount < 1) || (!r.coordinates && !r.points))
      continue;
    // The two counts have different units. coordinateCount counts doubles, so 12 means 4 points,
    // while pointCount already counts points and is passed on undivided.
    if (r.coordinates && r.coordinateCount > 0) Widen(box, r.coordinates, r.coordinateCount / 3);
    if (r.points && r.pointCount > 0) Widen(box, r.points, r.pointCount);
  }
  // The member is replaced only after the whole pass. If no record held any points, it becomes the
  // inside-out start box.
  std::copy(box, box + 6, box_);
}

HRESULT NUVSiLaSectionResult_SectionResult::GetBoundingBox(NUVMathPoint& minimum,
                                                           NUVMathPoint& maximum) {
  // With records present the stored box is returned as it is, so ComputeContoursBoundingBox has to
  // run after the records change. Without them the box is computed anew from the interferences on
  // each call; if these cannot be listed, the last box stays.
  if (!records_) {
    NUVListValNUVISpecObject_var list;
    int count = 0;
    if (SUCCEEDED(GetInterferences(list, count))) {
      double box[6];
      StartBox(box);
      for (const auto& e : list) {
        NUVISiInterference_var interference(e.get());
        if (!interference) continue;
        double* xyz = nullptr;
        int n = 0, polylines = 0;
        int* perPolyline = nullptr;
        interference->GetContours(xyz, n, perPolyline, polylines, -1);
        if (xyz && n > 0) Widen(box, xyz, n / 3);
        // The arrays filled by GetContours and GetPoints belong to this loop and are freed on each
        // pass, also when they held nothing usable; delete[] accepts null.
        delete[] xyz;
        delete[] perPolyline;
        double* points = nullptr;
        int values = 0;
        if (SUCCEEDED(interference->GetPoints(points, values, -1)) && points && values > 0)
          Widen(box, points, values / 3);
        delete[] points;
      }
      std::copy(box, box + 6, box_);
    }
  }
  minimum = NUVMathPoint(box_[0], box_[1], box_[2]);
  maximum = NUVMathPoint(box_[3], box_[4], box_[5]);
  return S_OK;
}

// ---- Small geometric tests of the chaining ------------------------------------------------------

int NUVSiLaSectionResult_SectionResult::IsPointInSphere(const double* point, const float* centre,
                                                        float radius) {
  if (!point || !centre) return 0;
  const float t = static_cast<float>(double(radius) + 0.00001);
  float d[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = static_cast<float>(double(centre[i]) - point[i]);
    // A quick test per axis against the widened radius, before any squares are formed. The negated
    // form also rejects a NaN difference, which a plain comparison for being outside would let
    // through.
    if (!(-t < d[i] && d[i] < t)) return 0;
  }
  const float r2 = radius * radius;
  // The same tolerance is added to the squared radius, which makes this test the tighter one. For
  // radius 1, a point 1.000004 away along x has the square 1.000008 and is inside; one 1.000008
  // away passes the axis test, but its square 1.000016 exceeds 1.00001.
  const float limit = static_cast<float>(double(r2) + 0.00001);
  const float xy = d[0] * d[0] + d[1] * d[1];
  return (xy < limit && xy + d[2] * d[2] < limit) ? 1 : 0;
}

int NUVSiLaSectionResult_SectionResult::ArePointsEqual(const double* p, const double* q) {
  if (!p || !q) return 0;
  // Compares axis by axis, not by distance: an offset of 0.0009 on all three axes counts as equal,
  // although the points are about 0.0016 apart. The relation does not carry over: along one axis 0
  // equals 0.0006 and 0.0006 equals 0.0012, but 0 does not equal 0.0012.
  return (std::fabs(p[0] - q[0]) < 0.001 && std::fabs(p[1] - q[1]) < 0.001 &&
          std::fabs(p[2] - q[2]) < 0.001)
             ? 1
             : 0;
}

double NUVSiLaSectionResult_SectionResult::DotProduct(const double* u, const double* v) {
  // Null gives 0, the same value as perpendicular vectors. The vectors are not normalised, so the
  // result scales with their lengths.
  if (!u || !v) return 0.0;
  return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

// ---- Operations built with the chaining, the exports and the section window --------------

HRESULT NUVSiLaSectionResult_SectionResult::ExportToPart(NUVDocument*& document) {
  NUVBaseUnknown_var hold(GetImpl());
  NUVISiSectionResult_var self(hold.get());
  const int number = NextExportNumber();
  if (!self) return E_FAIL;
  NUVListValNUVISiSectionResult_var list;
  // A single result goes through the export for several results as a list of one.
  list.Append(self);
  // Any failure of the builder is the export's failure (not only one code of it).
  return FAILED(ExportResultsToOnePart(list, number, document)) ? E_FAIL : S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::ExportToDrawing(NUVDocument*& document) {
  NUVBaseUnknown_var hold(GetImpl());
  NUVISiSectionResult_var self(hold.get());
  const int number = NextExportNumber();
  // Cleared before the first return, so the caller sees null on every failure. The pointer itself
  // decides success, since the builder returns no status.
  document = nullptr;
  if (!self) return E_FAIL;
  NUVListValNUVISiSectionResult_var list;
  list.Append(self);
  document = ExportResultsToDrawing(list, number);
  return document ? S_OK : E_FAIL;
}

HRESULT NUVSiLaSectionResult_SectionResult::ExportRepToPart(NUVDocument*& document,
                                                            NUVRep* representation) {
  NUVBaseUnknown_var hold(GetImpl());
  NUVISiSectionResult_var self(hold.get());
  if (!self) return E_FAIL;
  NUVISiSectionPlane_var plane = self->GetFather();
  // The fill and cut modes are read before anything changes, because restore puts exactly these
  // values back.
  const int fill = GetFillMode();
  const int cut = plane ? plane->Get3DCutMode() : 0;
  // Each interference gets its own state back afterwards (state 14 is never touched).
  std::vector<std::pair<NUVISiInterference_var, int>> states;
  NUVListValNUVISpecObject_var list;
  int count = 0;
  const bool interferences = SUCCEEDED(self->GetInterferences(list, count));
  if (plane) {
    // A section still held as contour records gives no interference list. Its fill mode and states
    // are then left alone, and only the cut mode of the plane changes.
    if (interferences) {
      SetFillMode(0);
      for (int i = 1; i <= list.Size(); ++i) {
        NUVISiInterference_var f(list[i].get());
        if (!f || f->GetState() == 14) continue;
        // The state has to be saved before the next line sets 12; the other way round, restore
        // would write 12 back.
        states.emplace_back(f, f->GetState());
        f->SetState(12);
        NUVSiLaSectionVisuServices::Modify3DRepEvent(NUVBaseUnknown_var(f.get()), 1);
      }
    }
    plane->Set3DCutMode(0);
    NUVSiLaSectionVisuServices::Modify3DRepEvent(NUVBaseUnknown_var(self.get()), 1);
  }
  // Must run on each way out after the changes above; it is not automatic, so a new early return
  // below needs its own call. Without a plane nothing was changed and nothing is undone. Setting
  // the fill mode back does no harm when it was not changed, as the value is the same.
  auto restore = [&] {
    if (!plane) return;
    SetFillMode(fill);
    plane->Set3DCutMode(cut);
    for (auto& [f, state] : states) {
      f->SetState(state);
      NUVSiLaSectionVisuServices::Modify3DRepEvent(NUVBaseUnknown_var(f.get()), 1);
    }
    NUVSiLaSectionVisuServices::Modify3DRepEvent(NUVBaseUnknown_var(self.get()), 1);
  };
  // A representation from the caller wins. Otherwise it is fetched here, after the modes and
  // states were changed, so that the export works on the changed section and not on the displayed
  // one.
  NUVRep* rep = representation;
  if (!rep)
    if (NUVI3DGeoVisu_var visu{hold.get()})
      rep = visu->GiveRep() ? visu->GiveRep() : visu->GetRep();
  // Only a bag can be exported. The cast gives null for another kind of representation and also
  // when none was found, so one test covers both.
  auto* bag = dynamic_cast<NUV3DBagRep*>(rep);
  if (!bag) {
    restore();
    return E_FAIL;
  }
  const int number = NextExportNumber();
  const HRESULT hr = ExportResultToPart(bag, number, document);
  // Runs before the status is evaluated, so a failed export restores the section as well.
  restore();
  return FAILED(hr) ? E_FAIL : S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::OpenViewer(NUVCommand* receiver) {
  NUVBaseUnknown_var hold(GetImpl());
  NUVISiSectionResult_var self(hold.get());
  if (!self || !receiver) return E_FAIL;
  // A result has one window at a time. S_FALSE tells the caller that it is already open and that
  // nothing was done.
  if (GetViewer()) return S_FALSE;
  // Stays null without a layout or a current window, or when the window's viewer is not a 3D one.
  // The section window is then created with a null viewer.
  NUV3DViewer* viewer3D = nullptr;
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout())
    if (NUVFrmWindow* w = layout->GetCurrentWindow())
      viewer3D = dynamic_cast<NUV3DViewer*>(w->GetViewer());
  NUVFrmEditor* editor = NUVFrmEditor::GetCurrentEditor();
  if (!editor) return E_FAIL;
  NUVString name;
  if (NUVIAlias_var alias{hold.get()}) name = alias->GetAlias();
  auto* window = new NUVSiLaSectionViewer(editor, receiver, name, viewer3D, self);
  window->SetWindowTitle(hold.get());
  window->AttachModel(hold.get(), 1);
  window->SetVisibility(2);
  // From here GetViewer finds the window: a second call stops at S_FALSE, and removing the result
  // deletes the window through the same pointer.
  SetViewer(window);
  SetResultMode3(1, 0);
  // The window is open by now whatever follows. E_FAIL from here on means only that no plane
  // position was available to set up the view, so a caller must not take it as a sign that no
  // window exists.
  HRESULT hr = E_FAIL;
  if (NUVISiSectionPlane_var plane = GetFather()) {
    std::unique_ptr<NUVMathAxis> position(plane->GetPosition());
    if (position) {
      const NUV4x4Matrix m(*position);
      window->UpdateViewerAttributes(float(plane->GetHeight()), float(plane->GetWidth()), &m, &m);
      hr = S_OK;
    }
  }
  // Done with or without a plane position, after the view attributes are set, so that the reframe
  // uses them.
  window->Lock2DView(1);
  window->Reframe();
  return hr;
}
