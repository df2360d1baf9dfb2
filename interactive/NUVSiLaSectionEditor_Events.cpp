// The editor's dialog events: one handler for its buttons, check buttons and normal radios.
#include <cmath>
#include <cstring>
#include <memory>

#include "NUVDlgControls.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVRep.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuMovePanel.h"

namespace {
// Turns what the user does in the dialog into changes of the section viewer, the plane and the
// result. SubscribeControls sends the controls' notifications to OnDialogNotification, which picks
// the action by the sender's name and checked state. The style buttons share ApplyStyleRule, where
// _InStyleRule stops re-entry and a fill rule follows the change of style. Plane commands read the
// current axis and write a new one back with SetPosition; Unit gives the X direction in place of
// one whose length is zero or not finite.
NUVMathVector Unit(const NUVMathVector& v) {
  const double n2 = v.x * v.x + v.y * v.y + v.z * v.z;
  if (n2 == 1.0) return v;
  const double n = std::sqrt(n2);
  if (!(n > 0) || !std::isfinite(n)) return NUVMathVector(1, 0, 0);
  return NUVMathVector(v.x / n, v.y / n, v.z / n);
}
}  // namespace

// Null covers both a control missing from the layout and one without a checked state, so callers
// need a single test.
NUVDlgStateControl* NUVSiLaSectionEditor::Toggle(const char* name) const {
  return dynamic_cast<NUVDlgStateControl*>(FindDialog(name));
}

// Looks the controls up as they are now, so the layout must be built first. Names the current
// layout lacks are skipped: Lock2DView is in the plain table alone, SectionMask in the tabbed one
// alone.
void NUVSiLaSectionEditor::SubscribeControls() {
  const char* const checks[] = {
      "NewViewer",       "Lock2DView",      "SectionFilled",   "Section3DCut",  "SectionMask",
      "SectionOnePlane", "SectionSlice",    "SectionClippBox", "SectionGrid",   "SectionGridEditor",
      "PositionTarget",  "Position3Points", "PositionEditor",  "ClashDetection"};
  const char* const pushes[] = {"RotateViewRight", "RotateViewLeft", "SwapViewHoriz",
                                "SwapViewVertic",  "PositionReset",  "PositionInvert"};
  const char* const radios[] = {"PlaneNormaleX", "PlaneNormaleY", "PlaneNormaleZ"};
  auto handler = [this](NUVBaseUnknown* s, NUVNotification* n, void*) {
    OnDialogNotification(dynamic_cast<NUVDialog*>(s), n);
  };
  for (const char* c : checks)
    if (NUVDialog* d = FindDialog(c))
      AddAnalyseNotificationCB(d, "NUVDlgChkBModifyNotification", handler);
  for (const char* c : pushes)
    if (NUVDialog* d = FindDialog(c))
      AddAnalyseNotificationCB(d, "NUVDlgPushBActivateNotification", handler);
  for (const char* c : radios)
    if (NUVDialog* d = FindDialog(c))
      AddAnalyseNotificationCB(d, "NUVDlgRadBModifyNotification", handler);
}

// A sender that is no state control gives on = false, which the push button branches ignore; a
// name without a branch does nothing.
void NUVSiLaSectionEditor::OnDialogNotification(NUVDialog* sender, NUVNotification* n) {
  if (!sender || !n) return;
  const std::string name = sender->GetName().str();
  auto* toggle = dynamic_cast<NUVDlgStateControl*>(sender);
  const bool on = toggle && toggle->IsChecked();
  if (name == "NewViewer") {
    OpenSectionViewer(on ? 1 : 0);
  } else if (name == "Lock2DView") {
    if (_SectionViewer) _SectionViewer->Lock2DView(on ? 1 : 0);
  } else if (name == "SectionFilled") {
    if (_SectionViewer) ApplyFillMode(on ? 1 : 0);
  } else if (name == "ClashDetection") {
    ApplyResultDisplayOption();
  } else if (name == "RotateViewRight" || name == "RotateViewLeft" || name == "SwapViewHoriz" ||
             name == "SwapViewVertic") {
    // Turns are positive and swaps negative. The last value needs no test, since the outer
    // condition lets in just four names.
    TurnSectionView(name == "RotateViewRight"  ? 2
                    : name == "RotateViewLeft" ? 1
                    : name == "SwapViewHoriz"  ? -2
                                               : -1);
  } else if (name == "Section3DCut") {
    if (on) {
      // Cut and mask exclude each other, so the mask's button and its effect both go before the
      // cut starts; the mask branch mirrors this.
      SetChecked("SectionMask", false, 0);
      SwitchSectionMask(0);
      SwitchSectionCut(1);
    } else {
      SwitchSectionCut(0);
    }
  } else if (name == "SectionMask") {
    if (on) {
      SetChecked("Section3DCut", false, 0);
      SwitchSectionCut(0);
      SwitchSectionMask(1);
    } else {
      SwitchSectionMask(0);
    }
  } else if (name == "SectionGrid") {
    ShowGrid(on ? 1 : 0);
  } else if (name == "SectionGridEditor") {
    ShowGridEditor(on ? 1 : 0);
  } else if (name == "PositionEditor") {
    ToggleMovePanel();
  } else if ((name == "SectionOnePlane" || name == "SectionSlice" || name == "SectionClippBox") &&
             FindDialog("SectionStyleIconBox")) {
    ApplyStyleRule(name == "SectionOnePlane" ? 1 : name == "SectionSlice" ? 2 : 3, on);
  } else if (name == "PositionReset") {
    ResetPosition();
  } else if (name == "PositionTarget") {
    if (on) {
      AttachProductSelectors(1);
      // One placement mode at a time: the three-point one leaves through its own handler.
      if (auto* three = Toggle("Position3Points"); three && three->IsChecked())
        three->SetState(NUVDlgUncheck, 1);
    } else {
      AttachProductSelectors(0);
      if (NUVRep* rep = _Plane ? _Plane->GetRep() : nullptr) rep->SetPickMode(0);
      _ActiveTargetArrow = 1;
    }
  } else if (name == "PositionInvert") {
    InvertPlane();
  } else if (dynamic_cast<NUVDlgRadBModifyNotification*>(n) && on &&
             name.rfind("PlaneNormale", 0) == 0) {
    // The last letter gives the index: PlaneNormaleZ yields 'Z' - 'X' + 1 = 3. The on test above
    // drops a radio that is being turned off.
    SetPlaneNormal(name.back() - 'X' + 1);
  }
}

// The three style buttons act as one group. Turning the others off notifies them, and their
// handlers would run the rule again inside this one: the guard lets the outer call decide.
void NUVSiLaSectionEditor::ApplyStyleRule(int style, bool on) {
  if (_InStyleRule) return;
  // Each return from here on must clear the flag, or later style clicks would stop at the test
  // above.
  _InStyleRule = true;
  SetChecked("Section3DCut", false, 1);
  SetChecked("SectionMask", false, 1);
  SetSensitive("SectionMask", style == 3 && on);
  auto thicknessField = [this](int sensitive) {
    if (_MovePanel) _MovePanel->SetThSensitivity(sensitive);
  };
  if (style == 1) {
    if (!on) {
      SetChecked("SectionOnePlane", true, 0);  // the single plane stays chosen
      _InStyleRule = false;
      return;
    }
    // Read before the buttons are cleared below, as the style to leave would otherwise be lost.
    const bool wasSlice = IsOn("SectionSlice"), wasBox = IsOn("SectionClippBox");
    SetChecked("SectionSlice", false, 0);
    SetChecked("SectionClippBox", false, 0);
    thicknessField(0);
    // A box is left through SwitchBoxStyle alone. The plane's own style is asked too, so a plane
    // still at style 2 is switched back even when neither button was checked.
    if (wasBox)
      SwitchBoxStyle(0);
    else if (wasSlice || (_Plane && _Plane->GetSectionStyle() != 1))
      SwitchSliceStyle(0);
    FillRuleSinglePlane();
  } else if (on) {
    thicknessField(1);
    if (style == 2)
      SwitchSliceStyle(1);
    else
      SwitchBoxStyle(1);
    FillRuleSliceOrBox();
  } else {
    thicknessField(0);
    if (style == 2)
      SwitchSliceStyle(0);
    else
      SwitchBoxStyle(0);
    FillRuleSinglePlane();
  }
  _InStyleRule = false;
}

// The stored setting works in reverse: 0, which also stands when there is no repository, turns
// filling on, and another value turns it off. Without a result just the button's sensitivity can
// change.
void NUVSiLaSectionEditor::FillRuleSinglePlane() {
  auto* filled = Toggle("SectionFilled");
  auto* viewer = Toggle("NewViewer");
  if (filled && viewer && viewer->IsChecked()) filled->SetSensitivity(NUVDlgEnable);
  if (!_Result) return;
  int setting = 0;
  if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository"))
    repo->ReadSetting("SectionFilled", &setting, 1);
  if (setting == 0) {
    if (filled) filled->SetState(NUVDlgCheck, 1);
    _Result->SetFillMode(1);
  } else {
    _Result->SetFillMode(0);
    if (filled) filled->SetState(NUVDlgUncheck, 1);
  }
}

void NUVSiLaSectionEditor::FillRuleSliceOrBox() {
  if (auto* filled = Toggle("SectionFilled")) {
    filled->SetState(NUVDlgUncheck, 1);
    filled->SetSensitivity(NUVDlgDisable);
  }
  if (_Result) _Result->SetFillMode(0);
}

// Turns the plane half round about its second direction, with the origin kept. Negating two of the
// three directions preserves handedness: (1,0,0), (0,1,0), (0,0,1) becomes (-1,0,0), (0,1,0),
// (0,0,-1).
void NUVSiLaSectionEditor::InvertPlane() {
  if (!_Plane) return;
  std::unique_ptr<NUVMathAxis> axis(_Plane->GetPosition());
  if (!axis) return;
  const NUVMathVector u = axis->GetFirstDirection(), n = axis->GetThirdDirection();
  NUVMathAxis flipped(axis->GetOrigin(), Unit(NUVMathVector(-u.x, -u.y, -u.z)),
                      axis->GetSecondDirection(), Unit(NUVMathVector(-n.x, -n.y, -n.z)));
  _Plane->SetPosition(flipped, 1);
}

void NUVSiLaSectionEditor::SetPlaneNormal(int axisIndex) {
  if (!_Plane || axisIndex < 1 || axisIndex > 3) return;
  std::unique_ptr<NUVMathAxis> axis(_Plane->GetPosition());
  const NUVMathPoint origin = axis ? axis->GetOrigin() : NUVMathPoint(0, 0, 0);
  // Each row holds the first, second and third direction; the third is the normal and equals the
  // cross product of the other two. In the second row, (-1,0,0) x (0,0,1) = (0,1,0).
  static const double kDirs[3][9] = {
      {0, 1, 0, 0, 0, 1, 1, 0, 0}, {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}};
  const double* d = kDirs[axisIndex - 1];
  _Plane->SetPosition(NUVMathAxis(origin, NUVMathVector(d[0], d[1], d[2]),
                                  NUVMathVector(d[3], d[4], d[5]), NUVMathVector(d[6], d[7], d[8])),
                      1);
}
