// The settings the editor reads at its start and what they set; the preview window; the
// activation hooks and the editor mode.
#include "NUVDlgControls.h"
#include "NUVFrmLayout.h"
#include "NUVIModelEvents.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSimulation.h"
#include "NUVSystem.h"
#include "NUVVisProperties.h"
#include "NUVVisuNotifications.h"
#include "NUVZEBPreview.h"

namespace {
template <class T>
void Read(NUVSettingRepository* repo, const char* key, T* value, int count = 1) {
  if (repo) repo->ReadSetting(key, value, count);
}

void Check(NUVDlgStateControl* c, bool on) {
  if (c) c->SetState(on ? NUVDlgCheck : NUVDlgUncheck, 0);
}

// Announces new visual values of the plane for one kind of its geometry.
void SetPlaneLook(NUVISiSectionPlane* plane, NUVVisPropertiesValues values, int type,
                  int geometry) {
  nuv_orv::SetAnnouncedLook(static_cast<NUVBaseUnknown*>(plane), values, type, geometry);
}
}  // namespace

void NUVSiLaSectionEditor::ReadSettings() {
  Settings s;
  s.viewerAutoOpen = _PlainLayout ? 0 : 1;
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
  Read(repo, "TileVertically", &s.tileVertically);
  Read(repo, "VolumeCutMode", &s.volumeCutMode);
  Read(repo, "ViewerAutoOpen", &s.viewerAutoOpen);
  Read(repo, "ViewerReframe", &s.viewerReframe);
  Read(repo, "SectionFilled", &s.sectionFilled);
  Read(repo, "UpdateResult", &s.updateResult);
  Read(repo, "ViewerLock2D", &s.viewerLock2D);
  unsigned int colour[3];
  if (repo && SUCCEEDED(repo->ReadSetting("PlaneDefaultsColor", colour, 3)))
    for (int i = 0; i < 3; ++i) s.planeDefaultsColor[i] = colour[i] > 255 ? 255 : colour[i];
  Read(NUVSettingRepository::GetRepository("Quorlet"), "ZEBSectionPreview", &s.sectionPreview);
  _Settings = s;
}

void NUVSiLaSectionEditor::PlacePreview(int x, int y, int& px, int& py) {
  if (x > 200 && y > 200) {
    px = 40, py = 40;
  } else {
    px = x + 200, py = y + 200;
  }
}

// The start states the settings give. Set without notification: the editor subscribes to its
// controls once they all hold their start state, so no handler sees a half-started editor.
void NUVSiLaSectionEditor::ApplyStartSettings(int resultExisted) {
  const Settings& s = _Settings;
  // An existing result takes back the fill its visualisation mode recorded.
  if (_Result && resultExisted) {
    const int v = _Result->GetResultVisuMode();
    _Result->SetFillMode(v % 10);
    if (_PlainLayout || _Plane->GetSectionStyle() == 1) _Result->SetFillStyle(v / 10);
  }
  const bool immersive = nuv_orv::CurrentWorkbenchName() == "NUVZEBImmersiveReview";
  _ViewerReframe = s.viewerReframe;
  _Plane->SetVolumeCutMode(static_cast<unsigned char>(s.volumeCutMode & 0xFFu));
  if (_Result && (s.viewerAutoOpen != 0 || _Result->GetViewer() || _Result->GetResultMode3() == 1))
    Check(Toggle("NewViewer"), true);
  NUVDlgStateControl* filled = Toggle("SectionFilled");
  if (_Result && !resultExisted) {
    if (s.sectionFilled == 0) {
      Check(filled, true);
      if (filled && !_PlainLayout) filled->SetSensitivity(NUVDlgEnable);
      _Result->SetFillMode(1);
    } else {
      _Result->SetFillMode(0);
    }
  } else if (_Result) {
    if (_Result->GetFillMode() == 1) {
      Check(filled, true);
      if (filled) filled->SetSensitivity(NUVDlgEnable);
    }
    if (_Result->GetFillStyle() == 1) Check(Toggle("ClashDetection"), true);
  }
  const char* look = NUVGetEnv("NUV_LOOK_W6");
  _Plane->SetDynamicUpdate((look && *look) || immersive ? 0 : 1 - s.updateResult);
  if (_PlainLayout && s.viewerLock2D != 0) Check(Toggle("Lock2DView"), true);

  NUVVisPropertiesValues red;
  red.SetColor(255, 0, 0);
  SetPlaneLook(_Plane.get(), red, NUVPropertyColor, NUVGeomLine);
  SetPlaneLook(_Plane.get(), red, NUVPropertyColor, NUVGeomPoint);
  if (_CreatedPlane) {
    NUVVisPropertiesValues own;
    own.SetColor(s.planeDefaultsColor[0], s.planeDefaultsColor[1], s.planeDefaultsColor[2]);
    own.SetOpacity(0);
    SetPlaneLook(_Plane.get(), own, NUVPropertyColor, NUVGeomMesh);
    SetPlaneLook(_Plane.get(), own, NUVPropertyOpacity, NUVGeomMesh);
  }

  // A result whose window was open when it was last edited gets it back (or adopts the one
  // still showing it), so the editor drives the window its "NewViewer" button says is there.
  if (_Result && _Result->GetResultMode3() == 1) OpenSectionViewer(1);
  if (_Result && _Result->GetResultMode3() == 0) {
    DisableSectionWindowControls();
    if (_PlainLayout) SetSensitive("SectionFilled", false);
  }
  // The preview shows the result while no section window does.
  if (s.sectionPreview != 0 && !immersive) {
    auto* preview = new NUVZEBPreview(NUVFrmEditor::GetCurrentEditor(), this);
    _Preview = preview;
    SubscribePreview();
    if (_Result) preview->AttachModel(_Result->GetImpl(), 0);
    // A new window's view says nothing of the plane: it is turned to it even when the default
    // sight happens to run along the plane's normal from behind.
    _ForceViewReorientation = 1;
    AlignViewpointOnPlane(nullptr);
    _ForceViewReorientation = 0;
    const NUVDlgRect r = GetRectDimensions();
    PlacePreview(r.x, r.y, _PreviewX, _PreviewY);
    preview->SetRectPosition(_PreviewX, _PreviewY);
    const bool shown = s.viewerAutoOpen == 0 && !(_Result && _Result->GetResultMode3() == 1);
    preview->SetVisibility(shown ? NUVDlgShow : NUVDlgHide);
    if (shown) preview->Reframe();
  }
}

int NUVSiLaSectionEditor::GetPreviewState() const {
  if (!_Preview || _Preview->IsDeleted()) return 0;
  return _Preview->GetVisibility() == NUVDlgShow ? 2 : 1;
}

int NUVSiLaSectionEditor::OnCommandActivate() {
  if (_Plane && _EditorMode != 1) CreateManipulators();
  return 0;
}

int NUVSiLaSectionEditor::OnCommandDesactivate() {
  if (NUVDialog* toolbar = FindDialog("SectionToolBar")) toolbar->SetVisibility(NUVDlgHide);
  if (_Plane) DestroyManipulators();
  return 0;
}

// Mode 1 is the immersive review: the plane, cut in 3D and turned to the view, is moved by the
// manipulation controller. Any other mode takes the plane from the controller and keeps the mode.
void NUVSiLaSectionEditor::SetEditorMode(int mode) {
  if (mode != 1) {
    if (_Plane && _InManipController) NUVSiMuManipController::Remove(_Plane.get(), 1);
    _InManipController = false;
    return;
  }
  _EditorMode = 1;
  if (NUVDialog* toolbar = FindDialog("SectionToolBar")) toolbar->SetVisibility(NUVDlgHide);
  if (!_Plane) return;
  _Plane->Set3DCutMode(1);
  NUVISiSectionResult_var result = _Plane->GetSectionResult();
  AlignPlaneWithView();
  if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
  NUVSiMuModify3DRepEvent(_Plane->GetImpl());
  result = _Plane->GetSectionResult();
  if (result) NUVSiMuModify3DRepEvent(result->GetImpl());
}
