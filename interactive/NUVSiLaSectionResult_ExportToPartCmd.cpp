/*
 * Runs a one-state dialog that gathers section results and exports them when the file dialog is
 * confirmed. Picks lead back to the same state and fill _Results; Cancel, close and OK lead to a
 * null state, which ends the command. The filter and ApplyToResult both compare against _Results,
 * so the list stays free of duplicates. The publish box is made in the constructor, shown after a
 * pick, hidden by Cancel or OK and released in the destructor. Export then turns the list into one
 * document and hands it over for saving.
 */
#include "NUVSiLaSectionResult_ExportToPartCmd.h"

#include "NUVDlgDialog.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIFmuDialogBox.h"
#include "NUVOrvRegistration.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaExportFile.h"
#include "NUVSiLaExportToDrawing.h"
#include "NUVSiLaExportToPart.h"
#include "NUVSiLaSectionVisuServices.h"

NUVImplementHostClass(NUVSiLaSectionResult_ExportToPartCmd, NUVSiLaResultCommand);

namespace {
// Results not collected yet: the state is entered again after each pick and offered the same
// selection, which must not be taken twice.
class NewResultFilter : public NUVAcquisitionFilter {
 public:
  // Keeps a reference to the command's list, not a copy, so each Test sees the picks made so far.
  // The list must outlive the filter.
  explicit NewResultFilter(const NUVListValNUVISiSectionResult_var& taken) : taken_(taken) {}
  // Identity is compared through GetImpl, since two interface handles may stand for one object.
  // The list counts from 1, and null entries are passed over.
  bool Test(NUVPathElementAgent*, NUVBaseUnknown* object) override {
    NUVISiSectionResult_var result(object);
    if (!result) return false;
    for (int i = 1; i <= taken_.Size(); ++i)
      if (taken_[i] && taken_[i]->GetImpl() == result->GetImpl()) return false;
    return true;
  }

 private:
  const NUVListValNUVISiSectionResult_var& taken_;
};
}  // namespace

NUVBaseUnknown* fctCreateNUVSiLaSectionResult_ExportToPartCmd() {
  return new NUVSiLaSectionResult_ExportToPartCmd();
}
NUVOrvRegisterCommand(NUVSiLaSectionResult_ExportToPartCmd)

    NUVSiLaSectionResult_ExportToPartCmd::NUVSiLaSectionResult_ExportToPartCmd()
    : NUVSiLaResultCommand("NUVSiLaSectionResult_ExportToPartCmd",
                           "NUVSiLaSectionResult_ExportToPartCmd", "") {
  // May be null; BuildGraph then sets up only the refusing transition.
  _PublishBox = NUVSiLaSectionVisuServices::OnCreatePublishBox();
}

NUVSiLaSectionResult_ExportToPartCmd::~NUVSiLaSectionResult_ExportToPartCmd() {
  // The box destroys its dialog after the current event.
  if (_PublishBox) _PublishBox->Release();
  _PublishBox = nullptr;
}

// The box must exist before this runs, because its dialog supplies the notifications that the two
// agents wait for. Without a state from BuildResultAgent there is no graph at all.
void NUVSiLaSectionResult_ExportToPartCmd::BuildGraph() {
  NUVDialogState* state = BuildResultAgent();
  if (!state) return;
  _Agent->SetFilter(NUVVar<NUVAcquisitionFilter>::Adopt(new NewResultFilter(_Results)).get());
  if (!_PublishBox) {
    // Without a file dialog nothing can be chosen: the first pick ends the command, told why.
    AddTransition(state, nullptr, IsOutputSetCondition(_Agent),
                  Action(&NUVSiLaSectionResult_ExportToPartCmd::RefuseWithoutBox));
    return;
  }
  AddTransition(state, state, IsOutputSetCondition(_Agent),
                Action(&NUVSiLaSectionResult_ExportToPartCmd::Collect));
  NUVDlgDialog* dialog = _PublishBox->GetDialog();
  _CancelAgent = new NUVDialogAgent("CancelAgent");
  // Cancel and the window's close box feed one agent, so both end in CancelBox.
  _CancelAgent->AcceptOnNotify(dialog, dialog->GetDiaCANCELNotification());
  _CancelAgent->AcceptOnNotify(dialog, dialog->GetWindCloseNotification());
  _ConfirmAgent = new NUVDialogAgent("ConfirmAgent");
  _ConfirmAgent->AcceptOnNotify(dialog, dialog->GetDiaOKNotification());
  state->AddDialogAgent(_CancelAgent);
  state->AddDialogAgent(_ConfirmAgent);
  // The state holds the agents from here on.
  _CancelAgent->Release();
  _ConfirmAgent->Release();
  // The agents are still used here and in the actions after their Release, which relies on the
  // state holding them.
  AddTransition(state, nullptr, IsOutputSetCondition(_CancelAgent),
                Action(&NUVSiLaSectionResult_ExportToPartCmd::CancelBox));
  AddTransition(state, nullptr, IsOutputSetCondition(_ConfirmAgent),
                Action(&NUVSiLaSectionResult_ExportToPartCmd::ConfirmBox));
}

// Repeats the filter's identity test at the point of storing. With A and B held, a further A
// leaves the list as A, B. The result must not be null, as GetImpl is called on it.
void NUVSiLaSectionResult_ExportToPartCmd::ApplyToResult(NUVISiSectionResult* result) {
  // A result selected again is exported once, at its first place.
  for (int i = 1; i <= _Results.Size(); ++i)
    if (_Results[i] && _Results[i]->GetImpl() == result->GetImpl()) return;
  _Results.Append(NUVISiSectionResult_var(result));
}

// The list counts from 1, so index Size() is the latest result: with three held, the default name
// comes from the third. With nothing collected the box stays as it is.
void NUVSiLaSectionResult_ExportToPartCmd::AfterWalk() {
  if (!_PublishBox || _Results.Size() == 0) return;
  NUVSiLaSectionVisuServices::GenerateDefaultName(_Results[_Results.Size()], _PublishBox);
  _PublishBox->SetVisibility(NUVDlgShow);
}

int NUVSiLaSectionResult_ExportToPartCmd::Collect(void* data) {
  return ApplyToSelection(data);
}

int NUVSiLaSectionResult_ExportToPartCmd::RefuseWithoutBox(void*) {
  if (_Agent) _Agent->InitializeAcquisition();
  NUVSiLaShowExportMessage(nullptr, "Error", NUVSiLaExportText("ExportNoFileDialog"));
  return 1;
}

int NUVSiLaSectionResult_ExportToPartCmd::CancelBox(void*) {
  if (_CancelAgent) _CancelAgent->InitializeAcquisition();
  if (_PublishBox) _PublishBox->SetVisibility(NUVDlgHide);
  return 1;
}

// The box is hidden but not released, because Export still reads the target from it. The answer is
// 1 after a failed export too, so the user gets the message and the command ends.
int NUVSiLaSectionResult_ExportToPartCmd::ConfirmBox(void*) {
  if (_ConfirmAgent) _ConfirmAgent->InitializeAcquisition();
  if (_PublishBox) _PublishBox->SetVisibility(NUVDlgHide);
  std::string why;
  if (!Export(why)) NUVSiLaShowExportMessage(nullptr, "Error", why);
  return 1;
}

// The target is checked before any document is made, so a bad name costs nothing to undo.
bool NUVSiLaSectionResult_ExportToPartCmd::Export(std::string& why) {
  NUVSiLaExportTarget target;
  if (!NUVSiLaExportTargetFromBox(_PublishBox, target, why)) return false;
  if (!target.notice.empty()) NUVSiLaShowExportMessage(nullptr, "Information", target.notice);
  if (_Results.Size() == 0) {
    why = NUVSiLaExportText("ExportNothing");
    return false;
  }
  // Counted once there is a target and something to export, so the first such attempt gets 1. An
  // attempt that fails later still uses up its number.
  const int counter = ++_ExportCounter;
  NUVDocument* document = nullptr;
  if (NUVSiLaIsDrawingType(target.type)) {
    document = ExportResultsToDrawing(_Results, counter);
  } else {
    // The value 1, one part built from all results, also applies when the repository is missing or
    // the read fails; it is set again in case the failed read changed it.
    int kind = 1;
    if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository"))
      if (FAILED(repo->ReadSetting("SectionExportType", &kind, 1))) kind = 1;
    HRESULT made = E_FAIL;
    // One success is enough: if the first result fails and the second succeeds, made is S_OK and
    // the part is kept.
    if (kind == 0) {
      // Each result's 3D representation into the same part, the first one creating it.
      for (int i = 1; i <= _Results.Size(); ++i)
        if (_Results[i] && SUCCEEDED(_Results[i]->ExportRepToPart(document, nullptr))) made = S_OK;
    } else {
      made = ExportResultsToOnePart(_Results, counter, document);
    }
    // A part that was created but not filled is removed. Clearing the pointer sends this case
    // through the same "ExportNothing" answer as a document that was never made.
    if (FAILED(made) && document) {
      NUVDocumentServices::Remove(document);
      document = nullptr;
    }
  }
  if (!document) {
    why = NUVSiLaExportText("ExportNothing");
    return false;
  }
  return NUVSiLaSaveExported(document, target, false, NUVSiLaExportText("ErreurDocumentSave"), why);
}
