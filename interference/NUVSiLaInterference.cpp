// NUVSiLaInterference: registration, infos (colour, entries, flags, values, state), father,
// version, distance data and the transient members. Geometry and paths have files of their own.
#include "NUVSiLaInterference.h"

#include <cmath>

#include "NUVISpecObject.h"
#include "NUVSiLaInterfLayout.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewpoint.h"

using namespace nuv_interf;

NUVOrvImplementClass(NUVSiLaInterference, DataExtension, NUVBaseUnknown, "INTERFERENCE");
NUVOrvTIERow(NUVISiInterference, NUVSiLaInterference);

// Goes through the interface first, so another object that implements NUVISiInterference gives
// null at the cast. No reference is added for the caller, who must keep the interference alive
// while using the pointer.
NUVSiLaInterference* NUVSiLaInterference::From(NUVBaseUnknown* interference) {
  if (!interference) return nullptr;
  NUVISiInterference_var i(interference);
  return dynamic_cast<NUVSiLaInterference*>(i.get());
}

NUVSiLaInterference::NUVSiLaInterference() = default;
NUVSiLaInterference::~NUVSiLaInterference() = default;

NUVISpecAttrAccess_var NUVSiLaInterference::Access() {
  return NUVISpecAttrAccess_var(GetImpl());
}

// An empty list counts as a failed read, so after true the list has at least one value. Longer
// positions still need Consistent or Inside before they are written.
bool NUVSiLaInterference::ReadInfos(std::vector<int>& infos) {
  NUVISpecAttrAccess_var a = Access();
  return ReadInts(a, Keys::GetKeyINTERFERENCEInterfInfos(), infos) && !infos.empty();
}

void NUVSiLaInterference::FreeCaches() {
  // clear alone keeps the memory reserved; shrink_to_fit asks for it to be given back.
  coordCache_.clear();
  coordCache_.shrink_to_fit();
  indexCache_.clear();
  indexCache_.shrink_to_fit();
}

void NUVSiLaInterference::NotifyModification() {
  NUVSiMuModifyModelEvent(GetImpl(), nullptr);
}

// ---- display modes, texts, viewpoint, stored representation ----------------------------------

void NUVSiLaInterference::SetSurfaceDisplayModes(int mode1, int mode2, int mode3, int mode4) {
  displayModes_[0] = mode1, displayModes_[1] = mode2, displayModes_[2] = mode3;
  displayModes_[3] = mode4;
}

void NUVSiLaInterference::GetSurfaceDisplayModes(int& mode1, int& mode2, int& mode3, int& mode4) {
  mode1 = displayModes_[0], mode2 = displayModes_[1], mode3 = displayModes_[2];
  mode4 = displayModes_[3];
}

// i indexes texts_ directly, so the caller must keep it in range. The result is 1 even for an
// empty text.
int NUVSiLaInterference::GetText(int i, NUVUnicodeString& text) const {
  text = texts_[i];
  return 1;
}

HRESULT NUVSiLaInterference::SetText(int i, const NUVUnicodeString& text) {
  texts_[i] = text;
  return S_OK;
}

// Returns 0 and leaves the argument untouched as long as no viewpoint has been set.
int NUVSiLaInterference::GetViewpoint(NUV3DViewpoint& viewpoint) {
  if (!viewpoint_) return 0;
  viewpoint = *viewpoint_;
  return 1;
}

HRESULT NUVSiLaInterference::SetViewpoint(const NUV3DViewpoint& viewpoint) {
  if (viewpoint_)
    *viewpoint_ = viewpoint;
  else
    viewpoint_ = std::make_unique<NUV3DViewpoint>(viewpoint);
  return S_OK;
}

// The pointer is lent: storedRep_ keeps the reference and none is added here. It is null, with
// S_OK all the same, when no rep is stored.
HRESULT NUVSiLaInterference::GetStoredRep(NUVRep*& rep, float& value1) {
  rep = storedRep_.get();
  value1 = storedValue1_;
  return S_OK;
}

HRESULT NUVSiLaInterference::SetStoredRep(NUVRep* rep, float value1, float value2) {
  // Storing the rep that is already held changes only the two values.
  if (rep != storedRep_.get()) storedRep_ = rep;
  storedValue1_ = value1, storedValue2_ = value2;
  return S_OK;
}

HRESULT NUVSiLaInterference::GetStoredRepValue(float& value2) {
  value2 = storedValue2_;
  return S_OK;
}

// ---- infos ------------------------------------------------------------------------------------

int NUVSiLaInterference::GetNbEntries() {
  Infos inf;
  return ReadInfos(inf.v) ? inf.Entries() : 0;
}

// k = -1 asks for the value of the whole interference, others for entry k. The result 0 can be a
// stored value as well as the answer for a bad index or an unusable list.
int NUVSiLaInterference::GetEntryValue(int k) {
  Infos inf;
  if (!ReadInfos(inf.v) || !inf.Consistent() || k < -1 || k >= inf.N()) return 0;
  return At(inf.v, inf.ValuePosition(k));
}

int* NUVSiLaInterference::GetEntryFlags() {
  Infos inf;
  if (!ReadInfos(inf.v) || !inf.Consistent()) return nullptr;
  const int n = int(inf.N());
  int* out = new int[size_t(n) + 1];
  // Copies positions 6 to 6 + n, so out[0] is the any-entry flag and entry k is at out[k + 1]. The
  // caller frees the array with delete[].
  for (int i = 0; i <= n; ++i) out[i] = At(inf.v, 6 + i);
  return out;
}

int NUVSiLaInterference::GetEntryFlag(int k) {
  Infos inf;
  if (!ReadInfos(inf.v) || !inf.Consistent() || k < 0 || k >= inf.N()) return 0;
  // Positions count from 1, so position k + 7 is the element k + 6 that SetEntryFlag writes.
  return At(inf.v, k + 7);
}

int NUVSiLaInterference::GetStateCode() {
  Infos inf;
  if (!ReadInfos(inf.v)) return -1;
  const int64_t p = inf.StatePosition();
  // Unlike GetState, which gives -1 in both cases, this tells an unreadable list (-1) from one too
  // short to hold a state (-10).
  return Inside(inf.v, p) ? At(inf.v, p) : -10;
}

int NUVSiLaInterference::GetState() {
  Infos inf;
  if (!ReadInfos(inf.v)) return -1;
  return At(inf.v, inf.StatePosition(), -1);
}

HRESULT NUVSiLaInterference::SetState(int state) {
  Infos inf;
  if (!ReadInfos(inf.v)) return E_FAIL;
  const int64_t p = inf.StatePosition();
  // The list is never lengthened to make room for a state; one without that position is refused
  // and left as it was.
  if (!Inside(inf.v, p)) return E_FAIL;
  inf.v[size_t(p - 1)] = state;
  return WriteInts(Access(), Keys::GetKeyINTERFERENCEInterfInfos(), inf.v);
}

void NUVSiLaInterference::GetColor(int& red, int& green, int& blue) {
  Infos inf;
  ReadInfos(inf.v);
  red = At(inf.v, 1), green = At(inf.v, 2), blue = At(inf.v, 3);
}

// Position 6 is the type that the factory and the InitFrom operations write, and the any-entry
// flag that readers test for non-zero. A non-zero value is kept while some entry stays flagged,
// so a type survives every flag change that leaves something flagged; when nothing is flagged
// any more it must read 0, and S_FALSE tells the caller that a type was given up for it.
HRESULT NUVSiLaInterference::RecomputeAnyEntry(std::vector<int>& infos) {
  Infos inf;
  // The caller's list is moved into inf without a copy and swapped back before the write, so infos
  // holds the new flag even when the write fails.
  inf.v.swap(infos);
  const int n = int(inf.N());
  bool any = false;
  for (int k = 0; k < n; ++k) any |= At(inf.v, k + 7) != 0;
  const int old = At(inf.v, 6);
  // A type of 5 stays 5 while one entry is flagged, 0 becomes 1 on the first flagged entry, and
  // either becomes 0 when none is left.
  const int now = any ? (old != 0 ? old : 1) : 0;
  inf.v[5] = now;
  infos.swap(inf.v);
  const HRESULT hr = WriteInts(Access(), Keys::GetKeyINTERFERENCEInterfInfos(), infos);
  if (FAILED(hr)) return hr;
  // An old value of 1 is taken as a plain flag, so losing it is S_OK. S_FALSE passes SUCCEEDED, so
  // a caller who cares about the lost type must compare with it.
  return (!any && old != 0 && old != 1) ? S_FALSE : S_OK;
}

HRESULT NUVSiLaInterference::SetEntryFlagBlock(const int* values) {
  Infos inf;
  if (!values || !ReadInfos(inf.v) || !inf.Consistent()) return E_FAIL;
  // values must hold N + 1 integers in the layout of GetEntryFlags. Its first one goes to position
  // 6 as given, because RecomputeAnyEntry is not run here.
  for (int64_t i = 0; i <= inf.N(); ++i) inf.v[size_t(5 + i)] = values[i];
  return WriteInts(Access(), Keys::GetKeyINTERFERENCEInterfInfos(), inf.v);
}

HRESULT NUVSiLaInterference::SetEntryFlag(int k, int value) {
  Infos inf;
  if (!ReadInfos(inf.v) || !inf.Consistent()) return E_FAIL;
  // An index outside the entries is accepted and writes nothing, so S_OK does not prove that a
  // flag was changed.
  if (k < 0 || k >= inf.N()) return S_OK;
  inf.v[size_t(k + 6)] = value;
  return RecomputeAnyEntry(inf.v);
}

HRESULT NUVSiLaInterference::SetEntryFlags(int count, const int* values) {
  Infos inf;
  // A count other than the exact number of entries is refused, so a partial list cannot leave old
  // flags mixed with new ones.
  if (!values || count < 1 || !ReadInfos(inf.v) || !inf.Consistent() || count != inf.N())
    return E_FAIL;
  for (int k = 0; k < count; ++k) inf.v[size_t(k + 6)] = values[k];
  return RecomputeAnyEntry(inf.v);
}

HRESULT NUVSiLaInterference::SetEntryValue(int value, int k) {
  Infos inf;
  if (!ReadInfos(inf.v) || !inf.Consistent()) return E_FAIL;
  if (k < -1 || k >= inf.N()) return S_OK;
  inf.v[size_t(inf.ValuePosition(k) - 1)] = value;
  return WriteInts(Access(), Keys::GetKeyINTERFERENCEInterfInfos(), inf.v);
}

HRESULT NUVSiLaInterference::RewriteInfos(int type, int n, const int* values) {
  Infos old;
  if (!ReadInfos(old.v)) return E_FAIL;
  // The whole-interference value stays; so does the colour, which no InitFrom argument gives.
  const int whole = old.Consistent() ? At(old.v, old.ValuePosition(-1)) : 0;
  std::vector<int> v;
  v.reserve(size_t(2) * size_t(n) + 8);
  // For n = 2 the list has 12 values: colour at 1 to 3, a 0, n at 5, type at 6, flags at 7 and 8,
  // the whole value at 9, entry values at 10 and 11, and a last 0. Every flag starts out as type.
  v.insert(v.end(), {At(old.v, 1), At(old.v, 2), At(old.v, 3), 0, n, type});
  v.insert(v.end(), size_t(n), type);
  v.push_back(whole);
  for (int k = 0; k < n; ++k) v.push_back(values ? values[k] : 0);
  v.push_back(0);
  return WriteInts(Access(), Keys::GetKeyINTERFERENCEInterfInfos(), v);
}

// ---- father, version, index, sub-interferences ------------------------------------------------

NUVISpecObject_var NUVSiLaInterference::GetFather() {
  NUVISpecAttrAccess_var a = Access();
  const NUVSpecAttrKey* key = Keys::GetKeyINTERFERENCEFather();
  NUVBaseUnknown_var father;
  if (!a || !key || FAILED(a->GetLink(key, father)) || !father) return nullptr;
  return NUVISpecObject_var(father.get());
}

HRESULT NUVSiLaInterference::SetFather(NUVISpecObject_var father) {
  NUVISpecAttrAccess_var a = Access();
  const NUVSpecAttrKey* key = Keys::GetKeyINTERFERENCEFather();
  if (!a || !key) return E_FAIL;
  // A null father removes the link instead of storing an empty one, and GetFather then returns
  // null.
  if (!father) return a->Unset(key);
  return a->SetLink(key, father->GetImpl());
}

int NUVSiLaInterference::GetVersion() {
  NUVISpecAttrAccess_var a = Access();
  int v = 0;
  // A missing or unreadable version reads as 0, which BuildEntryPenetration handles like data
  // older than 1200.
  if (!Carries(a, "InterfVersion") ||
      FAILED(a->GetInteger(Keys::GetKeyINTERFERENCEInterfVersion(), v)))
    return 0;
  return v;
}

HRESULT NUVSiLaInterference::SetVersion(int version) {
  NUVISpecAttrAccess_var a = Access();
  const NUVSpecAttrKey* key = Keys::GetKeyINTERFERENCEInterfVersion();
  if (!a || !key) return E_FAIL;
  return a->SetInteger(key, version);
}

int NUVSiLaInterference::GetFatherIndex() {
  NUVISpecAttrAccess_var a = Access();
  int v = 0;
  // The result 0 stands for a missing index as well as for a stored 0.
  if (!Carries(a, "InterfFatherIndice") ||
      FAILED(a->GetInteger(Keys::GetKeyINTERFERENCEInterfFatherIndice(), v)))
    return 0;
  return v;
}

HRESULT NUVSiLaInterference::SetFatherIndex(int index) {
  NUVISpecAttrAccess_var a = Access();
  if (!a) return E_FAIL;
  const NUVSpecAttrKey* key = Keys::GetKeyINTERFERENCEInterfFatherIndice();
  if (!key) return E_FAIL;
  return a->SetInteger(key, index);
}

NUVListValNUVISpecObject_var NUVSiLaInterference::GetSubInterferences() {
  NUVListValNUVISpecObject_var out;
  NUVListValNUVBaseUnknown_var links;
  if (!ReadLinks(Access(), Keys::GetKeyINTERFERENCEListOfSubInterfs(), links)) return out;
  // Links that do not answer as a NUVISpecObject are left out, so the list can be shorter than
  // GetNbSubInterferences, which reports the stored size.
  for (const auto& l : links)
    if (NUVISpecObject_var s{l.get()}) out.Append(s);
  return out;
}

int NUVSiLaInterference::GetNbSubInterferences() {
  NUVISpecAttrAccess_var a = Access();
  const NUVSpecAttrKey* key = Keys::GetKeyINTERFERENCEListOfSubInterfs();
  return a && key ? a->GetListSize(key) : 0;
}

// ---- distance data ----------------------------------------------------------------------------

double* NUVSiLaInterference::GetDistanceData() {
  LoadGeometryCache();
  const Coord c = Coord::Parse(coordCache_);
  if (!c.valid || !c.hasDistance) return nullptr;
  // Eight values, all zero at first. Seven are copied from behind the marker, so the last stays 0.
  // The caller frees the array with delete[].
  double* out = new double[8]();
  for (int i = 0; i < 7; ++i) out[i] = coordCache_[size_t(c.marker + 1 + i)];
  return out;
}

double* NUVSiLaInterference::GetDistance() {
  double* d = GetDistanceData();
  if (!d) return nullptr;
  const double length = std::sqrt((d[4] - d[1]) * (d[4] - d[1]) + (d[5] - d[2]) * (d[5] - d[2]) +
                                  (d[6] - d[3]) * (d[6] - d[3]));
  // The stored first value is replaced by the length worked out from the two points: (0, 0, 0) and
  // (3, 4, 0) give 5, or -5 when the whole value is 1.
  d[0] = GetEntryValue(-1) == 1 ? -length : length;
  double* out = new double[7];
  for (int i = 0; i < 7; ++i) out[i] = d[i];
  delete[] d;
  return out;
}

HRESULT NUVSiLaInterference::SetDistanceData(const double* values) {
  if (!values) return E_FAIL;
  NUVISpecAttrAccess_var a = Access();
  std::vector<double> list;
  if (!ReadDoubles(a, Keys::GetKeyINTERFERENCEInterfCoord(), list)) return E_FAIL;
  const Coord c = Coord::Parse(list);
  if (!c.valid) return E_FAIL;
  // Whatever followed the marker is cut off, so a second call replaces the old distance instead of
  // adding to it. With the marker at 12 the list keeps 13 elements, element 12 becomes 7, and the
  // values fill 13 to 19.
  list.resize(size_t(c.marker) + 1);
  list[size_t(c.marker)] = 7.0;
  list.insert(list.end(), values, values + 7);
  const HRESULT hr = WriteDoubles(a, Keys::GetKeyINTERFERENCEInterfCoord(), list);
  // The cache is one copy of the list: replaced with it, so the new tail is read back.
  if (SUCCEEDED(hr)) coordCache_ = std::move(list);
  return hr;
}
