/*
 * Drives dialogs by path in place of a user: it finds an object, checks that it can take the
 * action, and calls the method that a click or typed value would reach. A path such as
 * "Box/Editor" starts at a top dialog and goes down by name. Actions run inside a NUVEventScope
 * with a reference held on the target where callbacks could release it. Their result is an
 * HRESULT, and the reason for a failure stays in one shared string until the next action replaces
 * or clears it.
 */
#include "NUVDlgDriver.h"

#include <cstring>

#include "NUVCallbackManager.h"
#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVDlgSelectorList.h"
#include "NUVDlgTopDialogs.h"
#include "NUVSiLaFillList.h"

namespace {
std::string& LastError() {
  static std::string e;
  return e;
}
// Records the reason and passes the code through, so a caller can fail in one return statement. Ok
// is its counterpart and clears the old reason.
HRESULT Fail(HRESULT hr, std::string why) {
  LastError() = std::move(why);
  return hr;
}
HRESULT Ok() {
  LastError().clear();
  return S_OK;
}
std::string NameOf(const char* path) {
  return path ? path : "(null)";
}

// The object at path, or the dialog box and standard button named by its last step.
NUVDialog* Resolve(const char* path, NUVDlgDialog** box, std::string* button) {
  // A real object wins over a standard button of the same name. For "Box/OK" with no object called
  // OK, box becomes the dialog found at "Box", button becomes "OK", and the result is still null.
  if (NUVDialog* d = NUVDlgDriver::Find(path)) return d;
  if (!path || !box || !button) return nullptr;
  std::string p(path);
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return nullptr;
  *box = dynamic_cast<NUVDlgDialog*>(NUVDlgDriver::Find(p.substr(0, slash).c_str()));
  *button = p.substr(slash + 1);
  return nullptr;
}

// Accepts the listed words in exact lower case. On false, state is left as it was.
bool ParseState(const char* value, int& state) {
  static const char* on[] = {"1", "on", "checked", "true"};
  static const char* off[] = {"0", "off", "unchecked", "false"};
  for (const char* s : on)
    if (std::strcmp(value, s) == 0) return state = NUVDlgCheck, true;
  for (const char* s : off)
    if (std::strcmp(value, s) == 0) return state = NUVDlgUncheck, true;
  return false;
}
}  // namespace

// Looks for a top dialog with the first name of the path, then for the rest below it. Null and
// empty paths find nothing.
NUVDialog* NUVDlgDriver::Find(const char* path) {
  if (!path || !*path) return nullptr;
  std::string p(path);
  size_t slash = p.find('/');
  std::string first = p.substr(0, slash);
  for (NUVDialog* top : NUVDlgTopDialogs()) {
    if (top->GetName().str() != first) continue;
    if (slash == std::string::npos) return top;
    // Top dialogs may share a name, so a miss here goes on to the next one instead of ending the
    // search.
    if (NUVDialog* d = top->FindDialog(p.substr(slash + 1).c_str())) return d;
  }
  // Only a path without a slash is searched for inside the top dialogs. A path with a slash must
  // start at a top dialog.
  if (slash != std::string::npos) return nullptr;
  for (NUVDialog* top : NUVDlgTopDialogs())
    if (NUVDialog* d = top->FindDialog(path)) return d;
  return nullptr;
}

NUVDialog* NUVDlgDriver::Find(NUVDialog* root, const char* path) {
  return root ? root->FindDialog(path) : nullptr;
}

// Sets a value according to the kind of object; the first cast that succeeds decides how the text
// is read. Bad text is refused before the object is changed.
HRESULT NUVDlgDriver::SetValue(NUVDialog* object, const char* value, int notify) {
  if (!object) return Fail(E_INVALIDARG, "no such dialog object");
  if (!value) return Fail(E_INVALIDARG, "no value");
  const std::string who = object->GetName().str();
  // A disabled object is refused only when notify is set, as for a user's input. With notify 0 the
  // program can still fill it.
  if (notify && !object->IsUsable()) return Fail(E_ACCESSDENIED, who + " is disabled");
  NUVEventScope event;
  // Callbacks may drop the object while its value is being set. Locals are destroyed in reverse
  // order, so this reference goes before the event scope ends.
  NUVVar<NUVDialog> hold(object);
  if (auto* s = dynamic_cast<NUVDlgStateControl*>(object)) {
    int state = 0;
    if (!ParseState(value, state))
      return Fail(E_INVALIDARG, "not a check state: " + std::string(value));
    s->SetState(state, notify);
  } else if (auto* sp = dynamic_cast<NUVDlgSpinner*>(object)) {
    sp->SetText(value, notify);
  } else if (auto* ed = dynamic_cast<NUVDlgEditor*>(object)) {
    ed->SetText(value, notify);
  } else if (auto* tab = dynamic_cast<NUVDlgTabContainer*>(object)) {
    auto* page = dynamic_cast<NUVDlgTabPage*>(tab->FindDialog(value));
    // FindDialog may return a page from further down, such as one of a nested container, so the
    // page must be a direct child of this one.
    if (!page || page->GetDialogParent() != tab)
      return Fail(E_INVALIDARG, who + " has no page " + value);
    tab->SetSelectedPage(page, notify);
  } else if (auto* list = dynamic_cast<NUVDlgSelectorList*>(object)) {
    const int row = list->FindLine(value);
    if (row < 0) return Fail(E_INVALIDARG, who + " has no line " + value);
    list->SetSelect(&row, 1, notify);
  } else if (dynamic_cast<NUVDlgLabel*>(object)) {
    object->SetTitle(value);
  } else {
    return Fail(E_FAIL, std::string(object->GetKindName()) + " " + who + " takes no value");
  }
  return Ok();
}

HRESULT NUVDlgDriver::SetValue(const char* path, const char* value, int notify) {
  NUVDialog* d = Find(path);
  if (!d) return Fail(E_INVALIDARG, "no dialog object " + NameOf(path));
  return SetValue(d, value, notify);
}

// Presses the object in the way its kind allows. Unlike SetValue it has no silent mode, so a
// disabled object is refused every time.
HRESULT NUVDlgDriver::Press(NUVDialog* object) {
  if (!object) return Fail(E_INVALIDARG, "no such dialog object");
  const std::string who = object->GetName().str();
  if (!object->IsUsable()) return Fail(E_ACCESSDENIED, who + " is disabled");
  NUVEventScope event;
  NUVVar<NUVDialog> hold(object);
  if (auto* b = dynamic_cast<NUVDlgPushButton*>(object)) {
    b->Press();
  } else if (auto* i = dynamic_cast<NUVDlgPushItem*>(object)) {
    i->Press();
  } else if (auto* r = dynamic_cast<NUVDlgRadioButton*>(object)) {
    // Pressing a radio button asks for the checked state, whatever its state is now. This test
    // must stay before the general state control, which toggles.
    r->SetState(NUVDlgCheck, 1);
  } else if (auto* s = dynamic_cast<NUVDlgStateControl*>(object)) {
    s->SetState(s->IsChecked() ? NUVDlgUncheck : NUVDlgCheck, 1);
  } else if (auto* l = dynamic_cast<NUVSiLaFillList*>(object)) {
    l->Press();
  } else if (auto* p = dynamic_cast<NUVDlgTabPage*>(object)) {
    auto* tab = dynamic_cast<NUVDlgTabContainer*>(p->GetDialogParent());
    if (!tab) return Fail(E_FAIL, "tab page " + who + " is not in a tab container");
    // Pressing a page selects it in its container, which is why a page outside a
    // NUVDlgTabContainer is an error.
    tab->SetSelectedPage(p, 1);
  } else {
    return Fail(E_FAIL, std::string(object->GetKindName()) + " " + who + " cannot be pressed");
  }
  return Ok();
}

HRESULT NUVDlgDriver::Press(const char* path) {
  NUVDlgDialog* box = nullptr;
  std::string button;
  if (NUVDialog* d = Resolve(path, &box, &button)) return Press(d);
  // Resolve found neither an object nor a dialog that could own a standard button.
  if (!box) return Fail(E_INVALIDARG, "no dialog object " + NameOf(path));
  if (!box->IsUsable()) return Fail(E_ACCESSDENIED, box->GetName().str() + " is disabled");
  NUVEventScope event;
  // PressStandardButton fails only before it notifies, so box can still be read for the message.
  if (FAILED(box->PressStandardButton(button.c_str())))
    return Fail(E_FAIL, box->GetName().str() + " has no button " + button);
  return Ok();
}

// The direction is passed on as given; zero is refused because it names neither arrow.
HRESULT NUVDlgDriver::Spin(const char* path, int direction) {
  auto* s = dynamic_cast<NUVDlgSpinner*>(Find(path));
  if (!s) return Fail(E_INVALIDARG, "no spinner " + NameOf(path));
  if (!s->IsUsable()) return Fail(E_ACCESSDENIED, s->GetName().str() + " is disabled");
  if (!direction) return Fail(E_INVALIDARG, "no direction");
  NUVEventScope event;
  NUVVar<NUVDlgSpinner> hold(s);
  s->PressArrow(direction);
  return Ok();
}

namespace {
// Shared steps of the window actions: W is the class the target must have, and f does the work
// while a reference is held. IsUsable is not asked here, so a disabled window can still be closed,
// moved, resized or maximized.
template <class W, class F>
HRESULT OnWindow(const char* path, F f) {
  auto* w = dynamic_cast<W*>(NUVDlgDriver::Find(path));
  if (!w) return Fail(E_INVALIDARG, "no window " + NameOf(path));
  NUVEventScope event;
  NUVVar<W> hold(w);
  f(w);
  return Ok();
}
}  // namespace

HRESULT NUVDlgDriver::CloseWindow(const char* path) {
  return OnWindow<NUVDlgWindow>(path, [](NUVDlgWindow* w) { w->PressCloseBox(); });
}

HRESULT NUVDlgDriver::MoveWindow(const char* path, int x, int y) {
  return OnWindow<NUVDlgWindow>(path, [&](NUVDlgWindow* w) { w->MoveTo(x, y); });
}

HRESULT NUVDlgDriver::ResizeWindow(const char* path, int dx, int dy) {
  if (dx < 0 || dy < 0) return Fail(E_INVALIDARG, "negative window size");
  return OnWindow<NUVDlgWindow>(path, [&](NUVDlgWindow* w) { w->ResizeTo(dx, dy); });
}

HRESULT NUVDlgDriver::Maximize(const char* path) {
  return OnWindow<NUVDlgDialog>(path, [](NUVDlgDialog* w) { w->Maximize(); });
}

// Null or an empty path dumps every top dialog in turn. A path that finds nothing gives an empty
// string and leaves the last error alone.
std::string NUVDlgDriver::Dump(const char* path) {
  if (path && *path) {
    NUVDialog* d = Find(path);
    return d ? d->DumpState() : std::string();
  }
  std::string out;
  for (NUVDialog* top : NUVDlgTopDialogs()) out += top->DumpState();
  return out;
}

int NUVDlgDriver::GetTopDialogCount() {
  return static_cast<int>(NUVDlgTopDialogs().size());
}

// The index counts from 1: index 1 gives tops[0], while 0 or a value above the count gives null.
NUVDialog* NUVDlgDriver::GetTopDialog(int index) {
  auto& tops = NUVDlgTopDialogs();
  return index >= 1 && index <= int(tops.size()) ? tops[size_t(index - 1)] : nullptr;
}

// The reference is to the shared string, so its text changes with the next action. Copy it to keep
// it.
const std::string& NUVDlgDriver::GetLastError() {
  return LastError();
}
