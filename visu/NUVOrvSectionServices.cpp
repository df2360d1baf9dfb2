/*
 * Turns products into visible segments lying on a section plane, and separately reports whether a
 * measure command is active. The projection adds the bodies to a hidden-line computer, sets the
 * view, computes, then reads the segments body by body and flattens their points onto the plane.
 * Body identifiers are kept by product index, so a skipped product leaves a gap and does not shift
 * the others. Results gather in a local holder and pass to the caller only after the last product.
 */
#include "NUVOrvSectionServices.h"

#include <string_view>

#include "NUVCommand.h"
#include "NUVFrmLayout.h"

#include <memory>
#include <vector>

#include "NUV4x4Matrix.h"
#include "NUVHLRComputer.h"
#include "NUVMathPlane.h"
#include "NUVRep.h"
#include "NUVRepPath.h"

namespace {

// Output arrays under construction; handed to the caller only when complete.
struct Output {
  int n = 0;
  std::unique_ptr<double*[]> coordinates;
  std::unique_ptr<int*[]> pointCounts;
  std::unique_ptr<int[]> polylineCounts;
  // The trailing parentheses zero the arrays, so a skipped product keeps null pointers and a count
  // of 0.
  explicit Output(int count)
      : n(count),
        coordinates(new double*[std::size_t(count)]()),
        pointCounts(new int*[std::size_t(count)]()),
        polylineCounts(new int[std::size_t(count)]()) {}
  // After a successful run the members have been released and are null, so both loops are skipped
  // and the caller's arrays survive. If an exception ends the run early, the entries filled so far
  // are freed here.
  ~Output() {
    for (int i = 0; coordinates && i < n; ++i) delete[] coordinates[i];
    for (int i = 0; pointCounts && i < n; ++i) delete[] pointCounts[i];
  }
};

// Bodies added to the computer, one identifier per product (-1: no body).
std::vector<int> AddBodies(NUVHLRComputer& hlr, int n, NUVRepPath** products) {
  // A product keeps -1 when the list, its path or its leaf representation is null; the caller
  // tests for a negative identifier.
  std::vector<int> ids(std::size_t(n), -1);
  for (int i = 0; i < n; ++i) {
    const NUVRepPath* path = products ? products[i] : nullptr;
    NUVRep* leaf = path ? path->GetLeafRep() : nullptr;
    if (!leaf) continue;
    ids[std::size_t(i)] = hlr.AddBody(leaf, path->GetPlacement().GetTransformation(), 0);
  }
  return ids;
}

}  // namespace

double* NUVOrvSectionServices::Get3DProjectedPoints(const double* points, int count,
                                                    const NUV4x4Matrix& matrix) {
  if (!points || count < 1) return nullptr;
  auto* out = new double[3 * std::size_t(count)];
  NUV4x4Matrix inverse;
  const bool invertible = matrix.GetInvertedMatrix(inverse) == 0;
  for (int k = 0; k < count; ++k) {
    NUVMathPoint p(points[3 * k], points[3 * k + 1], points[3 * k + 2]);
    // In a frame with unrotated axes and origin (0, 0, 5), the point (1, 2, 8) becomes (1, 2, 3),
    // then (1, 2, 0), and returns as (1, 2, 5).
    if (invertible) {
      NUVMathPoint q = inverse.Apply(p);
      q.z = 0.0;
      p = matrix.Apply(q);
    }
    out[3 * k] = p.x, out[3 * k + 1] = p.y, out[3 * k + 2] = p.z;
  }
  return out;
}

HRESULT NUVOrvSectionServices::ComputeProjectionFor3DCom(int n, NUVRepPath** products,
                                                         NUVMathAxis* axis, double*** coordinates,
                                                         int*** pointCounts, int** polylineCounts) {
  // Cleared before the arguments are checked, so each output that was supplied is null on every
  // failure path.
  if (coordinates) *coordinates = nullptr;
  if (pointCounts) *pointCounts = nullptr;
  if (polylineCounts) *polylineCounts = nullptr;
  if (!axis || !coordinates || !pointCounts || !polylineCounts || n < 0) return E_FAIL;

  NUVHLRComputer hlr(nullptr, 0);
  hlr.SetHaloMode(0);
  const std::vector<int> ids = AddBodies(hlr, n, products);
  const NUVMathVector normal = axis->GetThirdDirection();
  const NUVMathPoint target = axis->GetOrigin();
  const NUVMathPoint eye = target + 10.0 * normal;
  const NUV4x4Matrix m(*axis);
  if (FAILED(hlr.SetViewParameters(eye, target, 0))) return E_FAIL;
  hlr.SetSag(NUVGet3DFixedAccuracy());
  hlr.UnsetVisuMode();
  // A computation that fails gives no section, not an error.
  if (FAILED(hlr.Compute())) return S_OK;
  NUVHLRResultBrowser* browser = hlr.GetResult();
  if (!browser) return E_FAIL;

  const NUVMathVector view = eye - target;
  // A normal along x, such as (1, 0, 0), gives the view (10, 0, 0); the plane is then built from
  // three points in the y and z directions. Other normals use the point and direction form.
  const NUVMathPlane plane =
      view.y == 0.0 && view.z == 0.0
          ? NUVMathPlane(target, target + NUVMathVector(0, 1, 0), target + NUVMathVector(0, 0, 1))
          : NUVMathPlane(target, view);
  browser->SetProjectionDatas(plane);
  Output out(n);
  std::vector<double> work;
  for (int i = 0; i < n; ++i) {
    if (ids[std::size_t(i)] < 0 || FAILED(browser->SetBody(ids[std::size_t(i)]))) continue;
    // A first pass counts the segments, because the sizes of the arrays below depend on the total.
    int segments = 0;
    for (int e = 0; e < browser->GetEdgeCount(); ++e) segments += browser->GetSegmentCount(e);
    // No visible edge: no record for this product; the others keep theirs.
    if (segments == 0) continue;
    work.clear();
    work.reserve(6 * std::size_t(segments));
    for (int e = 0; e < browser->GetEdgeCount(); ++e) {
      const double* p = browser->GetEdgePoints(e);
      // Neighbouring segments of an edge share a point, so segment s copies points s and s + 1.
      // Three points give two segments and twelve doubles.
      for (int s = 0; s < browser->GetSegmentCount(e); ++s)
        work.insert(work.end(), p + 3 * s, p + 3 * s + 6);
    }
    // Held by a smart pointer until the projection below has succeeded, since that call allocates
    // and may throw. Three segments give 2, 2, 2, 0.
    auto counts = std::make_unique<int[]>(std::size_t(segments) + 1);
    for (int s = 0; s < segments; ++s) counts[std::size_t(s)] = 2;
    counts[std::size_t(segments)] = 0;
    out.coordinates[i] = Get3DProjectedPoints(work.data(), 2 * segments, m);
    out.pointCounts[i] = counts.release();
    out.polylineCounts[i] = segments;
  }
  *coordinates = out.coordinates.release();
  *pointCounts = out.pointCounts.release();
  *polylineCounts = out.polylineCounts.release();
  return S_OK;
}

extern "C" HRESULT ORV_IsCmdActive() {
  NUVFrmEditor* editor = NUVFrmEditor::GetCurrentEditor();
  if (!editor) return E_FAIL;
  NUVCommandSelector* selector = editor->GetCommandSelector();
  // A missing selector and a missing command both end as a null command, so one test covers them.
  NUVCommand* command = selector ? selector->GetActivatedCommand() : nullptr;
  if (!command) return E_FAIL;
  static constexpr std::string_view kMeasures[] = {"MeasEdge", "MeasBtwn", "MeasInertiaCmd",
                                                   "ZEBDistanceCmd", "MeasArcSection"};
  const std::string_view name = command->GetName().CastToCharPtr();
  for (auto m : kMeasures)
    if (name == m) return S_OK;
  return E_FAIL;
}
