/*
 * Gives one indexed view of a section result, whichever way the result stores its section.
 * Contours held by the result are read by pointer and stay its property; only when it reports none
 * are records built from its interferences, with their arrays owned here. The product lookup
 * follows the same split, through the interference in one case and the product path in the other.
 */
#include "NUVSiLaResultRecords.h"

#include "NUVIProduct.h"
#include "NUVISiInterference.h"
#include "NUVISpecObject.h"
#include "NUVPathElement.h"
#include "NUVProductPaths.h"
#include "NUVRepPath.h"

// Keeps alive what a built record points to, since Record itself holds plain pointers and frees
// nothing.
struct NUVSiLaResultRecords::Owned {
  std::unique_ptr<double[]> coordinates, points;
  std::unique_ptr<int[]> pointsPerPolyline;
  NUVISiInterference_var interference;
};

NUVSiLaResultRecords::NUVSiLaResultRecords(NUVISiSectionResult* result) {
  if (!result) return;
  const int held = result->GetNbContours();
  if (held > 0) {
    records_.resize(std::size_t(held));
    for (int i = 0; i < held; ++i) {
      Record& r = records_[std::size_t(i)];
      double* coordinates = nullptr;
      int* counts = nullptr;
      double* points = nullptr;
      if (FAILED(result->GetContour(i, r.identifier, r.path, coordinates, r.coordinateCount, counts,
                                    r.polylineCount, r.red, r.green, r.blue, r.kind, r.pointCount,
                                    points))) {
        // A record that cannot be read stays in the list as an empty one, so the indices still
        // match those of the result.
        r = Record();
        continue;
      }
      r.coordinates = coordinates, r.pointsPerPolyline = counts, r.points = points;
    }
    return;
  }

  NUVListValNUVISpecObject_var list;
  int count = 0;
  if (FAILED(result->GetInterferences(list, count))) return;
  fromInterferences_ = true;
  NUVRawCollint kinds;
  result->GetRepType(kinds);
  int k = 0;
  for (const NUVISpecObject_var& member : list) {
    NUVISiInterference_var interference(member.get());
    if (!interference) continue;
    auto o = std::make_unique<Owned>();
    o->interference = interference;
    Record r;
    // Kept sections come from records of identifier 1 or -1; they are drawn as such.
    r.identifier = 1;
    double* coordinates = nullptr;
    int* counts = nullptr;
    interference->GetContours(coordinates, r.coordinateCount, counts, r.polylineCount, 0);
    o->coordinates.reset(coordinates);
    o->pointsPerPolyline.reset(counts);
    // Without coordinates both counts are zeroed, so a reader looping on them never touches the
    // null array.
    if (!coordinates) r.coordinateCount = 0, r.polylineCount = 0;
    interference->GetColor(r.red, r.green, r.blue);
    r.kind = kinds.Get(k + 1);
    double* points = nullptr;
    int values = 0;
    if (SUCCEEDED(interference->GetPoints(points, values, -1)) && points) {
      o->points.reset(points);
      // The call reports single values, three to a point: 12 values make 4 points.
      r.pointCount = values / 3;
    }
    r.coordinates = o->coordinates.get();
    r.pointsPerPolyline = o->pointsPerPolyline.get();
    r.points = o->points.get();
    records_.push_back(r);
    // Moving the owner leaves its heap arrays where they are, so the pointers in the copied record
    // stay valid. Both lists grow together, which lets one index serve records and interferences.
    owned_.push_back(std::move(o));
    ++k;
  }
}

// Defined here because destroying the owned list needs the complete Owned type, which the header
// only declares.
NUVSiLaResultRecords::~NUVSiLaResultRecords() = default;

const NUVSiLaResultRecords::Record* NUVSiLaResultRecords::Get(int i) const {
  return i >= 0 && i < Count() ? &records_[std::size_t(i)] : nullptr;
}

NUVISiInterference_var NUVSiLaResultRecords::GetInterference(int i) const {
  if (!fromInterferences_ || i < 0 || i >= int(owned_.size())) return nullptr;
  return owned_[std::size_t(i)]->interference;
}

NUVBaseUnknown_var NUVSiLaResultRecords::GetProduct(int i) const {
  const Record* r = Get(i);
  if (!r) return nullptr;
  if (fromInterferences_) {
    NUVISiInterference_var interference = GetInterference(i);
    if (!interference) return nullptr;
    // A section interference keeps its product on one of its two sides.
    NUVILinkableObject_var product = interference->GetFirstProduct();
    if (!NUVIProduct_var(product.get())) product = interference->GetSecondProduct();
    return NUVBaseUnknown_var(NUVIProduct_var(product.get()).get());
  }
  if (!r->path) return nullptr;
  std::unique_ptr<NUVPathElement> element(GetPathElemFromPathRep(*r->path));
  if (!element) return nullptr;
  // The product nearest the leaf: the cut part itself rather than its assembly.
  element->InitToLeafElement();
  // The climb goes from the leaf towards the root and stops at the first element that answers
  // NUVIProduct.
  while (NUVBaseUnknown* e = element->NextFatherElement())
    if (NUVIProduct_var p(e); p) return NUVBaseUnknown_var(p.get());
  return nullptr;
}
