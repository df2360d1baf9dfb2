// Conversion between the result's contour records and its section interferences.
//
// The conversion is all or nothing: either every record became an interference (the records are
// then released, "repType" holds their kinds and "SectionResultList" their interferences), or
// the records stay as they were, no new interference is left behind and the call fails.
#include <memory>
#include <vector>

#include "LifeCycleObject.h"
#include "NUVILinkableObject.h"
#include "NUVISiInterference.h"
#include "NUVISiInterferenceFactory.h"
#include "NUVISpecObject.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionResult_SectionResult.h"
#include "NUVSiMuModelEvents.h"
#include "NUVVisProperties.h"

using Keys = NUVKeySetNUVSiMuStUpDocument;
using nuv_orv::AttrOf;
using nuv_orv::HasKey;

namespace {

constexpr int kOriginResultToInterference = 666;
constexpr int kStateSection = 13;
constexpr int kStatePolylinesOnly = 14;

void Remove(NUVBaseUnknown* feature) {
  if (LifeCycleObject_var lc{feature}) lc->remove(0);
}

bool Contains(const NUVListValNUVISpecObject_var& list, NUVBaseUnknown* object) {
  for (const auto& e : list)
    if (e && NUVIsSameObject(e.get(), object)) return true;
  return false;
}

// Sets colour on the interference's curves without the change going back to the result.
void SetCurveColour(NUVBaseUnknown* interference, int red, int green, int blue) {
  NUVIVisProperties_var vp(interference);
  if (!vp) return;
  NUVVisPropertiesValues values;
  vp->GetPropertiesAtt(values, NUVPropertyColor, NUVGeomLine);
  values.SetColor(unsigned(red), unsigned(green), unsigned(blue), 0);
  vp->SetPropertiesAtt(values, NUVPropertyColor, NUVGeomLine, 0, kOriginResultToInterference);
}

// Interferences in "SectionResultList", whatever records the result holds.
int CountInterferences(NUVISpecAttrAccess* a) {
  NUVListValNUVBaseUnknown_var members;
  if (!a || FAILED(a->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), members)))
    return 0;
  int n = 0;
  for (const auto& m : members) n += NUVISiInterference_var(m.get()) ? 1 : 0;
  return n;
}

}  // namespace

HRESULT NUVSiLaSectionResult_SectionResult::CreateInterferencesFromContours() {
  const int n = GetNbContours();
  if (n == 0) return S_OK;
  NUVISiInterferenceFactory_var factory(GetImpl());
  NUVISpecObject_var self(GetImpl());
  if (!factory || !self) return E_FAIL;
  NUVRawCollint modified;
  GetInterfModifiedColor(modified);

  NUVListValNUVISpecObject_var made;
  NUVRawCollint kinds;
  HRESULT hr = S_OK;
  for (int k = 0; k < n && SUCCEEDED(hr); ++k) {
    const NUVSiLaSectionContourRecord* r = GetRecord(k);
    int zero = 0;
    NUVRepPath* paths2[1] = {r->path};
    double* coordinates[1] = {r->coordinates};
    int valueCounts[1] = {r->coordinates ? r->coordinateCount : 0};
    int* pointsPerPolyline[1] = {r->pointsPerPolyline};
    int polylineCounts[1] = {r->polylineCount};
    NUVISpecObject_var created = factory->CreateInterference(
        NUVUnicodeString(""), r->identifier, nullptr, r->path ? paths2 : nullptr, 1, &zero,
        coordinates, valueCounts, pointsPerPolyline, polylineCounts, nullptr, nullptr, nullptr,
        r->red, r->green, r->blue, nullptr);
    NUVISiInterference_var interference(created.get());
    if (!interference) {
      hr = E_FAIL;
      break;
    }
    made.Append(created);
    // A modified colour is only one when it has all three components.
    if (modified.Size() >= 3)
      SetCurveColour(created.get(), modified.Get(1), modified.Get(2), modified.Get(3));
    else
      SetCurveColour(created.get(), r->red, r->green, r->blue);
    hr = interference->SetFather(self);
    if (SUCCEEDED(hr))
      hr = interference->SetState(r->kind == 2 ? kStatePolylinesOnly : kStateSection);
    if (SUCCEEDED(hr) && r->pointCount > 0 && r->points) {
      double* sets[1] = {r->points};
      int counts[1] = {r->pointCount};
      hr = interference->SetPoints(1, sets, counts);
    }
    kinds.Append(r->kind);
  }
  if (SUCCEEDED(hr)) hr = ReplaceInterferences(made, 0);
  if (SUCCEEDED(hr)) hr = SetRepType(kinds);
  if (FAILED(hr)) {
    // The records stay the source of the section; nothing half-converted remains, and the kinds
    // describe the interferences that are left.
    for (int i = made.Size(); i >= 1; --i) Remove(made[i].get());
    if (CountInterferences(AttrOf(this)) == 0) SetRepType(NUVRawCollint());
    return hr;
  }
  ClearContours();
  RunUpdate();
  return S_OK;
}

HRESULT NUVSiLaSectionResult_SectionResult::ReplaceInterferences(NUVListValNUVISpecObject_var list,
                                                                 int update) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTSectionResultList();
  HRESULT hr = E_FAIL;
  if (HasKey(a, key)) {
    NUVListValNUVBaseUnknown_var members;
    a->GetLinkList(key, members);
    // Interferences that come back in list are kept alive, not removed and appended again.
    for (int i = members.Size(); i >= 1; --i)
      if (NUVISiInterference_var(members[i].get()) && !Contains(list, members[i].get()))
        Remove(members[i].get());
    // Removed features have left the list; the ones kept leave it to be appended in order.
    a->GetLinkList(key, members);
    NUVListValNUVBaseUnknown_var others;
    for (const auto& m : members)
      if (m && !(NUVISiInterference_var(m.get()) && Contains(list, m.get()))) others.Append(m);
    hr = a->SetLinkList(key, others);
    int index = 0;
    for (const auto& e : list) {
      NUVISiInterference_var interference(e.get());
      if (!interference || FAILED(hr)) continue;
      hr = interference->SetFatherIndex(index++);
      if (SUCCEEDED(hr)) hr = a->AppendLink(key, e->GetImpl());
    }
  }
  if (update) RunUpdate();
  return FAILED(hr) ? hr : S_OK;
}

void NUVSiLaSectionResult_SectionResult::BuildContoursFromInterferences(int which) {
  if (GetNbContours() != 0) return;
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTSectionResultList();
  NUVListValNUVBaseUnknown_var members;
  if (!HasKey(a, key) || FAILED(a->GetLinkList(key, members))) return;
  std::vector<NUVISiInterference_var> interferences;
  for (const auto& m : members)
    if (NUVISiInterference_var i{m.get()}) interferences.push_back(i);
  const int m = int(interferences.size());
  if (m > 0)
    AllocateContours(m);
  else
    ClearContours();
  NUVRawCollint kinds;
  GetRepType(kinds);
  for (int k = 0; k < m; ++k) {
    NUVSiLaSectionContourRecord* r = GetRecord(k);
    r->Release();
    r->identifier = 0;
    // which counts interferences only: markers in the list do not shift it.
    if (which != -1 && which != k && which < m) continue;
    NUVISiInterference* interference = interferences[size_t(k)].get();
    interference->GetContours(r->coordinates, r->coordinateCount, r->pointsPerPolyline,
                              r->polylineCount, 0);
    interference->GetColor(r->red, r->green, r->blue);
    r->kind = kinds.Size() >= k + 1 ? kinds[k + 1] : 0;
    int values = 0;
    interference->GetPoints(r->points, values, -1);
    r->pointCount = r->points ? values / 3 : 0;
  }
}

void NUVSiLaSectionResult_SectionResult::UpdateFromContours() {
  if (GetNbContours() != 0) CreateInterferencesFromContours();
  NUVSiMuModify3DRepEvent(GetImpl());
}
