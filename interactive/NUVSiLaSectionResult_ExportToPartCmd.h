// Saves selected section results to a file: the user picks results (each result once, in
// selection order), the file dialog (the publish box) opens with a name made from the last one,
// and on OK the results become one new part or drawing document, saved under the chosen name and
// type (NUVSiLaExportFile.h: the type rule) and closed. Cancel or the dialog's close box ends the
// command with nothing made. Every failure (no dialog, a bad name, nothing to export, a refused
// type, a failed save) is told by an "Error" message, and no file is left behind.
#pragma once

#include "NUVOrvSectionLists.h"
#include "NUVSiLaResultCommand.h"

class NUVIFmuDialogBox;

class NUVSiLaSectionResult_ExportToPartCmd : public NUVSiLaResultCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_ExportToPartCmd();

  NUVIFmuDialogBox* GetPublishBox() const { return _PublishBox; }
  const NUVListValNUVISiSectionResult_var& GetSelectedResults() const { return _Results; }
  int GetExportCounter() const { return _ExportCounter; }

  // Transition actions (each answers 1).
  int Collect(void* data);
  int CancelBox(void* data);
  int ConfirmBox(void* data);
  int RefuseWithoutBox(void* data);

 protected:
  ~NUVSiLaSectionResult_ExportToPartCmd() override;
  void BuildGraph() override;
  void ApplyToResult(NUVISiSectionResult* result) override;
  void AfterWalk() override;

 private:
  // The export of the selected results to the box's file; false with a user's text in why.
  bool Export(std::string& why);

  NUVDialogAgent* _CancelAgent = nullptr;
  NUVDialogAgent* _ConfirmAgent = nullptr;
  NUVIFmuDialogBox* _PublishBox = nullptr;
  int _ExportCounter = 0;
  NUVListValNUVISiSectionResult_var _Results;
};
