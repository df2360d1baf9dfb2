/*
 * Turns a key name such as "Ctrl+Shift+F5" into a key code and a set of modifier bits, by removing
 * the modifier prefixes first and then matching what is left against names, function keys and
 * single characters.
 */
#include "NUVKeybdEvent.h"

#include <cctype>
#include <cstring>

NUVImplementHostClass(NUVKeybdEvent, NUVNotification);

namespace {
struct Named {
  const char* name;
  int key;
};
const Named kNamed[] = {
    {"Escape", NUVKeybdEvent::kEscape}, {"Return", NUVKeybdEvent::kReturn},
    {"Enter", NUVKeybdEvent::kReturn},  {"Tab", NUVKeybdEvent::kTab},
    {"Delete", NUVKeybdEvent::kDelete}, {"BackSpace", NUVKeybdEvent::kBackSpace},
    {"up", NUVKeybdEvent::kUp},         {"down", NUVKeybdEvent::kDown},
    {"left", NUVKeybdEvent::kLeft},     {"right", NUVKeybdEvent::kRight},
    {"Home", NUVKeybdEvent::kHome},     {"End", NUVKeybdEvent::kEnd},
    {"PageUp", NUVKeybdEvent::kPageUp}, {"PageDown", NUVKeybdEvent::kPageDown},
};
const Named kModifiers[] = {
    {"Ctrl", NUVKeybdEvent::kControl},
    {"Shift", NUVKeybdEvent::kShift},
    {"Alt", NUVKeybdEvent::kAlt},
};
}  // namespace

// Names are case-sensitive. key and modifiers are written only on success, so a caller's values
// survive a false result.
bool NUVKeybdEvent::FromName(const std::string& name, int& key, int& modifiers) {
  std::string rest = name;
  int held = 0;
  // Repeats until a pass removes nothing, so the order of modifiers is free: "Shift+Ctrl+Tab"
  // loses "Shift+" in the first pass and "Ctrl+" in the second.
  for (bool more = true; more;) {
    more = false;
    for (const Named& m : kModifiers) {
      const std::string prefix = std::string(m.name) + "+";
      // Something must follow the prefix. "Ctrl++" therefore leaves the key "+", while "Ctrl+"
      // alone stays whole and is refused.
      if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0) {
        held |= m.key;
        rest = rest.substr(prefix.size());
        more = true;
      }
    }
  }
  int k = -1;
  for (const Named& m : kModifiers)
    if (rest == m.name) k = kNoKey, held |= m.key;
  for (const Named& n : kNamed)
    if (rest == n.name) k = n.key;
  if (k < 0 && rest.size() >= 2 && rest.size() <= 3 && rest[0] == 'F') {
    const int n = std::atoi(rest.c_str() + 1);
    // Comparing the number with the text refuses "F05" and "F1a", which atoi would read as 5 and
    // 1.
    if (n >= 1 && n <= 12 && std::to_string(n) == rest.substr(1)) k = kF1 + n - 1;
  }
  if (k < 0 && rest.size() == 1 && std::isprint(static_cast<unsigned char>(rest[0])))
    k = static_cast<unsigned char>(rest[0]);
  if (k < 0) return false;
  key = k;
  modifiers = held;
  return true;
}
