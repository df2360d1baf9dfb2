// States, agents and transitions of the section command.
#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVIModelEvents.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVMsgCatalog.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaFillList.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVVisProperties.h"
#include "NUVVisuNotifications.h"

void NUVSiLaSectionCommand::BuildGraph() {
  if (_Refused) return;
  StartHistory();
  _Editor = new NUVSiLaSectionEditor(this, _Plane.get());
  if (_Plane) _PlaneWasShown = _Plane->GetPlaneModeVisu() != 0;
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
  KeepSectionInHistory();
  _Editor->SetVisibility(NUVDlgShow);
  SetUpImmersiveMode();

  // Agents, in the order the states hold them.
  if (_Immersive) {
    _ActivateAgent = MakeAgent("ActivateAgent");
    _ActivateAgent->AcceptOnNotify(nullptr, "NUVActivate");
  }
  _OKAgent = MakeAgent("OKAgent");
  _OKAgent->AcceptOnNotify(_Editor, _Editor->GetDiaOKNotification());
  _CancelAgent = MakeAgent("CancelAgent");
  _CancelAgent->AcceptOnNotify(_Editor, _Editor->GetDiaCANCELNotification());
  _CancelAgent->AcceptOnNotify(_Editor, _Editor->GetWindCloseNotification());
  _ClashDetectionAgent = ControlAgent("ClashDetectionAgent", "ClashDetection");
  if (_Editor->IsPlainLayout()) {
    _FreezeAgent = ControlAgent("FreezeAgent", "FreezeBut");
    _UpdateModeAgent = ControlAgent("UpdateModeAgent", "AutoUpdate");
  } else if (_Editor->FindDialog("AutoUpdate") && _Editor->FindDialog("ManualUpdate") &&
             _Editor->FindDialog("FreezeBut")) {
    // The update mode does not depend on the export controls: one agent for the three radios.
    _UpdateModeAgent = MakeAgent("UpdateModeAgent");
    for (const char* radio : {"AutoUpdate", "ManualUpdate", "FreezeBut"})
      _UpdateModeAgent->AcceptOnNotify(_Editor->FindDialog(radio), "NUVDlgRadBModifyNotification");
  }
  _ActiveAgent = MakeAgent("ActiveAgent");
  _ActiveAgent->AcceptOnNotify(_Editor, _Editor->GetActiveNotification());

  NUVDialogState* state0 = GetInitialState("state0");
  for (NUVDialogAgent* a : {_OKAgent, _CancelAgent, _ActiveAgent, _UpdateModeAgent,
                            _ClashDetectionAgent, _FreezeAgent, _ActivateAgent})
    if (a) state0->AddDialogAgent(a);
  NUVDialogState* select = AddDialogState("selectActive");
  select->SetMessage(NUVMsg::BuildMessage("NUVSiLaSectionCommand", "ProdSelState"));
  for (NUVDialogAgent* a :
       {_ActiveAgent, _OKAgent, _CancelAgent, _UpdateModeAgent, _ClashDetectionAgent, _FreezeAgent})
    if (a) select->AddDialogAgent(a);

  // The editor's activation of its product list toggles between the two states; in
  // "selectActive" the list takes a chosen list.
  AddTransition(state0, select, IsOutputSetCondition(_ActiveAgent),
                Action(&NUVSiLaSectionCommand::OnEditorActive));
  AddTransition(select, state0, IsOutputSetCondition(_ActiveAgent),
                Action(&NUVSiLaSectionCommand::OnEditorActive));
  if (NUVSiLaFillList* list = _Editor->GetFillList())
    if (NUVPathElementAgent* agent = list->GetSelectionAgent()) {
      select->AddDialogAgent(agent);
      AddCSOClient(agent);
      AddTransition(select, select, IsOutputSetCondition(agent),
                    Action([list] { return list->TakeSelection(); }));
    }
  // The publish and export agents and their transitions.
  BuildExportGraph(state0);
  AddExportAgents(select);
  AddExportTransitions(select);
  if (_UpdateModeAgent)
    for (NUVDialogState* s : {state0, select})
      AddTransition(s, s, IsOutputSetCondition(_UpdateModeAgent),
                    Action(&NUVSiLaSectionCommand::OnUpdateModeChange));
  // Placement by picked geometry, from "state0" and from "selectActive".
  BuildPlacementGraph(state0);
  if (_Position3PointsAgent && _Position3PointState1) {
    select->AddDialogAgent(_Position3PointsAgent);
    AddTransition(select, _Position3PointState1, IsOutputSetCondition(_Position3PointsAgent),
                  Action(&NUVSiLaSectionCommand::StartPosition3Points));
  }
  // The export buttons act while the first two geometries are awaited.
  for (NUVDialogState* s : {_Position3PointState1, _Position3PointState2})
    if (s) AddExportAgents(s), AddExportTransitions(s);
  if (_ClashDetectionAgent)
    for (NUVDialogState* s : {state0, select})
      AddTransition(s, s, IsOutputSetCondition(_ClashDetectionAgent),
                    Action(&NUVSiLaSectionCommand::OnClashDetectionChange));
  if (_FreezeAgent)
    for (NUVDialogState* s : {state0, select})
      AddTransition(s, s, IsOutputSetCondition(_FreezeAgent),
                    Action(&NUVSiLaSectionCommand::OnFreezeCheckChange));
  if (_ActivateAgent)
    AddTransition(state0, state0, IsOutputSetCondition(_ActivateAgent),
                  Action(&NUVSiLaSectionCommand::OnImmersiveActivate));
  for (NUVDialogState* s : {state0, select}) {
    AddTransition(s, nullptr, IsOutputSetCondition(_OKAgent),
                  Action(&NUVSiLaSectionCommand::ValidateSection));
    AddTransition(s, nullptr, IsOutputSetCondition(_CancelAgent),
                  Action(&NUVSiLaSectionCommand::CancelSection));
  }
}

// The command's agents: the states hold them, the command keeps a plain pointer.
NUVDialogAgent* NUVSiLaSectionCommand::MakeAgent(const char* name) {
  auto* agent = new NUVDialogAgent(name);
  _Agents.emplace_back(NUVVar<NUVDialogAgent>::Adopt(agent));
  return agent;
}

// The agent of one of the editor's check or radio buttons; null when the editor has no such
// control.
NUVDialogAgent* NUVSiLaSectionCommand::ControlAgent(const char* name, const char* control) {
  auto* c = dynamic_cast<NUVDlgStateControl*>(_Editor->FindDialog(control));
  if (!c) return nullptr;
  NUVDialogAgent* agent = MakeAgent(name);
  agent->AcceptOnNotify(c, dynamic_cast<NUVDlgRadioButton*>(c) ? "NUVDlgRadBModifyNotification"
                                                               : "NUVDlgChkBModifyNotification");
  return agent;
}

// Immersive review: the editor stays hidden, the plane is handled by the manipulation
// controller, and the end of the command keeps the section.
void NUVSiLaSectionCommand::SetUpImmersiveMode() {
  const std::string argument = _HeaderArgument.str();
  if (argument != "W6_SECTION" && argument != "W6_SECTION_KEEPCUT") return;
  if (nuv_orv::CurrentWorkbenchName() != "NUVZEBImmersiveReview") return;
  _Immersive = 1;
  _Editor->SetEditorMode(1);
  _Editor->SetVisibility(NUVDlgHide);
  _Editor->AddPlaneToManipController();
  if (NUVCommandHeader* target = NUVCommandHeader::GetHeaderFromList("QORTAruVRTargetHdr", 1))
    target->BecomeAvailable();
  _KeepCut = _HeaderArgument.str() == "W6_SECTION_KEEPCUT" ? 1 : 0;
}

int NUVSiLaSectionCommand::OnEditorActive(void*) {
  if (_ActiveAgent) _ActiveAgent->InitializeAcquisition();
  return 1;
}

int NUVSiLaSectionCommand::OnImmersiveActivate(void*) {
  if (_Editor) _Editor->AddPlaneToManipController();
  if (_ActivateAgent) _ActivateAgent->InitializeAcquisition();
  return 1;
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
