// The journal's drag line: a user's drag of one of the section editor's manipulators.
#pragma once

#include <string>
#include <vector>

struct NUVJournalDrag {
  std::string manipulator;
  double move[3] = {0, 0, 0};  // the displacement, or the degrees in move[0] for a rotation
  int rotation = 0;
  int steps = 10;
};

// Reads "drag MANIP DX,DY,DZ [STEPS]" or "drag MANIP DEG [STEPS]" (the rotation handles take
// degrees, the others a displacement). False with why on a bad line.
bool NUVParseJournalDrag(const std::vector<std::string>& words, NUVJournalDrag& drag,
                         std::string& why);

// Drags the manipulator of the open section editor: 0 done, 1 no editor open or the drag was
// refused, 2 the manipulator is not there (a plane has no thickness handle).
int NUVRunJournalDrag(const NUVJournalDrag& drag, std::string& why);
