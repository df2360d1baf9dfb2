/*
 * Keeps visual properties in one slot per type and offers an extension that stores a set of slots
 * per geometry type. The typed setters and getters end in Put and Find, which check the type and
 * track whether a value is present. The extension moves whole slots between the caller's set and
 * stored_, so a missing value is carried over just like a present one. The show state is the show
 * property stored under NUVGeomObject.
 */
#include "NUVVisProperties.h"

// The companion declaration after these macros sits in a comma expression, so it runs during
// static initialisation and the bool merely holds the result.
NUVImplementInterface(NUVIVisProperties, NUVBaseUnknown)
    NUVImplementInterface(NUVIGraphicProperties, NUVBaseUnknown)
        NUVImplementHostClass(NUVExtIVisProperties, NUVBaseUnknown)

    // The show state of visual properties: objects with visual properties have graphic properties.
    static const bool nuv_graphic_companion =
        (NUVDeclareCompanionInterface(IID_NUVIGraphicProperties, IID_NUVIVisProperties), true);

    // ---- values
    // ----------------------------------------------------------------------------------

    HRESULT NUVVisPropertiesValues::Put(NUVVisPropertyType type, int a, int b, int c,
                                        int inheritance) {
  if (!Valid(type)) return E_INVALIDARG;
  Slot& s = slots_[size_t(type)];
  s.present = true;
  s.inheritance = inheritance;
  s.v = {a, b, c};
  return S_OK;
}

// Null covers both an invalid type and an unset property, and the getters turn either into E_FAIL.
// The pointer leads into slots_, so later changes to the slot show through it.
const NUVVisPropertiesValues::Slot* NUVVisPropertiesValues::Find(NUVVisPropertyType type) const {
  if (!Valid(type) || !slots_[size_t(type)].present) return nullptr;
  return &slots_[size_t(type)];
}

HRESULT NUVVisPropertiesValues::SetColor(unsigned r, unsigned g, unsigned b, int inheritance) {
  return Put(NUVPropertyColor, int(r), int(g), int(b), inheritance);
}

HRESULT NUVVisPropertiesValues::GetColor(int& r, int& g, int& b) const {
  const Slot* s = Find(NUVPropertyColor);
  if (!s) return E_FAIL;
  r = s->v[0], g = s->v[1], b = s->v[2];
  return S_OK;
}

// Reads into local ints first, so the caller's variables stay unchanged on failure.
HRESULT NUVVisPropertiesValues::GetColor(unsigned& r, unsigned& g, unsigned& b) const {
  int ri, gi, bi;
  if (FAILED(GetColor(ri, gi, bi))) return E_FAIL;
  r = unsigned(ri), g = unsigned(gi), b = unsigned(bi);
  return S_OK;
}

// Zeroes the other two components, so using it with NUVPropertyColor and 200 stores the colour
// (200, 0, 0).
HRESULT NUVVisPropertiesValues::SetValue(NUVVisPropertyType type, int value, int inheritance) {
  return Put(type, value, 0, 0, inheritance);
}

// Reads the first component alone: for a colour (10, 20, 30) it gives 10.
HRESULT NUVVisPropertiesValues::GetValue(NUVVisPropertyType type, int& value) const {
  const Slot* s = Find(type);
  if (!s) return E_FAIL;
  value = s->v[0];
  return S_OK;
}

HRESULT NUVVisPropertiesValues::SetOpacity(unsigned o, int inh) {
  return SetValue(NUVPropertyOpacity, int(o), inh);
}
HRESULT NUVVisPropertiesValues::GetOpacity(int& o) const {
  return GetValue(NUVPropertyOpacity, o);
}
HRESULT NUVVisPropertiesValues::GetOpacity(unsigned& o) const {
  int v;
  if (FAILED(GetOpacity(v))) return E_FAIL;
  o = unsigned(v);
  return S_OK;
}
HRESULT NUVVisPropertiesValues::SetLineType(unsigned l, int inh) {
  return SetValue(NUVPropertyLineType, int(l), inh);
}
HRESULT NUVVisPropertiesValues::GetLineType(int& l) const {
  return GetValue(NUVPropertyLineType, l);
}
HRESULT NUVVisPropertiesValues::GetLineType(unsigned& l) const {
  int v;
  if (FAILED(GetLineType(v))) return E_FAIL;
  l = unsigned(v);
  return S_OK;
}
HRESULT NUVVisPropertiesValues::SetWidth(unsigned w, int inh) {
  return SetValue(NUVPropertyWidth, int(w), inh);
}
HRESULT NUVVisPropertiesValues::GetWidth(int& w) const {
  return GetValue(NUVPropertyWidth, w);
}
HRESULT NUVVisPropertiesValues::GetWidth(unsigned& w) const {
  int v;
  if (FAILED(GetWidth(v))) return E_FAIL;
  w = unsigned(v);
  return S_OK;
}
HRESULT NUVVisPropertiesValues::SetShow(int show, int inh) {
  return SetValue(NUVPropertyShow, show, inh);
}
HRESULT NUVVisPropertiesValues::GetShow(int& show) const {
  return GetValue(NUVPropertyShow, show);
}

// Reads the slot even when no value is present, and 0 for an invalid type, so the result does not
// tell whether the property is set.
int NUVVisPropertiesValues::GetInheritance(NUVVisPropertyType type) const {
  return Valid(type) ? slots_[size_t(type)].inheritance : 0;
}

// Does not mark the property present: Has stays false until a value is put, and that Put replaces
// the inheritance set here.
HRESULT NUVVisPropertiesValues::SetInheritance(NUVVisPropertyType type, int inheritance) {
  if (!Valid(type)) return E_INVALIDARG;
  slots_[size_t(type)].inheritance = inheritance;
  return S_OK;
}

bool NUVVisPropertiesValues::Has(NUVVisPropertyType type) const {
  return Find(type) != nullptr;
}

// Resets the whole slot, so the inheritance goes along with the value.
void NUVVisPropertiesValues::Remove(NUVVisPropertyType type) {
  if (Valid(type)) slots_[size_t(type)] = Slot{};
}

// Copies the present flag too: if other lacks the property, it becomes unset here.
void NUVVisPropertiesValues::CopyProperty(NUVVisPropertyType type,
                                          const NUVVisPropertiesValues& other) {
  if (Valid(type)) slots_[size_t(type)] = other.slots_[size_t(type)];
}

// ---- extension base
// ------------------------------------------------------------------------------

HRESULT NUVExtIVisProperties::SetPropertiesAtt(NUVVisPropertiesValues& values,
                                               NUVVisPropertyType type, int geomType, unsigned int,
                                               int) {
  if (type < 0 || type >= NUVVisPropertyTypeCount || geomType < 0) return E_INVALIDARG;
  // The index operator creates the set on the first write for this geometry type.
  stored_[geomType].CopyProperty(type, values);
  return S_OK;
}

HRESULT NUVExtIVisProperties::GetPropertiesAtt(NUVVisPropertiesValues& values,
                                               NUVVisPropertyType type, int geomType, unsigned int,
                                               int) {
  if (type < 0 || type >= NUVVisPropertyTypeCount || geomType < 0) return E_INVALIDARG;
  // Uses find so that a read adds no entry. When nothing is stored the caller's slot is cleared,
  // which keeps a stale value from passing as a stored one; the result is still S_OK, so callers
  // need Has to tell.
  auto it = stored_.find(geomType);
  if (it == stored_.end())
    values.Remove(type);
  else
    values.CopyProperty(type, it->second);
  return S_OK;
}

HRESULT NUVExtIVisProperties::GetPropertyGeomType(void*, NUVVisPropertyType type, int& geomType) {
  if (type < 0 || type >= NUVVisPropertyTypeCount) return E_FAIL;
  const bool line = type == NUVPropertyColor || type == NUVPropertyOpacity ||
                    type == NUVPropertyLineType || type == NUVPropertyWidth;
  geomType = line ? NUVGeomLine : NUVGeomObject;
  return S_OK;
}

// Tests an inclusive range, so it depends on the order of the enumerators. SetPropertiesAtt and
// GetPropertiesAtt do not consult it and take any non-negative type.
HRESULT NUVExtIVisProperties::IsGeomTypeSupported(const int& geomType) {
  return geomType >= NUVGeomObject && geomType <= NUVGeomLine ? S_OK : E_FAIL;
}

HRESULT NUVExtIVisProperties::CheckPropertyArgs(int, int) {
  return S_OK;
}

int NUVExtIVisProperties::GetShowState() {
  auto it = stored_.find(NUVGeomObject);
  // GetShow leaves show alone when it fails, so an object with no stored state counts as shown.
  int show = NUVShow;
  if (it != stored_.end()) it->second.GetShow(show);
  return show == NUVShow ? 1 : 0;
}

HRESULT NUVExtIVisProperties::SetShowState(int shown) {
  // Any non-zero argument means shown: 5 is stored as NUVShow and reads back as 1.
  stored_[NUVGeomObject].SetShow(shown ? NUVShow : NUVNoShow);
  return S_OK;
}
