#include "NUVSiLaSectionGeomFilter.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "NUV3DBagRep.h"
#include "NUV3DSimpleReps.h"
#include "NUVFrmLayout.h"
#include "NUVIMovable.h"
#include "NUVIPathAccess.h"
#include "NUVPathElement.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"

namespace {

// Rows 1 to 17 of every cursor: the arrow.
constexpr const char* kArrow[17] = {
    "**",       "*.*",       "*..*",       "*...*",       "*....*",       "*.....*",
    "*......*", "*.......*", "*........*", "*.........*", "*......*****", "*...*..*",
    "*..**..*", "*.*  *..*", "**   *..*",  "*     *..*",  "      *..*"};
// The symbols drawn below the arrow from row 18, each line from column 1.
struct Symbol {
  const char* type;
  std::array<const char*, 7> rows;
};
// The first three rows of each entry also carry the tail of the arrow, so a new symbol must start
// with them. The entry with the empty type is the fallback of CursorFor and must stay, or its
// at("") would throw.
const Symbol kSymbols[] = {
    {"NUVIMeasurableAxisSystem",
     {"       *..*   *", "       *..*   *  *", "        **    * *", "              **",
      "              *****", "", ""}},
    {"NUVIMeasurableCylinder",
     {"       *..*   *****", "       *..*  *.....*", "        **   ******* ",
      "             *.....*", "             *.....*", "              *****", ""}},
    {"NUVIMeasurableLine",
     {"       *..*         *", "       *..*        *", "        **        *", "                 *",
      "                *", "               *", "              *"}},
    {"NUVIMeasurableCircle",
     {"       *..*    ***", "       *..*  **   **", "        **   *     *", "             *     *",
      "             **   **", "               ***", ""}},
    {"NUVIMeasurableCone",
     {"       *..*     *", "       *..*    *.*", "        **    *...*", "             *.....*",
      "             *******", "", ""}},
    {"NUVIMeasurableSphere",
     {"       *..*    ***", "       *..*  *.*..*", "        **   *.....*", "             *.....*",
      "              *...*", "               ***", ""}},
    {"NUVIMeasurablePoint",
     {"       *..*   *     *", "       *..*  *..* *..*", "        **    *..*..*",
      "               *...*", "              *..*..*", "             *..* *..*",
      "              *     *"}},
    {"NUVIMeasurablePlane",
     {"       *..*     *******", "       *..*    *.....*", "        **    *.....*",
      "             *.....*", "            *******", "", ""}},
    {"NUVIMeasurableCurve",
     {"       *..*   **", "       *..*     *", "        **       *   *", "                  * *",
      "                   *", "", ""}},
    {"NUVIMeasurableSurface",
     {"       *..*    *****", "       *..*   *.....**", "        **   *.......*",
      "             *......*", "              ******", "", ""}},
    {"NUVIMeasurableVolume",
     {"       *..*    ******", "       *..*   *....**", "        **   ******.*",
      "             *....*.*", "             *....**", "             ******", ""}},
    {"",
     {"       *..*    ***", "       *..*   *   *", "        **       *", "                *",
      "                *", "", "                *"}},
};

// Rows have no separator, so each must be exactly 32 characters or all rows after it would shift.
// The arrow and the symbol give 17 + 7 = 24 rows, or 768 characters, and eight blank rows bring
// the pattern to 1024.
std::string Pattern(const Symbol& s) {
  std::string out;
  auto row = [&out](const char* text) {
    std::string r(text ? text : "");
    r.resize(32, ' ');
    out += r;
  };
  for (const char* r : kArrow) row(r);
  for (const char* r : s.rows) row(r);
  while (out.size() < 1024) row("");
  return out;
}

NUVMathPoint Pt(const double in[3]) {
  return NUVMathPoint(in[0], in[1], in[2]);
}

}  // namespace

const std::string& NUVSiLaSectionGeomFilter::CursorFor(const char* measurableType) {
  // Built once on the first call and not changed after, so the returned references, and the
  // c_str() pointers that Test passes on, stay valid until the program exits.
  static const std::map<std::string, std::string> patterns = [] {
    std::map<std::string, std::string> m;
    for (const Symbol& s : kSymbols) m[s.type] = Pattern(s);
    return m;
  }();
  auto it = patterns.find(measurableType ? measurableType : "");
  return it != patterns.end() ? it->second : patterns.at("");
}

NUVMathAxis NUVSiLaSectionGeomFilter::PickContextAxis(NUVBaseUnknown* element) {
  NUVIPathAccess_var access(element);
  std::unique_ptr<NUVPathElement> path(access ? access->GetPathElement() : nullptr);
  NUVIMovable_var movable(path ? path->FindElement(IID_NUVIMovable) : nullptr);
  NUVMathTransformation position;
  if (!movable || FAILED(movable->GetAbsolutePosition(position))) return NUVMathAxis();
  return position * NUVMathAxis();
}

NUVIMeasurable_var NUVSiLaSectionGeomFilter::PickedGeometry(NUVBaseUnknown* element) {
  NUVIMeasurableInContext_var inContext(element);
  if (!inContext) return nullptr;
  NUVIMeasurable_var out;
  if (FAILED(inContext->GetGeometryInContext(PickContextAxis(element), out))) return nullptr;
  return out;
}

NUVSiLaSectionGeomFilter::NUVSiLaSectionGeomFilter() {
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout())
    if (NUVFrmWindow* window = layout->GetCurrentWindow())
      if (NUVViewer* viewer = window->GetViewer()) {
        _InteractiveSet = viewer;
        viewer->AddRef();
      }
}

NUVSiLaSectionGeomFilter::~NUVSiLaSectionGeomFilter() {
  // The preview goes first because RemovePreview still needs the viewer that is released below.
  RemovePreview();
  _PreviewRep = nullptr;
  if (_InteractiveSet) std::exchange(_InteractiveSet, nullptr)->Release();
}

void NUVSiLaSectionGeomFilter::RemovePreview() {
  if (!_PreviewModel) return;
  // The representation is obtained from the model, so it has to leave the viewer before the model
  // is released. _PreviewRep is not cleared here; Test and the destructor do that themselves.
  if (_InteractiveSet) _InteractiveSet->RemoveRep(_PreviewModel->GiveRep());
  std::exchange(_PreviewModel, nullptr)->Release();
}

// The former preview must be gone already: _PreviewModel is overwritten without a release, so two
// calls in a row would lose the first model and leave its bag in the viewer.
void NUVSiLaSectionGeomFilter::ShowPreview(NUVRep* rep) {
  NUVGraphicAttributeSet attribute;
  attribute.SetWord(0, 0xFD040401u);
  attribute.SetWord(1, 0xFFu);
  rep->SetGraphicAttributeSet(attribute);
  auto bag = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  bag->AddChild(rep);
  _PreviewModel = new NUVModelForRep3D();
  _PreviewModel->SetRep(bag.get());
  if (_InteractiveSet) _InteractiveSet->AddRep(bag.get());
  _PreviewRep = rep;
}

NUVMathAxis NUVSiLaSectionGeomFilter::ComputeSurfaceAxis(const NUVMathPoint& point,
                                                         NUVMathVector normal,
                                                         const NUVMathPoint& eye) {
  // Written as a negation so that a NaN length is refused like a zero one.
  if (!(normal.Norm() > 0.0)) return _SurfaceAxis;
  normal = normal / normal.Norm();
  // A positive product means that the normal points to the eye's side. With the point at the
  // origin, the eye at (0, 0, 10) and the normal (0, 0, 1) it is 10, so the normal becomes (0, 0,
  // -1), u is (0, -1, 0) and v is (1, 0, 0).
  if ((eye - point).Dot(normal) > 0.0) normal = -normal;
  NUVMathVector u = normal.Cross(NUVMathVector(1, 0, 0));
  // The length of u is the sine of the angle between normal and X, so close to zero it gives no
  // usable direction.
  if (u.Norm() <= 1e-5) u = normal.Cross(NUVMathVector(0, 1, 0));
  u = u / u.Norm();
  const NUVMathVector v = u.Cross(normal);
  _SurfaceAxis = NUVMathAxis(point, v, u, normal);  // v x u = n: direct
  return _SurfaceAxis;
}

NUVVar<NUVRep> NUVSiLaSectionGeomFilter::MakePreview(NUVIMeasurableInContext* element,
                                                     const std::string& type, bool& accept) {
  // accept and the returned representation are separate answers: null with accept true is a valid
  // pick that has nothing to draw. The returns on a failure all leave accept false.
  accept = false;
  NUVIMeasurable_var g;
  if (FAILED(element->GetGeometryInContext(g)) || !g) return nullptr;
  auto adopt = [](NUVRep* rep) { return NUVVar<NUVRep>::Adopt(rep); };
  double a[3], b[3], c[3];
  if (type == "NUVIMeasurableAxisSystem") {
    NUVIMeasurableAxisSystem_var q(g.get());
    NUVMathAxis axis;
    if (!q || FAILED(q->GetAxis(axis))) return nullptr;
    accept = true;
    return adopt(new NUV3DAxisRep(NUV4x4Matrix(axis), 8, 3));
  }
  if (type == "NUVIMeasurableCylinder" || type == "NUVIMeasurableCone") {
    HRESULT hr = E_FAIL;
    if (NUVIMeasurableCylinder_var q(g.get()); q) hr = q->GetAxis(a, b, c);
    if (NUVIMeasurableCone_var q(g.get()); q) hr = q->GetAxis(a, b, c);
    NUVMathVector d = Pt(c) - Pt(b);
    // A null axis direction shows no line of NaNs: the candidate is refused.
    if (FAILED(hr) || !(d.Norm() > 0.0)) return nullptr;
    d = d / d.Norm();
    accept = true;
    // The line has a fixed length of 400 centred on a: with a at z = 25 and the axis along Z, it
    // runs from z = -175 to z = 225.
    return adopt(new NUV3DLineRep(Pt(a) - d * 200.0, Pt(a) + d * 200.0));
  }
  if (type == "NUVIMeasurableLine") {
    NUVIMeasurableLine_var q(g.get());
    if (!q || FAILED(q->GetPoints(a, b, c))) return nullptr;
    // The line is drawn three times as long as the span from a to c, centred on b: for x values 0,
    // 5 and 10, e is 15 and the line runs from -10 to 20.
    const NUVMathVector e = (Pt(c) - Pt(a)) * 1.5;
    accept = true;
    return adopt(new NUV3DLineRep(Pt(b) - e, Pt(b) + e));
  }
  if (type == "NUVIMeasurableCircle") {
    NUVIMeasurableCircle_var q(g.get());
    double r = 0.0;
    // No radius, no preview: a made-up size would show an axis the circle does not have.
    if (!q || FAILED(q->GetCenter(a)) || FAILED(q->GetAxis(b)) || FAILED(q->GetRadius(r)))
      return nullptr;
    NUVMathVector n(b[0], b[1], b[2]);
    if (!(n.Norm() > 0.0)) return nullptr;
    n = n / n.Norm();
    accept = true;
    return adopt(new NUV3DLineRep(Pt(a) - n * (1.5 * r), Pt(a) + n * (1.5 * r)));
  }
  if (type == "NUVIMeasurableSphere" || type == "NUVIMeasurablePoint") {
    HRESULT hr = E_FAIL;
    if (NUVIMeasurableSphere_var q(g.get()); q) hr = q->GetCenter(a);
    if (NUVIMeasurablePoint_var q(g.get()); q) hr = q->GetPoint(a);
    if (FAILED(hr)) return nullptr;
    accept = true;
    return adopt(new NUV3DPointRep(NUVMathPointf(Pt(a)), 1));
  }
  if (type == "NUVIMeasurablePlane") {
    NUVIMeasurablePlane_var q(g.get());
    NUVMathPlane plane;
    if (!q || FAILED(q->GetPlane(plane))) return nullptr;
    accept = true;
    return adopt(new NUV3DPlanRep(NUVMathPointf(plane.GetOrigin()),
                                  NUVMathVectorf(plane.GetFirstDirection()),
                                  NUVMathVectorf(plane.GetSecondDirection()), 8.0f));
  }
  // These two are accepted without a preview. Other names that get this far are refused, a curve
  // included, although it has a cursor of its own.
  accept = type == "NUVIMeasurableSurface" || type == "NUVIMeasurableVolume";
  return nullptr;
}

bool NUVSiLaSectionGeomFilter::Test(NUVPathElementAgent* agent, NUVBaseUnknown* object) {
  RemovePreview();
  // The preview belongs to this candidate only: an accepted object without preview must not
  // hand on the last one's.
  _PreviewRep = nullptr;
  const int modifier = agent ? agent->GetModifier() : 0;
  // Set before the next line can return, so the mode belongs to this test even when bit 0x1 lets
  // the object through unexamined. A modifier of 5 gives mode 1 but leaves the surface axis as it
  // was.
  _SurfaceAxisMode = (modifier & 0x4) ? 1 : 0;
  if (modifier & 0x1) return true;
  NUVIMeasurableInContext_var element(object ? object->GetImpl() : nullptr);
  if (!element) return false;
  // Set before any geometry is read, because the surface branch takes the axis back with
  // GetContextAxis and MakePreview passes none of its own.
  element->SetContextAxis(PickContextAxis(object));

  if (_SurfaceAxisMode == 1) {
    if (agent) agent->SetPreselectionCursor(CursorFor("NUVIMeasurablePoint").c_str());
    NUVMathPoint eye;
    if (_InteractiveSet && _InteractiveSet->GetMain3DViewpoint())
      eye = _InteractiveSet->GetMain3DViewpoint()->GetOrigin();
    // The surface under the pick, whatever its kind; without one a planar element's own point
    // and normal.
    NUVMathPoint at;
    NUVMathVector normal;
    NUVIMeasurable_var g;
    if (SUCCEEDED(element->GetPickedSurfacePoint(element->GetContextAxis(), at, normal))) {
      ComputeSurfaceAxis(at, normal, eye);
    } else if (SUCCEEDED(element->GetGeometryInContext(g))) {
      if (NUVIMeasurablePlane_var plane{g.get()}) {
        NUVMathPlane p;
        if (SUCCEEDED(plane->GetPlane(p))) ComputeSurfaceAxis(p.GetOrigin(), p.GetNormal(), eye);
      }
    }
    // When neither source gave a usable normal, this shows the axis kept from before. The
    // temporary handle lives until ShowPreview returns, and by then _PreviewRep holds the
    // representation.
    ShowPreview(NUVVar<NUVRep>::Adopt(new NUV3DAxisRep(NUV4x4Matrix(_SurfaceAxis), 8, 3)).get());
    return true;
  }

  const std::string type = element->GetMeasurableType().str();
  if (type.empty()) return false;
  if (agent) agent->SetPreselectionCursor(CursorFor(type.c_str()).c_str());
  bool accept = false;
  NUVVar<NUVRep> preview = MakePreview(element.get(), type, accept);
  if (!accept) {
    RemovePreview();
    return false;
  }
  if (preview) ShowPreview(preview.get());
  return true;
}
