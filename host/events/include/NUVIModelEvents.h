// Model events of an object: an events object dispatches notifications to the subscribers of the
// object it belongs to and on to the objects connected to it.
#pragma once

#include <memory>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVCallbackManager.h"

class NUVNotification;

NUVDeclareIID(NUVIModelEvents, "7c2d41a0-93e5-4b7f-8a1c-5d0f6e2b9a31");
class NUVIModelEvents : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIModelEvents)
 public:
  // Connects this events object to object: every notification dispatched here is then
  // dispatched through object's own model events too. The object must answer NUVIModelEvents
  // (E_FAIL otherwise); connecting twice is one connection (S_FALSE). The connection ends with
  // either side.
  virtual HRESULT ConnectTo(NUVBaseUnknown* object) = 0;
  virtual HRESULT DeconnectFrom(NUVBaseUnknown* object) = 0;
  // Dispatches notification: the callbacks subscribed to this object's publisher (event name: the
  // notification's class name), then the connected objects in connection order. An object is
  // reached at most once per dispatch, whatever the connection graph. E_INVALIDARG for null.
  virtual HRESULT Dispatch(NUVNotification* notification) = 0;
};
NUVDeclareVar(NUVIModelEvents);

// Asks the views of an object to draw it again, its representation unchanged: sends a NUVRedraw
// notification through the object's model events and on the model-events publisher.
NUVDeclareIID(NUVIRedrawEvent, "3a9e5c71-0d4b-4f28-b6e3-81c7a2f05d94");
class NUVIRedrawEvent : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIRedrawEvent)
  // clang-format on
 public:
  virtual HRESULT Redraw() = 0;
};
NUVDeclareVar(NUVIRedrawEvent);

// The host implementation: derive from it to give an object model events. The object is a
// publisher (subscribe to it with AddCallback) and a subscriber (its subscriptions end with it).
class NUVModelEvents : public NUVIModelEvents,
                       public NUVIRedrawEvent,
                       public NUVEventPublisher,
                       public NUVEventSubscriber {
 public:
  NUVModelEvents() = default;
  HRESULT Redraw() override;
  HRESULT ConnectTo(NUVBaseUnknown* object) override;
  HRESULT DeconnectFrom(NUVBaseUnknown* object) override;
  HRESULT Dispatch(NUVNotification* notification) override;
  int GetConnectionCount() const;

 protected:
  ~NUVModelEvents() override;

 private:
  struct Connection {
    NUVModelEvents* target;
    std::weak_ptr<char> alive;
  };
  std::vector<Connection> connections_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// Debug trace of a connection (channel "NUVModelEventsConnect", on when the environment
// variable NUV_TRACE_MODEL_EVENTS is set and not "0"): one line naming both objects.
void TraceDBGConnect(NUVBaseUnknown* events, NUVBaseUnknown* object);
