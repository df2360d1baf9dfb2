// The clash or distance result a plane was made for: its review window shows the plane and the
// section too, follows the display switches, and takes a selector of its own in target mode.
#include "NUV3DManipulator.h"
#include "NUVIModelEvents.h"
#include "NUVISiInterference.h"
#include "NUVISiList.h"
#include "NUVIVisu.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"
#include "NUVZEBPreview.h"

namespace {

// What the window of a result shows besides the result itself.
std::vector<NUVBaseUnknown_var> ShownObjects(NUVBaseUnknown* result) {
  std::vector<NUVBaseUnknown_var> out;
  if (NUVISiITFClashResult_var clash{result}) {
    NUVListVal<NUVISpecObject_var> interferences;
    clash->GetInterferences(interferences, 1);
    for (const auto& i : interferences) out.emplace_back(i.get());
  }
  if (NUVISiDistanceResult_var distance{result})
    if (NUVBaseUnknown_var shown = distance->GetOut()) out.push_back(shown);
  return out;
}

// Adopt takes over the reference of the freshly created notification, so it is released on return
// even when the object has no model events to dispatch it.
void DispatchOnPath(NUVBaseUnknown* object, NUVAddManipulatorOnPath* n) {
  NUVVar<NUVAddManipulatorOnPath> hold = NUVVar<NUVAddManipulatorOnPath>::Adopt(n);
  if (NUVIModelEvents_var events{object}) events->Dispatch(n);
}

}  // namespace

// Windows are tried in list order, and each is tested for the result first, then for its objects.
// An earlier window showing just one interference therefore wins over a later one showing the
// result itself.
NUVZEBWindow* NUVSiLaSectionEditor::FindResultWindow(NUVBaseUnknown* result) {
  if (!result) return nullptr;
  const std::vector<NUVBaseUnknown_var> shown = ShownObjects(result);
  for (NUVZEBWindow* w : NUVZEBWindow::GetWindows()) {
    // A section window or a preview shows a result's objects for a section, not for the result.
    if (w->IsDeleted() || dynamic_cast<NUVSiLaSectionViewer*>(w) || dynamic_cast<NUVZEBPreview*>(w))
      continue;
    if (w->Shows(result)) return w;
    for (const auto& o : shown)
      if (w->Shows(o.get())) return w;
  }
  return nullptr;
}

// A window already marked deleted may still be held in _ClashWindow; it reads as null here, so
// callers need no check of their own.
NUVZEBWindow* NUVSiLaSectionEditor::GetClashWindow() const {
  return _ClashWindow && !_ClashWindow->IsDeleted() ? _ClashWindow.get() : nullptr;
}

NUVViewer* NUVSiLaSectionEditor::GetClashViewer() const {
  NUVZEBWindow* w = GetClashWindow();
  return w ? w->GetViewer() : nullptr;
}

// Each result is looked for on the listed object first and on its father second. A plane listing
// an interference gets its clash through the father; one listing a distance gets the result from
// GetDistanceResult.
void NUVSiLaSectionEditor::FindClashResults() {
  NUVISiList_var list = _Plane ? _Plane->GetList() : nullptr;
  NUVBaseUnknown* object = list ? list->GetImpl() : nullptr;
  // A plane made on a clash lists the interference chosen from it: the clash is its father.
  NUVISpecObject_var father;
  if (NUVISiInterference_var interference{object}) father = interference->GetFather();
  NUVBaseUnknown* owner = father ? father->GetImpl() : nullptr;
  _ClashResult = NUVISiITFClashResult_var(object);
  if (!_ClashResult) _ClashResult = NUVISiITFClashResult_var(owner);
  _DistanceResult = NUVISiDistanceResult_var(object);
  if (!_DistanceResult)
    if (NUVISiDistance_var distance{object}) _DistanceResult = distance->GetDistanceResult();
  if (!_DistanceResult) _DistanceResult = NUVISiDistanceResult_var(owner);

  for (NUVBaseUnknown* result : {_ClashResult ? _ClashResult->GetImpl() : nullptr,
                                 _DistanceResult ? _DistanceResult->GetImpl() : nullptr}) {
    NUVZEBWindow* window = FindResultWindow(result);
    // Without a plane both results are null and no window is found, so the _Plane calls below are
    // not reached. When both results have a window, the distance's comes last and is the one kept.
    if (!window) continue;
    _ClashWindow = window;
    _Plane->SetViewerActive(1);
    _Plane->SetViewer(window->GetViewer());
    window->AttachModel(_Plane->GetImpl(), 0);
    if (_Result) window->AttachModel(_Result->GetImpl(), 0);
    TileWindows();
  }
}

// A nonzero model sends the model event, zero just the 3D representation event. Nothing happens
// unless the plane's viewer is active, which FindClashResults sets once it finds a window.
void NUVSiLaSectionEditor::ClashResultEvents(int model) {
  if (!_Plane || _Plane->GetViewerActive() != 1) return;
  for (NUVBaseUnknown* result : {_ClashResult ? _ClashResult->GetImpl() : nullptr,
                                 _DistanceResult ? _DistanceResult->GetImpl() : nullptr}) {
    if (!result) continue;
    if (model)
      NUVSiMuModifyModelEvent(result, nullptr);
    else
      NUVSiMuModify3DRepEvent(result);
    // Looked up again at each event, since the result may now be shown elsewhere; if no window is
    // found, the previous one is kept and redrawn.
    if (NUVZEBWindow* window = FindResultWindow(result)) _ClashWindow = window;
    if (NUVViewer* viewer = GetClashViewer()) viewer->Draw();
  }
}

void NUVSiLaSectionEditor::AttachClashObjects(NUVZEBWindow* window) {
  if (!window || !_Plane || _Plane->GetViewerActive() != 1) return;
  if (_ClashResult)
    for (const auto& o : ShownObjects(_ClashResult->GetImpl())) window->AttachModel(o.get(), 0);
  if (_DistanceResult)
    if (NUVBaseUnknown_var shown = _DistanceResult->GetOut()) window->AttachModel(shown.get(), 0);
}

// Repeated calls with the same value change nothing, because _SelectorOnPath tells whether a
// selector is attached. The clash result is preferred over the distance. The viewer must be active
// for switching off as well as on.
void NUVSiLaSectionEditor::AttachResultSelector(int on) {
  NUVBaseUnknown* result = _ClashResult      ? _ClashResult->GetImpl()
                           : _DistanceResult ? _DistanceResult->GetImpl()
                                             : nullptr;
  if (!result || !_Plane || _Plane->GetViewerActive() != 1) return;
  if (on) {
    if (_SelectorOnPath) return;
    if (!_SelectorPath) _SelectorPath = std::make_unique<NUVPathElement>(result);
    _SelectorOnPath = new NUVSelector(this, "selector1");
    DispatchOnPath(result,
                   new NUVAddManipulatorOnPath(*_SelectorPath, _SelectorOnPath, IID_NUVI3DGeoVisu));
    // The callback captures this, so the ids are kept in _SelectorOnPathCBs and must be removed
    // before the editor goes away.
    auto route = [this](NUVCallbackEvent, NUVBaseUnknown* sender, NUVNotification* n,
                        NUVSubscriberData, NUVCallback) { OnSelectorNotification(sender, n); };
    for (const char* kind : {"NUVMove", "NUVActivate", "NUVPreactivate", "NUVEndPreactivate"})
      _SelectorOnPathCBs.push_back(AddCallback(_SelectorOnPath, kind, route));
    return;
  }
  if (!_SelectorOnPath) return;
  for (NUVCallback id : _SelectorOnPathCBs) RemoveCallback(_SelectorOnPath, id);
  _SelectorOnPathCBs.clear();
  if (_SelectorPath) {
    // Removal needs the same path and selector as the add, so both stay set until it is
    // dispatched. It goes to both results, whichever of them took the selector.
    for (NUVBaseUnknown* r : {_ClashResult ? _ClashResult->GetImpl() : nullptr,
                              _DistanceResult ? _DistanceResult->GetImpl() : nullptr})
      if (r)
        DispatchOnPath(
            r, new NUVRemoveManipulatorOnPath(*_SelectorPath, _SelectorOnPath, IID_NUVI3DGeoVisu));
    _SelectorPath.reset();
  }
  // The member is cleared before Destroy, so code running during the destruction finds no selector
  // attached.
  NUVSelector* selector = std::exchange(_SelectorOnPath, nullptr);
  selector->Destroy();  // hands the editor's reference over
}

// Any window other than the held one is ignored, so this can be called for every window that
// closes.
void NUVSiLaSectionEditor::ForgetClashWindow(NUVZEBWindow* deleted) {
  if (!deleted || _ClashWindow.get() != deleted) return;
  _ClashWindow = nullptr;
}

void NUVSiLaSectionEditor::CleanClashResults() {
  // Comes first because detaching returns early without a plane or an active viewer, and the steps
  // below change the plane's viewer.
  AttachResultSelector(0);
  // The plane no longer acts in the result's window once the editing ends.
  if (_ClashWindow && _Plane) _Plane->SetViewer(nullptr);
  _ClashWindow = nullptr;
}
