#include <cstring>

#include "NUVISiInterference.h"
#include "NUVISpecObject.h"
#include "NUVRep.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

int NUVSiLaSectionEditor::TurnSectionViewer(NUV3DViewer* viewer, int code) {
  if (code != 2 && code != 1 && code != -1 && code != -2) return 0;
  NUV3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!vp) return 0;
  const NUVMathVector up = vp->GetUpDirection();
  const NUVMathVector sight = vp->GetSightDirection();
  const NUVMathPoint target = vp->GetTarget();
  const double focus = vp->GetFocusDistance();
  vp->BeginModification();
  if (code == 2 || code == 1) {
    const NUVMathVector turned = NormalizeVector(up ^ sight);
    vp->SetUpDirection(code == 2 ? turned : -turned);
  } else {
    // The eye goes to the far side of the target along the old sight, so that a second flip
    // brings it back.
    vp->SetSightDirection(-sight);
    if (code == -1) vp->SetUpDirection(-up);
    vp->SetOrigin(target + focus * sight);
  }
  vp->EndModification(1);
  viewer->SetGround(vp->GetUpDirection(), vp->GetSightDirection());
  return 1;
}

void NUVSiLaSectionEditor::ApplyFillToInterferences(NUVISiSectionResult* result) {
  // Only a frozen result without contour records keeps its section in interference objects.
  if (!result || result->GetNbContours() != 0) return;
  NUVListValNUVISpecObject_var list;
  int count = 0;
  if (FAILED(result->GetInterferences(list, count))) return;
  for (int i = 1; i <= list.Size(); ++i) {
    NUVISiInterference_var interference(list.Get(i).get());
    if (!interference) continue;
    // State 14 is the interference's own and must survive fill toggles; every other state
    // becomes 13, drawn filled or as contours by the result's fill flag.
    if (interference->GetState() != 14) interference->SetState(13);
    NUVSiMuModifyModelEvent(list.Get(i).get(), nullptr);
  }
}

void NUVSiLaSectionEditor::ApplyFillMode(int on) {
  if (on == 1) {
    if (_Result) {
      _Result->SetFillMode(1);
      if (_Result->GetFreezeMode() == 0) SetSensitive("ClashDetection", true);
    }
  } else {
    if (_Result) _Result->SetFillMode(0);
    SetSensitive("ClashDetection", false);
  }
  if (!_Result) return;
  NUVSiMuModify3DRepEvent(_Result.get());
  if (_SectionViewer)
    if (NUVViewer* v = _SectionViewer->GetViewer()) v->Draw();
  ClashResultEvents(0);
  ApplyFillToInterferences(_Result.get());
}

void NUVSiLaSectionEditor::ApplyResultDisplayOption() {
  if (!_Result) return;
  _Result->SetFillStyle(IsOn("ClashDetection") ? 1 : 0);
  if (_Plane)
    if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
  NUVSiMuModify3DRepEvent(_Result.get());
  if (_SectionViewer) {
    if (_ViewerReframe == 0)
      _SectionViewer->Reframe();
    else if (NUVViewer* v = _SectionViewer->GetViewer())
      v->Draw();
  }
  ClashResultEvents(0);
}

void NUVSiLaSectionEditor::SetIndicatorRep(const char* name, NUVRep* rep) {
  for (Indicator& i : _Indicators) {
    if (!name || std::strcmp(i.name, name) != 0) continue;
    if (rep == i.rep) return;
    // A shown indicator leaves the viewer with its old representation.
    if (!i.hidden) SetIndicatorHidden(i.name, 1);
    if (rep) rep->AddRef();
    if (i.rep) i.rep->Release();
    i.rep = rep;
    return;
  }
}

int NUVSiLaSectionEditor::IsIndicatorHidden(const char* name) const {
  for (const Indicator& i : _Indicators)
    if (name && std::strcmp(i.name, name) == 0) return i.hidden;
  return -1;
}

void NUVSiLaSectionEditor::SetIndicatorHidden(NUVUnicodeString name, int hide) {
  NUV3DViewer* viewer = GetViewer3D();
  if (!viewer || !_Plane) return;
  for (Indicator& i : _Indicators) {
    if (name.str() != i.name) continue;
    const int want = hide ? 1 : 0;
    if (want == i.hidden) return;
    // The result's window shows the indicators too while the plane is active there.
    NUVViewer* clash = _Plane->GetViewerActive() == 1 ? GetClashViewer() : nullptr;
    if (i.rep)
      for (NUVViewer* v : {static_cast<NUVViewer*>(viewer), clash}) {
        if (!v) continue;
        if (want)
          v->RemoveRep(i.rep);
        else
          v->AddRep(i.rep);
        v->Draw();
      }
    i.hidden = want;
    return;
  }
}

void NUVSiLaSectionEditor::TurnSectionView(int code) {
  if (_SectionViewer)
    if (NUVViewer* v = _SectionViewer->GetViewer())
      if (TurnSectionViewer(dynamic_cast<NUV3DViewer*>(v), code)) v->Draw();
}

void NUVSiLaSectionEditor::OnMovePanelClosed() {
  SetChecked("PositionEditor", false, 0);
  _FlipInProgress = 0;
}
