/*
 * Turns a drag line of the journal into a displacement or an angle and passes it to the sectioning
 * module. Parsing touches no session state, so a line can be checked long before it runs. Running
 * looks the module's entry point up by name and maps its answer to the journal's exit codes.
 */
#include "NUVReviewDrag.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "NUVSession.h"

namespace {

const char* const kManipulators[] = {"ManTrans", "ManRotX",   "ManRotY",
                                     "ManRotZ",  "ManBackX",  "ManFrontX",
                                     "ManBackY", "ManFrontY", "ManipThickness"};

bool Number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The number must use up the whole text, so "3mm" is refused. "inf" and "nan" are read by strtod
  // and fall to the finite test.
  return !text.empty() && end && *end == 0 && std::isfinite(value);
}

}  // namespace

bool NUVParseJournalDrag(const std::vector<std::string>& words, NUVJournalDrag& drag,
                         std::string& why) {
  if (words.size() < 3 || words.size() > 4) {
    why = "drag takes MANIP DX,DY,DZ [STEPS] or MANIP DEG [STEPS]";
    return false;
  }
  drag = NUVJournalDrag{};
  drag.manipulator = words[1];
  bool known = false;
  for (const char* m : kManipulators) known = known || drag.manipulator == m;
  if (!known) {
    why = "no manipulator " + drag.manipulator;
    return false;
  }
  drag.rotation = drag.manipulator.rfind("ManRot", 0) == 0 ? 1 : 0;
  std::vector<std::string> parts;
  std::stringstream ss(words[2]);
  for (std::string p; std::getline(ss, p, ',');) parts.push_back(p);
  // getline yields no empty piece after a final comma, so "1,2,3," would pass as three numbers.
  // The added empty part makes four, which the count below refuses.
  if (!words[2].empty() && words[2].back() == ',') parts.push_back("");
  const size_t want = drag.rotation ? 1 : 3;
  bool numbers = parts.size() == want;
  for (size_t i = 0; numbers && i < want; ++i) numbers = Number(parts[i], drag.move[i]);
  if (!numbers) {
    why = drag.manipulator + (drag.rotation ? " turns: give degrees, not \"" + words[2] + "\""
                                            : " moves: give DX,DY,DZ, not \"" + words[2] + "\"");
    return false;
  }
  if (words.size() == 4) {
    char* end = nullptr;
    const long steps = std::strtol(words[3].c_str(), &end, 10);
    if (words[3].empty() || *end || steps < 1 || steps > 10000) {
      why = "drag steps must be a whole number from 1 to 10000, not \"" + words[3] + "\"";
      return false;
    }
    drag.steps = int(steps);
  }
  return true;
}

int NUVRunJournalDrag(const NUVJournalDrag& drag, std::string& why) {
  using Drag = int (*)(const char*, const double*, int, int);
  auto run = reinterpret_cast<Drag>(NUVSession::Get().FindSymbol("NUVOrvSectionEditorDrag"));
  if (!run) {
    why = "the sectioning module offers no drag";
    return 1;
  }
  // A handle the plane lacks counts as a name that is not there and gives 2. A closed editor or a
  // refusal is a failed action and gives 1.
  switch (run(drag.manipulator.c_str(), drag.move, drag.rotation, drag.steps)) {
    case 0:
      return 0;
    case 2:
      why = "no manipulator " + drag.manipulator + " on the edited plane";
      return 2;
    case 3:
      why = "drag " + drag.manipulator + ": no section editor is open";
      return 1;
    default:
      why = drag.manipulator + " refused the drag";
      return 1;
  }
}
