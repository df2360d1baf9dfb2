// Driving headless dialogs by name, as a user would.
//
// Paths: "Root/Child/Grandchild" starts at a live top-level dialog named Root (one without
// parent) and steps down by names; a path without "/" names a top-level dialog, or else the first
// object of that name in any top-level dialog (depth first, creation order). Every action runs as
// one event (NUVEventScope): delayed destructions requested by its callbacks happen when it
// returns. Actions refuse objects that are not usable (disabled, or under a disabled parent):
// E_ACCESSDENIED; unknown paths give E_INVALIDARG; an action that the object's kind does not
// offer gives E_FAIL. Each failure leaves a reason in GetLastError.
#pragma once

#include <string>

#include "NUVDialog.h"

class NUVDlgDriver {
 public:
  // A live top-level dialog or one of its descendants by path (see above); null when none.
  static NUVDialog* Find(const char* path);
  // The same below root.
  static NUVDialog* Find(NUVDialog* root, const char* path);

  // Sets a value, sending the modify notification when notify is non-zero (a user's edit) and
  // not otherwise (a program's). Check buttons, radio buttons, check items: "1", "on", "checked"
  // or "0", "off", "unchecked". Spinners and editors: the text. Tab containers: the page name.
  // Selector lists: the text of the line to select. Labels: the title. A set without notification
  // is allowed on disabled objects.
  static HRESULT SetValue(NUVDialog* object, const char* value, int notify);
  static HRESULT SetValue(const char* path, const char* value, int notify);

  // Presses: push buttons and push items activate; check buttons and check items toggle; radio
  // buttons check; tab pages are selected; a dialog box's standard button is named by a last
  // step "OK", "Cancel", "Apply" or "Close" when no child has that name
  // ("GridEditor/OK").
  static HRESULT Press(NUVDialog* object);
  static HRESULT Press(const char* path);
  // Spinner arrows: direction > 0 up, < 0 down.
  static HRESULT Spin(const char* path, int direction);
  // Windows: the close box, a move, a resize, maximising (dialog boxes).
  static HRESULT CloseWindow(const char* path);
  static HRESULT MoveWindow(const char* path, int x, int y);
  static HRESULT ResizeWindow(const char* path, int dx, int dy);
  static HRESULT Maximize(const char* path);

  // The state dump of a live top-level dialog or descendant (NUVDialog::DumpState); of every
  // top-level dialog, in creation order, for a null or empty path. Empty when none.
  static std::string Dump(const char* path = nullptr);

  // Number of live top-level dialogs and one of them (1-based, creation order).
  static int GetTopDialogCount();
  static NUVDialog* GetTopDialog(int index);

  // Why the last failed action failed ("" after a success).
  static const std::string& GetLastError();
};
