#include "NUVReviewProperties.h"

#include "NUVEditProperties.h"
#include "NUVISiSecPlAttributEditorFactory.h"

namespace {

// The section plane's editor factory, an extension of the editor manager, found by its
// interface's name: the interface's identifier lives in the loaded module.
NUVIEditorFactory* PlaneEditorFactory() {
  NUVMetaClass* meta = NUVFindInterface("NUVISiSecPlAttributEditorFactory");
  void* out = nullptr;
  if (!meta || FAILED(NUVEditorManager::Get()->QueryInterface(meta->GetClassId(), &out)) || !out)
    return nullptr;
  return static_cast<NUVISiSecPlAttributEditorFactory*>(out);
}

}  // namespace

int NUVOpenJournalProperties(NUVPropertyDialog* dialog, NUVBaseUnknown* object, std::string& why) {
  NUVIEditorFactory* factory = PlaneEditorFactory();
  NUVPathElementList selection;
  selection.emplace_back(object);
  const bool opened =
      factory && SUCCEEDED(dialog->Open(factory, "NUVSiSecPlAttributEditor", selection));
  if (factory) factory->Release();
  if (!opened) {
    why = "no property page for the object";
    return 1;
  }
  dialog->SetVisibility(NUVDlgShow);
  return 0;
}
