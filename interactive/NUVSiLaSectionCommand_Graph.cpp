// States, agents and transitions of the section command.
#include "NUVDlgControls.h"
#include "NUVISpecObject.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"

void NUVSiLaSectionCommand::BuildGraph() {
  if (_Refused) return;
  _Editor = new NUVSiLaSectionEditor(this, _Plane.get());
  if (_Plane) _PlaneInNoShow = _Plane->GetHideShowState();
  if (!_Editor->IsValid()) {
    // The engine runs the end (Cancel) once; no explicit Cancel here.
    RequestDelayedDestruction();
    return;
  }
  _CreatedPlane = _Editor->HasCreatedPlane();
  NUVISiSectionPlane_var plane;
  NUVISiSectionResult_var result;
  _Editor->GetPlaneAndResult(plane, result);
  _Plane = plane;
  _Result = result;
  CurrentSectionPlane = _Plane;
  CurrentSectionResult = _Result;
  StartHistory();
  _Editor->SetVisibility(NUVDlgShow);

  _OKAgent = new NUVDialogAgent("OKAgent");
  _OKAgent->AcceptOnNotify(_Editor, _Editor->GetDiaOKNotification());
  _CancelAgent = new NUVDialogAgent("CancelAgent");
  _CancelAgent->AcceptOnNotify(_Editor, _Editor->GetDiaCANCELNotification());
  _CancelAgent->AcceptOnNotify(_Editor, _Editor->GetWindCloseNotification());
  NUVDialogState* state0 = GetInitialState("state0");
  state0->AddDialogAgent(_OKAgent);
  state0->AddDialogAgent(_CancelAgent);
  // The states hold the agents from here on.
  _OKAgent->Release();
  _CancelAgent->Release();
  // Agents of the editor's check and radio buttons, made only when the editor has the control.
  auto controlAgent = [this, state0](const char* name, const char* control) -> NUVDialogAgent* {
    auto* c = dynamic_cast<NUVDlgStateControl*>(_Editor->FindDialog(control));
    if (!c) return nullptr;
    auto* agent = new NUVDialogAgent(name);
    agent->AcceptOnNotify(c, dynamic_cast<NUVDlgRadioButton*>(c) ? "NUVDlgRadBModifyNotification"
                                                                 : "NUVDlgChkBModifyNotification");
    state0->AddDialogAgent(agent);
    agent->Release();
    return agent;
  };
  _ClashDetectionAgent = controlAgent("ClashDetectionAgent", "ClashDetection");
  if (_Editor->IsPlainLayout()) {
    _FreezeAgent = controlAgent("FreezeAgent", "FreezeBut");
    _UpdateModeAgent = controlAgent("UpdateModeAgent", "AutoUpdate");
  } else if (_Editor->FindDialog("AutoUpdate") && _Editor->FindDialog("ManualUpdate") &&
             _Editor->FindDialog("FreezeBut")) {
    // The update mode does not depend on the export controls: one agent for the three radios.
    _UpdateModeAgent = new NUVDialogAgent("UpdateModeAgent");
    for (const char* radio : {"AutoUpdate", "ManualUpdate", "FreezeBut"})
      _UpdateModeAgent->AcceptOnNotify(_Editor->FindDialog(radio), "NUVDlgRadBModifyNotification");
    state0->AddDialogAgent(_UpdateModeAgent);
    _UpdateModeAgent->Release();
  }
  if (_UpdateModeAgent)
    AddTransition(state0, state0, IsOutputSetCondition(_UpdateModeAgent),
                  Action(&NUVSiLaSectionCommand::OnUpdateModeChange));
  if (_ClashDetectionAgent)
    AddTransition(state0, state0, IsOutputSetCondition(_ClashDetectionAgent),
                  Action(&NUVSiLaSectionCommand::OnClashDetectionChange));
  if (_FreezeAgent)
    AddTransition(state0, state0, IsOutputSetCondition(_FreezeAgent),
                  Action(&NUVSiLaSectionCommand::OnFreezeCheckChange));
  BuildPlacementGraph(state0);
  AddTransition(state0, nullptr, IsOutputSetCondition(_OKAgent),
                Action(&NUVSiLaSectionCommand::ValidateSection));
  AddTransition(state0, nullptr, IsOutputSetCondition(_CancelAgent),
                Action(&NUVSiLaSectionCommand::CancelSection));
}

namespace {
bool IsOn(NUVDialog* editor, const char* name) {
  auto* c = dynamic_cast<NUVDlgStateControl*>(editor ? editor->FindDialog(name) : nullptr);
  return c && c->IsChecked();
}

// "ClashDetection" becomes sensitive for a filled result shown in a section window.
void AllowClashDetection(NUVDialog* editor, NUVISiSectionResult* result) {
  NUVDialog* clash = editor->FindDialog("ClashDetection");
  if (clash && result && result->GetFillMode() != 0 && result->GetResultMode3() != 0)
    clash->SetSensitivity(NUVDlgEnable);
}
}  // namespace

int NUVSiLaSectionCommand::OnUpdateModeChange(void*) {
  NUVBaseUnknown* sender = _UpdateModeAgent ? _UpdateModeAgent->GetValue() : nullptr;
  if (_UpdateModeAgent) _UpdateModeAgent->InitializeAcquisition();
  if (!_Editor || !_Plane) return 1;
  NUVISiSectionResult_var r = _Plane->GetSectionResult();
  if (_Editor->IsPlainLayout()) {
    if (IsOn(_Editor, "AutoUpdate")) {
      _Plane->SetUpdateMode(1);
      AllowClashDetection(_Editor, r.get());
    } else {
      _Plane->SetUpdateMode(0);
    }
    return 1;
  }
  // A radio group notifies the buttons going off before the one going on: only the one going
  // on tells the new mode, so the others are let pass.
  auto* radio = dynamic_cast<NUVDlgRadioButton*>(sender);
  if (radio && !radio->IsChecked()) return 1;
  const bool automatic = IsOn(_Editor, "AutoUpdate");
  const bool manual = IsOn(_Editor, "ManualUpdate");
  if (automatic || manual) {
    if (r && r->GetFreezeMode() == 1) r->SetFreezeMode(0);
    AllowClashDetection(_Editor, r.get());
    if (_Plane->GetUpdateMode() == 2)
      if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
    _Plane->SetUpdateMode(automatic ? 1 : 0);
    return 1;
  }
  if (_Plane->GetUpdateMode() != 2) _Plane->SetUpdateMode(0);
  if (NUVDialog* clash = _Editor->FindDialog("ClashDetection");
      clash && clash->GetSensitivity() == NUVDlgEnable) {
    clash->SetSensitivity(NUVDlgDisable);
    if (auto* c = dynamic_cast<NUVDlgStateControl*>(clash)) c->SetState(NUVDlgUncheck, 0);
  }
  if (r) r->SetFreezeMode(1);
  return 1;
}

int NUVSiLaSectionCommand::OnFreezeCheckChange(void*) {
  if (_FreezeAgent) _FreezeAgent->InitializeAcquisition();
  if (!_Editor || !_Plane) return 1;
  NUVISiSectionResult_var r = _Plane->GetSectionResult();
  if (!r || !_Editor->FindDialog("FreezeBut")) return 1;
  const bool on = IsOn(_Editor, "FreezeBut");
  if (on) AllowClashDetection(_Editor, r.get());
  r->SetFreezeMode(on ? 1 : 0);
  if (!on) AllowClashDetection(_Editor, r.get());
  return 1;
}

int NUVSiLaSectionCommand::OnClashDetectionChange(void*) {
  if (_ClashDetectionAgent) _ClashDetectionAgent->InitializeAcquisition();
  return 1;
}
