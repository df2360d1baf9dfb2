// The preview window: the result in 3D beside the editor while no section window shows it.
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "NUVZEBPreview.h"

// A window already deleted counts as none even while _Preview still holds it, so callers need only
// test for null.
NUVZEBPreview* NUVSiLaSectionEditor::GetPreview() const {
  return _Preview && !_Preview->IsDeleted() ? _Preview.get() : nullptr;
}

void NUVSiLaSectionEditor::SubscribePreview() {
  if (!_Preview) return;
  AddAnalyseNotificationCB(_Preview.get(), _Preview->GetWindCloseNotification(),
                           [this](NUVBaseUnknown*, NUVNotification*, void*) { ClosePreview(); });
}

void NUVSiLaSectionEditor::ShowPreview(int reframe) {
  NUVZEBPreview* preview = GetPreview();
  if (!preview) return;
  preview->SetVisibility(NUVDlgShow);
  // Without a reframe the window is only redrawn, which keeps the viewpoint CloseWindow has just
  // copied into it.
  if (reframe)
    preview->Reframe();
  else if (NUVViewer* v = preview->GetViewer())
    v->Draw();
}

void NUVSiLaSectionEditor::DisableSectionWindowControls() {
  if (NUVDialog* toolbar = FindDialog("SectionToolBar")) toolbar->SetVisibility(NUVDlgHide);
  for (const char* name : {"Lock2DView", "RotateViewIconBox", "RotateViewRight", "RotateViewLeft",
                           "SwapViewIconBox", "SwapViewHoriz", "SwapViewVertic",
                           "SectionViewerOptions", "SectionGrid", "SectionGridEditor"})
    SetSensitive(name, false);
}

void NUVSiLaSectionEditor::HidePreview() {
  if (NUVZEBPreview* preview = GetPreview()) preview->SetVisibility(NUVDlgHide);
}

void NUVSiLaSectionEditor::ClosePreview() {
  // The member is emptied first, so a handler set off by the calls below, such as
  // OnReviewWindowDeleted, finds no preview and does not repeat the work. The local variable holds
  // the window until the end.
  NUVVar<NUVZEBPreview> preview = std::exchange(_Preview, nullptr);
  if (!preview) return;
  RemoveAnalyseNotificationCB(preview.get(), preview->GetWindCloseNotification());
  // The subscription is removed even for a window already deleted; the remaining steps need a live
  // one.
  if (preview->IsDeleted()) return;
  preview->SetVisibility(NUVDlgHide);
  preview->DeconnectPHSOFrom();
  // Deleting the window requests its delayed destruction.
  preview->DeleteWindow();
}
