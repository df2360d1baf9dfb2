/*
 * Manages layouts, their windows and the editors the windows show, with global lists and current
 * pointers that hold no references. A layout holds one reference on each of its windows and keeps
 * its current window as a plain pointer into that list. Removing or activating a window tells
 * listeners through the layout's callback manager, and these may change the layout in turn. The
 * command selector at the end holds a reference on the activated command.
 */
#include "NUVFrmLayout.h"

#include "NUVCommand.h"

#include <algorithm>

NUVImplementHostClass(NUVFrmEditor, NUVBaseUnknown);
NUVImplementHostClass(NUVFrmWindow, NUVBaseUnknown);
NUVImplementHostClass(NUVFrmNavigGraphicWindow, NUVFrmWindow);
NUVImplementHostClass(NUVFrmLayout, NUVBaseUnknown);

NUVCallbackEvent NUVFrmWindow::WINDOW_DELETED() {
  return "NUVFrmWindow_WINDOW_DELETED";
}
NUVCallbackEvent NUVFrmWindow::WINDOW_ACTIVATED() {
  return "NUVFrmWindow_WINDOW_ACTIVATED";
}

namespace {
NUVFrmEditor* g_currentEditor = nullptr;
NUVFrmLayout* g_currentLayout = nullptr;
std::vector<NUVFrmLayout*> g_layouts;
// Windows by editor, so that an editor that dies can detach its windows.
std::vector<NUVFrmWindow*> g_windows;
}  // namespace

NUVFrmEditor* NUVFrmEditor::GetCurrentEditor() {
  return g_currentEditor;
}
void NUVFrmEditor::SetCurrentEditor(NUVFrmEditor* editor) {
  g_currentEditor = editor;
}

NUVFrmEditor::~NUVFrmEditor() {
  if (g_currentEditor == this) g_currentEditor = nullptr;
  // An editor keeps no list of its windows, so all are checked; afterwards GetEditor returns null
  // for them instead of a dead pointer.
  for (NUVFrmWindow* w : g_windows)
    if (w->editor_ == this) w->editor_ = nullptr;
}

NUVFrmWindow::NUVFrmWindow(const NUVString& name, NUVFrmEditor* editor)
    : name_(name), editor_(editor) {
  g_windows.push_back(this);
}

NUVFrmWindow::~NUVFrmWindow() {
  g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
}

NUVFrmEditor* NUVFrmWindow::GetEditor() const {
  return editor_;
}

NUVFrmLayout::NUVFrmLayout() {
  g_layouts.push_back(this);
  if (!g_currentLayout) g_currentLayout = this;
}

NUVFrmLayout::~NUVFrmLayout() {
  g_layouts.erase(std::remove(g_layouts.begin(), g_layouts.end(), this), g_layouts.end());
  // The oldest layout left takes over.
  if (g_currentLayout == this) g_currentLayout = g_layouts.empty() ? nullptr : g_layouts.front();
  std::vector<NUVFrmWindow*> windows;
  // List and current window are cleared first, so that code run by a dying window sees an empty
  // layout. No WINDOW_DELETED is sent here.
  windows.swap(windows_);
  current_ = nullptr;
  for (NUVFrmWindow* w : windows) w->Release();
}

NUVFrmLayout* NUVFrmLayout::GetCurrentLayout() {
  return g_currentLayout;
}
void NUVFrmLayout::SetCurrent() {
  g_currentLayout = this;
}

void NUVFrmLayout::AddWindow(NUVFrmWindow* window) {
  if (!window || std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
  window->AddRef();
  windows_.push_back(window);
  // The first window becomes current without a WINDOW_ACTIVATED event.
  if (!current_) current_ = window;
}

void NUVFrmLayout::RemoveWindow(NUVFrmWindow* window) {
  auto it = std::find(windows_.begin(), windows_.end(), window);
  if (it == windows_.end()) return;
  // These two keep the window and the layout alive should a callback drop the last other
  // reference.
  NUVVar<NUVFrmWindow> hold(window);
  NUVVar<NUVFrmLayout> self(this);
  // Sent while the window is still in the list, so callbacks can still find it there.
  GetCallbackManager()->DispatchCallbacks(NUVFrmWindow::WINDOW_DELETED(), nullptr, window);
  // Callbacks may have changed the list, so the earlier iterator can no longer be used.
  it = std::find(windows_.begin(), windows_.end(), window);
  if (it == windows_.end()) return;  // removed by a callback
  windows_.erase(it);
  if (current_ == window) current_ = windows_.empty() ? nullptr : windows_.front();
  // Gives back the reference from AddWindow; hold keeps the window until the return.
  window->Release();
}

NUVFrmWindow* NUVFrmLayout::GetWindow(int index) const {
  // Indices start at 1: with two windows, 1 and 2 are valid, while 0 and 3 give null.
  if (index < 1 || index > GetWindowCount()) return nullptr;
  return windows_[size_t(index - 1)];
}

HRESULT NUVFrmLayout::SetCurrentWindow(NUVFrmWindow* window) {
  if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end())
    return E_INVALIDARG;
  const bool changed = current_ != window;
  // Set before the event, so a callback that asks for the current window gets the new one.
  // Choosing the same window again or null sends nothing.
  current_ = window;
  if (changed && window)
    GetCallbackManager()->DispatchCallbacks(NUVFrmWindow::WINDOW_ACTIVATED(), nullptr, window);
  return S_OK;
}

NUVCommand* NUVCommandSelector::GetActivatedCommand() const {
  return active_;
}

void NUVCommandSelector::SetActivatedCommand(NUVCommand* command) {
  if (command == active_) return;
  if (command) command->AddRef();
  NUVCommand* old = active_;
  active_ = command;
  // Released last: this can destroy the old command, and code it runs then already sees the new
  // one.
  if (old) old->Release();
}

NUVCommandSelector::~NUVCommandSelector() {
  SetActivatedCommand(nullptr);
}
