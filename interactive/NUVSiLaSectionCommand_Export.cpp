// The section command's exports: the file dialog of "PublishSection", the dialog of
// "OpenExport" and the export into a picked part ("ExportInExistingPart").
//
// Every failure is told ("Error": the host's save error or "ErreurDocumentSave"); no file is left
// behind and no exported document stays open. "LastPathUsed" keeps the folder of the last
// successful export. The warning about a part loaded for viewing only is a message: the command
// and its section stay as they were.
#include "NUVDlgDialog.h"
#include "NUVDlgOpenExportedSection.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIFmuDialogBox.h"
#include "NUVILinkableObject.h"
#include "NUVIProductInSession.h"
#include "NUVIPrtPart.h"
#include "NUVMsgCatalog.h"
#include "NUVPrdWorkModeServices.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaExportFile.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVStateCommand.h"

namespace {

// Chooses what an export writes: 0 takes the representation, and any other value takes the
// contours. Without a repository, or when the read fails, the answer is 1, so contours are the
// default. The setting is read again at each export, so a change made while the command runs takes
// effect.
int SectionExportType() {
  int kind = 1;
  if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository"))
    if (FAILED(repo->ReadSetting("SectionExportType", &kind, 1))) kind = 1;
  return kind;
}

NUVDialogAgent* NewAgent(const char* name) {
  return new NUVDialogAgent(name);
}

}  // namespace

// Does nothing for an editor without "ExportOptions". It uses _OKAgent and _CancelAgent, so
// BuildGraph has to create those before calling it.
void NUVSiLaSectionCommand::BuildExportGraph(NUVDialogState* state0) {
  if (!_Editor || !_Editor->FindDialog("ExportOptions")) return;
  _PublishBox = NUVVar<NUVIFmuDialogBox>::Adopt(NUVSiLaSectionVisuServices::OnCreatePublishBox());
  // The publish, confirm and open agents are created together or not at all. That is why the
  // helpers that add them to states test each pointer.
  if (_PublishBox) {
    NUVDlgDialog* box = _PublishBox->GetDialog();
    _PublishAgent = NewAgent("PublishAgent");
    if (NUVDialog* b = _Editor->FindDialog("PublishSection"))
      _PublishAgent->AcceptOnNotify(b, "NUVDlgPushBActivateNotification");
    // Cancel and window close feed the same agent as the "PublishSection" button. The box is
    // visible when they arrive, so TogglePublishBox takes its hiding branch.
    _PublishAgent->AcceptOnNotify(box, box->GetDiaCANCELNotification());
    _PublishAgent->AcceptOnNotify(box, box->GetWindCloseNotification());
    // OK needs an agent of its own because it has to run the export, not just toggle the box.
    _ExportConfirmAgent = NewAgent("ExportConfirmAgent");
    _ExportConfirmAgent->AcceptOnNotify(box, box->GetDiaOKNotification());
    _OpenExportAgent = NewAgent("OpenExportAgent");
    if (NUVDialog* b = _Editor->FindDialog("OpenExport"))
      _OpenExportAgent->AcceptOnNotify(b, "NUVDlgPushBActivateNotification");
  }
  _ExportInExistingPartAgent = NewAgent("ExportInExistingPartAgent");
  _ExportInExistingPartAgent->SetBehavior(0x820);
  if (NUVDialog* b = _Editor->FindDialog("ExportInExistingPart"))
    _ExportInExistingPartAgent->AcceptOnNotify(b, "NUVDlgPushBActivateNotification");
  _ExportInExistingPartState = AddDialogState("ExportInExistingPartState");
  {
    NUVMsgCatalog catalog;
    catalog.LoadMsgCatalog("NUVSiLaSectionEditor");
    _ExportInExistingPartState->SetMessage(catalog.GetCatalogMsg("ExportInExistingPartState"));
  }
  _NodeSelectionAgent = new NUVPathElementAgent("NodeSelection");
  // A product stands for the part it instantiates.
  _NodeSelectionAgent->SetOrderedTypeList({"NUVIPrtPart", "NUVIProductInSession"});
  _NodeSelectionAgent->SetBehavior(0x808000);
  AddCSOClient(_NodeSelectionAgent);
  _IndicationAgent = new NUVIndicationAgent("Indication");
  _IndicationAgent->SetMathPlane(NUVMathPlane());
  _IndicationAgent->SetBehavior(0x808000);
  // This has to come before the release loop below: the states must hold the agents before the
  // command gives up its own reference.
  AddExportAgents(state0);
  state0->AddDialogAgent(_ExportInExistingPartAgent);
  _ExportInExistingPartState->AddDialogAgent(_NodeSelectionAgent);
  // These two agents are shared with the other states. MakeAgent keeps their reference in _Agents,
  // so they are absent from the release loop.
  _ExportInExistingPartState->AddDialogAgent(_OKAgent);
  _ExportInExistingPartState->AddDialogAgent(_CancelAgent);
  _ExportInExistingPartState->AddDialogAgent(_IndicationAgent);
  // The states hold the agents from here on.
  for (NUVDialogAgent* a :
       {_PublishAgent, _ExportConfirmAgent, _OpenExportAgent, _ExportInExistingPartAgent,
        static_cast<NUVDialogAgent*>(_NodeSelectionAgent),
        static_cast<NUVDialogAgent*>(_IndicationAgent)})
    if (a) a->Release();
  AddExportTransitions(state0);
  // This transition leaves from state0 alone. The agent is not part of AddExportAgents, so the
  // other states that call it do not offer the export into a part.
  AddTransition(state0, _ExportInExistingPartState,
                IsOutputSetCondition(_ExportInExistingPartAgent),
                Action(&NUVSiLaSectionCommand::EnterExportInExistingPart));
  // One pick makes one export attempt and leads back to state0, even when the part is refused,
  // because the action returns 1 on every path.
  AddTransition(_ExportInExistingPartState, state0, IsOutputSetCondition(_NodeSelectionAgent),
                Action(&NUVSiLaSectionCommand::ExportInExistingPart));
  AddTransition(_ExportInExistingPartState, nullptr, IsOutputSetCondition(_OKAgent),
                Action(&NUVSiLaSectionCommand::ValidateSection));
  AddTransition(_ExportInExistingPartState, nullptr, IsOutputSetCondition(_CancelAgent),
                Action(&NUVSiLaSectionCommand::CancelSection));
}

// BuildGraph also calls this for "selectActive" and the first two placement states, so one agent
// serves several states. Call it together with AddExportTransitions, which supplies the reactions.
void NUVSiLaSectionCommand::AddExportAgents(NUVDialogState* state) {
  for (NUVDialogAgent* a : {_PublishAgent, _OpenExportAgent, _ExportConfirmAgent})
    if (a) state->AddDialogAgent(a);
}

// Source and target are the same state, so exporting does not interrupt a running selection or
// placement.
void NUVSiLaSectionCommand::AddExportTransitions(NUVDialogState* state) {
  if (_PublishAgent)
    AddTransition(state, state, IsOutputSetCondition(_PublishAgent),
                  Action(&NUVSiLaSectionCommand::TogglePublishBox));
  if (_OpenExportAgent)
    AddTransition(state, state, IsOutputSetCondition(_OpenExportAgent),
                  Action(&NUVSiLaSectionCommand::OpenExportedSection));
  if (_ExportConfirmAgent)
    AddTransition(state, state, IsOutputSetCondition(_ExportConfirmAgent),
                  Action(&NUVSiLaSectionCommand::ExportFromPublishBox));
}

int NUVSiLaSectionCommand::TogglePublishBox(void*) {
  // The agent is rearmed before anything else, so that the next click is noticed even when there
  // is no box and the method returns early.
  if (_PublishAgent) _PublishAgent->InitializeAcquisition();
  if (!_PublishBox) return 1;
  if (_PublishBox->GetVisibility() == NUVDlgHide) {
    NUVIFmuDialogBox* box = _PublishBox.get();
    // Name and folder are set at each showing, so they follow the current result and the last
    // successful export. Text typed before the box was hidden is not relied on.
    NUVSiLaSectionVisuServices::GenerateDefaultName(_Result, box);
    NUVString folder;
    NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
    if (!repo || FAILED(repo->ReadSetting("LastPathUsed", &folder, 1))) folder = "";
    _PublishBox->SetFolder(NUVUnicodeString(folder.str().c_str()));
    _PublishBox->SetVisibility(NUVDlgShow);
  } else {
    _PublishBox->SetVisibility(NUVDlgHide);
  }
  return 1;
}

int NUVSiLaSectionCommand::ExportFromPublishBox(void*) {
  if (_ExportConfirmAgent) _ExportConfirmAgent->InitializeAcquisition();
  // ExportRepToFile takes the pointer by reference, so it needs a named variable and cannot be
  // given the result of get() directly.
  NUVIFmuDialogBox* box = _PublishBox.get();
  if (SectionExportType() == 0)
    ExportRepToFile(_Result, box, nullptr, _Editor);
  else
    ExportContoursToFile();
  // The box is hidden whether or not the export succeeded: the export methods return nothing and
  // have already shown their own message.
  if (_PublishBox) _PublishBox->SetVisibility(NUVDlgHide);
  return 1;
}

void NUVSiLaSectionCommand::ExportContoursToFile() {
  NUVIFmuDialogBox* box = _PublishBox.get();
  ExportToFile(_Result, box, nullptr, _Editor, false);
}

void NUVSiLaSectionCommand::ExportRepToFile(NUVISiSectionResult_var result, NUVIFmuDialogBox*& box,
                                            NUVRep* representation, NUVDialog* parent) {
  ExportToFile(result, box, representation, parent, true);
}

// Common path of both file exports: read the target from the box, have the result build a
// document, save it, then remember the folder. Each failure shows one message and returns, so the
// later steps can rely on the earlier ones.
void NUVSiLaSectionCommand::ExportToFile(NUVISiSectionResult_var result, NUVIFmuDialogBox* box,
                                         NUVRep* representation, NUVDialog* parent,
                                         bool asRepresentation) {
  std::string why;
  NUVSiLaExportTarget target;
  if (!NUVSiLaExportTargetFromBox(box, target, why)) {
    NUVSiLaShowExportMessage(parent, "Error", why);
    return;
  }
  // A notice does not stop the export; it is shown before the work starts.
  if (!target.notice.empty()) NUVSiLaShowExportMessage(parent, "Information", target.notice);
  if (!result) {
    NUVSiLaShowExportMessage(parent, "Error", NUVSiLaExportText("ExportNothing"));
    return;
  }
  NUVDocument* document = nullptr;
  HRESULT made = E_FAIL;
  // The drawing type is tested first and wins over asRepresentation. With the setting at 0 and a
  // drawing type chosen, ExportToDrawing still runs.
  if (NUVSiLaIsDrawingType(target.type))
    made = result->ExportToDrawing(document);
  else if (asRepresentation)
    made = result->ExportRepToPart(document, representation);
  else
    made = result->ExportToPart(document);
  if (FAILED(made) || !document) {
    // A failed export may already have created a document. It is removed here because nothing
    // after this return would refer to it.
    if (document) NUVDocumentServices::Remove(document);
    NUVSiLaShowExportMessage(parent, "Error", NUVSiLaExportText("ExportNothing"));
    return;
  }
  // From here on the document is left to NUVSiLaSaveExported; neither branch below touches it
  // again.
  if (!NUVSiLaSaveExported(document, target, true, NUVSiLaExportText("ErreurDocumentSave"), why)) {
    NUVSiLaShowExportMessage(parent, "Error", why);
    return;
  }
  // Only a folder a file was written to is remembered.
  if (NUVSettingRepository* repo =
          NUVSettingRepository::GetRepository("SectioningRepository", 0, 1))
    repo->WriteSetting("LastPathUsed", NUVString(box->GetFolder().str().c_str()), 0);
}

int NUVSiLaSectionCommand::OpenExportedSection(void*) {
  if (_OpenExportAgent) _OpenExportAgent->InitializeAcquisition();
  if (!_Result) {
    NUVSiLaShowExportMessage(_Editor, "Error", NUVSiLaExportText("ExportNothing"));
    return 1;
  }
  // The dialog lives on its own and ends itself; it tells when its result is gone by its OK.
  new NUVDlgOpenExportedSection(nullptr, _Result);
  return 1;
}

int NUVSiLaSectionCommand::EnterExportInExistingPart(void*) {
  if (_ExportInExistingPartAgent) _ExportInExistingPartAgent->InitializeAcquisition();
  return 1;
}

int NUVSiLaSectionCommand::ExportInExistingPart(void*) {
  // The value is taken before the agent is rearmed, since rearming makes it ready for a new pick.
  // The local variable keeps the picked object for the rest of the method.
  NUVBaseUnknown_var picked = _NodeSelectionAgent ? _NodeSelectionAgent->GetValue() : nullptr;
  if (_NodeSelectionAgent) _NodeSelectionAgent->InitializeAcquisition();
  if (_IndicationAgent) _IndicationAgent->InitializeAcquisition();
  // The pick is used up: left in the selection, it would be taken again the next time the
  // state is entered and export into the same part without a new pick.
  NUVGetCSO().Empty();
  if (!picked) return 1;
  NUVBaseUnknown_var part, product;
  // For a product the part comes from its shape. If there is none, part stays null and the
  // document test further down reports "ExportNotAPart".
  if (NUVIProductInSession_var p{picked.get()}) {
    product = picked;
    p->GetShapeOfProduct(part);
  } else {
    part = picked;
  }
  NUVString mode;
  // The work mode is asked for a picked product only. A part picked directly skips this test, and
  // so does a product whose mode cannot be read.
  if (product && SUCCEEDED(NUVPrdWorkModeServices::CurrentWorkMode(product.get(), mode)) &&
      (mode.str() == "VisuMode" || mode.str() == "ProdMode")) {
    NUVSiLaShowExportMessage(_Editor, "Warning", NUVSiLaExportText("PartSelectionInVisu"));
    return 1;
  }
  NUVILinkableObject_var linkable(part.get());
  NUVDocument* document = linkable ? linkable->GetDocument() : nullptr;
  // The null test on the type must come before the comparison, because a std::string must not be
  // built from a null pointer.
  if (!document || !document->GetType() || std::string(document->GetType()) != "NUVPart") {
    NUVSiLaShowExportMessage(_Editor, "Information", NUVSiLaExportText("ExportNotAPart"));
    return 1;
  }
  // A missing result counts as a failure and gives the same message as a failed export. Unlike in
  // ExportToFile, the document belongs to the picked part, so it is neither saved nor removed
  // here.
  const HRESULT hr = !_Result                   ? E_FAIL
                     : SectionExportType() == 0 ? _Result->ExportRepToPart(document, nullptr)
                                                : _Result->ExportToPart(document);
  if (FAILED(hr)) NUVSiLaShowExportMessage(_Editor, "Error", NUVSiLaExportText("ExportNothing"));
  return 1;
}
