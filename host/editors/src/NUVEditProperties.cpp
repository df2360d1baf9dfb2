/*
 * Runs one property page from selection to commit. Open gets an editor from the factory, lets it
 * filter the selection, then has it build and fill the page. Apply later hands that editor the
 * same filtered list. A null editor_ means there is no page, and the button callbacks set up by
 * the constructor rely on Apply failing in that state.
 */
#include "NUVEditProperties.h"

NUVImplementInterface(NUVIEditProperties, NUVBaseUnknown)
    NUVImplementInterface(NUVIEditorFactory, NUVBaseUnknown)
        NUVImplementHostClass(NUVEditor, NUVBaseUnknown);
NUVImplementHostClass(NUVPropertyDialog, NUVDlgDialog);

NUVEditorManager* NUVEditorManager::Get() {
  // Lives as long as the process: factories are its extensions.
  static NUVEditorManager* manager = new NUVEditorManager();
  return manager;
}

NUVPropertyDialog::NUVPropertyDialog(NUVDialog* parent)
    : NUVDlgDialog(parent, "PropertyDialog", NUVDlgBtnOK | NUVDlgBtnApply | NUVDlgBtnCancel) {
  // The user's buttons: Apply commits the page, OK commits and closes, Cancel and the close box
  // close without committing.
  AddAnalyseNotificationCB(this, GetDiaAPPLYNotification(),
                           [this](NUVBaseUnknown*, NUVNotification*, void*) { Apply(); });
  AddAnalyseNotificationCB(this, GetDiaOKNotification(),
                           [this](NUVBaseUnknown*, NUVNotification*, void*) {
                             // OK hides the dialog only after a successful Apply, so with no page
                             // open it stays as it is.
                             if (SUCCEEDED(Apply())) SetVisibility(NUVDlgHide);
                           });
  for (NUVNotification* n : {static_cast<NUVNotification*>(GetDiaCANCELNotification()),
                             static_cast<NUVNotification*>(GetWindCloseNotification())})
    AddAnalyseNotificationCB(
        this, n, [this](NUVBaseUnknown*, NUVNotification*, void*) { SetVisibility(NUVDlgHide); });
}

HRESULT NUVPropertyDialog::Open(NUVIEditorFactory* factory, const char* name,
                                const NUVPathElementList& selection) {
  // Cleared before any check, so that after a failed Open, Apply cannot commit the previous page.
  editor_ = nullptr;
  filtered_.clear();
  if (!factory || !name || !factory->Support(name)) return E_FAIL;
  NUVBaseUnknown* made = factory->Create(name);
  editor_ = NUVIEditProperties_var(made);
  // Create handed over a reference. It is given back only once editor_ holds the object, since
  // releasing it earlier could destroy the editor.
  if (made) made->Release();
  if (!editor_) return E_FAIL;
  editor_->FilterSelection(selection, filtered_);
  if (filtered_.empty()) {
    editor_ = nullptr;
    return E_FAIL;
  }
  editor_->BuildFrame(this);
  editor_->SetEditorValues(filtered_);
  editor_->GetEditorTitle(title_);
  return S_OK;
}

HRESULT NUVPropertyDialog::Apply() {
  if (!editor_) return E_FAIL;
  editor_->CommitModification(filtered_);
  return S_OK;
}
