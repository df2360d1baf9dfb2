// The journal's key line: a key pressed in the active window.
#pragma once

#include <string>

// Reads a key name: optional "Shift+", "Ctrl+" and "Alt+" before one of "Escape", "Return",
// "Enter", "Tab", "Delete", "BackSpace", "up", "down", "left", "right", "Home", "End",
// "PageUp", "PageDown", "F1".."F12", or one printable character. False with why otherwise.
bool NUVParseJournalKey(const std::string& text, std::string& why);

// Presses the key in the active window, the top shown dialog box: Escape is its Cancel (its
// close box without one), Return and Enter its OK. 0 done; 1 nothing takes the key (why says
// so); 2 a bad key name.
int NUVRunJournalKey(const std::string& text, std::string& why);
