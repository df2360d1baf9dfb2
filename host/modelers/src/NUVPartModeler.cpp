/*
 * Keeps one part or drawing in memory for each open document, writes both kinds as XML, and
 * evaluates points on B-spline curves. GetPart and GetDrawing check the document, then create its
 * content on first request in a process-wide store keyed by the document's address. The store
 * registers a hook that erases a document's entries, so callers must not use a returned pointer
 * after that. The ToXml functions work only on the content passed to them and do not touch the
 * store.
 */
#include "NUVPartModeler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVDrawingModeler.h"

namespace {

struct Store {
  std::map<NUVDocument*, std::unique_ptr<NUVPrtPart>> parts;
  std::map<NUVDocument*, std::unique_ptr<NUVDrwDrawing>> drawings;
};

void Forget(NUVDocument* document);

Store& store() {
  // Built on first use, with the hook registered once at the same time. The store is never
  // deleted, so a hook call late in program exit still finds valid maps.
  static Store* s = [] {
    NUVDocumentServices::AddRemoveHook(&Forget);
    return new Store();
  }();
  return *s;
}

// Drops content and key together: a stale key would hand the old content to a new document
// allocated at the same address. Erasing an absent key does nothing, so the document's type need
// not be known.
void Forget(NUVDocument* document) {
  store().parts.erase(document);
  store().drawings.erase(document);
}

// 17 significant digits let a double be read back exactly, so 0.1 becomes 0.10000000000000001. The
// longest finite result has 24 characters and fits the buffer.
std::string Num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

std::string List(const double* v, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += (i ? " " : "") + Num(v[i]);
  return s;
}

std::string Rgb(const std::array<int, 3>& c) {
  return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

}  // namespace

// De Boor's algorithm on the knot vector with each knot repeated by its multiplicity. Knots {0, 1}
// with multiplicities {4, 4} and degree 3 expand to eight values, which fits four poles (4 + 3 +
// 1). Counts that do not agree give the origin.
std::array<double, 3> NUVBSplineCurve::Evaluate(double u) const {
  std::vector<double> flat;
  for (std::size_t i = 0; i < knots.size() && i < mults.size(); ++i)
    flat.insert(flat.end(), std::size_t(std::max(0, mults[i])), knots[i]);
  const int p = degree, n = PoleCount();
  if (n == 0 || p < 1 || int(flat.size()) != n + p + 1) return {0, 0, 0};
  // A parameter outside the curve's range gives the nearest end point, with no extrapolation.
  u = std::clamp(u, flat[std::size_t(p)], flat[std::size_t(n)]);
  // Finds the span with flat[k] <= u < flat[k + 1]. Stopping at n - 1 puts the end parameter in
  // the last span and keeps the pole indices k - p to k in range.
  int k = p;
  while (k < n - 1 && u >= flat[std::size_t(k + 1)]) ++k;
  std::vector<std::array<double, 3>> d(std::size_t(p + 1));
  for (int j = 0; j <= p; ++j)
    for (int c = 0; c < 3; ++c)
      d[std::size_t(j)][std::size_t(c)] = poles[std::size_t(3 * (j + k - p) + c)];
  // Each round blends neighbouring points in place. j runs downward because d[j - 1] must still
  // hold the previous round's value.
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const double lo = flat[std::size_t(j + k - p)], hi = flat[std::size_t(j + 1 + k - r)];
      // Coinciding knots would divide by zero; weight 0 takes the lower neighbour instead.
      const double a = hi > lo ? (u - lo) / (hi - lo) : 0.0;
      for (int c = 0; c < 3; ++c)
        d[std::size_t(j)][std::size_t(c)] =
            (1 - a) * d[std::size_t(j - 1)][std::size_t(c)] + a * d[std::size_t(j)][std::size_t(c)];
    }
  return d[std::size_t(p)];
}

NUVPrtPart* NUVPartModeler::GetPart(NUVDocument* document) {
  if (!document || !document->IsOpen() || std::strcmp(document->GetType(), "NUVPart") != 0)
    return nullptr;
  // The store owns the part, and repeated calls return the same pointer until Forget erases it.
  auto& slot = store().parts[document];
  if (!slot) slot = std::make_unique<NUVPrtPart>();
  return slot.get();
}

NUVDrwDrawing* NUVDrawingModeler::GetDrawing(NUVDocument* document) {
  if (!document || !document->IsOpen() || std::strcmp(document->GetType(), "NUVDrawing") != 0)
    return nullptr;
  auto& slot = store().drawings[document];
  if (!slot) slot = std::make_unique<NUVDrwDrawing>();
  return slot.get();
}

bool NUVDrawingModeler::PlaceActiveView(NUVDocument* document, double scale,
                                        const double* position) {
  NUVDrwDrawing* drawing = GetDrawing(document);
  NUVDrwSheet* sheet = drawing ? drawing->ActiveSheet() : nullptr;
  if (!sheet || sheet->activeView < 0 || sheet->activeView >= int(sheet->views.size()))
    return false;
  NUVDrwView& view = sheet->views[std::size_t(sheet->activeView)];
  view.scale = scale;
  // A null position leaves the view where it is; otherwise two values are read.
  if (position) view.x = position[0], view.y = position[1];
  return true;
}

std::string NUVPartModeler::ToXml(const NUVPrtPart& part) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NUVPart version=\"1\">\n";
  for (const NUVPrtSet& set : part.sets) {
    x += " <set>\n";
    for (const NUVPrtSketch& k : set.sketches) {
      x += "  <sketch origin=\"" + List(k.origin.data(), 3) + "\" horizontal=\"" +
           List(k.horizontal.data(), 3) + "\" vertical=\"" + List(k.vertical.data(), 3) +
           "\" color=\"" + Rgb(k.rgb) + "\">\n";
      for (const NUVPrtPolyline& p : k.polylines)
        x += "   <polyline closed=\"" + std::to_string(p.closed) + "\" points=\"" +
             List(p.xy.data(), p.xy.size()) + "\"/>\n";
      x += "  </sketch>\n";
    }
    for (const auto& p : set.points) x += "  <point xyz=\"" + List(p.data(), 3) + "\"/>\n";
    for (const NUVPrtWireFeature& f : set.wireFeatures) {
      x += "  <wireframe color=\"" + Rgb(f.rgb) + "\">\n";
      for (const NUVPrtWire& w : f.wires) {
        x += "   <wire>\n";
        for (const NUVBSplineCurve& c : w.edges) {
          std::string m;
          for (int v : c.mults) m += (m.empty() ? "" : " ") + std::to_string(v);
          x += "    <bspline degree=\"" + std::to_string(c.degree) + "\" knots=\"" +
               List(c.knots.data(), c.knots.size()) + "\" multiplicities=\"" + m + "\" poles=\"" +
               List(c.poles.data(), c.poles.size()) + "\"/>\n";
        }
        x += "   </wire>\n";
      }
      x += "  </wireframe>\n";
    }
    x += " </set>\n";
  }
  return x + "</NUVPart>\n";
}

std::string NUVDrawingModeler::ToXml(const NUVDrwDrawing& drawing) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NUVDrawing version=\"1\">\n";
  for (const NUVDrwSheet& s : drawing.sheets) {
    x += " <sheet format=\"" + s.format + "\" width=\"" + Num(s.width) + "\" height=\"" +
         Num(s.height) + "\" activeView=\"" + std::to_string(s.activeView) + "\">\n";
    for (const NUVDrwView& v : s.views) {
      x +=
          "  <view x=\"" + Num(v.x) + "\" y=\"" + Num(v.y) + "\" scale=\"" + Num(v.scale) + "\">\n";
      for (const NUVDrwPolyline& p : v.polylines)
        x += "   <polyline closed=\"" + std::to_string(p.closed) + "\" color=\"" + Rgb(p.rgb) +
             "\" thickness=\"" + Num(p.thickness) + "\" points=\"" +
             List(p.xy.data(), p.xy.size()) + "\"/>\n";
      x += "  </view>\n";
    }
    x += " </sheet>\n";
  }
  return x + "</NUVDrawing>\n";
}
