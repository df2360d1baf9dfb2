/*
 * Turns section results into sets of sketches and 3D points in a part, new or given by the caller.
 * For each contour record, ExportOne finds the cutting face nearest to its points, takes that
 * face's frame and writes the record's chains as 2D coordinates in it. Contours a result lacks are
 * built for the export and cleared afterwards. The total of polylines and points made decides
 * between success and removing a part document created here.
 */
#include "NUVSiLaExportToPart.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathAxis.h"
#include "NUVPartModeler.h"

namespace {

using Vec = std::array<double, 3>;

Vec Add(const Vec& a, const Vec& b, double s) {
  return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
}
double Dot(const Vec& a, const Vec& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A vector already of length 1 is returned unchanged, and a zero vector becomes the x direction,
// which avoids a division by zero. {3, 0, 4} gives {0.6, 0, 0.8}.
Vec Unit(const Vec& v) {
  const double l2 = Dot(v, v);
  if (l2 == 1.0) return v;
  if (l2 == 0.0) return {1, 0, 0};
  const double l = std::sqrt(l2);
  return {v[0] / l, v[1] / l, v[2] / l};
}

// Origin, horizontal and vertical direction of the sketch of cutting face `face`; false for a
// face the plane does not have.
bool FaceFrame(int face, const Vec& O, const Vec& U, const Vec& V, const Vec& N, double t, double w,
               double h, Vec& F, Vec& H, Vec& Vv) {
  // Faces 0 and 1 are the two sides, t apart along N; 2 and 3 lie half of h either way along U, 4
  // and 5 half of w along V, all four centred in the thickness. With t 10 and h 200, face 3 starts
  // at O + 5N + 100U. An unknown face leaves the outputs untouched.
  switch (face) {
    case 0:
      F = O, H = U, Vv = V;
      return true;
    case 1:
      F = Add(O, N, t), H = U, Vv = V;
      return true;
    case 2:
    case 3:
      F = Add(Add(O, N, t / 2), U, face == 2 ? -h / 2 : h / 2), H = N, Vv = V;
      return true;
    case 4:
    case 5:
      F = Add(Add(O, N, t / 2), V, face == 4 ? -w / 2 : w / 2), H = U, Vv = N;
      return true;
    default:
      return false;
  }
}

// The cutting face whose plane holds the record's points: the one from which the farthest point
// is nearest (a contour lies in one face; another face holds at most one of its edges). The
// plane's interference-mode list cannot tell: the engine stores there the kind of each cut
// (closed loops, open polylines, points), not its face.
int FaceOfPoints(const double* xyz, int count, const Vec& O, const Vec& U, const Vec& V,
                 const Vec& N, double t, double w, double h) {
  int best = 0;
  double bestDistance = 0;
  for (int face = 0; face < 6; ++face) {
    Vec F, H, Vv;
    FaceFrame(face, O, U, V, N, t, w, h, F, H, Vv);
    // The direction the face's frame leaves out. It has length 1, so the dot product below is a
    // true distance.
    const Vec normal = face <= 1 ? N : face <= 3 ? U : V;
    double farthest = 0;
    for (int i = 0; i < count; ++i) {
      const Vec d{xyz[3 * i] - F[0], xyz[3 * i + 1] - F[1], xyz[3 * i + 2] - F[2]};
      farthest = std::max(farthest, std::fabs(Dot(d, normal)));
    }
    // Face 0 is taken first and a later face must be strictly nearer, so ties go to the lower
    // number: with t 0, faces 0 and 1 coincide and 0 wins. With t 10, points at distance 10 along
    // N give 10 for face 0 and 0 for face 1, which wins.
    if (face == 0 || farthest < bestDistance) best = face, bestDistance = farthest;
  }
  return best;
}

// One result into a new set of part; the number of polylines and points made.
int ExportOne(NUVISiSectionResult* result, NUVPrtPart& part) {
  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return 0;
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  int count = result->GetNbContours();
  bool rebuilt = false;
  if (count == 0) {
    result->BuildContoursFromInterferences(-1);
    rebuilt = true;
    count = result->GetNbContours();
  }
  int made = 0;
  // Without a position no set is made, but the code still reaches the clearing of contours built
  // above.
  if (count > 0 && axis) {
    double a[12];
    axis->GetValues(a);
    const Vec U = Unit({a[0], a[1], a[2]}), V = Unit({a[3], a[4], a[5]}),
              N = Unit({a[6], a[7], a[8]}), O{a[9], a[10], a[11]};
    const double t = plane->GetThickness(), w = plane->GetWidth(), h = plane->GetHeight();
    NUVPrtSet& set = part.CreateSet();
    for (int r = 0; r < count; ++r) {
      int id = 0, nCoord = 0, nPoly = 0, red = 0, green = 0, blue = 0, kind = 0, nPts = 0;
      NUVRepPath* path = nullptr;
      double *coords = nullptr, *pts = nullptr;
      int* perPoly = nullptr;
      if (FAILED(result->GetContour(r, id, path, coords, nCoord, perPoly, nPoly, red, green, blue,
                                    kind, nPts, pts)))
        continue;
      // nCoord counts numbers, not points, hence the division by 3.
      const int face =
          coords && nCoord >= 3 ? FaceOfPoints(coords, nCoord / 3, O, U, V, N, t, w, h) : 0;
      Vec F, H, Vv;
      if (coords && nCoord > 0 && FaceFrame(face, O, U, V, N, t, w, h, F, H, Vv)) {
        NUVPrtSketch& sketch = set.sketches.emplace_back();
        sketch.origin = F, sketch.horizontal = H, sketch.vertical = Vv;
        int start = 0;
        do {
          int n = 0, next = 0, total = 0, cr = 0, cg = 0, cb = 0;
          double* chain = nullptr;
          const HRESULT hr =
              result->GetChainedContour(1, r, start, n, chain, cr, cg, cb, next, total);
          std::unique_ptr<double[]> hold(chain);
          const bool closed = hr == S_OK;
          if (closed && n > 0) --n;  // the repeated first point
          if (chain && n >= 2) {
            const std::vector<double> kept = RemoveConsecutiveDuplicates(chain, n);
            if (kept.size() >= 6) {
              NUVPrtPolyline& poly = sketch.polylines.emplace_back();
              poly.closed = closed && kept.size() >= 9 ? 1 : 0;
              for (std::size_t i = 0; i < kept.size(); i += 3) {
                const Vec d{kept[i] - F[0], kept[i + 1] - F[1], kept[i + 2] - F[2]};
                // The offset from the face's origin is measured along its two directions; what
                // remains along its normal is dropped. On face 1, the point O + 3U + 4V + tN
                // becomes (3, 4).
                poly.xy.push_back(Dot(d, H));
                poly.xy.push_back(Dot(d, Vv));
              }
              // The sketch has one colour for all its polylines, so it takes the record's colour
              // and not the chain's.
              sketch.rgb = {red, green, blue};
              ++made;
            }
          }
          if (next == start) break;  // no progress: never loop on a faulty chaining
          start = next;
        } while (start != 0);
      }
      // Points keep their 3D coordinates and need no face, so a record without contour coordinates
      // can still export them. Each counts as one in made.
      if (pts && nPts > 0)
        for (int i = 0; i < nPts; ++i, ++made)
          set.points.push_back({pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]});
    }
  }
  if (rebuilt) result->ClearContours();
  return made;
}

}  // namespace

std::vector<double> RemoveConsecutiveDuplicates(const double* points, int n) {
  std::vector<double> out;
  if (!points || n < 2) return out;
  out.insert(out.end(), points, points + 3);
  for (int i = 1; i < n; ++i) {
    // The comparison is with the previous input point, even if that one was dropped. Points at x
    // 0, 0.0006 and 0.0012 leave only the first, as each step is under 0.001.
    const double* p = points + 3 * (i - 1);
    const double* q = points + 3 * i;
    if (std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                  (q[2] - p[2]) * (q[2] - p[2])) > 0.001)
      out.insert(out.end(), q, q + 3);
  }
  return out;
}

HRESULT ExportResultsToOnePart(NUVListValNUVISiSectionResult_var results, int counter,
                               NUVDocument*& document) {
  // Set only when this call makes the document, so that a failed export removes its own document
  // and leaves the caller's in place.
  NUVDocument* created = nullptr;
  if (!document) {
    const std::string name = "SectionResult" + std::to_string(counter) + ".NUVPart";
    created = document = NUVDocument::Create("NUVPart", NUVUnicodeString(name.c_str()));
  }
  NUVPrtPart* part = NUVPartModeler::GetPart(document);
  int made = 0;
  if (part) {
    for (int i = 1; i <= results.Size(); ++i)
      if (NUVISiSectionResult* r = results[i].get()) made += ExportOne(r, *part);
    part->Update();
  }
  if (made > 0) return S_OK;
  if (created) {
    NUVDocumentServices::Remove(created);
    document = nullptr;
  }
  return E_FAIL;
}
