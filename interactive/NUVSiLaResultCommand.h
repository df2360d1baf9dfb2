// The family of one-shot commands on selected section results.
//
// A command of the family has one agent, "Element", that takes section results from the current
// selection or from a pick. When it takes one, ApplyToSelection runs once on every selected
// result (those of the current selection when the value came from it, else the picked one), in
// selection order, and the command ends. Objects that are not results are skipped silently.
//
// Files: NUVSiLaResultCommand.cpp (the shared skeleton), NUVSiLaSectionPlane_ADSectionCutCmd.cpp,
// NUVSiLaSectionPlane_UpdateCmd.cpp, NUVSiLaSectionResult_Commands.cpp (fill, hide/show plane,
// open, product selection, update behaviour).
#pragma once

#include <vector>

#include "NUVISiSectionResult.h"
#include "NUVStateCommand.h"

class NUVSiLaResultCommand : public NUVStateCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // resourceFile, resourceClass: the texts of level 0 (empty: the host's default).
  NUVSiLaResultCommand(const char* name, const char* resourceFile, const char* resourceClass);

  NUVString GetResourceFilename(int level = 0) const override;
  NUVString GetResourceClass(int level = 0) const;
  int IsOtherResourceFile(int level = 0) const;

  // The transition's action: applies the command to the selected results, re-arms the agent.
  // Answers 1.
  int ApplyToSelection(void* data = nullptr);

  NUVPathElementAgent* GetAgent() const { return _Agent; }

 protected:
  ~NUVSiLaResultCommand() override;
  void BuildGraph() override;
  // The initial state "initialState" holding the agent "Element" (a client of the current
  // selection); null when the state cannot be made.
  NUVDialogState* BuildResultAgent();
  // Applied to every selected result, in order.
  virtual void ApplyToResult(NUVISiSectionResult* result) = 0;
  // Runs after the walk (even without a selection).
  virtual void AfterWalk() {}
  // The selected results, in selection order, without repeats.
  std::vector<NUVISiSectionResult_var> SelectedResults() const;

  NUVPathElementAgent* _Agent = nullptr;  // held by the initial state

 private:
  NUVString _ResourceFile, _ResourceClass;
};
