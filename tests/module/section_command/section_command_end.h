// Ends the running section commands as the host ends them: each at the end of an event, whose
// end destroys what the command leaves (its editor, its delayed objects).
#pragma once

#include <gtest/gtest.h>

#include "NUVCallbackManager.h"
#include "NUVSiLaSectionCommand.h"

namespace nuv_test {

inline void EndRunningSectionCommands() {
  // One command runs at a time; a command whose end starts another is ended too, a few at most.
  for (int i = 0; i < 8; ++i) {
    NUVSiLaSectionCommand* running = NUVSiLaSectionCommand::GetRunning();
    if (!running) return;
    NUVEventScope event;
    running->RequestDelayedDestruction();
  }
  ADD_FAILURE() << "a section command still runs after its end was asked for eight times";
}

}  // namespace nuv_test
