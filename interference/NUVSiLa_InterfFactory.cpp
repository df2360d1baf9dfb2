/*
 * Creates an interference feature under the object this extension sits on and fills its attribute
 * lists. Both public methods go through Create and differ in one callback, which stores the two
 * sides either from representation paths or from products. Create sets the version, then writes
 * infos, paths, contours and the father link, going on only while each step succeeds, and removes
 * the feature when one fails. The entry count n decides the list layouts: 0 has no points, 1 may
 * have several polylines, 2 or more have one run of points per entry and side.
 */
#include "NUVSiLa_InterfFactory.h"

#include <climits>
#include <memory>
#include <vector>

#include "LifeCycleObject.h"
#include "NUVDocument.h"
#include "NUVILinkableObject.h"
#include "NUVIProduct.h"
#include "NUVISiInterference.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVOsmSUHandler.h"
#include "NUVPathElement.h"
#include "NUVProductPaths.h"
#include "NUVRepPath.h"
#include "NUVSiLaInterfLayout.h"
#include "NUVSiLaInterference.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"

using namespace nuv_interf;

NUVOrvImplementClass(NUVSiLa_InterfFactory, DataExtension, NUVBaseUnknown, "0", "SECTION_RESULT",
                     "DISTANCE_RESULT", "ITFCLASH_RESULT");
NUVOrvTIERow(NUVISiInterferenceFactory, NUVSiLa_InterfFactory);

namespace {
// Set on a new interference before its lists are written. The layouts produced below go with this
// number.
constexpr int kDataVersion = 1400;

// Appends the linkable elements of one side's path the way the factory keeps a side: elements
// that are no product, and of a run of products only the last one (the deepest instance, whose
// fathers give the rest); the walk ends there. With n = 0 a product followed by an interference
// is skipped too.
int AppendSide(NUVISpecAttrAccess* a, const NUVSpecAttrKey* key, const NUVPathElement& path,
               int n) {
  int count = 0;
  for (int i = 0; i < path.GetSize(); ++i) {
    NUVBaseUnknown* e = path.GetElement(i);
    NUVBaseUnknown* next = path.GetElement(i + 1);
    if (!NUVIProduct_var(e)) {
      if (NUVILinkableObject_var(e) && SUCCEEDED(a->AppendLink(key, e))) ++count;
      continue;
    }
    const bool nextIsProduct = next && NUVIProduct_var(next);
    const bool nextIsInterference = n == 0 && next && NUVISiInterference_var(next);
    // Take products A, B, C followed by X: A and B are passed over because a product comes next, C
    // is linked and the walk stops, so X is not reached. With n = 0 and an interference after C, C
    // is passed over as well and the interference gets its own turn.
    if (!nextIsProduct && !nextIsInterference) {
      if (NUVILinkableObject_var(e) && SUCCEEDED(a->AppendLink(key, e))) ++count;
      break;
    }
  }
  // StoreRepPaths writes this number to the size list, so it counts the links that were appended,
  // not the elements visited.
  return count;
}

const NUVSpecAttrKey* SideKey(int side) {
  return side == 0 ? Keys::GetKeyINTERFERENCEInterfPathElem1()
                   : Keys::GetKeyINTERFERENCEInterfPathElem2();
}

}  // namespace

void NUVSiLa_InterfFactory::NotifyCreation(NUVISpecObject_var created) {
  if (created) NUVSiMuCreateModelEvent(created->GetImpl(), GetImpl());
}

NUVISpecObject_var NUVSiLa_InterfFactory::CreateInterference(
    NUVUnicodeString name, int type, NUVRepPath** paths1, NUVRepPath** paths2, int n, int* values,
    double** coordinates, int* valueCounts, int** pointsPerPolyline, int* polylineCounts,
    double** secondCoordinates, int* secondCounts, double* distanceData, int red, int green,
    int blue, NUVDocument* document) {
  const Geometry g{coordinates,       valueCounts,  pointsPerPolyline, polylineCounts,
                   secondCoordinates, secondCounts, distanceData};
  // The lambda runs before Create returns, so the arguments it captures by reference are still
  // alive.
  return Create(name, type, n, values, g, red, green, blue, document,
                [&](NUVISpecObject* created) { return StoreRepPaths(created, n, paths1, paths2); });
}

NUVISpecObject_var NUVSiLa_InterfFactory::CreateInterferenceFromProducts(
    NUVUnicodeString name, int type, NUVBaseUnknown_var product1, NUVBaseUnknown_var product2,
    int n, int* values, double** coordinates, int* valueCounts, int** pointsPerPolyline,
    int* polylineCounts, double** secondCoordinates, int* secondCounts, double* distanceData,
    int red, int green, int blue, NUVDocument* document) {
  const Geometry g{coordinates,       valueCounts,  pointsPerPolyline, polylineCounts,
                   secondCoordinates, secondCounts, distanceData};
  return Create(name, type, n, values, g, red, green, blue, document, [&](NUVISpecObject* created) {
    return StoreProductPaths(created, n, product1.get(), product2.get());
  });
}

// storePaths is called with the new feature after its infos are stored and before its contours; if
// it fails, the creation is undone as for the other steps.
template <class StorePathsFn>
NUVISpecObject_var NUVSiLa_InterfFactory::Create(const NUVUnicodeString& name, int type, int n,
                                                 int* values, const Geometry& geometry, int red,
                                                 int green, int blue, NUVDocument* document,
                                                 StorePathsFn storePaths) {
  if (n < 0) return nullptr;
  NUVBaseUnknown* father = GetImpl();
  NUVISpecObject_var fatherSpec(father);
  if (!fatherSpec) return nullptr;
  NUVIContainer_var container(father);
  if (!container) container = fatherSpec->GetFeatContainer();
  if (!document)
    if (NUVILinkableObject_var l{father}) document = l->GetDocument();
  // Looked up once and then reused by later calls; while no document is known, the search waits
  // for a call that has one.
  if (!startUpContainer_ && document) startUpContainer_ = NUVSiMuFindStartUpCont(document, 1, 0);
  if (!container) return nullptr;

  NUVISpecObject_var created;
  NUVOsmSUHandler handler("INTERFERENCE", "", "NUVSiMuStUpDocument.feat");
  if (FAILED(handler.Instanciate(created, container.get(), name)) || !created) return nullptr;
  if (name.IsEmpty() && document) {
    std::unique_ptr<NUVListValNUVBaseUnknown_var> roots(document->GiveDocRoots());
    // These lists count from 1, so this is the first root of the document; it serves for automatic
    // naming when the caller gave no name.
    if (roots && roots->Size() > 0) created->SetAutoNameFather((*roots)[1].get());
  }
  // Under a section result the creation is announced before the lists are filled, under other
  // fathers only once everything is stored. That is why the failure branch sends a deletion event
  // for a section father alone.
  const bool sectionFather = NUVISiSectionResult_var(father) != nullptr;
  if (sectionFather) NotifyCreation(created);

  NUVISiInterference_var interference(created.get());
  NUVISpecAttrAccess_var access(created.get());
  HRESULT hr = interference && access ? interference->SetVersion(kDataVersion) : E_FAIL;
  if (SUCCEEDED(hr)) hr = StoreInfos(access, type, n, values, red, green, blue);
  if (SUCCEEDED(hr)) hr = storePaths(created.get());
  if (SUCCEEDED(hr)) hr = StoreContours(created.get(), n, geometry);
  if (SUCCEEDED(hr)) {
    const NUVSpecAttrKey* key = Keys::GetKeyINTERFERENCEFather();
    hr = key ? access->SetLink(key, father) : E_FAIL;
  }
  if (FAILED(hr)) {
    // Nothing half-made stays behind; what was announced is announced gone.
    if (sectionFather) NUVSiMuDeleteModelEvent(created->GetImpl(), father);
    if (LifeCycleObject_var lc{created.get()}) lc->remove(1);
    return nullptr;
  }
  if (!sectionFather) NotifyCreation(created);
  return created;
}

HRESULT NUVSiLa_InterfFactory::StoreInfos(NUVISpecAttrAccess* access, int type, int n,
                                          const int* values, int red, int green, int blue) {
  std::vector<int> v;
  if (n == 0) {
    // Even with no entries values[0] is read, so a caller that passes values must supply at least
    // one.
    v = {0, 0, 0, 0, 0, type, values ? values[0] : 0, 0};
  } else {
    // The colour is kept only when the first value is 0; otherwise three zeros take its place.
    const bool colour = values && values[0] == 0;
    // For n = 2, type 4, values 0 and 5 and colour 255, 0, 0 the list becomes 255, 0, 0, 1, 2, 4,
    // then 4, 4 for the entries' types, 0, 5 for their values and a closing 0: 2n + 7 numbers in
    // all.
    v = {colour ? red : 0, colour ? green : 0, colour ? blue : 0, 1, n, type};
    v.insert(v.end(), size_t(n), type);
    for (int k = 0; k < n; ++k) v.push_back(values ? values[k] : 0);
    v.push_back(0);
  }
  return WriteInts(access, Keys::GetKeyINTERFERENCEInterfInfos(), v);
}

HRESULT NUVSiLa_InterfFactory::StoreRepPaths(NUVISpecObject* created, int n, NUVRepPath** paths1,
                                             NUVRepPath** paths2) {
  NUVISpecAttrAccess_var a(created);
  if (!a || !Keys::GetKeyINTERFERENCEInterfSizePath()) return E_FAIL;
  NUVRepPath** sides[2] = {paths1, paths2};
  // Starts with the link counts of side 1 and side 2. For n >= 2 the index paths follow, entry by
  // entry and side 1 before side 2, each led by its length. Counts 2 and 1 with paths (3,1), (),
  // (4), (2,2) give 2, 1, 2, 3, 1, 0, 1, 4, 2, 2, 2.
  std::vector<int> size;
  for (int s = 0; s < 2; ++s) {
    int count = 0;
    // Only the first path of a side becomes links; the paths of further entries are stored as
    // indices below.
    if (sides[s] && sides[s][0]) {
      std::unique_ptr<NUVPathElement> element(GetPathElemFromPathRep(*sides[s][0]));
      count = AppendSide(a, SideKey(s), *element, n);
    }
    size.push_back(count);
  }
  // More entries: index paths below each side's product, in the layout every reader of this
  // data version expects.
  if (n >= 2) {
    // The two products are asked from the interference itself, so this has to come after the loop
    // that appended the links of both sides.
    NUVISiInterference_var interference(created);
    NUVIProduct_var products[2] = {NUVIProduct_var(interference->GetFirstProduct().get()),
                                   NUVIProduct_var(interference->GetSecondProduct().get())};
    for (int i = 0; i < n; ++i)
      for (int s = 0; s < 2; ++s) {
        int count = 0;
        int* indices = nullptr;
        // A fresh copy for each call, so whatever the transformation does with its argument, the
        // next entry starts from the side's product again.
        NUVIProduct_var base = products[s];
        if (base && sides[s] && sides[s][i] &&
            SUCCEEDED(TransformRepPathIntoArray(*sides[s][i], base, count, indices))) {
          size.push_back(count);
          size.insert(size.end(), indices, indices + count);
        } else {
          // A missing path still takes a slot of length 0; without it the following lengths would
          // be read for the wrong entry or side.
          size.push_back(0);
        }
        // Runs on success and failure alike; deleting a null pointer has no effect in C++.
        delete[] indices;
      }
  }
  return WriteInts(a, Keys::GetKeyINTERFERENCEInterfSizePath(), size);
}

HRESULT NUVSiLa_InterfFactory::StoreProductPaths(NUVISpecObject* created, int n,
                                                 NUVBaseUnknown* product1,
                                                 NUVBaseUnknown* product2) {
  NUVISpecAttrAccess_var a(created);
  if (!a || !Keys::GetKeyINTERFERENCEInterfSizePath()) return E_FAIL;
  NUVBaseUnknown* products[2] = {product1, product2};
  std::vector<int> size;
  for (int s = 0; s < 2; ++s) {
    int count = 0;
    NUVIProduct_var p(products[s]);
    // With no entries the side is the product alone, and the count is 1 or 0.
    if (p && n == 0) {
      if (NUVILinkableObject_var(p.get()) && SUCCEEDED(a->AppendLink(SideKey(s), p->GetImpl())))
        count = 1;
    } else if (p) {
      NUVPathElement element;
      // The father product goes in front of the product, so a side has up to two links, outermost
      // first. A product without father gives one.
      if (NUVIProduct_var father = p->GetFatherProduct())
        element.AddChildElement(father->GetImpl());
      element.AddChildElement(p->GetImpl());
      for (int i = 0; i < element.GetSize(); ++i)
        if (NUVILinkableObject_var(element.GetElement(i)) &&
            SUCCEEDED(a->AppendLink(SideKey(s), element.GetElement(i))))
          ++count;
    }
    size.push_back(count);
  }
  // One empty index path per entry and side, to keep the layout StoreRepPaths uses: n = 3 adds 6
  // zeros after the two counts.
  if (n >= 2) size.insert(size.end(), size_t(2) * size_t(n), 0);
  return WriteInts(a, Keys::GetKeyINTERFERENCEInterfSizePath(), size);
}

HRESULT NUVSiLa_InterfFactory::StoreContours(NUVISpecObject* created, int n, const Geometry& g) {
  NUVISpecAttrAccess_var a(created);
  if (!a) return E_FAIL;
  std::vector<double> coord{-1.0, -1.0};
  // Closes the coordinate list with the distance data: a 7 and seven values, or a single 0. A
  // distanceData that is not null must hold at least seven doubles.
  auto tail = [&] {
    if (g.distanceData) {
      coord.push_back(7.0);
      coord.insert(coord.end(), g.distanceData, g.distanceData + 7);
    } else {
      coord.push_back(0.0);
    }
  };
  if (n >= 2) return StoreEntries(created, n, g);
  // Two zero lengths and the distance part make up the list; no point counts are written in this
  // case.
  if (n == 0) {
    coord.insert(coord.end(), {0.0, 0.0});
    tail();
    return WriteDoubles(a, Keys::GetKeyINTERFERENCEInterfCoord(), coord);
  }
  const bool given =
      g.coordinates && g.pointsPerPolyline && g.coordinates[0] && g.pointsPerPolyline[0];
  const int m = given && g.polylineCounts ? g.polylineCounts[0] : 0;
  int64_t points = 0;
  // A polyline count of -1 marks one plain run of points, whose length is the first entry of
  // pointsPerPolyline. A positive count is the number of polylines, and their lengths are added
  // up.
  if (given && m == -1) {
    points = g.pointsPerPolyline[0][0];
  } else if (given && m > 0) {
    for (int i = 0; i < m; ++i) {
      if (g.pointsPerPolyline[0][i] < 0) return E_INVALIDARG;
      points += g.pointsPerPolyline[0][i];
    }
  }
  // The counts must fit the coordinates the caller holds: never read past its array.
  if (points < 0 || points > INT_MAX / 3 ||
      (g.valueCounts && points > 0 && 3 * points > g.valueCounts[0]))
    return E_INVALIDARG;
  const bool polylines = given && m != -1;
  int64_t second = 0;
  if (g.secondCoordinates && g.secondCounts && g.secondCoordinates[0] && g.secondCounts[0] != 0) {
    if (g.secondCounts[0] < 0 || g.secondCounts[0] > INT_MAX / 3) return E_INVALIDARG;
    // Unlike valueCounts, secondCounts is in points: 2 here means 6 doubles are copied.
    second = g.secondCounts[0];
  }
  if (second > 0)
    if (NUVISiInterference_var i{created}) i->SetState(12);
  // Lengths in this list are in doubles, three per point, and each stands directly before its
  // values.
  coord.push_back(double(3 * points));
  if (points > 0) coord.insert(coord.end(), g.coordinates[0], g.coordinates[0] + 3 * points);
  coord.push_back(double(3 * second));
  if (second > 0)
    coord.insert(coord.end(), g.secondCoordinates[0], g.secondCoordinates[0] + 3 * second);
  tail();
  std::vector<int> nb;
  if (polylines && m != 0) {
    // The sign tells the two forms apart: polylines of 3 and 5 points with 2 second points are
    // stored as -3, -5, 2, a plain run of 8 as 8, 2. Both have 24 and 6 as lengths in the
    // coordinate list.
    for (int i = 0; i < m; ++i) nb.push_back(-g.pointsPerPolyline[0][i]);
  } else {
    nb.push_back(given && m == -1 ? g.pointsPerPolyline[0][0] : 0);
  }
  nb.push_back(int(second));
  HRESULT hr = WriteDoubles(a, Keys::GetKeyINTERFERENCEInterfCoord(), coord);
  if (SUCCEEDED(hr)) hr = WriteInts(a, Keys::GetKeyINTERFERENCEInterfNbPt(), nb);
  // Whatever read the lists before they were written must read them again.
  if (NUVSiLaInterference* impl = NUVSiLaInterference::From(created)) impl->FreeCaches();
  return hr;
}

HRESULT NUVSiLa_InterfFactory::StoreEntries(NUVISpecObject* created, int n, const Geometry& g) {
  NUVISpecAttrAccess_var a(created);
  if (!a) return E_FAIL;
  // With no geometry at all this counts as success, and neither list is written.
  if (!g.coordinates && !g.secondCoordinates && !g.distanceData) return S_OK;
  // The layout of several entries (the one of the point fill) holds one run of points per
  // entry and per side: an entry of several polylines cannot be stored without losing them.
  std::vector<int64_t> first(size_t(n), 0), second(size_t(n), 0);
  int64_t p = 0, q = 0;
  for (int i = 0; i < n; ++i) {
    const bool given =
        g.coordinates && g.pointsPerPolyline && g.coordinates[i] && g.pointsPerPolyline[i];
    const int m = given && g.polylineCounts ? g.polylineCounts[i] : 0;
    if (m > 1 || m < -1) return E_INVALIDARG;
    // A single polyline and a plain run (-1) are treated alike here; both give their first length,
    // and the sign used for one entry does not occur in this layout.
    const int64_t c = given && m != 0 ? g.pointsPerPolyline[i][0] : 0;
    if (c < 0 || c > INT_MAX / 3 || (g.valueCounts && c > 0 && 3 * c > g.valueCounts[i]))
      return E_INVALIDARG;
    first[size_t(i)] = c;
    if (g.secondCoordinates && g.secondCounts && g.secondCoordinates[i] && g.secondCounts[i] != 0) {
      if (g.secondCounts[i] < 0 || g.secondCounts[i] > INT_MAX / 3) return E_INVALIDARG;
      second[size_t(i)] = g.secondCounts[i];
    }
    p += first[size_t(i)], q += second[size_t(i)];
    // The totals are limited as well as the single counts, since they are stored as int below.
    // This loop finishes its checks before anything is written.
    if (p > INT_MAX / 3 || q > INT_MAX / 3) return E_INVALIDARG;
  }
  std::vector<double> coord{-1.0, -1.0, double(3 * p)};
  std::vector<int> nb;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    if (first[size_t(i)] > 0)
      coord.insert(coord.end(), g.coordinates[i], g.coordinates[i] + 3 * first[size_t(i)]);
    // Running totals, not single counts: entries with 4 and 6 first points and 0 and 2 second
    // points give 4, 10, 0, 2. An entry's own count is its total minus the one before it on the
    // same side.
    nb.push_back(int(total += first[size_t(i)]));
  }
  coord.push_back(double(3 * q));
  // The second side counts from 0 again, because its coordinates form a block of their own behind
  // their own length.
  total = 0;
  for (int i = 0; i < n; ++i) {
    if (second[size_t(i)] > 0)
      coord.insert(coord.end(), g.secondCoordinates[i],
                   g.secondCoordinates[i] + 3 * second[size_t(i)]);
    nb.push_back(int(total += second[size_t(i)]));
  }
  if (g.distanceData) {
    coord.push_back(7.0);
    coord.insert(coord.end(), g.distanceData, g.distanceData + 7);
  } else {
    coord.push_back(0.0);
  }
  if (q > 0)
    if (NUVISiInterference_var i{created}) i->SetState(12);
  HRESULT hr = WriteDoubles(a, Keys::GetKeyINTERFERENCEInterfCoord(), coord);
  if (SUCCEEDED(hr)) hr = WriteInts(a, Keys::GetKeyINTERFERENCEInterfNbPt(), nb);
  // Done after the writes and whether or not they succeeded, so that cached lists from before are
  // not used further.
  if (NUVSiLaInterference* impl = NUVSiLaInterference::From(created)) impl->FreeCaches();
  return hr;
}
