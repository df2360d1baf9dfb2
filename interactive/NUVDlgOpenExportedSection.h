// The dialog that opens a section result as a new part or drawing: the user picks "Part" or
// "Drawing" in the list "TypeDocMList" and presses OK; the result is exported into a new
// document of that kind, which stays open in the session. The dialog ends itself on OK, Cancel
// or its close box. A result that is gone by then (removed with its section), or an export that
// fails, is told by an "Error" message; nothing is opened.
#pragma once

#include "NUVDlgDialog.h"
#include "NUVISiSectionResult.h"

class NUVDlgLabel;
class NUVDlgSelectorList;
class NUVDocument;

class NUVDlgOpenExportedSection : public NUVDlgDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // Shows itself. A null result gives a dialog whose OK only tells that there is nothing to
  // open.
  NUVDlgOpenExportedSection(NUVDialog* parent, NUVISiSectionResult_var result);
  NUVString GetResourceFilename(int level = 0) const override;

  void OnOpen();
  void OnClose();

  // The document the last OK opened (null when none); it stays open in the session.
  static NUVDocument* GetLastOpened();

 protected:
  ~NUVDlgOpenExportedSection() override;

 private:
  void BuildDialog();
  // The export; false with the user's text in why.
  bool Open(NUVDocument*& document, std::string& why);

  NUVDlgSelectorList* _TypeList = nullptr;
  NUVDlgLabel* _Label = nullptr;
  NUVDialog* _ParentWindow = nullptr;
  NUVISiSectionResult_var _Result;
  bool _Ending = false;
};
