/*
 * Moves attribute lists between an access object and plain vectors, and finds the blocks inside
 * them. The list reads and writes refuse a null access or key. Coord::Parse walks from one stored
 * count to the next, checking each before using it as an offset.
 */
#include "NUVSiLaInterfLayout.h"

#include <cmath>

namespace nuv_interf {

// Cleared first, so a failed read leaves no values from an earlier one.
bool ReadInts(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key, std::vector<int>& out) {
  out.clear();
  if (!access || !key) return false;
  NUVRawCollint list;
  if (FAILED(access->GetIntegerList(key, list))) return false;
  out = list.Values();
  return true;
}

bool ReadDoubles(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key, std::vector<double>& out) {
  out.clear();
  if (!access || !key) return false;
  NUVRawColldouble list;
  if (FAILED(access->GetDoubleList(key, list))) return false;
  out = list.Values();
  return true;
}

bool ReadLinks(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key,
               NUVListValNUVBaseUnknown_var& out) {
  out.RemoveAll();
  if (!access || !key) return false;
  return SUCCEEDED(access->GetLinkList(key, out));
}

HRESULT WriteInts(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key,
                  const std::vector<int>& values) {
  if (!access || !key) return E_FAIL;
  return access->SetIntegerList(key, NUVRawCollint(values.data(), int(values.size())));
}

HRESULT WriteDoubles(NUVISpecAttrAccess* access, const NUVSpecAttrKey* key,
                     const std::vector<double>& values) {
  if (!access || !key) return E_FAIL;
  return access->SetDoubleList(key, NUVRawColldouble(values.data(), int(values.size())));
}

bool Carries(NUVISpecAttrAccess* access, const char* name) {
  return access && access->HasAttribute(name);
}

namespace {
// A count stored as a double: a whole, non-negative number that fits the list.
bool Count(double value, int64_t limit, int64_t& out) {
  // Range and finiteness are tested before the cast, since converting a double that does not fit
  // an integer is undefined.
  if (!std::isfinite(value) || value < 0 || value > double(limit) || value != std::floor(value))
    return false;
  out = int64_t(value);
  return true;
}
}  // namespace

// For -1, -1, 2, a, b, 1, c, 0.0 it finds p 2, q 1, second 6 and marker 7. After an early return
// some fields are already filled, so valid must be checked first.
Coord Coord::Parse(const std::vector<double>& c) {
  Coord out;
  const int64_t size = int64_t(c.size());
  // Five is the size with both blocks empty: three leading values, the second count and the
  // marker.
  if (size < 5 || !Count(c[2], size, out.p)) return out;
  out.first = 3;
  const int64_t qIndex = 3 + out.p;
  if (qIndex >= size || !Count(c[size_t(qIndex)], size, out.q)) return out;
  out.second = qIndex + 1;
  out.marker = out.second + out.q;
  if (out.marker >= size) return out;
  const double m = c[size_t(out.marker)];
  // The marker and seven values need eight places from marker on. A marker of 0.5 truncates to
  // zero and counts as no distance.
  out.hasDistance = std::isfinite(m) && std::trunc(m) != 0.0 && out.marker + 8 <= size;
  out.valid = true;
  return out;
}

// 0, -4, 6 is a polyline layout; 5, 6 is not, nor is 0, 6, where no non-zero count precedes the
// last. An empty list gives false.
bool IsPolylineLayout(const std::vector<int>& nbPt) {
  // The last value is the second point count; the first non-zero count before it tells.
  for (size_t i = 0; i + 1 < nbPt.size(); ++i)
    if (nbPt[i] != 0) return nbPt[i] < 0;
  return false;
}

}  // namespace nuv_interf
