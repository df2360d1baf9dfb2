// States, agents and transitions of the section command.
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
  AddTransition(state0, nullptr, IsOutputSetCondition(_OKAgent),
                Action(&NUVSiLaSectionCommand::ValidateSection));
  AddTransition(state0, nullptr, IsOutputSetCondition(_CancelAgent),
                Action(&NUVSiLaSectionCommand::CancelSection));
}
