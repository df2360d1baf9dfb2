/*
 * Creates a drawing and projects the chained contours of each result into a new view on the active
 * sheet. Points go from 3D into the plane's frame, and the box they fill then sets the view's
 * scale and position. The total of polylines drawn decides whether the document is returned or
 * removed.
 */
#include "NUVSiLaExportToDrawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVDrawingModeler.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathAxis.h"
#include "NUVSiLaExportToPart.h"

namespace {

// Draws one result into a new view of sheet; the number of polylines drawn.
int DrawResult(NUVISiSectionResult* result, NUVDrwSheet& sheet) {
  // Three axis directions, then the origin. This identity frame stays when the result has no plane
  // or the plane gives no position.
  double a[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  if (NUVISiSectionPlane_var plane = result->GetFather()) {
    std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
    if (axis) axis->GetValues(a);
  }
  NUVDrwView& view = sheet.views.emplace_back();
  sheet.activeView = int(sheet.views.size()) - 1;
  double lo[2] = {0, 0}, hi[2] = {0, 0};  // the box holds the plane origin
  int count = result->GetNbContours();
  bool rebuilt = false;
  if (count == 0) {
    result->BuildContoursFromInterferences(-1);
    rebuilt = true;
    count = result->GetNbContours();
  }
  int drawn = 0;
  for (int r = 0; r < count; ++r) {
    int id = 0, nCoord = 0, nPoly = 0, red = 0, green = 0, blue = 0, kind = 0, nPts = 0;
    NUVRepPath* path = nullptr;
    double *coords = nullptr, *pts = nullptr;
    int* perPoly = nullptr;
    if (FAILED(result->GetContour(r, id, path, coords, nCoord, perPoly, nPoly, red, green, blue,
                                  kind, nPts, pts)) ||
        nPts > 0 || !coords || nCoord <= 0)
      continue;
    // A record can hold several chains: next is where the following one starts, and 0 ends the
    // walk. A next equal to start ends it too, so a call without progress cannot loop forever.
    int start = 0;
    do {
      int n = 0, next = 0, total = 0, cr = 0, cg = 0, cb = 0;
      double* chain = nullptr;
      const HRESULT hr = result->GetChainedContour(1, r, start, n, chain, cr, cg, cb, next, total);
      std::unique_ptr<double[]> hold(chain);
      const bool closed = hr == S_OK;
      // A closed chain repeats its first point: drawn once, the polyline marked closed.
      if (closed && n > 0) --n;
      const std::vector<double> kept =
          chain ? RemoveConsecutiveDuplicates(chain, n) : std::vector<double>{};
      // Six numbers are two points, the least for a line. Closing takes three, so a closed chain
      // with two points left is drawn open.
      if (kept.size() >= 6) {
        NUVDrwPolyline& poly = view.polylines.emplace_back();
        poly.closed = closed && kept.size() >= 9 ? 1 : 0;
        poly.rgb = {cr, cg, cb};
        poly.thickness = 2.0;
        for (std::size_t i = 0; i < kept.size(); i += 3) {
          const double d[3] = {kept[i] - a[9], kept[i + 1] - a[10], kept[i + 2] - a[11]};
          const double x = d[0] * a[0] + d[1] * a[1] + d[2] * a[2];
          const double y = d[0] * a[3] + d[1] * a[4] + d[2] * a[5];
          poly.xy.push_back(x);
          poly.xy.push_back(y);
          lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y);
          hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
        }
        ++drawn;
      }
      if (next == start) break;
      start = next;
    } while (start != 0);
  }
  // Only contours built here are cleared; those the result already had stay.
  if (rebuilt) result->ClearContours();
  const double W = sheet.width, H = sheet.height;
  double s = 1.0;
  // A sheet without size gives no ratio: the view keeps the scale 1.
  if (W > 0.0 && H > 0.0) {
    // The larger overrun sets one scale for both directions. A box 1000 wide on a sheet 400 wide
    // gives 2.5, rounded up to 3, so the scale is 1/3 unless the height needs more.
    const double ratio = std::max((hi[0] - lo[0]) / W, (hi[1] - lo[1]) / H);
    if (ratio > 1.0) s = 1.0 / std::ceil(ratio);
  }
  const double cx = lo[0] + (hi[0] - lo[0]) * 0.5, cy = lo[1] + (hi[1] - lo[1]) * 0.5;
  view.scale = s;
  // Moves the box's centre to the sheet's centre: with W 400, s 1/3 and a box from 0 to 1000, x is
  // about 33.3.
  view.x = W * 0.5 - s * cx;
  view.y = H * 0.5 - s * cy;
  return drawn;
}

}  // namespace

NUVDocument* ExportResultsToDrawing(NUVListValNUVISiSectionResult_var results, int counter) {
  const std::string name = "Section" + std::to_string(counter) + ".NUVDrawing";
  NUVDocument* document = NUVDocument::Create("NUVDrawing", NUVUnicodeString(name.c_str()));
  NUVDrwDrawing* drawing = NUVDrawingModeler::GetDrawing(document);
  int drawn = 0;
  if (drawing)
    for (int i = 1; i <= results.Size(); ++i)
      if (NUVISiSectionResult* r = results[i].get())
        if (NUVDrwSheet* sheet = drawing->ActiveSheet()) drawn += DrawResult(r, *sheet);
  if (drawn > 0) return document;
  if (document) NUVDocumentServices::Remove(document);
  return nullptr;
}
