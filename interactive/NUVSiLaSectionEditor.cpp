#include "NUVSiLaSectionEditor.h"

#include "NUVISiList.h"
#include "NUVISpecObject.h"
#include "NUVMsgCatalog.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaModelTools.h"
#include "NUVStateCommand.h"
#include "NUVZEBPreview.h"

NUVImplementHostClass(NUVSiLaSectionEditor, NUVDlgDialog);

NUVSiLaSectionEditor::NUVSiLaSectionEditor(NUVStateCommand* father, NUVISiSectionPlane* plane)
    : NUVDlgDialog(nullptr, "NUVSiLaSectionEditor", NUVDlgBtnOK | NUVDlgBtnCancel),
      _Father(father) {
  SetTitle(NUVMsg::BuildMessage("NUVSiLaSectionEditor", "Title"));
  if (plane) {
    _Plane = plane;
  } else {
    _Plane = CreateDefaultPlane();
    _CreatedPlane = _Plane ? 1 : 0;
  }
  if (!_Plane) return;
  _IsValid = 1;
  _Plane->SetEditor(this);
  _Plane->SetHideShowState(1);
  // The result exists only after the plane's first update: update first, then fetch it.
  _Result = _Plane->GetSectionResult();
  // A new plane's result is new too, even when the plane's placement already built it.
  const int resultExisted = _Result && !_CreatedPlane ? 1 : 0;
  if (!_Result) {
    if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
    _Result = _Plane->GetSectionResult();
  }
  // The layout comes last: its start states read the plane and the result.
  BuildLayout(OldEditorDesign);
  ReadSettings();
  ApplyStartSettings(resultExisted);
  SubscribeToList(_Plane->GetList().get());
  // The immersive review moves the plane with its own controller: no manipulators.
  if (nuv_orv::CurrentWorkbenchName() == "NUVZEBImmersiveReview")
    _ManipTransOn = _ManipRotXOn = _ManipRotYOn = _ManipRotZOn = _ManipFacesOn = 0;
  StartManipulation();
  // Subscribed once every control holds its start state: start-up does not depend on the order
  // of notifications.
  SubscribeControls();
  SubscribeWindowEvents();
  FindClashResults();
  StartTargetPicks();
}

NUVSiLaSectionEditor::~NUVSiLaSectionEditor() {
  Clean();
}

void NUVSiLaSectionEditor::GetPlaneAndResult(NUVISiSectionPlane_var& plane,
                                             NUVISiSectionResult_var& result) const {
  plane = _Plane;
  result = _Result;
}

void NUVSiLaSectionEditor::Clean() {
  if (_Cleaned) return;
  _Cleaned = true;
  EndTargetPicks();
  CleanClashResults();
  CleanSectionWindow();
  EndManipulation();
  CleanProductList();
  ClosePreview();
  if (_Plane && _Plane->GetEditor() == this) _Plane->SetEditor(nullptr);
}
