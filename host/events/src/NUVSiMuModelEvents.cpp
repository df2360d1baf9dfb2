/*
 * Wraps each model change in a new notification and passes it to Send, which owns it from then on
 * and delivers it to the object's connections before the process-wide listeners.
 */
#include "NUVSiMuModelEvents.h"

#include "NUVCallbackManager.h"
#include "NUVIModelEvents.h"
#include "NUVNotification.h"

namespace {

class ModelEventsPublisher : public NUVEventPublisher {
 public:
  const char* IsA() const override { return "NUVModelEventsPublisher"; }
};

HRESULT Send(NUVBaseUnknown* object, NUVNotification* n) {
  // Adopted before the null check, so that the early return frees the notification too.
  NUVVar<NUVNotification> hold = NUVVar<NUVNotification>::Adopt(n);
  if (!object) return E_INVALIDARG;
  // Spans both dispatches: an object whose destruction is requested in the first is still there
  // for the second.
  NUVEventScope scope;
  NUVIModelEvents_var events(object);
  if (events) events->Dispatch(n);
  NUVGetModelEventsPublisher()->GetCallbackManager()->DispatchCallbacks(n->IsA(), n, object);
  return S_OK;
}

}  // namespace

NUVEventPublisher* NUVGetModelEventsPublisher() {
  static auto* p = new ModelEventsPublisher();
  return p;
}

HRESULT NUVSiMuCreateModelEvent(NUVBaseUnknown* object, NUVBaseUnknown* father) {
  return Send(object, new NUVCreate(object, father));
}

HRESULT NUVSiMuModifyModelEvent(NUVBaseUnknown* object, NUVBaseUnknown* related) {
  return Send(object, new NUVModify(object, IID_NUVBaseUnknown, 1, related));
}

HRESULT NUVSiMuDeleteModelEvent(NUVBaseUnknown* object, NUVBaseUnknown* father) {
  return Send(object, new NUVDelete(object, father));
}

HRESULT NUVSiMuModify3DRepEvent(NUVBaseUnknown* object) {
  return Send(object, new NUVModifyRep(object));
}

HRESULT NUVSiMuModifSpecEvent(NUVBaseUnknown* object) {
  return Send(object, new NUVModifySpec(object));
}

HRESULT NUVSiMuModifyMatrixModelEvent(NUVBaseUnknown* object, const double* matrix) {
  return Send(object, new NUVModifyMatrix(object, matrix));
}

// Takes the same path as the model changes, so process-wide listeners receive redraws too.
HRESULT NUVModelEvents::Redraw() {
  return Send(this, new NUVRedraw(this));
}
