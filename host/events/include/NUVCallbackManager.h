// The host's callback manager: publishers, subscribers and synchronous dispatch.
//
// A publisher is an object derived from NUVEventPublisher; it owns one callback manager. A
// subscription (AddCallback) ties a subscriber, a publisher, an event name and a callback
// function together and gets an identifier that is never 0 and never handed out again in the
// process. A subscription ends with RemoveCallback, or when its publisher dies, or when its
// subscriber dies provided the subscriber derives from NUVEventSubscriber (whose destructor drops
// its subscriptions). Other subscribers must remove their subscriptions themselves.
//
// Dispatch is synchronous, in subscription order. A callback may remove any subscription
// (itself included), destroy its subscriber or the publisher: a removed subscription is never
// called afterwards, subscriptions added during a dispatch are not called by it, and a dispatch
// whose publisher died stops. Objects handed to NUVRequestDelayedDestruction are released when
// the outermost dispatch (or NUVEventScope) ends.
//
// Event names: a subscription made with a null or empty name receives every event of its
// publisher; otherwise it receives the events of that exact name, and events whose notification
// is a kind of that name (IsAKindOf), so a subscription to "NUVModelNotification" receives
// "NUVCreate" notifications too.
//
// Everything runs on the user-interface thread; nothing here takes a lock.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "NUVBaseUnknown.h"

class NUVNotification;

using NUVCallback = int;               // subscription identifier; 0 is "none"
using NUVCallbackEvent = const char*;  // event name
using NUVSubscriberData = void*;       // client data handed back to the callback

// Callback of a subscription: (event name, sender, notification (may be null), client data,
// subscription identifier). The sender is the object given to the dispatch, by default the
// publisher.
using NUVCallbackFunction =
    std::function<void(NUVCallbackEvent event, NUVBaseUnknown* sender,
                       NUVNotification* notification, NUVSubscriberData data, NUVCallback id)>;

// Callback of a notification analysis (dialog style): (sender, notification, client data).
using NUVAnalyseFunction =
    std::function<void(NUVBaseUnknown* sender, NUVNotification* notification, NUVSubscriberData)>;

class NUVCallbackManager {
 public:
  explicit NUVCallbackManager(NUVBaseUnknown* publisher);
  // Ends every subscription to this publisher.
  ~NUVCallbackManager();
  NUVCallbackManager(const NUVCallbackManager&) = delete;
  NUVCallbackManager& operator=(const NUVCallbackManager&) = delete;

  NUVBaseUnknown* GetPublisher() const { return publisher_; }

  // New subscription; 0 when fn is empty. subscriber may be null (a callback of nobody).
  NUVCallback AddCallback(NUVBaseUnknown* subscriber, const char* event, NUVCallbackFunction fn,
                          NUVSubscriberData data = nullptr);
  // Ends subscription id when it is one of this manager's; anything else does nothing.
  void RemoveCallback(NUVCallback id);
  // Ends every subscription of subscriber to this publisher.
  void RemoveSubscriberCallbacks(NUVBaseUnknown* subscriber);

  // Calls every matching subscription. onlySubscriber, when given, restricts the dispatch to that
  // subscriber's subscriptions. sender null stands for the publisher. Returns the number of
  // callbacks called.
  int DispatchCallbacks(const char* event, NUVNotification* notification,
                        NUVBaseUnknown* sender = nullptr, NUVBaseUnknown* onlySubscriber = nullptr);

  // Live subscriptions of this publisher (for an event name, or all with null).
  int GetCallbackCount(const char* event = nullptr) const;

 private:
  friend struct NUVCallbackRegistryAccess;
  NUVBaseUnknown* publisher_;
  std::vector<NUVCallback> ids_;  // in subscription order
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// Base of every publisher. Derive virtually-based interfaces and this class side by side:
// class X : public NUVIThing, public NUVEventPublisher {...}.
class NUVEventPublisher : public virtual NUVBaseUnknown {
 public:
  NUVEventPublisher();
  ~NUVEventPublisher() override;
  // This publisher's manager (made on first use, lives as long as the publisher).
  NUVCallbackManager* GetCallbackManager();
  // Dialog-style sending: delivers notification, as sent by this object, to the analysis
  // callbacks that destination subscribed to this object for the notification's kind. Returns
  // the number of callbacks called (0 lets the caller route the notification further).
  int SendNotification(NUVBaseUnknown* destination, NUVNotification* notification);

 private:
  std::unique_ptr<NUVCallbackManager> manager_;
};

// Base of subscribers whose subscriptions must end with them.
class NUVEventSubscriber : public virtual NUVBaseUnknown {
 public:
  NUVEventSubscriber() = default;
  // Ends every subscription of this subscriber, to any publisher.
  ~NUVEventSubscriber() override;

  // Subscribes this object to event of publisher (any object whose implementation is a
  // NUVEventPublisher). 0 when publisher is not one or fn is empty.
  NUVCallback AddCallback(NUVBaseUnknown* publisher, const char* event, NUVCallbackFunction fn,
                          NUVSubscriberData data = nullptr);
  // Member-function form: method is called on this object.
  template <class C>
  NUVCallback AddCallback(NUVBaseUnknown* publisher, const char* event,
                          void (C::*method)(NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                            NUVSubscriberData, NUVCallback),
                          NUVSubscriberData data = nullptr) {
    C* self = dynamic_cast<C*>(this);
    if (!self || !method) return 0;
    return AddCallback(
        publisher, event,
        [self, method](NUVCallbackEvent e, NUVBaseUnknown* s, NUVNotification* n,
                       NUVSubscriberData d, NUVCallback id) { (self->*method)(e, s, n, d, id); },
        data);
  }
  // Ends subscription id of this object to publisher (publisher null: to whichever publisher).
  void RemoveCallback(NUVBaseUnknown* publisher, NUVCallback id);
  // Ends every subscription between this object and other, in both directions; other null ends
  // every subscription of this object.
  void RemoveSubscriberCallbacks(NUVBaseUnknown* other = nullptr);

  // Dialog style: analysis of the notifications of kind notificationKind (a class name) that
  // sender sends to this object (NUVEventPublisher::SendNotification).
  NUVCallback AddAnalyseNotificationCB(NUVBaseUnknown* sender, const char* notificationKind,
                                       NUVAnalyseFunction fn, NUVSubscriberData data = nullptr);
  // Same, with the kind of a notification object (its class name).
  NUVCallback AddAnalyseNotificationCB(NUVBaseUnknown* sender, NUVNotification* notification,
                                       NUVAnalyseFunction fn, NUVSubscriberData data = nullptr);
  // Ends this object's analyses of sender's notifications of that kind.
  void RemoveAnalyseNotificationCB(NUVBaseUnknown* sender, const char* notificationKind);
  void RemoveAnalyseNotificationCB(NUVBaseUnknown* sender, NUVNotification* notification);
};

// ---- Free forms (subscriber may be any object, or null) --------------------------------------

// The callback manager of publisher: the manager of its implementation when that is a
// NUVEventPublisher (publisher may be an interface pointer of an extension); null otherwise.
NUVCallbackManager* NUVGetCallbackManager(NUVBaseUnknown* publisher);
NUVCallback AddCallback(NUVBaseUnknown* subscriber, NUVBaseUnknown* publisher, const char* event,
                        NUVCallbackFunction fn, NUVSubscriberData data = nullptr);
// Ends subscription id wherever it is; unknown and 0 do nothing.
void RemoveCallback(NUVCallback id);
// Ends subscription id only when it belongs to subscriber and publisher (each null: any).
void RemoveCallback(NUVBaseUnknown* subscriber, NUVBaseUnknown* publisher, NUVCallback id);
// Ends every subscription of subscriber (to publisher only, when given).
void RemoveSubscriberCallbacks(NUVBaseUnknown* subscriber, NUVBaseUnknown* publisher = nullptr);
// True while subscription id is live.
bool NUVIsCallbackAlive(NUVCallback id);

// ---- Delayed destruction -----------------------------------------------------------------------

// Takes over one reference of object and releases it when the current event ends (the outermost
// dispatch or NUVEventScope); with no event in progress it is released at once.
void NUVRequestDelayedDestruction(NUVBaseUnknown* object);
// Marks a stretch of code as one event (used by drivers of user actions): delayed destructions
// requested inside run when the outermost scope ends.
class NUVEventScope {
 public:
  NUVEventScope();
  ~NUVEventScope();
  NUVEventScope(const NUVEventScope&) = delete;
  NUVEventScope& operator=(const NUVEventScope&) = delete;
};
// Depth of nested dispatches and scopes now (0 outside any event).
int NUVEventDepth();
