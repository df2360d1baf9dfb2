/*
 * Shared skeleton of commands that act on selected section results. BuildGraph makes one state
 * with one filtered agent and one transition, whose action collects the results, passes each to
 * the derived class's ApplyToResult, calls AfterWalk and re-arms the agent. The resource methods
 * let a derived command use its own texts at level 0 and otherwise fall back to the base class or
 * the command's name.
 */
#include "NUVSiLaResultCommand.h"

#include <algorithm>

NUVImplementHostClass(NUVSiLaResultCommand, NUVStateCommand);

namespace {
class ResultFilter : public NUVAcquisitionFilter {
 public:
  bool Test(NUVPathElementAgent*, NUVBaseUnknown* object) override {
    return object && NUVISiSectionResult_var(object);
  }
};
}  // namespace

NUVSiLaResultCommand::NUVSiLaResultCommand(const char* name, const char* resourceFile,
                                           const char* resourceClass)
    : NUVStateCommand(name, 64, 0),
      _ResourceFile(resourceFile ? resourceFile : ""),
      _ResourceClass(resourceClass ? resourceClass : "") {}

NUVSiLaResultCommand::~NUVSiLaResultCommand() = default;

// This class adds a level in front of the base's, so higher levels shift down by one: level 2 asks
// the base for 1. Level 0 without an own file asks the base for 0.
NUVString NUVSiLaResultCommand::GetResourceFilename(int level) const {
  if (level <= 0 && !_ResourceFile.str().empty()) return _ResourceFile;
  return NUVStateCommand::GetResourceFilename(level <= 0 ? 0 : level - 1);
}

NUVString NUVSiLaResultCommand::GetResourceClass(int level) const {
  if (level <= 0 && !_ResourceClass.str().empty()) return _ResourceClass;
  return GetName();
}

// The answer depends on the resource class text, not on the file text.
int NUVSiLaResultCommand::IsOtherResourceFile(int level) const {
  return level <= 0 && !_ResourceClass.str().empty() ? 1 : 0;
}

void NUVSiLaResultCommand::BuildGraph() {
  NUVDialogState* state = BuildResultAgent();
  if (!state) return;
  AddTransition(state, nullptr, IsOutputSetCondition(_Agent),
                Action(&NUVSiLaResultCommand::ApplyToSelection));
}

NUVDialogState* NUVSiLaResultCommand::BuildResultAgent() {
  NUVDialogState* state = GetInitialState("initialState");
  if (!state) return nullptr;
  _Agent = new NUVPathElementAgent("Element");
  // Results are told by a typed query: the agent's type-by-name test does not release what its
  // query returns.
  _Agent->SetFilter(NUVVar<NUVAcquisitionFilter>::Adopt(new ResultFilter()).get());
  _Agent->SetBehavior(0x841000);
  AddCSOClient(_Agent);
  state->AddDialogAgent(_Agent);
  // The state holds the agent from here on.
  _Agent->Release();
  return state;
}

std::vector<NUVISiSectionResult_var> NUVSiLaResultCommand::SelectedResults() const {
  std::vector<NUVBaseUnknown*> objects;
  if (_Agent) {
    for (const auto& v : _Agent->GetListOfValues()) objects.push_back(v.get());
    // The engine offers the selection one element at a time; a value taken from the selection
    // stands for the whole selection.
    NUVCSO& cso = NUVGetCSO();
    // One match is enough to replace the agent's values with the whole selection, in its order; a
    // pick from outside the selection stays alone.
    bool fromSelection = false;
    for (int i = 1; i <= cso.GetSize(); ++i)
      if (std::find(objects.begin(), objects.end(), cso.GetElement(i)) != objects.end())
        fromSelection = true;
    if (fromSelection) {
      objects.clear();
      for (int i = 1; i <= cso.GetSize(); ++i) objects.push_back(cso.GetElement(i));
    }
  }
  std::vector<NUVISiSectionResult_var> results;
  for (NUVBaseUnknown* object : objects) {
    NUVISiSectionResult_var result(object);
    if (!result) continue;
    // Two interface pointers can differ for one object, so the implementations are compared. A
    // selection A, B, A gives A, B.
    const bool repeated = std::any_of(results.begin(), results.end(), [&](const auto& r) {
      return r->GetImpl() == result->GetImpl();
    });
    if (!repeated) results.push_back(result);
  }
  return results;
}

int NUVSiLaResultCommand::ApplyToSelection(void*) {
  // The list is complete before the first call, so a selection changed by ApplyToResult does not
  // alter the walk. With no results, AfterWalk and the re-arming still run.
  for (const NUVISiSectionResult_var& result : SelectedResults()) ApplyToResult(result.get());
  AfterWalk();
  if (_Agent) _Agent->InitializeAcquisition();
  return 1;
}
