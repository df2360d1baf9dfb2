#include "NUVSiLaSectionCommand.h"

#include <memory>

#include "LifeCycleObject.h"
#include "NUVCommandHeader.h"
#include "NUVDocument.h"
#include "NUVFrmLayout.h"
#include "NUVIVisu.h"
#include "NUVOrvRegistration.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuSimulation.h"
#include "NUVViewer.h"
#include "NUVVisProperties.h"
#include "NUVVisuNotifications.h"

NUVImplementHostClass(NUVSiLaSectionCommand, NUVStateCommand);

namespace {
NUVSiLaSectionCommand* RunningSectionCommand = nullptr;

// The result's show value (NUVShow, NUVNoShow); -1 when it has none.
int ResultShow(NUVISiSectionResult* result) {
  NUVIVisProperties_var vp(static_cast<NUVBaseUnknown*>(result));
  if (!vp) return -1;
  // A value never set is the default: shown.
  NUVVisPropertiesValues values;
  int show = NUVShow;
  if (FAILED(vp->GetPropertiesAtt(values, NUVPropertyShow, NUVGeomObject)) ||
      FAILED(values.GetShow(show)))
    return NUVShow;
  return show;
}

// Sets the result's show value and tells its viewers.
void SetResultShow(NUVISiSectionResult* result, int show) {
  NUVIVisProperties_var vp(static_cast<NUVBaseUnknown*>(result));
  if (!vp) return;
  NUVVisPropertiesValues values;
  values.SetShow(show);
  vp->SetPropertiesAtt(values, NUVPropertyShow, NUVGeomObject);
  if (NUVIModelEvents_var events(result->GetImpl()); events) {
    NUVVar<NUVModifyVisProperties> n = NUVVar<NUVModifyVisProperties>::Adopt(
        new NUVModifyVisProperties(result->GetImpl(), nullptr, 0, NUVPropertyShow, values));
    events->Dispatch(n.get());
  }
}

int ReadIntSetting(const char* key, int fallback) {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
  int value = fallback;
  if (repo && SUCCEEDED(repo->ReadSetting(key, &value, 1))) return value;
  return fallback;
}

bool IsNewSectionArgument(const NUVString& argument) {
  return argument.str() == "W6_SECTION" || argument.str() == "W6_SECTION_KEEPCUT";
}
}  // namespace

NUVBaseUnknown* fctCreateNUVSiLaSectionCommand(void* object) {
  return new NUVSiLaSectionCommand(static_cast<NUVBaseUnknown*>(object));
}
NUVOrvRegisterCommand(NUVSiLaSectionCommand)

    NUVSiLaSectionCommand* NUVSiLaSectionCommand::GetRunning() {
  return RunningSectionCommand;
}

NUVSiLaSectionCommand::NUVSiLaSectionCommand(NUVBaseUnknown* object)
    : NUVStateCommand("NUVSiLaSectionCommand", 0, 0) {
  ResetMembers();
  if (NUVCommandHeader* header = NUVCommandHeader::GetHeaderFromList("NUVSiLaSectionCommand", 1))
    _HeaderArgument = header->GetCurrentArgument();
  if (IsNewSectionArgument(_HeaderArgument)) object = nullptr;

  // Refusals come before anything changes: a refused command touches nothing.
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout())
    if (NUVFrmWindow* window = layout->GetCurrentWindow())
      if (NUVViewer* viewer = window->GetViewer(); viewer && !viewer->IsAKindOf("NUV3DViewer")) {
        Refuse();
        return;
      }
  NUVFrmEditor* editor = NUVFrmEditor::GetCurrentEditor();
  _Document = editor ? editor->GetDocument() : nullptr;
  if (_Document) {
    const std::string type = _Document->GetType() ? _Document->GetType() : "";
    if (type == "NUVAnalysis") {
      NUVShowNotify(nullptr, "Information", "NUVSiLaSectionCommand", "SectionInNUVAnalysis",
                    0x4000000);
      {
        Refuse();
        return;
      }
    }
    if (type == "NUVPart") {
      Refuse();
      return;
    }
  }

  // Single instance: the running command ends after this event, on its own objects.
  if (RunningSectionCommand && RunningSectionCommand != this) {
    RunningSectionCommand->_IsCurrentInstance = 0;
    RunningSectionCommand->RequestDelayedDestruction();
  }
  RunningSectionCommand = this;
  _IsCurrentInstance = 1;
  _Editor = nullptr;

  _Plane = NUVISiSectionPlane_var(object);
  _Result = NUVISiSectionResult_var(object);
  if (!_Plane && _Result) _Plane = _Result->GetFather();
  NUVISiSectionResult_var planeResult = _Plane ? _Plane->GetSectionResult() : nullptr;
  // A result the user had hidden is hidden again at the end.
  if (planeResult && ResultShow(planeResult.get()) != NUVShow) _RestoreResultShow = 1;
  CurrentSectionPlane = NUVISiSectionPlane_var(object);
  CurrentSectionResult = _Result;
  NUVISiSectionResult_var stale = _Result ? _Result : planeResult;
  if (stale && stale->GetNbContours() != 0) stale->ClearContours();
  _PlaneInNoShow = ReadIntSetting("PlaneInNoShow", 0);
}

void NUVSiLaSectionCommand::Refuse() {
  _Refused = true;
  RequestDelayedDestruction();
}

NUVSiLaSectionCommand::~NUVSiLaSectionCommand() {
  if (RunningSectionCommand == this) RunningSectionCommand = nullptr;
  HoldControllerFrozen(false);
  ReleasePlacement();
  ResetMembers();
}

void NUVSiLaSectionCommand::ResetMembers() {
  _Editor = nullptr;
  _OKAgent = _CancelAgent = nullptr;
  _UpdateModeAgent = _FreezeAgent = _ClashDetectionAgent = nullptr;
  _ConvertContoursAtEnd = 1;
  _IsCurrentInstance = 1;
}

NUVString NUVSiLaSectionCommand::GetResourceFilename(int level) const {
  if (level <= 0) return "NUVSiLaSectionCommand";
  return NUVStateCommand::GetResourceFilename(level - 1);
}

int NUVSiLaSectionCommand::ValidateSection(void*) {
  // At the end the agents listen no more: re-armed then, one would hold on to the editor.
  if (_OKAgent && !_Ending) _OKAgent->InitializeAcquisition();
  if (_Result && _Result->GetFreezeMode() == 0) {
    if (_Plane) _Plane->SubscribeToProducts();
    if (_Result->GetNbContours() != 0) {
      _Result->CreateInterferencesFromContours();
      _ConvertContoursAtEnd = 0;
    }
  }
  if (_Result) _Result->SetResultVisuMode(10 * _Result->GetFillStyle() + _Result->GetFillMode());
  // The grid the user set up in the section window stays with the kept section.
  if (_Editor && _Result)
    if (std::unique_ptr<double[]> grid{_Editor->RetrieveViewerGridInfo()})
      _Result->SetGridValues(grid.get());
  _Validated = 1;
  ApplyPlaneEndDisplay();
  return 1;
}

int NUVSiLaSectionCommand::CancelSection(void*) {
  if (_CancelAgent) _CancelAgent->InitializeAcquisition();
  _Cancelled = 1;
  ExecuteUndoAtEnd();
  ApplyPlaneEndDisplay();
  return 1;
}

void NUVSiLaSectionCommand::ApplyPlaneEndDisplay() {
  if (!_Plane) return;
  // The one display convention (NUVISiSectionPlane.h): "PlaneInNoShow" 1 leaves the plane
  // hidden; 0 gives it back the display it had when the command started (a new plane is shown).
  const bool shown = _PlaneInNoShow != 1 && _PlaneWasShown;
  _Plane->SetPlaneModeVisu(shown ? 1 : 0);
  _Plane->SetHideShowState(shown ? 1 : 0);
  NUVSiLaSectionVisuServices::ManagePlaneVisualization(_Plane, shown ? 0 : 1, 1);
}

// The command's own freeze of the manipulation controller: taken when another command steps in,
// given back when this one comes back or ends (a freeze left at the end would stop every later
// manipulation).
void NUVSiLaSectionCommand::HoldControllerFrozen(bool frozen) {
  if (frozen == _FrozeController) return;
  _FrozeController = frozen;
  frozen ? NUVSiMuManipController::Freeze() : NUVSiMuManipController::UnFreeze();
}

int NUVSiLaSectionCommand::Activate(NUVCommand*, NUVNotification*) {
  HoldControllerFrozen(false);
  if (!_Editor) return 0;
  if (_HeaderArgument.str() != "W6_SECTION") {
    if (_Plane) _Editor->SetVisibility(NUVDlgShow);
    _Editor->OnCommandActivate();
  }
  return 0;
}

int NUVSiLaSectionCommand::Desactivate(NUVCommand*, NUVNotification*) {
  if (_Editor && _HeaderArgument.str() != "W6_SECTION") {
    if (_Plane) _Editor->SetVisibility(NUVDlgHide);
    _Editor->OnCommandDesactivate();
  }
  HoldControllerFrozen(true);
  return 0;
}

int NUVSiLaSectionCommand::Cancel(NUVCommand*, NUVNotification*) {
  if (_Refused) return 0;
  _Ending = true;
  // The immersive review keeps its section: the end validates it.
  if (_Immersive == 1) {
    ValidateSection(nullptr);
    if (_KeepCut == 0 && _Plane) {
      _Plane->Set3DCutMode(0);
      if (NUVSiLaSectionPlane_3DGeoVisu* visu =
              NUVSiLaSectionPlane_3DGeoVisu::Of(_Plane->GetImpl()))
        visu->Apply3DCut(1);
    }
  }
  if (ReadIntSetting("ResultInNoShow", 1) == 0 && _Plane)
    SetResultShow(NUVISiSectionResult_var(_Plane->GetSectionResult()).get(), NUVNoShow);
  // A new section that was not validated is removed with its result; the removal of the result
  // removes the plane, and the plane's removal its result.
  const bool temporary = _CreatedPlane && !_Validated;
  if (temporary && _Plane) {
    if (_Editor) _Editor->OpenSectionViewer(0);
    NUVISiSectionResult_var result = _Plane->GetSectionResult();
    if (LifeCycleObject_var life{result ? static_cast<NUVBaseUnknown*>(result.get())
                                        : static_cast<NUVBaseUnknown*>(_Plane.get())})
      life->remove(0);
    if (CurrentSectionPlane.get() == _Plane.get()) CurrentSectionPlane = nullptr;
    if (CurrentSectionResult.get() == _Result.get()) CurrentSectionResult = nullptr;
    _Plane = nullptr;
    _Result = nullptr;
    ForgetRemovedSection();
  } else if (_Result && _ConvertContoursAtEnd == 1) {
    if (_Result->GetNbContours() != 0) _Result->CreateInterferencesFromContours();
    _ConvertContoursAtEnd = 0;
  }
  if (_Editor) {
    if (_Editor->GetEditorMode() == 1) {
      _Immersive = 0;
      _Editor->SetEditorMode(0);
      if (NUVCommandHeader* target = NUVCommandHeader::GetHeaderFromList("QORTAruVRTargetHdr", 1))
        target->BecomeUnavailable();
    }
    _Editor->Desactivate(this, nullptr);
    _Editor->RemoveListCallback();
    _Editor->Clean();
    _Editor->RequestDelayedDestruction();
    _Editor = nullptr;
  }
  ApplyPlaneEndDisplay();
  HoldControllerFrozen(false);
  if (_IsCurrentInstance == 1 && RunningSectionCommand == this) RunningSectionCommand = nullptr;
  if (_RestoreResultShow == 1 && _Plane)
    SetResultShow(NUVISiSectionResult_var(_Plane->GetSectionResult()).get(), NUVNoShow);
  return 0;
}
