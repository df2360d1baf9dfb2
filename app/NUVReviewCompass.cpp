/*
 * Lays or removes the compass of one viewer for a journal line. The words are parsed into a pick,
 * the product it names is looked up, and the pick is turned into a pixel that is then picked as a
 * click would be. What was hit decides the frame given to the viewer, while a model point keeps
 * its own coordinates and the world's directions.
 */
#include "NUVReviewCompass.h"

#include <memory>

#include "NUVMathAxis.h"
#include "NUVPickPath.h"
#include "NUVReviewPick.h"
#include "NUVViewer.h"

int NUVRunJournalCompass(const std::vector<std::string>& words, NUVViewer* viewer,
                         const std::vector<NUVBaseUnknown*>& products,
                         std::string (*productName)(NUVBaseUnknown*), std::string& why) {
  if (words.size() == 3 && words[2] == "off") {
    if (!viewer) {
      why = "no viewer " + words[1];
      return 2;
    }
    viewer->RemoveCompass();
    return 0;
  }
  NUVJournalPick where;
  if (!NUVParseJournalPick(words, where, why) || where.modifiers) {
    why =
        "compass takes VIEWER X,Y,Z, VIEWER px PX,PY, VIEWER PRODUCT face|vertex|edge N or "
        "VIEWER off";
    return 2;
  }
  NUVBaseUnknown* product = nullptr;
  for (NUVBaseUnknown* p : products)
    if (where.OnProduct() && productName(p) == where.product) product = p;
  if (where.OnProduct() && !product) {
    why = "no product named \"" + where.product + "\"";
    return 2;
  }
  NUVMathPoint2D at;
  if (int rc = NUVFindJournalPickPixel(where, viewer, product, at, why)) return rc;
  std::unique_ptr<NUVPickPath> hit = viewer->PickAt(at);
  NUVMathPoint origin(where.at[0], where.at[1], where.at[2]);
  NUVMathVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  if (where.kind != NUVJournalPick::kModelPoint) {
    if (!hit || !hit->GetGlobalIntersection(origin)) {
      why = "nothing under the compass in " + where.viewer;
      return 1;
    }
    const NUVPickFeature& near = hit->GetFeature();
    if (near.kind != NUVPickFeature::Kind::kNone) origin = near.point;
    NUVMathVector n;
    if (hit->GetHitKind() == NUVPickPath::Hit::kFace && near.kind == NUVPickFeature::Kind::kNone &&
        hit->GetGlobalNormal(n)) {
      z = n;
      // The normal serves as z. Crossing it with world X gives an x lying in the face, or with
      // world Y when the normal runs along X and the first product vanishes. For n = (0,0,1) this
      // gives x = (0,1,0) and y = (-1,0,0), a right-handed frame.
      x = n.Cross(NUVMathVector(1, 0, 0));
      if (x.Norm() <= 1e-5) x = n.Cross(NUVMathVector(0, 1, 0));
      x = x / x.Norm();
      y = z.Cross(x);
    }
  }
  viewer->SetCompass(NUVMathAxis(origin, x, y, z));
  return 0;
}
