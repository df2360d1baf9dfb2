// Plane placement on a target: the frame of the geometry under a selector's pick, the target
// indicators that follow the pointer, and the placements of a click (one face, the axis of a
// cylinder, a box's two faces).
#include <cmath>
#include <cstring>
#include <string>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DManipulator.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVDlgControls.h"
#include "NUVISpecObject.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

namespace {

using V = NUVMathVector;
using P = NUVMathPoint;

constexpr double kAxisTolerance = 1e-5;
constexpr double kSameOrigin = 0.01;
constexpr double kParallel = 0.001;
// Sizes at or below this are refused, as the drags refuse them.
constexpr double kSmallestSize = 0.01;

// The sound frame of (u, w, o): w made unit, u made unit and normal to it, v = w x u, so that
// u x v = w. False for a zero normal or a u along it.
bool RightHanded(V u, V w, const P& o, NUV4x4Matrix& out) {
  if (w.Normalize() != 0) return false;
  u = u - w * u.Dot(w);
  if (u.Normalize() != 0) return false;
  out = NUV4x4Matrix(u, w.Cross(u), w, o);
  return true;
}

void Columns(const NUV4x4Matrix& m, V& u, V& v, V& w, P& o) {
  m.GetComponents(u, v, w, o);
}

int ReadViewerReframe() {
  int value = 1;
  if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository"))
    repo->ReadSetting("ViewerReframe", &value, 1);
  return value;
}

}  // namespace

NUV4x4Matrix NUVSiLaSectionEditor::SurfaceTargetFrame(const NUVMathVector& w,
                                                      const NUVMathPoint& o) {
  const double nx = w.x, ny = w.y, nz = w.z;
  V u, v;
  if (std::fabs(nx) > kAxisTolerance && std::fabs(ny) > kAxisTolerance) {
    u = V(ny, -nx, 0) / std::sqrt(nx * nx + ny * ny);
    v = w.Cross(u);
  } else if (std::fabs(nx) > kAxisTolerance) {
    u = nx >= 0 ? V(0, 1, 0) : V(0, -1, 0);
    v = nx >= 0 ? V(-nz, 0, nx) : V(nz, 0, -nx);
  } else {
    u = ny >= 0 ? V(-1, 0, 0) : V(1, 0, 0);
    v = ny >= 0 ? V(0, -nz, ny) : V(0, nz, -ny);
  }
  NUV4x4Matrix frame(u, v, w, o);
  RightHanded(u, w, o, frame);
  return frame;
}

bool NUVSiLaSectionEditor::ComputeTargetFrame(NUVPickPath* pick, const NUVMathPoint& eye,
                                              NUV4x4Matrix& frame) {
  if (!pick || pick->GetSize() == 0) return false;
  NUVRep* leaf = pick->GetLeafRep();
  NUV4x4Matrix t;
  ComputePathMatrix(t, pick);
  const NUV3DFixedPlanGP* plane = nullptr;
  if (auto* custom = dynamic_cast<NUV3DCustomRep*>(leaf);
      custom && custom->GetPrimitiveCount() == 1)
    plane = dynamic_cast<const NUV3DFixedPlanGP*>(custom->GetPrimitive(0));
  else if (auto* plan = dynamic_cast<NUV3DPlanRep*>(leaf))  // axis systems included
    plane = plan->GetPlane();
  if (plane) {
    NUVMathPointf c;
    NUVMathVectorf d1, d2;
    plane->Get(c, d1, d2);
    const V a = t.Apply(V(d1)), b = t.Apply(V(d2));
    return RightHanded((a + b), a.Cross(b), t.Apply(P(c)), frame);
  }
  if (auto* axis = dynamic_cast<NUV3DAxisRep*>(leaf)) {
    const NUV4x4Matrix m = axis->GetMatrix() ? t * *axis->GetMatrix() : t;
    V u, v, w;
    P o;
    Columns(m, u, v, w, o);
    // A mirrored axis keeps its normal; the first direction follows.
    return RightHanded(u, w, o, frame);
  }
  P p;
  V n;
  if (!pick->GetGlobalIntersection(p) || !pick->GetGlobalNormal(n) || n.Normalize() != 0)
    return false;
  if (n.Dot(eye - p) > 0) n = -n;  // away from the eye
  frame = SurfaceTargetFrame(n, p);
  return true;
}

NUVMathPoint NUVSiLaSectionEditor::EyePosition(NUVViewer* fallback) const {
  NUVViewer* viewer = GetViewer3D();
  if (!viewer) viewer = fallback;
  NUV3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  return vp ? vp->GetOrigin() : P(0, 0, 0);
}

const char* NUVSiLaSectionEditor::ChosenTargetIndicatorName() const {
  const int style = _Plane ? _Plane->GetSectionStyle() : 1;
  if (style == 3 && _ActiveTargetArrow == 1) return "TargetIndicateur 1";
  if (style == 3 && _ActiveTargetArrow == 2) return "TargetIndicateur 2";
  return "TargetIndicateur";
}

NUV3DBagRep* NUVSiLaSectionEditor::ChosenTargetIndicator() const {
  return GetIndicatorBag(ChosenTargetIndicatorName());
}

void NUVSiLaSectionEditor::PlaceIndicator(NUV3DBagRep* bag, const NUV4x4Matrix& frame) {
  if (bag) bag->SetMatrix(frame);
}

void NUVSiLaSectionEditor::PlaceOnTarget(const NUV4x4Matrix& frame, const NUVMathPoint* focus,
                                         bool rule2, bool save) {
  SetPlaneMatrix(&frame);
  UpdateAfterMatrixChange();
  const int reframe = ReadViewerReframe();
  if (!_SectionViewer) {
    AlignViewpointOnPlane(nullptr);
  } else if (_SectionViewer->IsLocked()) {
    if (rule2 && reframe == 0) {
      const NUVMathPointf at = focus ? NUVMathPointf(*focus) : NUVMathPointf(0, 0, 0);
      AlignViewpointOnPlane(&at);
    } else {
      AlignViewpointOnPlane(nullptr);
    }
  } else if (reframe == 0) {
    AlignViewpointOnPlane(nullptr);
  }
  if (!save) return;
  SavePosition(&_PlaneMatrix);
  _MovedLive = false;
}

void NUVSiLaSectionEditor::EndTargetMode() {
  AttachProductSelectors(0);
  _ActiveTargetArrow = 1;
  if (auto* target = Toggle("PositionTarget")) target->SetState(NUVDlgUncheck, 0);
}

void NUVSiLaSectionEditor::SecondBoxFace(const NUV4x4Matrix& frame) {
  V u, v, w;
  P o;
  Columns(frame, u, v, w, o);
  V n1(_FirstFaceNormal);
  const P o1(_FirstFaceOrigin);
  const V delta = o - o1;
  if (std::fabs(delta.x) < kSameOrigin && std::fabs(delta.y) < kSameOrigin &&
      std::fabs(delta.z) < kSameOrigin)
    return;
  const double lengths = w.Norm() * n1.Norm();
  const double c = lengths == 0 ? 0 : w.Dot(n1) / lengths;
  if (std::fabs(c - 1) < kParallel || std::fabs(c + 1) < kParallel) {
    // The second face must lie in front of the first: behind it, or on it, the box keeps its
    // thickness (a thickness is never zero or negative).
    const double d = delta.Dot(n1);
    if (d > kSmallestSize && _Plane) {
      _Plane->SetThickness(d, 1);
      SetRecordedSizes(_Plane->GetHeight(), _Plane->GetWidth(), _Plane->GetThickness());
    }
    return;
  }
  if (std::fabs(c) < kParallel) {
    const double d = delta.Dot(w);
    if (delta.Dot(n1) < 0) {
      n1 = -n1;
      _FirstFaceNormal = NUVMathVectorf(n1);
    }
    if (_Plane && std::fabs(2 * d) > kSmallestSize) {
      _Plane->SetHeight(std::fabs(2 * d), 1);
      SetRecordedSizes(_Plane->GetHeight(), _Plane->GetWidth(), _Plane->GetThickness());
    }
  }
  // Across the first face, its first direction along the second face's normal (made normal to
  // the first face's, so that the frame stays square for an oblique second face).
  NUV4x4Matrix across;
  if (!RightHanded(w, n1, o1, across)) return;
  PlaceOnTarget(across, nullptr, false);
}

void NUVSiLaSectionEditor::ProcessTargetEvent(NUVNotification* n, int keyboardOnly) {
  if (keyboardOnly == 1) {
    _ModifierHeld = 0;
    if (_MovedLive) SavePosition(&_PlaneMatrix), _MovedLive = false;
    return;
  }
  NUVRep* planeRep = _Plane ? _Plane->GetRep() : nullptr;
  if (planeRep) planeRep->SetPickMode(1);
  NUVViewer* viewer = NUVViewer::GetCurrentViewer();
  auto* vue = dynamic_cast<NUVVueNotification*>(n);
  auto* event = vue ? dynamic_cast<NUVViewerEvent*>(vue->GetDataNotification()) : nullptr;
  const NUVDeviceEvent* device = event ? event->GetDeviceEvent() : nullptr;
  if (!device) {
    _PickedRep = nullptr;
    if (!n) return;
  } else if (device->GetModifierFlags() & NUVDeviceEvent::kControl) {
    _ModifierHeld = 1;
    if (!_PickedRep && viewer && vue->GetPickPath()) {
      _PickedRep = vue->GetPickPath()->GetLeafRep();
      _PickedSubElement = vue->GetPickPath()->GetCurrentSubElement();
    }
  } else {
    if (_ModifierHeld) {
      // The modifier let go: the plane that followed the pointer is saved once, here.
      _ModifierHeld = 0;
      if (_MovedLive) SavePosition(&_PlaneMatrix), _MovedLive = false;
      return;
    }
    _PickedRep = nullptr;
  }
  const bool move = dynamic_cast<NUVMove*>(n) != nullptr;
  const bool click = dynamic_cast<NUVActivate*>(n) != nullptr;
  const bool pre = dynamic_cast<NUVPreactivate*>(n) != nullptr;
  if (dynamic_cast<NUVEndPreactivate*>(n)) {
    HideTargetIndicators();
    return;
  }
  if (!move && !click && !pre) return;

  // A fresh pick at the mouse: the nearest path, even when it is the only one.
  if (!viewer) return;
  NUVPickPathList picks;
  const int window = viewer->GetPickWindowSize();
  viewer->Pick(viewer->GetMousePosition(), 5, window, window, nullptr, 3, picks);
  NUVPickPath* first = picks.Get(1);
  NUV4x4Matrix frame;
  // No frame, no target: nothing moves onto a degenerate one.
  if (!first || !ComputeTargetFrame(first, EyePosition(viewer), frame)) {
    HideTargetIndicators();
    return;
  }
  bool onRemembered = false;
  if (_ModifierHeld && _PickedRep && _PickedRep.get() == first->GetLeafRep()) {
    const NUVRawCollint& subs = first->GetSubElementList();
    onRemembered = subs.Size() > 0 && subs[subs.Size()] == _PickedSubElement;
  }
  NUVPickPath* own = vue ? vue->GetPickPath() : nullptr;
  const bool targetOn = IsOn("PositionTarget");
  auto acrossCylinder = [&](bool showGeneratrice) {
    NUVMathPointf a0;
    NUVMathVectorf a, b;
    if (ComputeCylinderAxis(own, a0, a, b) != 0) return;
    if (showGeneratrice) {
      PlaceIndicator(_GeneratriceRep, NUV4x4Matrix(a, b, a ^ b, a0));
      SetIndicatorHidden("Generatrice", 0);
    }
    NUV4x4Matrix across;
    if (RightHanded(V(b), V(a), P(a0), across)) frame = across;
  };

  if (move) {
    HideTargetIndicators();
    if (_ModifierHeld)
      SetIndicatorHidden("Generatrice", 1);
    else if (targetOn)
      acrossCylinder(true);
    if (_Plane && _TargetRep && _Target1Rep && _Target2Rep)
      PlaceIndicator(ChosenTargetIndicator(), frame);
    if (_ModifierHeld) {
      if (onRemembered) {
        // The plane follows the pointer; the position is saved once the modifier is let go.
        PlaceOnTarget(frame, nullptr, false, false);
        _MovedLive = true;
      } else {
        for (const char* name : {"TargetIndicateur", "TargetIndicateur 1", "TargetIndicateur 2"})
          SetIndicatorHidden(name, 1);
      }
    }
    if (_Plane) SetIndicatorHidden(ChosenTargetIndicatorName(), 0);
    return;
  }
  if (pre) {
    HideTargetIndicators();
    if (_Plane && _TargetRep && _Target1Rep && _Target2Rep) {
      PlaceIndicator(ChosenTargetIndicator(), frame);
      SetIndicatorHidden(ChosenTargetIndicatorName(), 0);
    }
    return;
  }

  // The click.
  HideTargetIndicators();
  if (!_ModifierHeld && targetOn) acrossCylinder(false);
  if (planeRep) planeRep->SetPickMode(0);
  const int style = _Plane ? _Plane->GetSectionStyle() : 1;
  if (style == 3 && _ActiveTargetArrow == 1) {
    V u, v, w;
    P o;
    Columns(frame, u, v, w, o);
    _FirstFaceDir1 = NUVMathVectorf(u), _FirstFaceDir2 = NUVMathVectorf(v);
    _FirstFaceNormal = NUVMathVectorf(w), _FirstFaceOrigin = NUVMathVectorf(V(o.x, o.y, o.z));
    PlaceOnTarget(frame, nullptr, false);
    _ActiveTargetArrow = 2;
    return;
  }
  if (style == 3) {
    SecondBoxFace(frame);
  } else {
    P at(0, 0, 0);
    if (own) own->GetGlobalIntersection(at);
    PlaceOnTarget(frame, &at, true);
    if (_Plane && _Plane->GetDynamicUpdate() == 0)
      if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
  }
  EndTargetMode();
}
