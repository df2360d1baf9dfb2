// NUVSiLaInterference: geometry storage (the two fill operations, the separate points, the
// penetration surfaces) and the readers that hand it out.
#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "NUVSiLaInterfLayout.h"
#include "NUVSiLaInterference.h"
#include "NUVSiLaSurfaceRecord.h"
#include "NUVSiSurfGP.h"

using namespace nuv_interf;

namespace {

// New array holding values[first, first + n), null for n <= 0.
template <class T>
T* Copy(const std::vector<T>& values, int64_t first, int64_t n) {
  // The range is not checked against the vector, so callers compare it with the stored size first.
  // The array comes from new[] and belongs to whoever receives it.
  if (n <= 0) return nullptr;
  T* out = new T[size_t(n)];
  std::copy(values.begin() + first, values.begin() + first + n, out);
  return out;
}

// Point count of an entry as the fill operations count it: nothing for an empty coordinate or
// count slot or a negative count, so that the totals always match the points stored.
int64_t EntryCount(double* const* coordinates, int* const* counts, int i) {
  if (!coordinates || !counts || !coordinates[i] || !counts[i] || *counts[i] <= 0) return 0;
  return *counts[i];
}

// Number of sets up to the last one given (0 when none is).
int LastGivenSet(std::initializer_list<NUVSiSurfGP**> sets) {
  // Counts the gaps as well: with only the first and third sets given the answer is 3, since the
  // second must still be stored to keep the third in place.
  int last = 0, s = 0;
  for (NUVSiSurfGP** set : sets) {
    ++s;
    if (set) last = s;
  }
  return last;
}

// Whether the lists of a geometry store stay within the attribute lists' int positions.
bool GeometryFits(int64_t pointValues, int n, std::initializer_list<NUVSiSurfGP**> sets) {
  // Gaps before the last given set are measured as empty surfaces, just as StoreGeometry stores
  // them; the two must stay in step or the limit is checked for the wrong size.
  std::vector<NUVSiSurfGP*> empty(size_t(n), nullptr);
  const int last = LastGivenSet(sets);
  int64_t d = 0, in = 0;
  int s = 0;
  for (NUVSiSurfGP** set : sets) {
    if (++s > last) break;
    const SurfaceSizes sizes = ComputeSurfaceSizes(set ? set : empty.data(), n);
    d += sizes.totalDoubles, in += sizes.totalIntegers;
  }
  // The 16 leaves room for the values around the blocks, at most 12: three in front, the surface
  // total, and eight for distance data. The count list takes n totals plus two offsets per entry
  // and set, so two entries and three sets need 2 * (1 + 6) = 14 numbers.
  return pointValues + d <= INT_MAX - 16 && in <= INT_MAX - 1 &&
         int64_t(n) * (1 + 2 * last) <= INT_MAX;
}

}  // namespace

HRESULT NUVSiLaInterference::CanFill(int n) {
  NUVISpecAttrAccess_var a = Access();
  if (n <= 0 || !a || !Keys::GetKeyINTERFERENCEInterfPathElem1() ||
      !Keys::GetKeyINTERFERENCEInterfPathElem2() || !Keys::GetKeyINTERFERENCEInterfSizePath() ||
      !Keys::GetKeyINTERFERENCEInterfInfos())
    return E_FAIL;
  // The paths are written before the entry list is rewritten; the list must be there first.
  std::vector<int> infos;
  return ReadInfos(infos) ? S_OK : E_FAIL;
}

void NUVSiLaInterference::LoadGeometryCache() {
  // An empty cache is the only sign that nothing is loaded, so a feature without coordinates is
  // read again on every call. Code that replaces the attribute must replace or free the cache too,
  // or readers keep the old values.
  if (coordCache_.empty())
    ReadDoubles(Access(), Keys::GetKeyINTERFERENCEInterfCoord(), coordCache_);
}

void NUVSiLaInterference::LoadIndexCache() {
  NUVISpecAttrAccess_var a = Access();
  if (indexCache_.empty() && Carries(a, "InterfIndice"))
    ReadInts(a, Keys::GetKeyINTERFERENCEInterfIndice(), indexCache_);
}

const double* NUVSiLaInterference::GetPointCoordinates() {
  LoadGeometryCache();
  const Coord c = Coord::Parse(coordCache_);
  if (!c.valid) return nullptr;
  // Points into the cache, not to a copy: the caller must not free it, and it is valid only until
  // a fill or FreeCaches replaces the cache.
  return coordCache_.data() + c.first;
}

int NUVSiLaInterference::GetPointValueCount() {
  LoadGeometryCache();
  const Coord c = Coord::Parse(coordCache_);
  // Counts coordinates, not points, so 4 points give 12.
  return c.valid ? int(c.p) : 0;
}

// ---- readers ----------------------------------------------------------------------------------

void NUVSiLaInterference::GetContours(double*& coordinates, int& valueCount, int*& pointsPerContour,
                                      int& contourCount, int k) {
  // Cleared first, so that every early return below hands out nothing. On success both arrays are
  // new and belong to the caller.
  coordinates = nullptr, pointsPerContour = nullptr, valueCount = 0, contourCount = 0;
  if (k < -1) return;
  std::vector<int> nb;
  if (!ReadInts(Access(), Keys::GetKeyINTERFERENCEInterfNbPt(), nb) || nb.empty()) return;
  LoadGeometryCache();
  const Coord c = Coord::Parse(coordCache_);
  if (!c.valid) return;
  std::vector<int> counts;
  int64_t first = 0, values = 0;
  if (k == -1) {
    values = c.p;
    counts.push_back(nb[0]);
  } else if (k == 0 && IsPolylineLayout(nb)) {
    // Each polyline is stored as a negative point count, and the last number is the point count of
    // the second block, so the loop stops before it. For -4, -3, 9 the counts are 4 and 3, and the
    // values 3 * 7 = 21.
    int64_t sum = 0;
    for (size_t i = 0; i + 1 < nb.size(); ++i) {
      // INT_MIN is refused as well because its negation does not fit an int.
      if (nb[i] > 0 || nb[i] == INT_MIN) return;  // a point set among polylines: damaged
      counts.push_back(-nb[i]);
      sum += -int64_t(nb[i]);
    }
    values = 3 * sum;
  } else if (k == 0) {
    if (nb[0] < 0) return;
    values = 3 * int64_t(nb[0]);
    counts.push_back(nb[0]);
  } else {
    // The first numbers are running totals and At counts from 1, so entry k starts at the total of
    // the entry before it. With totals 4 and 10, entry 1 runs from point 4 to 10: 18 values
    // starting at value 12. The fallback -1 makes a position outside the list fail the next test.
    const int64_t start = At(nb, k, -1), end = At(nb, k + 1, -1);
    if (k >= GetNbEntries() || start < 0 || end < start) return;
    first = 3 * start, values = 3 * (end - start);
    counts.push_back(int(end - start));
  }
  // Nothing to hand out for no points, nor for counts that run past the stored block.
  if (values <= 0 || first + values > c.p) return;
  coordinates = Copy(coordCache_, c.first + first, values);
  valueCount = int(values);
  // Only polylines report a real contour count; otherwise it is -1 and pointsPerContour holds a
  // single number.
  contourCount = k == 0 && IsPolylineLayout(nb) ? int(counts.size()) : -1;
  pointsPerContour = Copy(counts, 0, int64_t(counts.size()));
}

void NUVSiLaInterference::GetEntryPoints(double*& coordinates, int& valueCount, int k) {
  coordinates = nullptr, valueCount = 0;
  if (k < 0) return;
  std::vector<int> nb;
  LoadGeometryCache();
  const Coord c = Coord::Parse(coordCache_);
  if (!c.valid || c.q == 0 || !ReadInts(Access(), Keys::GetKeyINTERFERENCEInterfNbPt(), nb)) return;
  const int64_t n = GetNbEntries();
  // The totals of the second block follow the n totals of the first. For two entries with 4, 10,
  // 3, 5, entry 1 runs from point 3 to 5 and gives 6 values. Entry 0 needs the fixed start 0,
  // because the number before its own total is the last total of the first block.
  int64_t start = k == 0 ? 0 : At(nb, n + k, -1);
  int64_t end = At(nb, n + k + 1, -1);
  // The factory's polyline layout keeps the second count after the polyline counts.
  if (k == 0 && n == 1 && IsPolylineLayout(nb)) end = nb.back();
  if (start < 0 || end < start || 3 * end > c.q) return;
  coordinates = Copy(coordCache_, c.second + 3 * start, 3 * (end - start));
  valueCount = coordinates ? int(3 * (end - start)) : 0;
}

HRESULT NUVSiLaInterference::GetPoints(double*& coordinates, int& valueCount, int k) {
  coordinates = nullptr, valueCount = 0;
  if (k < -1) return E_FAIL;
  NUVISpecAttrAccess_var a = Access();
  if (!a) return E_FAIL;
  std::vector<double> points;
  std::vector<int> nb;
  // No separate points is a normal answer: S_OK with a null array. Callers have to test the array,
  // not only the result.
  if (!Carries(a, "InterfCoordPoint") || !Carries(a, "InterfNbPoint") ||
      !ReadDoubles(a, Keys::GetKeyINTERFERENCEInterfCoordPoint(), points) ||
      !ReadInts(a, Keys::GetKeyINTERFERENCEInterfNbPoint(), nb))
    return S_OK;
  if (k == -1) {
    const int64_t count = At(nb, 1);
    // The whole set is handed out only when the recorded value total matches the list length
    // exactly; otherwise the answer stays empty.
    if (count >= 1 && count == int64_t(points.size())) {
      coordinates = Copy(points, 0, count);
      valueCount = int(count);
    }
    return S_OK;
  }
  // Position 1 holds the value total, so the running point totals start at position 2. For 15, 2,
  // 5, entry 1 runs from point 2 to 5: 9 values from value 6 on. Entry 0 starts at 0, since the
  // number before its own total is not a point total.
  const int64_t start = k == 0 ? 0 : At(nb, k + 1, -1), end = At(nb, k + 2, -1);
  const int64_t count = 3 * (end - start);
  if (start < 0 || count <= 0 || 3 * start + count > int64_t(points.size())) return S_OK;
  coordinates = Copy(points, 3 * start, count);
  valueCount = int(count);
  return S_OK;
}

HRESULT NUVSiLaInterference::SetPoints(int n, double** pointArrays, int* pointCounts) {
  if (n < 1 || !pointArrays || !pointCounts) return E_FAIL;
  NUVISpecAttrAccess_var a = Access();
  if (!a) return E_FAIL;
  const NUVSpecAttrKey* pointsKey = Keys::GetKeyINTERFERENCEInterfCoordPoint();
  const NUVSpecAttrKey* countsKey = Keys::GetKeyINTERFERENCEInterfNbPoint();
  // Nothing can be kept where the feature has no lists for it: the caller must know.
  if (!pointsKey || !countsKey || !Carries(a, "InterfCoordPoint") || !Carries(a, "InterfNbPoint"))
    return E_FAIL;
  // The first slot is filled in after the loop with the number of values; the running point totals
  // follow. Entries of 2 and 3 points give 15, 2, 5.
  std::vector<int> totals{0};
  std::vector<double> points;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    // An entry without an array or with a count below 1 adds no points but still gets its total,
    // so later entries keep their positions.
    const int64_t c = pointArrays[i] && pointCounts[i] > 0 ? pointCounts[i] : 0;
    // A third of INT_MAX is the limit because the first slot stores three values per point as an
    // int.
    if (total + c > INT_MAX / 3) return E_INVALIDARG;
    points.insert(points.end(), pointArrays[i], pointArrays[i] + 3 * c);
    total += c;
    totals.push_back(int(total));
  }
  totals[0] = int(3 * total);
  HRESULT hr = WriteInts(a, countsKey, totals);
  if (SUCCEEDED(hr) && total > 0) hr = WriteDoubles(a, pointsKey, points);
  // A set of no points must not leave the previous points behind the new totals.
  if (SUCCEEDED(hr) && total == 0) hr = a->Unset(pointsKey);
  return FAILED(hr) ? hr : S_OK;
}

// ---- fills ------------------------------------------------------------------------------------

HRESULT NUVSiLaInterference::InitFromPoints(int type, int n, NUVRepPath** paths1,
                                            NUVRepPath** paths2, int* values, double** coordinates1,
                                            int*, int** counts1, int*, double** coordinates2,
                                            int* counts2, double* distanceData) {
  if (FAILED(CanFill(n))) return E_FAIL;
  int64_t p = 0, q = 0;
  // Running totals of the first block fill the first half, those of the second block the other
  // half. Counts 4, 6 and 3, 2 give 4, 10, 3, 5, the layout GetEntryPoints reads.
  std::vector<int> nb(size_t(2) * size_t(n));
  for (int i = 0; i < n; ++i) {
    p += EntryCount(coordinates1, counts1, i);
    const int64_t d = coordinates2 && counts2 && coordinates2[i] && counts2[i] > 0 ? counts2[i] : 0;
    q += d;
    // Tested before anything is written, so a refused fill leaves the stored data as it was.
    if (p > INT_MAX / 3 || q > INT_MAX / 3) return E_INVALIDARG;
    nb[size_t(i)] = int(p);
    nb[size_t(n + i)] = int(q);
  }
  NUVISpecAttrAccess_var a = Access();
  StorePaths(n, paths1, paths2);
  if (FAILED(RewriteInfos(type, n, values))) return E_FAIL;
  RemoveSubInterferences();
  // The state changes only when the second block really holds points; otherwise this fill leaves
  // it to what RewriteInfos stored.
  if (coordinates2 && q > 0) SetState(12);
  std::vector<double> list;
  list.reserve(size_t(3 * (p + q) + 12));
  // The list holds -1, -1, the size of the first block, that block, the size of the second block,
  // that block, and then 7 with seven distance values or a single 0. One point in each block
  // without distance data makes 11 numbers.
  list.insert(list.end(), {-1.0, -1.0, double(3 * p)});
  for (int i = 0; i < n; ++i)
    if (const int64_t c = EntryCount(coordinates1, counts1, i))
      list.insert(list.end(), coordinates1[i], coordinates1[i] + 3 * c);
  list.push_back(double(3 * q));
  for (int i = 0; i < n; ++i)
    if (coordinates2 && counts2 && coordinates2[i] && counts2[i] > 0)
      list.insert(list.end(), coordinates2[i], coordinates2[i] + 3 * int64_t(counts2[i]));
  if (distanceData) {
    list.push_back(7.0);
    list.insert(list.end(), distanceData, distanceData + 7);
  } else {
    list.push_back(0.0);
  }
  HRESULT hr = WriteDoubles(a, Keys::GetKeyINTERFERENCEInterfCoord(), list);
  if (FAILED(hr)) return hr;
  // The cache takes over the list only after the write succeeded, so a failed write does not put
  // unsaved values into it.
  coordCache_ = std::move(list);
  hr = WriteInts(a, Keys::GetKeyINTERFERENCEInterfNbPt(), nb);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT NUVSiLaInterference::InitFromSurfaces(int type, int n, NUVRepPath** paths1,
                                              NUVRepPath** paths2, int* values,
                                              double** coordinates, int** counts, int* unread,
                                              NUVSiSurfGP** set1, NUVSiSurfGP** set2,
                                              NUVSiSurfGP** set3, NUVSiSurfGP** set4,
                                              double* distanceData, int state) {
  if (FAILED(CanFill(n))) return E_FAIL;
  {
    // StoreGeometry makes the same size test, but by then paths and infos would already be
    // replaced; testing here refuses the fill before it changes anything.
    int64_t p = 0;
    for (int i = 0; i < n; ++i) p += 3 * EntryCount(coordinates, counts, i);
    if (!GeometryFits(p, n, {set1, set2, set3, set4})) return E_OUTOFMEMORY;
  }
  StorePaths(n, paths1, paths2);
  if (FAILED(RewriteInfos(type, n, values))) return E_FAIL;
  RemoveSubInterferences();
  const HRESULT hr =
      StoreGeometry(n, coordinates, counts, unread, set1, set2, set3, set4, distanceData, state);
  // Only the points of entry 0 are used. A count above 0 proves that its coordinate and count
  // slots are there to be read. The result is ignored, because a fill that yields no
  // sub-interferences is still complete.
  if (SUCCEEDED(hr) && EntryCount(coordinates, counts, 0) > 0)
    ComputeSubInterferences(*counts[0], coordinates[0]);
  return hr;
}

HRESULT NUVSiLaInterference::StoreGeometry(int n, double** coordinates, int** counts, int*,
                                           NUVSiSurfGP** set1, NUVSiSurfGP** set2,
                                           NUVSiSurfGP** set3, NUVSiSurfGP** set4,
                                           double* distanceData, int state) {
  if (n <= 0) return E_FAIL;
  NUVISpecAttrAccess_var a = Access();
  if (!a) return E_FAIL;
  int64_t p = 0;
  for (int i = 0; i < n; ++i) p += 3 * EntryCount(coordinates, counts, i);
  if (!GeometryFits(p, n, {set1, set2, set3, set4})) return E_OUTOFMEMORY;
  // Readers find set s after the records of every set before it, so an absent set that comes
  // before a given one is stored as empty records.
  std::vector<NUVSiSurfGP*> empty(size_t(n), nullptr);
  NUVSiSurfGP** sets[4] = {set1, set2, set3, set4};
  const int last = LastGivenSet({set1, set2, set3, set4});
  for (int s = 0; s < last; ++s)
    if (!sets[s]) sets[s] = empty.data();
  SurfaceSizes sizes[4];
  int64_t d = 0, in = 0;
  for (int s = 0; s < 4; ++s) {
    if (!sets[s]) continue;
    sizes[s] = ComputeSurfaceSizes(sets[s], n);
    d += sizes[s].totalDoubles, in += sizes[s].totalIntegers;
  }
  // The given state is set only when the surfaces have data to store; with points alone the state
  // is left as it is.
  if (d > 0) SetState(state);

  std::vector<double> list;
  // Starts with the number of integers that follow, which is why the first surface record has
  // integer offset 1.
  std::vector<int> indices{int(in)};
  list.reserve(size_t(p + d + 12));
  list.insert(list.end(), {-1.0, -1.0, double(p)});
  for (int i = 0; i < n; ++i)
    if (const int64_t c = EntryCount(coordinates, counts, i))
      list.insert(list.end(), coordinates[i], coordinates[i] + 3 * c);
  list.push_back(double(d));
  std::vector<int> nb;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) nb.push_back(int(total += EntryCount(coordinates, counts, i)));
  // The first surface record comes after three leading values, the p point values and the surface
  // total, hence p + 4. Two entries of 4 and 6 points give p = 30 and a first offset of 34.
  int64_t doubleOffset = p + 4, integerOffset = 1;
  for (int s = 0; s < 4; ++s) {
    if (!sets[s]) continue;
    for (int i = 0; i < n; ++i) {
      // Each entry of each set records the double and integer offset where its record begins. The
      // offsets advance by the computed sizes, not by what was appended, so PackSurface and
      // ComputeSurfaceSizes must agree on every record or later surfaces are read from the wrong
      // place.
      nb.push_back(int(doubleOffset));
      nb.push_back(int(integerOffset));
      if (d > 0) PackSurface(sets[s][i], list, indices);
      doubleOffset += sizes[s].doubles[size_t(i)];
      integerOffset += sizes[s].integers[size_t(i)];
    }
  }
  if (distanceData) {
    list.push_back(7.0);
    list.insert(list.end(), distanceData, distanceData + 7);
  } else {
    list.push_back(0.0);
  }
  HRESULT hr = WriteDoubles(a, Keys::GetKeyINTERFERENCEInterfCoord(), list);
  if (FAILED(hr)) return hr;
  coordCache_ = std::move(list);
  hr = WriteInts(a, Keys::GetKeyINTERFERENCEInterfIndice(), indices);
  if (FAILED(hr)) return hr;
  indexCache_ = std::move(indices);
  hr = WriteInts(a, Keys::GetKeyINTERFERENCEInterfNbPt(), nb);
  return FAILED(hr) ? hr : S_OK;
}

// ---- surfaces ---------------------------------------------------------------------------------

void NUVSiLaInterference::GetSurfaces(NUVSiSurfGP** surface1, NUVSiSurfGP** surface2,
                                      NUVSiSurfGP** surface3, NUVSiSurfGP** surface4, int k,
                                      int n) {
  // The two layouts place offsets differently: pairs for doubles and integers in one, a single
  // double offset in the other. Reading a list with the wrong method would take unrelated numbers
  // as offsets.
  if (GetVersion() >= 801 || (Carries(Access(), "InterfIndice") && GetState() == 8))
    GetSurfacesFromIndices(surface1, surface2, surface3, surface4, k, n);
  else
    GetSurfacesFromPoints(surface1, surface2, surface3, surface4, k, n);
}

void NUVSiLaInterference::GetSurfacesFromIndices(NUVSiSurfGP** surface1, NUVSiSurfGP** surface2,
                                                 NUVSiSurfGP** surface3, NUVSiSurfGP** surface4,
                                                 int k, int n) {
  std::vector<int> nb;
  ReadInts(Access(), Keys::GetKeyINTERFERENCEInterfNbPt(), nb);
  LoadGeometryCache();
  LoadIndexCache();
  NUVSiSurfGP** outs[4] = {surface1, surface2, surface3, surface4};
  for (NUVSiSurfGP** o : outs)
    if (o) *o = nullptr;
  if (nb.empty() || coordCache_.empty() || indexCache_.empty() || k < 0 || k >= n || n <= 0) return;
  // Position, counted from 1, of the offset pair of entry k in the first set; each further set
  // lies 2n later. With n = 2 and k = 1 that is 5, and 13 for the third set. So n has to be the
  // entry count the geometry was stored with.
  const int64_t p = int64_t(n) + 2 * int64_t(k) + 1;
  for (int s = 0; s < 4; ++s) {
    if (!outs[s]) continue;
    const int64_t at = p + 2 * int64_t(n) * s;
    // A set that was not stored has no pair here, and its output stays null while the other sets
    // are still tried.
    if (!Inside(nb, at) || !Inside(nb, at + 1)) continue;
    auto* surface = new NUVSiSurfGP();
    // On success the caller receives the reference from new; a record that cannot be unpacked
    // gives it up at once and leaves the output null.
    if (UnpackSurface(surface, coordCache_, At(nb, at), indexCache_, At(nb, at + 1)))
      *outs[s] = surface;
    else
      surface->Release();
  }
}

void NUVSiLaInterference::GetSurfacesFromPoints(NUVSiSurfGP** surface1, NUVSiSurfGP** surface2,
                                                NUVSiSurfGP** surface3, NUVSiSurfGP** surface4,
                                                int k, int n) {
  std::vector<int> nb;
  ReadInts(Access(), Keys::GetKeyINTERFERENCEInterfNbPt(), nb);
  LoadGeometryCache();
  NUVSiSurfGP** outs[4] = {surface1, surface2, surface3, surface4};
  for (NUVSiSurfGP** o : outs)
    if (o) *o = nullptr;
  if (nb.empty() || coordCache_.empty() || k < 0 || k >= n || n <= 0) return;
  for (int s = 0; s < 4; ++s) {
    if (!outs[s]) continue;
    // One offset per entry and set follows the n totals, so the step between sets is n rather than
    // 2n. With n = 2 and k = 1 the second set is found at position 6.
    const int64_t at = int64_t(n) + 1 + k + int64_t(n) * s;
    if (!Inside(nb, at)) continue;
    auto* surface = new NUVSiSurfGP();
    if (UnpackSurfaceDoubles(surface, coordCache_, At(nb, at)))
      *outs[s] = surface;
    else
      surface->Release();
  }
}

HRESULT NUVSiLaInterference::GetSurfaceSet(NUVSiSurfGP*& surface, int k, int n) {
  surface = nullptr;
  // Below version 1400 the surface is rebuilt from the second point block, unless the feature
  // carries indices and is in state 12; all other cases read the packed records.
  if (GetVersion() < 1400 && !(Carries(Access(), "InterfIndice") && GetState() == 12))
    BuildSurface(surface, k);
  else
    GetSurfacesDefault(surface, k, n);
  return E_FAIL;
}

HRESULT NUVSiLaInterference::GetSurfacesDefault(NUVSiSurfGP*& surface, int k, int n) {
  GetSurfacesFromIndices(&surface, nullptr, nullptr, nullptr, k, n);
  return E_FAIL;
}

HRESULT NUVSiLaInterference::BuildSurface(NUVSiSurfGP*& surface, int k) {
  surface = nullptr;
  double* points = nullptr;
  int count = 0;
  GetEntryPoints(points, count, k);
  // GetEntryPoints returns an array from new[], and this holder frees it on every way out.
  std::unique_ptr<double[]> owned(points);
  // Fewer than 9 values are fewer than three points, which cannot span a face.
  if (!points || count <= 8) return E_FAIL;
  std::vector<float> vertices(static_cast<size_t>(count));
  // Starting from opposite infinities lets the first vertex set both bounds. The remainder of i by
  // 3 picks the axis, so value 4 is the y of the second point. The bounds use the values already
  // rounded to float, so they enclose exactly the vertices handed to the face.
  float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
  for (int i = 0; i < count; ++i) {
    vertices[size_t(i)] = float(points[i]);
    lo[i % 3] = std::min(lo[i % 3], vertices[size_t(i)]);
    hi[i % 3] = std::max(hi[i % 3], vertices[size_t(i)]);
  }
  auto* face = new NUVIntFaceGP();
  face->SetVertices(vertices.data(), count);
  surface = new NUVSiSurfGP();
  surface->Set(face, hi, lo);
  // Gives up the reference from new once the surface has been given the face.
  face->Release();
  return S_OK;
}
