/*
 * Draws part and drawing documents as polylines and points in a review window. The representation
 * is built first, and a window is made only when it holds something; the window then puts it in
 * its viewer, takes its size, aims the camera and frames the result. Closing works from both ends:
 * the close box removes a document that is still open, and a hook on document removal deletes the
 * windows showing it.
 */
#include "NUVModelerWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVDrawingModeler.h"
#include "NUVFrmLayout.h"
#include "NUVPartModeler.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "NUVZEBWindow.h"

namespace {

// One colour of the modelers' (0-255 each); white would not show on the window's background.
NUVGraphicAttributeSet LineAttribute(const std::array<int, 3>& rgb) {
  NUVGraphicAttributeSet a(NUVGraphicAttributeSet::kBaseWord0, NUVGraphicAttributeSet::kBaseWord1);
  const bool white = rgb[0] >= 255 && rgb[1] >= 255 && rgb[2] >= 255;
  // White is tested before clamping, so (300, 300, 300) also turns black, while a lone 300 becomes
  // 255.
  auto c = [white](int v) { return white ? 0u : unsigned(std::clamp(v, 0, 255)); };
  a.SetColor(NUVGraphicAttributeSet::kOwnColor);
  a.SetColorRGBA(c(rgb[0]), c(rgb[1]), c(rgb[2]), 255);
  a.SetThickness(2);
  return a;
}

// Points as floats, those that are not finite left out (a polyline breaks there).
class Lines {
 public:
  explicit Lines(const std::array<int, 3>& rgb) : attribute_(LineAttribute(rgb)) {}
  void Point(double x, double y, double z) {
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
      xyz_.insert(xyz_.end(), {float(x), float(y), float(z)});
    else
      End();
  }
  // Ends the current polyline.
  void End() {
    // Six floats are two points; a run with a single point makes no line and is dropped.
    if (xyz_.size() >= 6) {
      auto* gp = new NUV3DPolylineGP(xyz_.data(), int(xyz_.size() / 3), 1);
      if (!rep_)
        rep_ = NUVVar<NUV3DCustomRep>::Adopt(new NUV3DCustomRep(gp, attribute_));
      else
        rep_->AddGP(gp, attribute_);
      // Gives up the reference from new, leaving the primitive to the rep.
      gp->Release();
    }
    // Cleared for short runs too, so a lone point cannot join the next polyline.
    xyz_.clear();
  }
  // Puts what was drawn into bag; true when there was something.
  bool AddTo(NUV3DBagRep& bag) {
    // Flushes a run that is still open, so the caller need not end it first.
    End();
    if (!rep_) return false;
    rep_->SetThickness(2);
    bag.AddChild(rep_.get());
    return true;
  }

 private:
  NUVGraphicAttributeSet attribute_;
  std::vector<float> xyz_;
  NUVVar<NUV3DCustomRep> rep_;
};

// Each sketch and each wire feature gets a Lines of its own, hence one rep per colour. The result
// says whether anything drawable was added.
bool AddPart(const NUVPrtPart& part, NUV3DBagRep& bag) {
  bool any = false;
  for (const NUVPrtSet& set : part.sets) {
    for (const NUVPrtSketch& k : set.sketches) {
      Lines lines(k.rgb);
      for (const NUVPrtPolyline& p : k.polylines) {
        const std::size_t n = p.xy.size() / 2;
        // For a closed polyline i reaches n and i % n wraps to the start: four points are visited
        // as 0, 1, 2, 3, 0. The test n >= 2 also keeps the modulo from dividing by zero.
        for (std::size_t i = 0; i <= n && n >= 2; ++i) {
          if (i == n && !p.closed) break;
          const double x = p.xy[2 * (i % n)], y = p.xy[2 * (i % n) + 1];
          lines.Point(k.origin[0] + x * k.horizontal[0] + y * k.vertical[0],
                      k.origin[1] + x * k.horizontal[1] + y * k.vertical[1],
                      k.origin[2] + x * k.horizontal[2] + y * k.vertical[2]);
        }
        lines.End();
      }
      // AddTo stands on the left of || so that it runs even when any is already true; the other
      // way round, later sketches would not be drawn.
      any = lines.AddTo(bag) || any;
    }
    for (const NUVPrtWireFeature& w : set.wireFeatures) {
      Lines lines(w.rgb);
      for (const NUVPrtWire& wire : w.wires) {
        // The edges of a wire run into one polyline, so there is no End between them; the shared
        // join point is just repeated.
        for (const NUVBSplineCurve& c : wire.edges) {
          // Five knots bound four spans, giving 256 steps and 257 points, spread evenly over the
          // whole parameter range rather than span by span. The max keeps the divisor at 64 or
          // more.
          const int samples = 64 * std::max<int>(1, int(c.knots.size()) - 1);
          for (int i = 0; i <= samples; ++i) {
            const auto p = c.Evaluate(c.First() + (c.Last() - c.First()) * i / samples);
            lines.Point(p[0], p[1], p[2]);
          }
        }
        lines.End();
      }
      any = lines.AddTo(bag) || any;
    }
    for (const auto& p : set.points) {
      // Points bypass Lines and so need their own finite check.
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
      auto point = NUVVar<NUV3DPointRep>::Adopt(
          new NUV3DPointRep(NUVMathPointf(float(p[0]), float(p[1]), float(p[2])), 1));
      point->SetColorRGBA(0, 0, 0, 255);
      bag.AddChild(point.get());
      any = true;
    }
  }
  return any;
}

bool AddDrawing(NUVDrwDrawing& drawing, NUV3DBagRep& bag) {
  const NUVDrwSheet* sheet = drawing.ActiveSheet();
  if (!sheet) return false;
  bool any = false;
  for (const NUVDrwView& v : sheet->views)
    for (const NUVDrwPolyline& p : v.polylines) {
      // Colour belongs to the polyline here, so each one becomes a rep of its own.
      Lines lines(p.rgb);
      const std::size_t n = p.xy.size() / 2;
      for (std::size_t i = 0; i <= n && n >= 2; ++i) {
        if (i == n && !p.closed) break;
        // A view at x = 100 with scale 0.5 puts its local x = 40 at 120 on the sheet.
        lines.Point(v.x + v.scale * p.xy[2 * (i % n)], v.y + v.scale * p.xy[2 * (i % n) + 1], 0.0);
      }
      any = lines.AddTo(bag) || any;
    }
  // The frame does not count as content: a sheet without drawable polylines returns false and gets
  // no frame.
  if (any && sheet->width > 0.0 && sheet->height > 0.0) {
    Lines frame({128, 128, 128});
    const double corners[5][2] = {
        {0, 0}, {sheet->width, 0}, {sheet->width, sheet->height}, {0, sheet->height}, {0, 0}};
    for (const auto& c : corners) frame.Point(c[0], c[1], 0.0);
    frame.AddTo(bag);
  }
  return any;
}

// Where the window looks from: against the first sketch's normal (its vertical up), or down onto
// a drawing's sheet; false when the document gives no direction (the viewer's own stays).
bool Facing(NUVDocument* document, NUVMathVector& sight, NUVMathVector& up) {
  if (NUVPrtPart* part = NUVPartModeler::GetPart(document)) {
    for (const NUVPrtSet& set : part->sets)
      for (const NUVPrtSketch& k : set.sketches) {
        const NUVMathVector h(k.horizontal[0], k.horizontal[1], k.horizontal[2]);
        const NUVMathVector v(k.vertical[0], k.vertical[1], k.vertical[2]);
        // With the default axes (1, 0, 0) and (0, 1, 0) the normal is (0, 0, 1), so the window
        // looks along (0, 0, -1).
        const NUVMathVector n = h ^ v;
        // Written as a negated comparison so that NaN is rejected along with zero or parallel
        // axes; the next sketch is tried then.
        if (!(n.Norm() > 1e-12) || !(v.Norm() > 1e-12)) continue;
        sight = n * -1.0;
        up = v;
        return true;
      }
    // No sketch: the plane of the first wire that encloses something (Newell's normal).
    for (const NUVPrtSet& set : part->sets)
      for (const NUVPrtWireFeature& w : set.wireFeatures)
        for (const NUVPrtWire& wire : w.wires) {
          if (wire.edges.empty()) continue;
          NUVMathVector n(0, 0, 0);
          const int samples = 64;
          const NUVBSplineCurve& last = wire.edges.back();
          // Starting at the wire's end makes the first term the closing segment, so an open wire
          // is treated as if joined end to start.
          std::array<double, 3> a = last.Evaluate(last.Last());
          for (const NUVBSplineCurve& c : wire.edges)
            for (int i = 0; i <= samples; ++i) {
              const std::array<double, 3> b =
                  c.Evaluate(c.First() + (c.Last() - c.First()) * i / samples);
              // A counter-clockwise unit square in z = 0 sums to (0, 0, 2), twice its area along
              // the normal. A join repeated between edges has a equal to b and adds nothing.
              n = n + NUVMathVector((a[1] - b[1]) * (a[2] + b[2]), (a[2] - b[2]) * (a[0] + b[0]),
                                    (a[0] - b[0]) * (a[1] + b[1]));
              a = b;
            }
          const double length = n.Norm();
          // A straight wire encloses no area and leaves no usable normal, so the search goes on.
          if (!(length > 1e-12) || !std::isfinite(length)) continue;
          n = n * (1.0 / length);
          // Up: the axis least along the normal, made perpendicular to it.
          const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
          // For a normal of (0, 0, 1) the x and y parts tie and the y axis is taken, which gives
          // up = (0, 1, 0).
          const NUVMathVector axis = az <= ax && az <= ay ? NUVMathVector(0, 0, 1)
                                     : ay <= ax           ? NUVMathVector(0, 1, 0)
                                                          : NUVMathVector(1, 0, 0);
          sight = n * -1.0;
          // The smallest component of a unit normal is at most about 0.577, so this difference
          // cannot shrink to zero.
          up = axis - n * (axis * n);
          return true;
        }
    return false;
  }
  if (!NUVDrawingModeler::GetDrawing(document)) return false;
  sight = NUVMathVector(0, 0, -1);
  up = NUVMathVector(0, 1, 0);
  return true;
}

class NUVModelerWindow : public NUVZEBWindow {
 public:
  // The base class is initialised before the members, so it reads editor.get() before the move
  // empties editor.
  NUVModelerWindow(NUVVar<NUVFrmEditor> editor, NUVDocument* document, const NUVString& name)
      : NUVZEBWindow(editor.get(), nullptr, name),
        editor_(std::move(editor)),
        document_(document) {}
  NUVDocument* Document() const { return document_.get(); }
  void PressCloseBox() override {
    // Both references must outlive the calls below: removing the document runs DeleteWindowsOf,
    // which deletes this very window while its method is still running.
    NUVVar<NUVModelerWindow> self(this);
    NUVVar<NUVDocument> document = document_;
    NUVZEBWindow::PressCloseBox();
    if (document && document->IsOpen()) NUVDocumentServices::Remove(document.get());
  }
  void Show(NUVRep* rep) {
    // Kept so that the destructor can take the rep out of the viewer again.
    rep_ = NUVVar<NUVRep>(rep);
    NUVViewer* viewer = GetViewer();
    viewer->SetBackgroundColor(1, 1, 1);
    viewer->SetDefaultLineColor(0, 0, 0);
    viewer->AddRep(rep);
    SetVisibility(NUVDlgShow);
    viewer->SetGraphicSize(GetRectDimensions().dx, GetRectDimensions().dy);
    NUVMathVector sight, up;
    if (NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
        vp && Facing(document_.get(), sight, up)) {
      vp->SetSightDirection(sight);
      vp->SetUpDirection(up);
    }
    // Framing follows the directions, because what fits the view depends on where it looks from.
    Reframe();
    Activate();
  }

 protected:
  ~NUVModelerWindow() override {
    if (NUVViewer* viewer = GetOwnViewer(); viewer && rep_) viewer->RemoveRep(rep_.get());
  }

 private:
  NUVVar<NUVFrmEditor> editor_;
  NUVVar<NUVDocument> document_;
  NUVVar<NUVRep> rep_;
};

void DeleteWindowsOf(NUVDocument* document) {
  // Walks a copy of the window list, since deleting a window may change the list itself.
  for (NUVZEBWindow* w : std::vector<NUVZEBWindow*>(NUVZEBWindow::GetWindows()))
    if (auto* mine = dynamic_cast<NUVModelerWindow*>(w); mine && mine->Document() == document)
      mine->DeleteWindow();
}

}  // namespace

NUVRep* NUVMakeModelerRep(NUVDocument* document) {
  if (!document || !document->IsOpen()) return nullptr;
  auto bag = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  bool any = false;
  if (NUVPrtPart* part = NUVPartModeler::GetPart(document))
    any = AddPart(*part, *bag);
  else if (NUVDrwDrawing* drawing = NUVDrawingModeler::GetDrawing(document))
    any = AddDrawing(*drawing, *bag);
  if (!any) return nullptr;
  NUV3DBagRep* out = bag.get();
  // Taken before bag lets go of its own reference, so the caller ends up with exactly one.
  out->AddRef();
  return out;
}

NUVZEBWindow* NUVOpenModelerWindow(NUVDocument* document, std::string& why) {
  auto rep = NUVVar<NUVRep>::Adopt(NUVMakeModelerRep(document));
  if (!rep) {
    why = "the document holds nothing to show";
    return nullptr;
  }
  // A function-local static is initialised once, so the hook is added once however many windows
  // are opened.
  static const bool hooked = [] {
    NUVDocumentServices::AddRemoveHook(&DeleteWindowsOf);
    return true;
  }();
  (void)hooked;
  auto editor = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(document));
  // The window's life is its own from here (DeleteWindow ends it).
  auto* window = new NUVModelerWindow(editor, document, NUVString(document->displayName().str()));
  window->Show(rep.get());
  return window;
}
