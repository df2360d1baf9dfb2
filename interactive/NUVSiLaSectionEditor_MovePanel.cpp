// The move panel: the plane placed and sized by typed values.
#include <cmath>
#include <memory>

#include "NUVDlgControls.h"
#include "NUVINavigateObject.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuMovePanel.h"

namespace {

// The typed frame made sound: unit normal as typed, first direction made perpendicular to it,
// second direction completing a right-handed frame. False for a zero, non-finite or parallel
// pair, which no frame can come from.
bool SoundFrame(const NUV4x4Matrix& typed, NUV4x4Matrix& out) {
  NUVMathVector u, v, n;
  NUVMathPoint o;
  typed.GetComponents(u, v, n, o);
  for (double x : {u.x, u.y, u.z, v.x, v.y, v.z, n.x, n.y, n.z, o.x, o.y, o.z})
    if (!std::isfinite(x)) return false;
  const double typedLength = u.Norm();
  if (n.Normalize() != 0 || !(typedLength > 0)) return false;
  u = u - n * u.Dot(n);
  if (!(u.Norm() > 1e-9 * typedLength) || u.Normalize() != 0) return false;
  const NUVMathVector w = n.Cross(u);
  out = NUV4x4Matrix(u, w, n, o);
  return true;
}

}  // namespace

void NUVSiLaSectionEditor::ToggleMovePanel() {
  if (_MovePanel) {
    _MovePanel->SetVisibility(_MovePanel->GetVisibility() != NUVDlgHide ? NUVDlgHide : NUVDlgShow);
    return;
  }
  if (!_Plane) return;
  _MovePanel = new NUVSiMuMovePanel(nullptr);
  _MovePanel->SetFather(this);
  _MovePanel->SetVisibility(NUVDlgShow);
  if (_ObjectName.str().empty())
    if (NUVIAlias_var alias{_Plane.get()}) _ObjectName = alias->GetAlias();
  _MovePanel->SetCurrentObjectName(_ObjectName);
  _MovePanel->SetCurrentObjectSavePos(_SavedPositions.data(), _SavedPositionMarks.data(),
                                      &_SavedPositionCount);
  RefreshAfterPlaneChange();
  // A simple plane has no thickness; the style buttons show the plane's style.
  const bool single = FindDialog("SectionStyleIconBox") && _Plane->GetSectionStyle() == 1;
  _MovePanel->SetThSensitivity(single ? 0 : 1);
  // The close box hides the panel and says so: toggling here would show it again when the
  // panel had already gone.
  AddAnalyseNotificationCB(_MovePanel, _MovePanel->GetWindCloseNotification(),
                           [this](NUVBaseUnknown*, NUVNotification*, void*) {
                             if (_MovePanel) _MovePanel->SetVisibility(NUVDlgHide);
                             OnMovePanelClosed();
                           });
  auto on = [this](void (NUVSiLaSectionEditor::*m)()) {
    return [this, m](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, void*, NUVCallback) {
      (this->*m)();
    };
  };
  _MovePanelCBs = {AddCallback(_MovePanel, NUVSiMuMovePanel::PANEL_NEW_MATRIX(),
                               on(&NUVSiLaSectionEditor::OnPanelNewMatrix)),
                   AddCallback(_MovePanel, NUVSiMuMovePanel::PANEL_NEW_MATRIX2(),
                               on(&NUVSiLaSectionEditor::OnPanelMatrix)),
                   AddCallback(_MovePanel, NUVSiMuMovePanel::PANEL_RESET(),
                               on(&NUVSiLaSectionEditor::OnPanelReset)),
                   AddCallback(_MovePanel, NUVSiMuMovePanel::PANEL_NEW_DIM(),
                               on(&NUVSiLaSectionEditor::OnPanelNewDimensions)),
                   AddCallback(_MovePanel, NUVSiMuMovePanel::PANEL_CLOSED(),
                               on(&NUVSiLaSectionEditor::OnMovePanelClosed))};
}

void NUVSiLaSectionEditor::RefreshAfterPlaneChange() {
  if (_MovePanel && _Plane) {
    _MovePanel->SetCurrentMatrix(_PlaneMatrix);
    _MovePanel->SetCurrentDimensions(_Plane->GetWidth(), _Plane->GetHeight(),
                                     _Plane->GetThickness());
  }
  UpdateSectionGrid();
}

void NUVSiLaSectionEditor::ApplyPanelMatrix(bool save) {
  if (!_MovePanel || !_Plane) return;
  NUV4x4Matrix M;
  if (!SoundFrame(_MovePanel->GetCurrentMatrix(), M)) {
    // Refused: the panel shows the plane's matrix again.
    RefreshAfterPlaneChange();
    return;
  }
  SetPlaneMatrix(&M);
  UpdateAfterMatrixChange();
  if (save) SavePosition(&M);
  if (_Plane->GetDynamicUpdate() == 0)
    if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
  ViewAlignmentStep();
  RefreshAfterPlaneChange();
}

void NUVSiLaSectionEditor::OnPanelNewMatrix() {
  ApplyPanelMatrix(true);
}

void NUVSiLaSectionEditor::OnPanelMatrix() {
  ApplyPanelMatrix(false);
}

void NUVSiLaSectionEditor::OnPanelReset() {
  if (!_Plane || _SavedPositionCount < 1) return;
  const NUV4x4Matrix first = _SavedPositions[0];
  SetPlaneMatrix(&first);
  UpdateAfterMatrixChange();
  ViewAlignmentStep();
  ResetSavedPositions();
  if (_Plane->GetDynamicUpdate() == 0)
    if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
  RefreshAfterPlaneChange();
}

void NUVSiLaSectionEditor::OnPanelNewDimensions() {
  if (!_Plane || !_MovePanel) return;
  const double height = _MovePanel->GetHeight(), width = _MovePanel->GetWidth(),
               thickness = _MovePanel->GetThickness();
  // As a drag would: sizes of 0 or less and a thickness of 0.01 or less are refused.
  const bool sizesOk = std::isfinite(height) && std::isfinite(width) && height > 0 && width > 0;
  const bool thicknessOk = std::isfinite(thickness) && thickness > 0.01;
  if (sizesOk && thicknessOk) {
    DetachPlaneRepFromManipulators();
    _Plane->SetHeight(height, 0);
    _Plane->SetWidth(width, 0);
    _Plane->SetThickness(thickness, 1);
    // The recorded sizes are the ones a frozen result or a cut switch goes back to.
    SetRecordedSizes(height, width, thickness);
    if (_Plane->GetDynamicUpdate() == 0)
      if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
    if (_Result) NUVSiMuModify3DRepEvent(_Result.get());
    AttachPlaneRepToManipulators();
    PlaceManipulators();
  }
  RefreshAfterPlaneChange();
}
