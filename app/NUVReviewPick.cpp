/*
 * Turns a journal pick line into a pointer move and click at one pixel of a viewer.
 * NUVParseJournalPick fills a NUVJournalPick from the words, NUVFindJournalPickPixel finds the
 * pixel, and NUVRunJournalPick sends the events there. For a face, vertex or edge the search first
 * collects candidate world points from the scene, then projects each one and makes a trial pick,
 * keeping the first that hits the wanted element. An element hidden behind another is therefore
 * reported as not seen rather than clicked through.
 */
#include "NUVReviewPick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "NUV3DManipulator.h"
#include "NUVIProduct.h"
#include "NUVMeshFaceGP.h"
#include "NUVPointerEvents.h"
#include "NUVSceneTraversal.h"
#include "NUVSurfacicRep.h"
#include "NUVViewer.h"

namespace {

// Reads as many comma-separated finite numbers as the text holds; the caller checks the count. On
// failure out may hold the numbers read so far.
bool Numbers(const std::string& text, std::vector<double>& out) {
  out.clear();
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    char* end = nullptr;
    const double v = std::strtod(item.c_str(), &end);
    if (item.empty() || *end || !std::isfinite(v)) return false;
    out.push_back(v);
  }
  // getline drops the empty item after a last comma, so "1,2," has to be caught here.
  return !text.empty() && text.back() != ',';
}

// Pixel (y upward) of a model point, false when it is behind the eye or off the graphic area.
bool PixelOf(NUVViewer* viewer, const NUVMathPoint& p, NUVMathPoint2D& pixel) {
  const NUVViewerSupport* s = viewer->GetSupport();
  NUVMathPoint2D units;
  if (!viewer->GetMain3DViewpoint()->ComputePixelFromModel(p, s->width, s->height, s->pixelSize,
                                                           s->ratio, units))
    return false;
  // The projection answers in the support's length units, so dividing by the size of a pixel gives
  // pixels: 50 units at 0.25 a pixel is pixel 200.
  pixel = NUVMathPoint2D(units.x / s->pixelSize, units.y / s->pixelSize);
  return pixel.x >= 0 && pixel.y >= 0 && pixel.x <= s->width && pixel.y <= s->height;
}

struct FaceOnScreen {
  NUVRep* rep = nullptr;
  int primitive = -1;
  std::vector<NUVMathPoint> centres;  // world
};

// The face's primitive in the viewer's scene below the product's representation.
bool FindFace(NUVViewer* viewer, NUVBaseUnknown* product, int face, FaceOnScreen& out) {
  NUVRep* shape = NUVProductServices::GetShape(product);
  if (!shape) return false;
  for (NUVRep* top : viewer->GetMain3DViewpoint()->GetReps())
    NUVTraverseScene(top, [&](const NUVSceneItem& item) {
      // Once a face is found the remaining items are passed over, so a product shown more than
      // once yields its first match only.
      if (out.rep || !dynamic_cast<NUVSurfacicRep*>(item.rep)) return;
      bool under = false;
      // The item belongs to the product when the product's shape is anywhere on the path down to
      // it, not only directly above it.
      for (NUVRep* r : *item.path) under = under || r == shape;
      auto* gp = dynamic_cast<NUVMeshFaceGP*>(item.primitive);
      // Journal numbers start at 1 and source faces at 0: face 3 matches source face 2.
      if (!under || !gp || gp->GetSourceFace() != face - 1) return;
      out.rep = item.rep;
      out.primitive = item.primitiveIndex;
      for (const auto& t : gp->GetTriangleVertices()) {
        const NUVMathPoint a = gp->GetVertex(t[0]), b = gp->GetVertex(t[1]),
                           c = gp->GetVertex(t[2]);
        // The mean of the corners lies inside the triangle, away from its border, which makes it a
        // good place to hit the face. It is computed in the representation's own coordinates and
        // then placed in the world.
        out.centres.push_back(item.world.Apply(
            NUVMathPoint((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3)));
      }
    });
  return out.rep != nullptr;
}

// Whether a pick comes near one of the B-rep's vertices or edges.
bool NearWireframe(const NUVPickPath& hit) {
  const NUVPickFeature::Kind k = hit.GetFeature().kind;
  return k == NUVPickFeature::Kind::kBRepVertex || k == NUVPickFeature::Kind::kBRepEdge;
}

struct WireOnScreen {
  NUVRep* rep = nullptr;
  std::vector<NUVMathPoint> points;  // world: where to try picking the vertex or the edge
};

// The product's B-rep vertex or edge (number, 1-based) and the points to try picking it at.
bool FindWireElement(NUVViewer* viewer, NUVBaseUnknown* product, bool vertex, int number,
                     WireOnScreen& out) {
  NUVRep* shape = NUVProductServices::GetShape(product);
  if (!shape) return false;
  for (NUVRep* top : viewer->GetMain3DViewpoint()->GetReps())
    NUVTraverseScene(top, [&](const NUVSceneItem& item) {
      auto* rep = dynamic_cast<NUVSurfacicRep*>(item.rep);
      if (out.rep || !rep || !rep->GetWireframe() ||
          std::find(item.path->begin(), item.path->end(), shape) == item.path->end())
        return;
      const NUVRepWireframe& wire = *rep->GetWireframe();
      // The number must be at least 1, as the parser ensures; a 0 would wrap to a huge index and
      // fail both bounds checks below.
      const auto i = std::size_t(number - 1);
      if (vertex && i < wire.vertices.size()) {
        out.points.push_back(item.world.Apply(wire.vertices[i]));
      } else if (!vertex && i < wire.edges.size()) {
        const auto& pts = wire.edges[i];
        // Candidates are the midpoints of the segments, which keeps them off the edge's end
        // vertices: an edge of 5 points gives 4 candidates. An edge with fewer than two points is
        // still found but has nothing to try, so it ends as not seen.
        for (std::size_t k = 0; k + 1 < pts.size(); ++k)
          out.points.push_back(item.world.Apply(pts[k] + (pts[k + 1] - pts[k]) * 0.5));
      } else {
        return;
      }
      out.rep = item.rep;
    });
  return out.rep != nullptr;
}

}  // namespace

bool NUVParseJournalPick(const std::vector<std::string>& words, NUVJournalPick& pick,
                         std::string& why) {
  pick = NUVJournalPick{};
  size_t i = 1;
  // Leading modifier words may come in any order and may repeat, since their flags are combined
  // with OR. The first other word is the viewer.
  for (; i < words.size() && (words[i] == "shift" || words[i] == "ctrl"); ++i)
    pick.modifiers |= words[i] == "shift" ? NUVDeviceEvent::kShift : NUVDeviceEvent::kControl;
  const size_t left = words.size() - i;
  // Set in advance so that each plain return below carries the usage; only a bad element number
  // replaces it, and success clears it.
  why =
      "pick takes [shift|ctrl] VIEWER X,Y,Z, VIEWER px PX,PY or VIEWER PRODUCT "
      "face|vertex|edge N";
  if (left < 2) return false;
  pick.viewer = words[i];
  std::vector<double> v;
  // The number of words left after the modifiers decides the form: two for a model point, three
  // for a pixel, four for an element of a product.
  if (left == 2) {
    if (!Numbers(words[i + 1], v) || v.size() != 3) return false;
    pick.kind = NUVJournalPick::kModelPoint;
    for (int k = 0; k < 3; ++k) pick.at[k] = v[size_t(k)];
  } else if (left == 3 && words[i + 1] == "px") {
    if (!Numbers(words[i + 2], v) || v.size() != 2) return false;
    pick.kind = NUVJournalPick::kPixel;
    pick.at[0] = v[0], pick.at[1] = v[1];
  } else if (left == 4 &&
             (words[i + 2] == "face" || words[i + 2] == "vertex" || words[i + 2] == "edge")) {
    char* end = nullptr;
    const long n = std::strtol(words[i + 3].c_str(), &end, 10);
    // The upper bound also refuses a number that strtol saturated, and keeps the later cast to int
    // exact.
    if (words[i + 3].empty() || *end || n < 1 || n > 1000000) {
      why = (words[i + 2] == "edge" ? "an " : "a ") + words[i + 2] +
            " number is a whole number from 1, not \"" + words[i + 3] + "\"";
      return false;
    }
    pick.kind = words[i + 2] == "face"     ? NUVJournalPick::kFace
                : words[i + 2] == "vertex" ? NUVJournalPick::kVertex
                                           : NUVJournalPick::kEdge;
    pick.product = words[i + 1];
    pick.face = int(n);
  } else {
    return false;
  }
  why.clear();
  return true;
}

int NUVFindJournalPickPixel(const NUVJournalPick& pick, NUVViewer* viewer, NUVBaseUnknown* product,
                            NUVMathPoint2D& at, std::string& why) {
  if (!viewer) {
    why = "no viewer " + pick.viewer;
    return 2;
  }
  // For a pixel pick this is already the answer, passed on as given; the other kinds overwrite it.
  at = NUVMathPoint2D(pick.at[0], pick.at[1]);
  if (pick.kind == NUVJournalPick::kModelPoint) {
    if (!PixelOf(viewer, NUVMathPoint(pick.at[0], pick.at[1], pick.at[2]), at)) {
      why = "the point is not on the screen of " + pick.viewer;
      return 1;
    }
  } else if (pick.kind == NUVJournalPick::kFace) {
    FaceOnScreen face;
    if (!product || !FindFace(viewer, product, pick.face, face)) {
      why = pick.product + " has no face " + std::to_string(pick.face) + " in " + pick.viewer;
      return 2;
    }
    bool seen = false;
    for (const NUVMathPoint& c : face.centres) {
      NUVMathPoint2D px;
      if (!PixelOf(viewer, c, px)) continue;
      std::unique_ptr<NUVPickPath> hit = viewer->PickAt(px);
      // The trial pick must land on the same representation and primitive; anything in front of
      // the face makes this centre fail and the next one is tried. A hit close to a vertex or an
      // edge is refused as well, because the click would then take that element instead of the
      // face.
      if (hit && hit->GetLeafRep() == face.rep && hit->GetCurrentSubElement() == face.primitive &&
          !NearWireframe(*hit)) {
        at = px, seen = true;
        break;
      }
    }
    if (!seen) {
      why = "face " + std::to_string(pick.face) + " of " + pick.product + " is not seen in " +
            pick.viewer;
      return 1;
    }
  } else if (pick.kind == NUVJournalPick::kVertex || pick.kind == NUVJournalPick::kEdge) {
    const bool vertex = pick.kind == NUVJournalPick::kVertex;
    const std::string what = (vertex ? "vertex " : "edge ") + std::to_string(pick.face);
    WireOnScreen wire;
    if (!product || !FindWireElement(viewer, product, vertex, pick.face, wire)) {
      why = pick.product + " has no " + what + " in " + pick.viewer;
      return 2;
    }
    const NUVPickFeature::Kind kind =
        vertex ? NUVPickFeature::Kind::kBRepVertex : NUVPickFeature::Kind::kBRepEdge;
    bool seen = false;
    for (const NUVMathPoint& p : wire.points) {
      NUVMathPoint2D px;
      if (!PixelOf(viewer, p, px)) continue;
      std::unique_ptr<NUVPickPath> hit = viewer->PickAt(px);
      // Kind and index must both match, so a trial on an edge that comes near a vertex is passed
      // over, as is one that reaches a neighbouring edge.
      if (hit && hit->GetLeafRep() == wire.rep && hit->GetFeature().kind == kind &&
          hit->GetFeature().index == pick.face - 1) {
        at = px, seen = true;
        break;
      }
    }
    if (!seen) {
      why = what + " of " + pick.product + " is not seen in " + pick.viewer;
      return 1;
    }
  }
  return 0;
}

int NUVRunJournalPick(const NUVJournalPick& pick, NUVViewer* viewer, NUVBaseUnknown* product,
                      bool& handled, std::string& why) {
  handled = false;
  NUVMathPoint2D at;
  // A pixel that cannot be found ends the line before an event is sent, with handled still false.
  if (int rc = NUVFindJournalPickPixel(pick, viewer, product, at, why)) return rc;
  NUVPointerMove(viewer, at, pick.modifiers);
  handled = NUVPointerClick(viewer, at, pick.modifiers) == 1;
  return 0;
}
