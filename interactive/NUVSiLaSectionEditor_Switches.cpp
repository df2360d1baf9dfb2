// The dialog's switches of the section style, the 3D cut or mask and the section window's grid.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "NUV3DManipulator.h"
#include "NUVDlgControls.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

namespace {

// Only the exact value "1" turns this on: unset, empty or "01" all count as off. The variable is
// read at each call, so a change in the process environment takes effect at the next switch of the
// cut.
bool FlippedViewEnv() {
  const char* v = std::getenv("VOLUME_CUT_FLIPPEDVIEW");
  return v && std::strcmp(v, "1") == 0;
}

// Works on its own copy. A vector that Normalize refuses is replaced by the x direction, so the
// caller gets a usable length in every case.
NUVMathVector UnitOr(NUVMathVector v) {
  if (v.Normalize() != 0) return NUVMathVector(1, 0, 0);
  return v;
}

// An object without the spec interface is passed over silently.
void UpdateFeature(NUVBaseUnknown* feature) {
  if (NUVISpecObject_var spec{feature}) spec->Update();
}

}  // namespace

void NUVSiLaSectionEditor::CreateThicknessManipulator() {
  // Going straight from slice to box, or back, keeps the manipulator and its subscriptions instead
  // of adding a second set.
  if (_Manips[kThickness]) return;
  auto* man = new NUV3DManipulator(this, ManipName(kThickness), nullptr, 1, 0);
  man->SetFeedbackMode(1);
  _Manips[kThickness] = man;
  SubscribeManipulator(man, kThickness);
}

void NUVSiLaSectionEditor::DestroyThicknessManipulator() {
  NUV3DManipulator* m = _Manips[kThickness];
  // The detach below takes off the whole plane representation, so callers with a plane must attach
  // it again, as both style switches do.
  if (!m) return;
  // Its handles go first: the attach list must not keep a destroyed manipulator's entries.
  DetachPlaneRepFromManipulators();
  // The callbacks are removed while the manipulator still lives, because its callback manager is
  // reached through it.
  for (NUVCallback id : _ManipCBs[kThickness]) m->GetCallbackManager()->RemoveCallback(id);
  _ManipCBs[kThickness].clear();
  // The slot is emptied before the destruction, so nothing that looks it up from here on finds a
  // dying manipulator.
  _Manips[kThickness] = nullptr;
  m->Destroy();
}

void NUVSiLaSectionEditor::SwitchSliceStyle(int on) {
  if (on) {
    if (_Plane) _Plane->SetSectionStyle(2);
    SetChecked("SectionOnePlane", false, 0);
    SetChecked("SectionClippBox", false, 0);
    CreateThicknessManipulator();
  } else {
    if (_Plane) _Plane->SetSectionStyle(1);
    SetChecked("SectionOnePlane", true, 0);
    DestroyThicknessManipulator();
  }
  // Attaching comes after the style change and the update, so the handles are laid on the new
  // representation and then placed from it.
  if (_Plane) {
    NUVSiMuModify3DRepEvent(_Plane.get());
    UpdateFeature(_Plane.get());
    AttachPlaneRepToManipulators();
    PlaceManipulators();
  }
  if (_Result) NUVSiMuModify3DRepEvent(_Result.get());
}

void NUVSiLaSectionEditor::SwitchBoxStyle(int on) {
  if (!_Plane) return;
  if (on) {
    _Plane->SetSectionStyle(3);
    SetChecked("SectionOnePlane", false, 0);
    SetChecked("SectionSlice", false, 0);
    CreateThicknessManipulator();
  } else {
    _Plane->SetSectionStyle(1);
    SetChecked("SectionOnePlane", true, 0);
    DestroyThicknessManipulator();
  }
  NUVSiMuModify3DRepEvent(_Plane.get());
  UpdateFeature(_Plane.get());
  AttachPlaneRepToManipulators();
  PlaceManipulators();
}

// Handles come off first and go back on in CutModeEvents, so every path after this detach has to
// reach that call.
void NUVSiLaSectionEditor::SwitchSectionCut(int on) {
  if (!_Plane) return;
  DetachPlaneRepFromManipulators();
  const bool frozen = _Result && _Result->GetFreezeMode() == 1;
  if (!on) {
    _Plane->Set3DCutMode(0);
    // With a frozen result, the plane is brought up to date and its thickness and size are applied
    // again once the cut is off.
    if (frozen) {
      UpdatePlane();
      ApplyThicknessToPlane();
      ApplySizeToPlane();
    }
    if (FlippedViewEnv()) {
      _FlippedViewWanted = 1;
      UpdateAfterMatrixChange();
      _FlippedViewWanted = 0;
    }
  } else {
    _Plane->Set3DCutMode(1);
    std::unique_ptr<NUVMathAxis> a(_Plane->GetPosition());
    NUVMathVector U = a ? a->GetFirstDirection() : NUVMathVector(1, 0, 0);
    NUVMathVector V = a ? a->GetSecondDirection() : NUVMathVector(1, 0, 0);
    NUVMathVector N = a ? a->GetThirdDirection() : NUVMathVector(1, 0, 0);
    const NUVMathPoint O = a ? a->GetOrigin() : NUVMathPoint(0, 0, 0);
    NUV3DViewer* viewer = GetViewer3D();
    NUV3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
    const bool single = _Plane->GetSectionStyle() == 1;
    const NUVMathVector S = vp ? vp->GetSightDirection() : NUVMathVector(0, 0, 0);
    // Only a single plane is turned to the view; slices and boxes keep their direction. With N =
    // (0,0,1), U = (1,0,0), V = (0,1,0) and a sight of (0,0,-1), the dot product is -1, so N
    // becomes (0,0,-1) and U (-1,0,0), and U x V still equals N.
    if (vp && single) {
      if (S.Dot(N) < 0) {
        // Half a turn about V: the frame stays right-handed.
        N = N * -1.0, U = U * -1.0;
        _FlipInProgress = 1;
      } else if (FlippedViewEnv()) {
        _FlippedViewWanted = 1;
      }
    }
    U = UnitOr(U), V = UnitOr(V), N = UnitOr(N);
    _Plane->SetPosition(NUVMathAxis(O, U, V, N), 0);
    const NUV4x4Matrix M(U, V, N, O);
    // The reference frame is tested against the sight with its own normal, since it can differ
    // from the plane's position. It must be turned before the three calls that follow it.
    if (frozen && _ReferenceMatrix) {
      NUVMathVector ru, rv, rn;
      NUVMathPoint ro;
      _ReferenceMatrix->GetComponents(ru, rv, rn, ro);
      if (vp && single && S.Dot(rn) < 0) ru = ru * -1.0, rn = rn * -1.0;
      *_ReferenceMatrix = NUV4x4Matrix(ru, rv, rn, ro);
      UpdatePlane();
      ApplyThicknessToPlane();
      ApplySizeToPlane();
    } else {
      SetPlaneMatrix(&M);
      SetPlaneMatrices(M);
    }
    // Both flags are requests for this one update; left set, they would also affect later matrix
    // changes.
    if (_FlippedViewWanted || _FlipInProgress) {
      UpdateAfterMatrixChange();
      _FlippedViewWanted = _FlipInProgress = 0;
    }
  }
  CutModeEvents();
  ClashResultEvents(1);
}

void NUVSiLaSectionEditor::SwitchSectionMask(int on) {
  if (!_Plane) return;
  DetachPlaneRepFromManipulators();
  // Cut and mask share one mode value, 1 for the cut and 2 for the mask, so turning either on
  // replaces the other and turning either off clears both.
  _Plane->Set3DCutMode(on ? 2 : 0);
  CutModeEvents();
}

void NUVSiLaSectionEditor::CutModeEvents() {
  if (!_Plane) return;
  NUVSiMuModifyModelEvent(_Plane.get(), nullptr);
  NUVSiMuModify3DRepEvent(_Plane.get());
  // The result is redrawn only for a single plane with volume cut mode 0.
  if (_Result && _Plane->GetVolumeCutMode() == 0 && _Plane->GetSectionStyle() == 1)
    NUVSiMuModify3DRepEvent(_Result.get());
  AttachPlaneRepToManipulators();
  PlaceManipulators();
}

void NUVSiLaSectionEditor::ShowGrid(int on) {
  if (!_Result) return;
  if (on == 1) {
    if (!_SectionViewer) {
      // Nothing to show the grid in: the buttons go back, the result keeps its grid mode.
      SetChecked("SectionGrid", false, 0);
      SetChecked("SectionGridEditor", false, 0);
      return;
    }
    _SectionViewer->DisplayGrid(1);
    UpdateSectionGrid();
    _Result->SetResultMode2(1, 1);
    return;
  }
  if (_SectionViewer) {
    // The close subscription is dropped before the grid goes off, so that step cannot call
    // OnGridOptionClosed.
    if (_GridOptionDialog) {
      RemoveAnalyseNotificationCB(_SectionViewer, _SectionViewer->GetGridOptionCloseNotification());
      _GridOptionDialog = nullptr;
    }
    _SectionViewer->DisplayGrid(0);
  }
  // Unlike switching on, switching off is recorded in the result even when no section window
  // exists.
  _Result->SetResultMode2(0, 1);
  SetChecked("SectionGridEditor", false, 0);
}

void NUVSiLaSectionEditor::ShowGridEditor(int on) {
  if (!_Result || !_SectionViewer) return;
  NUVNotification* closed = _SectionViewer->GetGridOptionCloseNotification();
  if (on == 1) {
    _GridOptionDialog = _SectionViewer->DisplayGrid(2);
    if (FindDialog("SectionGrid")) {
      SetChecked("SectionGrid", true, 0);
      _Result->SetResultMode2(1, 0);
    }
    // Once: a second request must not call the close handler twice.
    RemoveAnalyseNotificationCB(_SectionViewer, closed);
    // Without a close notification the options dialog still opens, but nothing reports its
    // closing. The handler captures the editor, so the subscription must not outlive it.
    if (closed)
      _GridOptionCB = AddAnalyseNotificationCB(
          _SectionViewer, closed,
          [this](NUVBaseUnknown*, NUVNotification*, void*) { OnGridOptionClosed(); });
    UpdateSectionGrid();
    return;
  }
  RemoveAnalyseNotificationCB(_SectionViewer, closed);
  _GridOptionDialog = nullptr;
  // Leaving the options goes back to the plain grid of ShowGrid, so the grid itself stays
  // displayed.
  _SectionViewer->DisplayGrid(1);
}
