/*
 * Queues section cuts of product paths by face paths, runs them and hands the results out as plain
 * arrays. AddSpec validates and copies its input into a Spec and returns an id; Compute turns the
 * stored paths into chains, gives them to NUVCutSection and keeps what comes back in the Spec;
 * GetResult copies that into new arrays for the caller. The calls must come in this order, because
 * GetResult refuses a spec that Compute has not reached. Messages from computing and from handing
 * out gather in messages_.
 */
#include "NUVSiInInterfereModel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "NUVRepPath.h"
#include "NUVSectionCutter.h"

struct NUVSiInInterfereModel::Spec {
  std::vector<std::unique_ptr<NUVRepPath>> products, faces;
  NUVCutSettings settings;
  // Bit 1 keeps the polylines, bit 2 asks for points; AddSpec accepts 1 to 3.
  int content = 3;
  // Both flags only go from false to true, so a spec is cut at most once and cannot be fetched
  // again after a final handout.
  bool computed = false, handedOut = false;
  std::vector<NUVCutProduct> results;
};

namespace {

// A null path stays a null entry instead of being dropped, so positions still match the caller's
// arrays.
std::unique_ptr<NUVRepPath> Copy(const NUVRepPath* p) {
  return p ? std::make_unique<NUVRepPath>(*p) : nullptr;
}

NUVRepChain Chain(const NUVRepPath* p) {
  NUVRepChain c;
  if (!p) return c;
  for (int i = 0; i < p->GetSize(); ++i) c.push_back(p->GetRep(i));
  return c;
}

// Makes a new[] array of n entries only when the caller asked for it.
template <class T>
T* Make(T** out, std::size_t n) {
  // The trailing () zeroes the entries, and GetResult relies on that: slots it skips stay null.
  // With n == 0 the caller gets null, not an empty array.
  if (!out) return nullptr;
  *out = n ? new T[n]() : nullptr;
  return *out;
}

}  // namespace

NUVSiInInterfereModel::NUVSiInInterfereModel() = default;
NUVSiInInterfereModel::~NUVSiInInterfereModel() = default;

int NUVSiInInterfereModel::AddSpec(NUVRepPath** products, int productCount, NUVRepPath** faces,
                                   int faceCount, int operation, int mode, double weld,
                                   double minimumLength, double sphereMarginPercent,
                                   double chainTolerance, int content, int chain) {
  if (productCount < 0 || faceCount < 0 || (productCount > 0 && !products) ||
      (faceCount > 0 && !faces) || operation != 2 || (mode != 21 && mode != 22) ||
      (content & ~3) != 0 || content == 0)
    return -1;
  // NaN must be replaced before the clamps below, since its comparisons are all false and it would
  // pass through them.
  auto finiteOr = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
  try {
    auto spec = std::make_unique<Spec>();
    for (int i = 0; i < productCount; ++i) spec->products.push_back(Copy(products[i]));
    for (int i = 0; i < faceCount; ++i) spec->faces.push_back(Copy(faces[i]));
    NUVCutSettings& s = spec->settings;
    // Points need mode 22 as well as content bit 2: mode 22 with content 3 turns them on, mode 21
    // never does.
    s.points = mode == 22 && (content & 2) != 0;
    s.wirePoints = s.points;
    s.chain = chain != 0;
    // Limited to 0 to 0.01: a weld of 0.5 becomes 0.01, and -1 or NaN becomes 0.
    s.weldTolerance = std::clamp(finiteOr(weld, 0.0), 0.0, 0.01);
    s.minimumLength = std::max(0.0, finiteOr(minimumLength, 0.0));
    // Percent to fraction: 5 gives 0.05, as does a non-finite value; a negative one gives 0.
    s.sphereMargin = std::max(0.0, finiteOr(sphereMarginPercent, 5.0)) / 100.0;
    s.chainTolerance = std::max(0.0, finiteOr(chainTolerance, 0.0));
    spec->content = content;
    specs_.push_back(std::move(spec));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The id is the position plus one, so the first spec gets 1 and no id clashes with the -1 of a
  // refusal.
  return int(specs_.size());
}

HRESULT NUVSiInInterfereModel::Compute() {
  HRESULT hr = S_OK;
  for (auto& spec : specs_) {
    if (spec->computed) continue;
    // Set before the work, so a spec that fails is not tried again by a later call; its results
    // stay empty and GetResult then reports zero entries.
    spec->computed = true;
    try {
      std::vector<NUVRepChain> products, faces;
      // One chain per input, empty for a null path, so product indices and face mask bits in the
      // results refer to the spec's own lists.
      for (const auto& p : spec->products) products.push_back(Chain(p.get()));
      for (const auto& f : spec->faces) faces.push_back(Chain(f.get()));
      NUVCutReport report;
      spec->results = NUVCutSection(products, faces, spec->settings, &report);
      messages_.insert(messages_.end(), report.messages.begin(), report.messages.end());
      // Only the polylines go; the entries stay, with their product, mode and face mask.
      if ((spec->content & 1) == 0)
        for (auto& r : spec->results) r.polylines.clear();
    } catch (const std::exception& e) {
      spec->results.clear();
      messages_.push_back(std::string("interference computation failed: ") + e.what());
      hr = E_FAIL;
    }
  }
  return hr;
}

// The arrays, the paths in them and the inner arrays are each made with new and pass to the
// caller. A null output pointer skips that output.
HRESULT NUVSiInInterfereModel::GetResult(int id, int* count, NUVRepPath*** products, int** indices,
                                         NUVRepPath*** faces, int** modes, int** faceMasks,
                                         double*** coordinates, int*** pointCounts,
                                         int** polylineCounts, double*** lengths,
                                         int** closedCounts, int which, int keep,
                                         double*** secondCoordinates, int** secondCounts) {
  // Outputs are cleared before any check, so a refused id leaves zero and nulls rather than stale
  // values.
  if (count) *count = 0;
  for (auto** p : {coordinates, lengths, secondCoordinates})
    if (p) *p = nullptr;
  for (auto** p : {indices, modes, faceMasks, polylineCounts, closedCounts, secondCounts})
    if (p) *p = nullptr;
  if (products) *products = nullptr;
  if (faces) *faces = nullptr;
  if (pointCounts) *pointCounts = nullptr;
  if (id < 1 || id > int(specs_.size())) return E_FAIL;
  Spec& spec = *specs_[std::size_t(id - 1)];
  if (!spec.computed || spec.handedOut) return E_FAIL;
  const std::vector<NUVCutProduct>& res = spec.results;
  const std::size_t n = res.size();
  const bool lines = (which & 1) != 0;
  // Asking for points is not enough: if the spec was set up without them, both second outputs stay
  // null.
  const bool points = (which & 2) != 0 && spec.settings.points;
  try {
    NUVRepPath** outProducts = Make(products, n);
    int* outIndices = Make(indices, n);
    NUVRepPath** outFaces = Make(faces, n);
    int* outModes = Make(modes, n);
    int* outMasks = Make(faceMasks, n);
    double** outCoords = lines ? Make(coordinates, n) : nullptr;
    int** outCounts = lines ? Make(pointCounts, n) : nullptr;
    int* outPolylines = lines ? Make(polylineCounts, n) : nullptr;
    double** outLengths = lines ? Make(lengths, n) : nullptr;
    int* outClosed = lines ? Make(closedCounts, n) : nullptr;
    double** outSecond = points ? Make(secondCoordinates, n) : nullptr;
    int* outSecondCounts = points ? Make(secondCounts, n) : nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      const NUVCutProduct& r = res[i];
      const auto& input = spec.products[std::size_t(r.product)];
      if (outProducts && input) outProducts[i] = new NUVRepPath(*input);
      if (outIndices) outIndices[i] = r.product;
      // Only the lowest set bit picks the face: mask 6 (binary 110) gives face 1, and face 2 shows
      // only in faceMasks. If face 1 was null the slot stays null, as the search stops there
      // anyway.
      if (outFaces)
        for (std::size_t f = 0; f < spec.faces.size() && f < 32; ++f)
          if ((r.faceMask >> f) & 1u) {
            if (spec.faces[f]) outFaces[i] = new NUVRepPath(*spec.faces[f]);
            break;
          }
      if (outModes) outModes[i] = r.mode;
      if (outMasks) outMasks[i] = int(r.faceMask);
      const std::size_t np = r.polylines.size();
      std::size_t total = 0;
      int closed = 0;
      for (const auto& pl : r.polylines) total += pl.points.size(), closed += pl.closed ? 1 : 0;
      if (outPolylines) outPolylines[i] = int(np);
      if (outClosed) outClosed[i] = closed;
      // All polylines of an entry share one flat x, y, z array, split by pointCounts: polylines of
      // 3 and 4 points give 21 doubles and the counts 3, 4.
      if (outCoords && total) {
        double* c = outCoords[i] = new double[3 * total];
        for (const auto& pl : r.polylines)
          for (const auto& p : pl.points) *c++ = p.x, *c++ = p.y, *c++ = p.z;
      }
      if (outCounts && np) {
        outCounts[i] = new int[np];
        for (std::size_t k = 0; k < np; ++k) outCounts[i][k] = int(r.polylines[k].points.size());
      }
      if (outLengths && np) {
        outLengths[i] = new double[np];
        for (std::size_t k = 0; k < np; ++k) {
          double l = 0.0;
          const auto& pts = r.polylines[k].points;
          // Starting at 1 makes a polyline of fewer than two points 0 long and keeps j - 1 in
          // range.
          for (std::size_t j = 1; j < pts.size(); ++j) l += (pts[j] - pts[j - 1]).Norm();
          outLengths[i][k] = l;
        }
      }
      if (outSecondCounts) outSecondCounts[i] = int(r.points.size());
      if (outSecond && !r.points.empty()) {
        double* c = outSecond[i] = new double[3 * r.points.size()];
        for (const auto& p : r.points) *c++ = p.x, *c++ = p.y, *c++ = p.z;
      }
    }
    // Written last, so count is still 0 when an allocation fails.
    if (count) *count = int(n);
  } catch (const std::bad_alloc&) {
    messages_.push_back("out of memory while handing out the result");
    return E_FAIL;  // what was made so far is lost rather than half handed out
  }
  // With keep set, the results remain and each further call makes fresh copies; otherwise they are
  // released and later calls for this id return E_FAIL.
  if (!keep) {
    spec.handedOut = true;
    spec.results.clear();
  }
  return S_OK;
}
