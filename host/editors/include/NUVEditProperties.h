// Property-page editors: the host's property dialog finds, through the factories of the editor
// manager, an editor of a given name, lets it filter the selection, builds its page, sets its
// values from the selection and commits them when the user applies the page.
//
// Selections are paths of objects (NUVPathElement), from the top object down to the selected
// one.
#pragma once

#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVDlgDialog.h"
#include "NUVPathElement.h"
#include "NUVString.h"

using NUVPathElementList = std::vector<NUVPathElement>;

NUVDeclareIID(NUVIEditProperties, "c81e5f3a-2d47-4b96-a0f3-6e1b9d2c7a48");
class NUVIEditProperties : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIEditProperties)
 public:
  // Builds the page's frame under parent.
  virtual void BuildFrame(NUVDialog* parent) = 0;
  virtual void RefreshEditor() = 0;
  virtual void GetEditorTitle(NUVUnicodeString& title) = 0;
  virtual void SetEditorValues(const NUVPathElementList& selected) = 0;
  virtual void CommitModification(const NUVPathElementList& selected) = 0;
  // out receives, in order, the elements of in that the editor edits.
  virtual void FilterSelection(const NUVPathElementList& in, NUVPathElementList& out) = 0;
};
NUVDeclareVar(NUVIEditProperties);

// Base of the editors: an object answering NUVIEditProperties.
class NUVEditor : public NUVIEditProperties {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVEditor() override = default;
};

// Factories of editors, by editor name.
NUVDeclareIID(NUVIEditorFactory, "c81e5f3a-2d47-4b96-a0f3-6e1b9d2c7a49");
class NUVIEditorFactory : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIEditorFactory)
 public:
  virtual bool Support(const char* name) = 0;
  // A new editor (the caller owns the reference), null when not supported.
  virtual NUVBaseUnknown* Create(const char* name) = 0;
};
NUVDeclareVar(NUVIEditorFactory);

// The editor manager: the host object (late type "NUVEditorManager") whose extensions are the
// editor factories.
class NUVEditorManager : public NUVBaseUnknown {
 public:
  static NUVEditorManager* Get();
  const char* IsA() const override { return "NUVEditorManager"; }

 protected:
  ~NUVEditorManager() override = default;
};

// The host's property dialog, headless: one page of one editor, with OK (apply and close),
// Apply and Cancel (close).
class NUVPropertyDialog : public NUVDlgDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVPropertyDialog(NUVDialog* parent = nullptr);
  const char* GetKindName() const override { return "DialogBox"; }
  // Opens the page of editor name, made by factory, for selection: S_OK; E_FAIL when the factory
  // does not support the name or its editor has nothing to edit in the selection (no page).
  HRESULT Open(NUVIEditorFactory* factory, const char* name, const NUVPathElementList& selection);
  // The user applies the page: its editor commits for the filtered selection.
  HRESULT Apply();
  NUVIEditProperties* GetEditor() const { return editor_.get(); }
  const NUVUnicodeString& GetPageTitle() const { return title_; }
  const NUVPathElementList& GetFiltered() const { return filtered_; }

 protected:
  ~NUVPropertyDialog() override = default;

 private:
  NUVIEditProperties_var editor_;
  NUVPathElementList filtered_;
  NUVUnicodeString title_;
};
