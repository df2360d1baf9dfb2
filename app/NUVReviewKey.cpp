/*
 * Turns a key name into input for a dialog box, a viewer or a product list. A dialog box gets no
 * key events: Escape and Return become presses of its buttons. A viewer and a list share one path
 * that expands the name into strokes and offers them one by one. A bad name is refused before
 * anything is pressed or sent.
 */
#include "NUVReviewKey.h"

#include <functional>
#include <vector>

#include "NUVCallbackManager.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVKeybdEvent.h"
#include "NUVSiLaFillList.h"
#include "NUVViewer.h"

namespace {

// The events a keyboard gives for the key: modifier keys down, the key down and up, modifier
// keys up in the other order.
std::vector<NUVVar<NUVKeybdEvent>> Strokes(int key, int modifiers) {
  std::vector<NUVVar<NUVKeybdEvent>> out;
  auto add = [&out](int k, int m, int type) {
    out.push_back(NUVVar<NUVKeybdEvent>::Adopt(new NUVKeybdEvent(k, m, type)));
  };
  // A modifier's own event carries just its flag, while the key's two events carry the whole mask.
  // Ctrl+Shift+F1 gives six events: Control down, Shift down, F1 down, F1 up, Shift up, Control
  // up.
  const int order[] = {NUVKeybdEvent::kControl, NUVKeybdEvent::kShift, NUVKeybdEvent::kAlt};
  for (int m : order)
    if (modifiers & m) add(NUVKeybdEvent::kNoKey, m, NUVKeybdEvent::kPress);
  if (key != NUVKeybdEvent::kNoKey) {
    add(key, modifiers, NUVKeybdEvent::kPress);
    add(key, modifiers, NUVKeybdEvent::kRelease);
  }
  // The start index 2 is the last entry of order and must follow its size.
  for (int i = 2; i >= 0; --i)
    if (modifiers & order[i]) add(NUVKeybdEvent::kNoKey, order[i], NUVKeybdEvent::kRelease);
  return out;
}

// Sends the key's strokes to take (one event each); 0 when some stroke was taken, 1 when none,
// 2 for a bad key name.
int Type(const std::string& text, const std::function<int(NUVKeybdEvent*)>& take,
         const std::string& where, std::string& why) {
  int key = 0, modifiers = 0;
  if (!NUVKeybdEvent::FromName(text, key, modifiers)) {
    why = "unknown key '" + text + "'";
    return 2;
  }
  // The loop goes on after a stroke is taken, so the releases are still sent and no modifier stays
  // down.
  int taken = 0;
  for (const auto& stroke : Strokes(key, modifiers)) {
    NUVEventScope event;
    taken += take(stroke.get());
  }
  if (taken > 0) return 0;
  why = "nothing takes the key " + text + " in " + where;
  return 1;
}

}  // namespace

bool NUVParseJournalKey(const std::string& text, std::string& why) {
  int key = 0, modifiers = 0;
  if (NUVKeybdEvent::FromName(text, key, modifiers)) return true;
  why = "unknown key '" + text + "'";
  return false;
}

int NUVRunJournalKey(const std::string& text, std::string& why) {
  int key = 0, modifiers = 0;
  if (!NUVKeybdEvent::FromName(text, key, modifiers)) {
    why = "unknown key '" + text + "'";
    return 2;
  }
  NUVDlgDialog* box = nullptr;
  // Dialog numbers start at 1 and the search runs down from the highest, passing over boxes that
  // are hidden or not usable.
  for (int i = NUVDlgDriver::GetTopDialogCount(); i >= 1 && !box; --i) {
    auto* d = dynamic_cast<NUVDlgDialog*>(NUVDlgDriver::GetTopDialog(i));
    if (d && d->IsShown() && d->IsUsable()) box = d;
  }
  if (box && modifiers == 0 && (key == NUVKeybdEvent::kEscape || key == NUVKeybdEvent::kReturn)) {
    NUVEventScope event;
    // Pressing a button can close the box, so this handle keeps it alive until the press has
    // returned.
    NUVVar<NUVDlgDialog> hold(box);
    if (key == NUVKeybdEvent::kEscape) {
      if (FAILED(box->PressStandardButton("Cancel"))) box->PressCloseBox();
      return 0;
    }
    // Without an OK button, Return falls through to the failure below; Escape has the close box to
    // fall back on.
    if (SUCCEEDED(box->PressStandardButton("OK"))) return 0;
  }
  why = "nothing takes the key " + text + (box ? " in " + box->GetName().str() : "");
  return 1;
}

int NUVRunJournalKeyInViewer(NUVViewer* viewer, const std::string& name, const std::string& text,
                             std::string& why) {
  NUVVar<NUVViewer> hold(viewer);
  return Type(
      text, [viewer](NUVKeybdEvent* e) { return viewer->KeyboardEvent(e); }, name, why);
}

int NUVRunJournalKeyInList(NUVSiLaFillList* list, const std::string& text, std::string& why) {
  // The lambda holds a bare pointer, so this handle must outlast all the strokes, one of which may
  // drop the list.
  NUVVar<NUVSiLaFillList> hold(list);
  return Type(
      text, [list](NUVKeybdEvent* e) { return list->KeyboardEvent(e); }, list->GetName().str(),
      why);
}
