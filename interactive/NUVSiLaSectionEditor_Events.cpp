// The editor's dialog events: one handler for its buttons, check buttons and normal radios.
#include <cmath>
#include <cstring>
#include <memory>

#include "NUVDlgControls.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionEditor.h"

namespace {
NUVMathVector Unit(const NUVMathVector& v) {
  const double n2 = v.x * v.x + v.y * v.y + v.z * v.z;
  if (n2 == 1.0) return v;
  const double n = std::sqrt(n2);
  if (!(n > 0) || !std::isfinite(n)) return NUVMathVector(1, 0, 0);
  return NUVMathVector(v.x / n, v.y / n, v.z / n);
}
}  // namespace

NUVDlgStateControl* NUVSiLaSectionEditor::Toggle(const char* name) const {
  return dynamic_cast<NUVDlgStateControl*>(FindDialog(name));
}

void NUVSiLaSectionEditor::SubscribeControls() {
  const char* const checks[] = {
      "NewViewer",       "Lock2DView",      "SectionFilled",   "Section3DCut", "SectionMask",
      "SectionOnePlane", "SectionSlice",    "SectionClippBox", "SectionGrid",  "SectionGridEditor",
      "PositionTarget",  "Position3Points", "PositionEditor"};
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

void NUVSiLaSectionEditor::OnDialogNotification(NUVDialog* sender, NUVNotification* n) {
  if (!sender || !n) return;
  const std::string name = sender->GetName().str();
  auto* toggle = dynamic_cast<NUVDlgStateControl*>(sender);
  const bool on = toggle && toggle->IsChecked();
  if (name == "Section3DCut") {
    if (on) {
      if (auto* mask = Toggle("SectionMask")) mask->SetState(NUVDlgUncheck, 0);
      if (_Plane) _Plane->Set3DCutMode(1);
    } else if (_Plane && _Plane->Get3DCutMode() == 1) {
      _Plane->Set3DCutMode(0);
    }
  } else if (name == "SectionMask") {
    if (on) {
      if (auto* cut = Toggle("Section3DCut")) cut->SetState(NUVDlgUncheck, 0);
      if (_Plane) _Plane->Set3DCutMode(2);
    } else if (_Plane && _Plane->Get3DCutMode() == 2) {
      _Plane->Set3DCutMode(0);
    }
  } else if ((name == "SectionOnePlane" || name == "SectionSlice" || name == "SectionClippBox") &&
             FindDialog("SectionStyleIconBox")) {
    ApplyStyleRule(name == "SectionOnePlane" ? 1 : name == "SectionSlice" ? 2 : 3, on);
  } else if (name == "PositionInvert") {
    InvertPlane();
  } else if (dynamic_cast<NUVDlgRadBModifyNotification*>(n) && on &&
             name.rfind("PlaneNormale", 0) == 0) {
    SetPlaneNormal(name.back() - 'X' + 1);
  }
}

// The three style buttons act as one group. Turning the others off notifies them, and their
// handlers would run the rule again inside this one: the guard lets the outer call decide.
void NUVSiLaSectionEditor::ApplyStyleRule(int style, bool on) {
  if (_InStyleRule) return;
  _InStyleRule = true;
  if (auto* cut = Toggle("Section3DCut")) cut->SetState(NUVDlgUncheck, 1);
  if (auto* mask = Toggle("SectionMask")) {
    mask->SetState(NUVDlgUncheck, 1);
    mask->SetSensitivity(style == 3 && on ? NUVDlgEnable : NUVDlgDisable);
  }
  auto* plane = Toggle("SectionOnePlane");
  auto* slice = Toggle("SectionSlice");
  auto* box = Toggle("SectionClippBox");
  int applied = 1;
  if (style == 1 && !on) {
    if (plane) plane->SetState(NUVDlgCheck, 0);  // the single plane stays chosen
    _InStyleRule = false;
    return;
  }
  if (style == 1 || !on) {
    if (slice) slice->SetState(NUVDlgUncheck, 1);
    if (box) box->SetState(NUVDlgUncheck, 1);
    if (plane) plane->SetState(NUVDlgCheck, 0);
  } else {
    applied = style;
    if (plane) plane->SetState(NUVDlgUncheck, 1);
    if (auto* other = style == 2 ? box : slice) other->SetState(NUVDlgUncheck, 1);
  }
  if (_Plane) _Plane->SetSectionStyle(applied);
  if (applied == 1)
    FillRuleSinglePlane();
  else
    FillRuleSliceOrBox();
  _InStyleRule = false;
}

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
  static const double kDirs[3][9] = {
      {0, 1, 0, 0, 0, 1, 1, 0, 0}, {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}};
  const double* d = kDirs[axisIndex - 1];
  _Plane->SetPosition(NUVMathAxis(origin, NUVMathVector(d[0], d[1], d[2]),
                                  NUVMathVector(d[3], d[4], d[5]), NUVMathVector(d[6], d[7], d[8])),
                      1);
}
