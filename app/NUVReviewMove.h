// The journal's move and workbench lines: a user moving an object with the host's compass
// (select-and-move), and switching the review's workbench (the immersive review snaps moves).
#pragma once

#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVMathAxis.h"

struct NUVJournalMove {
  std::string object;
  double move[3] = {0, 0, 0};  // the displacement, or the turn's axis
  double degrees = 0;          // the turn's angle (0: a displacement)
  bool turn = false;
  int steps = 10;
};

// Reads "move OBJECT DX,DY,DZ [STEPS]" or "move OBJECT turn AX,AY,AZ DEG [STEPS]". False with
// why on a bad line.
bool NUVParseJournalMove(const std::vector<std::string>& words, NUVJournalMove& move,
                         std::string& why);

// Moves object as the compass does: the compass snaps onto it, then drags it in steps (a turn
// about the line through the compass origin). A compass laid on the scene (reference, may be
// null) becomes the object's snapping reference first. 0 done, 1 the object cannot be moved or
// refused.
int NUVRunJournalMove(const NUVJournalMove& move, NUVBaseUnknown* object, std::string& why,
                      const NUVMathAxis* reference = nullptr);

// Makes name the current workbench of the review workshop ("NUVZEBReview" or
// "NUVZEBImmersiveReview"): 0, or 2 for another name.
int NUVRunJournalWorkbench(const std::string& name, std::string& why);
