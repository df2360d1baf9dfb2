// The journal's key line: a key pressed in the active window, or in a viewer or a product list
// named before the key.
#pragma once

#include <string>

class NUVViewer;
class NUVSiLaFillList;

// Reads a key name (NUVKeybdEvent::FromName: optional "Shift+", "Ctrl+" and "Alt+" before one
// of "Escape", "Return", "Enter", "Tab", "Delete", "BackSpace", "up", "down", "left", "right",
// "Home", "End", "PageUp", "PageDown", "F1".."F12", one printable character, or a modifier key
// alone). False with why otherwise.
bool NUVParseJournalKey(const std::string& text, std::string& why);

// Presses the key in the active window, the top shown dialog box: Escape is its Cancel (its
// close box without one), Return and Enter its OK. 0 done; 1 nothing takes the key (why says
// so); 2 a bad key name.
int NUVRunJournalKey(const std::string& text, std::string& why);

// Types the key in viewer (called name in messages) as a keyboard gives it: each modifier key
// goes down, the key goes down and up, the modifier keys go up (a modifier alone: down, up).
// 0 done; 1 nothing in the viewer takes keys; 2 a bad key name.
int NUVRunJournalKeyInViewer(NUVViewer* viewer, const std::string& name, const std::string& text,
                             std::string& why);

// The same in a product list control: 1 when it takes none of the key's events.
int NUVRunJournalKeyInList(NUVSiLaFillList* list, const std::string& text, std::string& why);
