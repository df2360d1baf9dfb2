// Base of the host's commands: a named object with an optional father command.
//
// A command is reference-counted. The father is not owned: a father that dies first detaches its
// children (their GetFather then answers null). RequestDelayedDestruction hands the caller's
// reference to the event machinery, which releases it when the current event ends (at once
// outside any event), so that a command may ask for its own end from inside its callbacks.
#pragma once

#include <vector>

#include "NUVCallbackManager.h"
#include "NUVString.h"

class NUVCommand : public NUVEventPublisher, public NUVEventSubscriber {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVCommand(const NUVString& name, NUVCommand* father = nullptr);

  const NUVString& GetName() const { return name_; }
  NUVCommand* GetFather() const { return father_; }
  // Moves the command under another father (null: none).
  void SetFather(NUVCommand* father);
  int GetChildCount() const { return static_cast<int>(children_.size()); }

  // Gives up the caller's reference at the end of the current event.
  virtual void RequestDelayedDestruction();

 protected:
  ~NUVCommand() override;

 private:
  NUVString name_;
  NUVCommand* father_ = nullptr;
  std::vector<NUVCommand*> children_;
};
