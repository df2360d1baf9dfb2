#include "NUVReviewKey.h"

#include <cctype>
#include <cstring>

#include "NUVCallbackManager.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"

namespace {

const char* const kKeys[] = {"Escape",    "Return", "Enter",  "Tab",     "Delete",
                             "BackSpace", "up",     "down",   "left",    "right",
                             "Home",      "End",    "PageUp", "PageDown"};

// The key without its modifiers; empty for a bad name.
std::string BareKey(const std::string& text) {
  std::string rest = text;
  for (const char* m : {"Shift+", "Ctrl+", "Alt+"})
    while (rest.size() > std::strlen(m) && rest.compare(0, std::strlen(m), m) == 0)
      rest = rest.substr(std::strlen(m));
  for (const char* k : kKeys)
    if (rest == k) return rest;
  if (rest.size() >= 2 && rest.size() <= 3 && rest[0] == 'F') {
    const int n = std::atoi(rest.c_str() + 1);
    if (n >= 1 && n <= 12 && std::to_string(n) == rest.substr(1)) return rest;
  }
  if (rest.size() == 1 && std::isprint(static_cast<unsigned char>(rest[0]))) return rest;
  return "";
}

}  // namespace

bool NUVParseJournalKey(const std::string& text, std::string& why) {
  if (!BareKey(text).empty()) return true;
  why = "unknown key '" + text + "'";
  return false;
}

int NUVRunJournalKey(const std::string& text, std::string& why) {
  const std::string key = BareKey(text);
  if (key.empty()) {
    why = "unknown key '" + text + "'";
    return 2;
  }
  const bool modified = key != text;
  NUVDlgDialog* box = nullptr;
  for (int i = NUVDlgDriver::GetTopDialogCount(); i >= 1 && !box; --i) {
    auto* d = dynamic_cast<NUVDlgDialog*>(NUVDlgDriver::GetTopDialog(i));
    if (d && d->IsShown() && d->IsUsable()) box = d;
  }
  if (box && !modified && (key == "Escape" || key == "Return" || key == "Enter")) {
    NUVEventScope event;
    NUVVar<NUVDlgDialog> hold(box);
    if (key == "Escape") {
      if (FAILED(box->PressStandardButton("Cancel"))) box->PressCloseBox();
      return 0;
    }
    if (SUCCEEDED(box->PressStandardButton("OK"))) return 0;
  }
  why = "nothing takes the key " + text + (box ? " in " + box->GetName().str() : "");
  return 1;
}
