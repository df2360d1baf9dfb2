// A key the user typed in a window: the key, the modifier keys held and whether the key went
// down or up. Viewers (NUVViewer::KEYBD_EVENT) and controls that take keys receive it.
//
// Keys: kNoKey for a modifier key alone (Ctrl, Shift or Alt going down or up with no other key),
// the character code for a printable character ('a', '7', ...), and the named keys below.
// Modifiers: the flags of the modifier keys held; for a modifier key alone, the flag of that key.
// Types: kPress, kRelease.
#pragma once

#include <string>

#include "NUVNotification.h"

class NUVKeybdEvent : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  static const char* ClassName() { return "NUVKeybdEvent"; }
  enum Key {
    kNoKey = 0,
    kEscape = 0x100,
    kReturn,
    kTab,
    kDelete,
    kBackSpace,
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kF1,  // F1 to F12 follow in order
  };
  enum Modifier { kControl = 1, kShift = 2, kAlt = 4 };
  enum Type { kPress = 0, kRelease = 1 };

  NUVKeybdEvent(int key = kNoKey, int modifiers = 0, int type = kPress, int repeat = 0)
      : key_(key), modifiers_(modifiers), type_(type), repeat_(repeat) {}
  int GetKey() const { return key_; }
  int GetModifiers() const { return modifiers_; }
  int GetType() const { return type_; }
  int GetRepeat() const { return repeat_; }
  // The host's comparison with a key pattern: every field equal.
  bool Matches(int key, int modifiers, int type, int repeat) const {
    return key_ == key && modifiers_ == modifiers && type_ == type && repeat_ == repeat;
  }

  // A key by its name: "Escape", "Return" (or "Enter"), "Tab", "Delete", "BackSpace", "up",
  // "down", "left", "right", "Home", "End", "PageUp", "PageDown", "F1" to "F12", or one printable
  // character; after any of "Ctrl+", "Shift+", "Alt+"; or a modifier key alone ("Ctrl", "Shift",
  // "Alt", itself after others: "Ctrl+Shift"). False, outputs untouched, for anything else.
  static bool FromName(const std::string& name, int& key, int& modifiers);

 protected:
  ~NUVKeybdEvent() override = default;

 private:
  int key_, modifiers_, type_, repeat_;
};
