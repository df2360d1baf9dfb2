// The section command: creates a new section or edits a plane or result through the section
// editor.
//
// At most one section command runs (RunningSectionCommand). A command works on its own plane and
// result, kept in its members from its start to its deletion; it publishes them in the
// process-wide CurrentSectionPlane and CurrentSectionResult for the code that reads the current
// pair, but its end, its undo and its redo read only its own members, so an older command that
// ends late cannot act on a newer command's section. A refused command changes nothing.
//
// Files: NUVSiLaSectionCommand.cpp (construction, refusals, end, undo),
// NUVSiLaSectionCommand_Graph.cpp (states, agents, transitions and their actions),
// NUVSiLaSectionCommand_Undo.cpp (undo and redo of the command's own section).
#pragma once

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVStateCommand.h"

#include <memory>

class NUVSiLaSectionEditor;
class NUVDocument;
struct NUVSiLaSectionHistory;

class NUVSiLaSectionCommand : public NUVStateCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // object: a plane or a result to edit, or null (a new section).
  explicit NUVSiLaSectionCommand(NUVBaseUnknown* object);

  int Activate(NUVCommand* from, NUVNotification* notification) override;
  int Desactivate(NUVCommand* from, NUVNotification* notification) override;
  int Cancel(NUVCommand* from, NUVNotification* notification) override;
  NUVCommandGlobalUndo* GetGlobalUndo() override;
  NUVString GetResourceFilename(int level = 0) const override;

  // The running section command, null when none runs.
  static NUVSiLaSectionCommand* GetRunning();
  int IsCurrentInstance() const { return _IsCurrentInstance; }
  NUVSiLaSectionEditor* GetEditor() const { return _Editor; }
  NUVISiSectionPlane* GetPlane() const { return _Plane.get(); }
  NUVISiSectionResult* GetResult() const { return _Result.get(); }

  // Transition actions (each answers 1).
  int ValidateSection(void* data);
  int CancelSection(void* data);
  int OnUpdateModeChange(void* data);
  int OnFreezeCheckChange(void* data);
  int OnClashDetectionChange(void* data);

 protected:
  ~NUVSiLaSectionCommand() override;
  void BuildGraph() override;

 private:
  void ResetMembers();
  void ApplyPlaneEndDisplay();
  void Refuse();

  int _IsCurrentInstance = 1;
  NUVSiLaSectionEditor* _Editor = nullptr;
  NUVDialogAgent* _OKAgent = nullptr;
  NUVDialogAgent* _CancelAgent = nullptr;
  NUVDialogAgent* _UpdateModeAgent = nullptr;
  NUVDialogAgent* _FreezeAgent = nullptr;
  NUVDialogAgent* _ClashDetectionAgent = nullptr;
  NUVString _HeaderArgument;
  int _ConvertContoursAtEnd = 1;
  int _RestoreResultShow = 0;
  int _PlaneInNoShow = 0;
  // The command's own section and document (see the header comment).
  NUVISiSectionPlane_var _Plane;
  NUVISiSectionResult_var _Result;
  NUVDocument* _Document = nullptr;
  int _Validated = 0;
  int _Cancelled = 0;
  int _CreatedPlane = 0;
  bool _Refused = false;

  // Undo and redo (NUVSiLaSectionCommand_Undo.cpp): the history the undo objects share.
  void StartHistory();
  // The end removed the command's new section: the history no longer holds it.
  void ForgetRemovedSection();
  std::shared_ptr<NUVSiLaSectionHistory> _History;
};
