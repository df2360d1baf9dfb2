// Keys in the viewers the editor works in: while the target picks are on, letting the modifier
// go in the 3D viewer (or the clash or distance result's viewer) ends the live move.
#include "NUVKeybdEvent.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVViewer.h"

namespace {
// The key pattern the editor reacts on: the Ctrl key alone, let go.
bool IsModifierLetGo(const NUVKeybdEvent& key) {
  return key.Matches(NUVKeybdEvent::kNoKey, NUVKeybdEvent::kControl, NUVKeybdEvent::kRelease, 0);
}
}  // namespace

void NUVSiLaSectionEditor::OnViewerKeyboard(NUVNotification* notification) {
  auto* key = dynamic_cast<NUVKeybdEvent*>(notification);
  if (key && IsModifierLetGo(*key)) ProcessTargetEvent(key, 1);
}

void NUVSiLaSectionEditor::SubscribeViewerKeyboard(int on) {
  struct Route {
    NUVBaseUnknown_var& viewer;
    NUVCallback& id;
  };
  const Route routes[] = {{_KeyboardViewer3D, _ViewerKeyboardCB},
                          {_KeyboardClashViewer, _PreviewKeyboardCB}};
  for (const Route& r : routes) {
    if (r.id) RemoveCallback(r.viewer.get(), r.id);
    r.id = 0;
    r.viewer = nullptr;
  }
  if (!on) return;
  NUVViewer* viewers[] = {GetViewer3D(), GetResultSelector() ? GetClashViewer() : nullptr};
  for (size_t i = 0; i < std::size(routes); ++i) {
    if (!viewers[i]) continue;
    routes[i].viewer = static_cast<NUVBaseUnknown*>(viewers[i]);
    routes[i].id = AddCallback(routes[i].viewer.get(), NUVViewer::KEYBD_EVENT(),
                               [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n,
                                      NUVSubscriberData, NUVCallback) { OnViewerKeyboard(n); });
  }
}
