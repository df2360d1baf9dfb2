/*
 * Keeps the callback subscriptions between publishers and subscribers and delivers notifications
 * to them. A subscription can be reached by identifier, by subscriber and through its manager's
 * ids_ list, and Erase takes it out of all three. A dispatch walks a copy of ids_ and looks each
 * identifier up again, so callbacks may add or remove subscriptions while it runs. The registry's
 * depth counts open dispatches and scopes; objects handed over for delayed destruction are
 * released once it is back at zero.
 */
#include "NUVCallbackManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>

#include "NUVNotification.h"

// One registry for the whole process holds every live subscription by identifier, so that a
// subscriber can drop its subscriptions without knowing its publishers, and a dispatch can tell a
// removed subscription from a live one by identifier alone.
struct NUVCallbackRegistryAccess {
  struct Entry {
    NUVCallbackManager* manager;
    // Used as a key and for comparison only, never dereferenced here.
    NUVBaseUnknown* subscriber;
    std::string event;  // empty: every event
    NUVCallbackFunction fn;
    NUVSubscriberData data;
  };
  std::unordered_map<NUVCallback, Entry> entries;
  std::unordered_multimap<NUVBaseUnknown*, NUVCallback> bySubscriber;
  NUVCallback lastId = 0;
  int depth = 0;
  // One pending Release per element: an object requested twice stands here twice.
  std::vector<NUVBaseUnknown*> delayed;

  static NUVCallbackRegistryAccess& Get() {
    // Never destroyed: subscribers and publishers may die during exit.
    static auto* r = new NUVCallbackRegistryAccess();
    return *r;
  }

  void Erase(NUVCallback id) {
    auto it = entries.find(id);
    if (it == entries.end()) return;
    // Both pointers are copied out first, because erasing the entry invalidates the iterator while
    // the subscriber index and the manager's list still have to be updated.
    NUVBaseUnknown* sub = it->second.subscriber;
    NUVCallbackManager* m = it->second.manager;
    entries.erase(it);
    auto range = bySubscriber.equal_range(sub);
    for (auto s = range.first; s != range.second; ++s)
      if (s->second == id) {
        bySubscriber.erase(s);
        break;
      }
    auto& ids = m->ids_;
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  }

  // Returns a copy because callers erase while they loop, and Erase changes bySubscriber under any
  // iterator into it.
  std::vector<NUVCallback> IdsOfSubscriber(NUVBaseUnknown* sub) {
    std::vector<NUVCallback> out;
    auto range = bySubscriber.equal_range(sub);
    for (auto s = range.first; s != range.second; ++s) out.push_back(s->second);
    return out;
  }

  void Enter() { ++depth; }
  void Leave() {
    if (--depth > 0) return;
    // Releasing may start new events and request more destructions; drain until quiet.
    while (!delayed.empty()) {
      std::vector<NUVBaseUnknown*> now;
      now.swap(delayed);
      // Keeps depth above zero during the releases, so a dispatch started by a destructor does not
      // drain in its turn. If releasing A requests B, B lands in the emptied delayed list and goes
      // in the next pass of the loop.
      ++depth;
      for (NUVBaseUnknown* o : now) o->Release();
      --depth;
    }
  }
};

using Registry = NUVCallbackRegistryAccess;

namespace {

// Identity of an object as a subscriber: its NUVBaseUnknown sub-object, unique per object.
NUVBaseUnknown* Identity(NUVBaseUnknown* o) {
  return o;
}

// An empty subscribed name takes everything. Otherwise the dispatched name must be equal, or the
// notification must answer IsAKindOf for the subscribed name, so a subscription can match under a
// name other than the dispatched one.
bool Matches(const std::string& subscribed, const char* event, NUVNotification* n) {
  if (subscribed.empty()) return true;
  if (event && subscribed == event) return true;
  return n && n->IsAKindOf(subscribed.c_str());
}

struct DepthGuard {
  DepthGuard() { Registry::Get().Enter(); }
  ~DepthGuard() { Registry::Get().Leave(); }
};

}  // namespace

// ---- NUVCallbackManager -------------------------------------------------------------------------

NUVCallbackManager::NUVCallbackManager(NUVBaseUnknown* publisher) : publisher_(publisher) {}

NUVCallbackManager::~NUVCallbackManager() {
  *alive_ = 0;
  alive_.reset();
  Registry& r = Registry::Get();
  // Erase removes each identifier from ids_ itself, so the loop needs its own copy.
  std::vector<NUVCallback> ids = ids_;
  for (NUVCallback id : ids) r.Erase(id);
}

NUVCallback NUVCallbackManager::AddCallback(NUVBaseUnknown* subscriber, const char* event,
                                            NUVCallbackFunction fn, NUVSubscriberData data) {
  // 0 stands for "no subscription"; real identifiers start at 1 because lastId is incremented
  // before use.
  if (!fn) return 0;
  Registry& r = Registry::Get();
  if (r.lastId == INT_MAX) return 0;  // identifiers are never reused, even after wrapping
  NUVCallback id = ++r.lastId;
  r.entries.emplace(
      id, Registry::Entry{this, Identity(subscriber), event ? event : "", std::move(fn), data});
  r.bySubscriber.emplace(Identity(subscriber), id);
  ids_.push_back(id);
  return id;
}

void NUVCallbackManager::RemoveCallback(NUVCallback id) {
  Registry& r = Registry::Get();
  auto it = r.entries.find(id);
  // An identifier that belongs to another manager is left alone.
  if (it != r.entries.end() && it->second.manager == this) r.Erase(id);
}

void NUVCallbackManager::RemoveSubscriberCallbacks(NUVBaseUnknown* subscriber) {
  Registry& r = Registry::Get();
  for (NUVCallback id : r.IdsOfSubscriber(Identity(subscriber))) {
    auto it = r.entries.find(id);
    if (it != r.entries.end() && it->second.manager == this) r.Erase(id);
  }
}

// Calls the matching subscriptions in the order they were added and returns how many were called.
// With identifiers 1, 2, 3 in the snapshot, if callback 1 removes 2 and adds 4, then 1 and 3 are
// called: 2 is no longer in the registry and 4 is not in the snapshot.
int NUVCallbackManager::DispatchCallbacks(const char* event, NUVNotification* notification,
                                          NUVBaseUnknown* sender, NUVBaseUnknown* onlySubscriber) {
  // Declared first so that it is destroyed last: delayed objects are released after hold has let
  // go of the notification.
  DepthGuard guard;
  Registry& r = Registry::Get();
  // Lets the loop notice the end of this manager without touching a member; after that only locals
  // may be used.
  std::weak_ptr<char> alive = alive_;
  if (!sender) sender = publisher_;
  // The notification must outlive callbacks that drop the last outside reference to it.
  NUVVar<NUVNotification> hold(notification);
  const std::vector<NUVCallback> snapshot = ids_;
  int called = 0;
  for (NUVCallback id : snapshot) {
    auto it = r.entries.find(id);
    if (it == r.entries.end()) continue;
    const Registry::Entry& e = it->second;
    if (onlySubscriber && e.subscriber != Identity(onlySubscriber)) continue;
    if (!Matches(e.event, event, notification)) continue;
    // Copies: the callback may remove its own entry.
    NUVCallbackFunction fn = e.fn;
    NUVSubscriberData data = e.data;
    ++called;
    fn(event, sender, notification, data, id);
    if (alive.expired()) break;  // the publisher died in the callback
  }
  return called;
}

// Null counts every subscription. A name is compared exactly, without the kind test of a dispatch,
// so subscriptions to every event are not counted under "NUVDelete"; an empty name counts just
// those.
int NUVCallbackManager::GetCallbackCount(const char* event) const {
  Registry& r = Registry::Get();
  int n = 0;
  for (NUVCallback id : ids_) {
    auto it = r.entries.find(id);
    if (it == r.entries.end()) continue;
    if (!event || it->second.event == event) ++n;
  }
  return n;
}

// ---- Publisher and subscriber -------------------------------------------------------------------

NUVEventPublisher::NUVEventPublisher() = default;
NUVEventPublisher::~NUVEventPublisher() = default;

NUVCallbackManager* NUVEventPublisher::GetCallbackManager() {
  // Made on first request, so a publisher nobody has asked for its manager carries none.
  if (!manager_) manager_ = std::make_unique<NUVCallbackManager>(this);
  return manager_.get();
}

int NUVEventPublisher::SendNotification(NUVBaseUnknown* destination,
                                        NUVNotification* notification) {
  // Without a manager nobody can have subscribed, so none is created just to send.
  if (!destination || !notification || !manager_) return 0;
  return manager_->DispatchCallbacks(notification->IsA(), notification, this, destination);
}

// Drops the subscriptions with every publisher, so no later dispatch calls back on behalf of a
// destroyed subscriber.
NUVEventSubscriber::~NUVEventSubscriber() {
  ::RemoveSubscriberCallbacks(this);
}

NUVCallback NUVEventSubscriber::AddCallback(NUVBaseUnknown* publisher, const char* event,
                                            NUVCallbackFunction fn, NUVSubscriberData data) {
  return ::AddCallback(this, publisher, event, std::move(fn), data);
}

void NUVEventSubscriber::RemoveCallback(NUVBaseUnknown* publisher, NUVCallback id) {
  ::RemoveCallback(this, publisher, id);
}

// Null drops all subscriptions of this object; otherwise the link is cut in both directions, as
// subscriber and as publisher. The :: is needed because the member of the same name hides the free
// functions.
void NUVEventSubscriber::RemoveSubscriberCallbacks(NUVBaseUnknown* other) {
  if (!other) {
    ::RemoveSubscriberCallbacks(this);
    return;
  }
  ::RemoveSubscriberCallbacks(this, other);
  ::RemoveSubscriberCallbacks(other, this);
}

NUVCallback NUVEventSubscriber::AddAnalyseNotificationCB(NUVBaseUnknown* sender,
                                                         const char* notificationKind,
                                                         NUVAnalyseFunction fn,
                                                         NUVSubscriberData data) {
  // An empty kind is refused because AddCallback would store it as a subscription to every event.
  if (!sender || !notificationKind || !*notificationKind || !fn) return 0;
  return AddCallback(
      sender, notificationKind,
      [f = std::move(fn)](NUVCallbackEvent, NUVBaseUnknown* s, NUVNotification* n,
                          NUVSubscriberData d, NUVCallback) { f(s, n, d); },
      data);
}

NUVCallback NUVEventSubscriber::AddAnalyseNotificationCB(NUVBaseUnknown* sender,
                                                         NUVNotification* notification,
                                                         NUVAnalyseFunction fn,
                                                         NUVSubscriberData data) {
  if (!notification) return 0;
  return AddAnalyseNotificationCB(sender, notification->IsA(), std::move(fn), data);
}

// Finds entries by subscriber, publisher and exact name, so every subscription of this object to
// that publisher under that name goes, however it was added.
void NUVEventSubscriber::RemoveAnalyseNotificationCB(NUVBaseUnknown* sender,
                                                     const char* notificationKind) {
  NUVCallbackManager* m = NUVGetCallbackManager(sender);
  if (!m || !notificationKind) return;
  Registry& r = Registry::Get();
  for (NUVCallback id : r.IdsOfSubscriber(Identity(this))) {
    auto it = r.entries.find(id);
    if (it != r.entries.end() && it->second.manager == m && it->second.event == notificationKind)
      r.Erase(id);
  }
}

void NUVEventSubscriber::RemoveAnalyseNotificationCB(NUVBaseUnknown* sender,
                                                     NUVNotification* notification) {
  if (notification) RemoveAnalyseNotificationCB(sender, notification->IsA());
}

// ---- Free forms ---------------------------------------------------------------------------------

NUVCallbackManager* NUVGetCallbackManager(NUVBaseUnknown* publisher) {
  if (!publisher) return nullptr;
  auto* p = dynamic_cast<NUVEventPublisher*>(publisher);
  // The object may be one part of a larger one, so its implementation object is tried when it is
  // no publisher itself. A successful lookup creates the manager if there was none.
  if (!p) p = dynamic_cast<NUVEventPublisher*>(publisher->GetImpl());
  return p ? p->GetCallbackManager() : nullptr;
}

NUVCallback AddCallback(NUVBaseUnknown* subscriber, NUVBaseUnknown* publisher, const char* event,
                        NUVCallbackFunction fn, NUVSubscriberData data) {
  NUVCallbackManager* m = NUVGetCallbackManager(publisher);
  return m ? m->AddCallback(subscriber, event, std::move(fn), data) : 0;
}

void RemoveCallback(NUVCallback id) {
  if (id) Registry::Get().Erase(id);
}

// A null subscriber or publisher means "do not check". A publisher that has no manager matches no
// entry, so nothing is removed then.
void RemoveCallback(NUVBaseUnknown* subscriber, NUVBaseUnknown* publisher, NUVCallback id) {
  Registry& r = Registry::Get();
  auto it = r.entries.find(id);
  if (it == r.entries.end()) return;
  if (subscriber && it->second.subscriber != Identity(subscriber)) return;
  if (publisher && it->second.manager != NUVGetCallbackManager(publisher)) return;
  r.Erase(id);
}

void RemoveSubscriberCallbacks(NUVBaseUnknown* subscriber, NUVBaseUnknown* publisher) {
  if (!subscriber) return;
  if (publisher) {
    if (NUVCallbackManager* m = NUVGetCallbackManager(publisher))
      m->RemoveSubscriberCallbacks(subscriber);
    return;
  }
  Registry& r = Registry::Get();
  for (NUVCallback id : r.IdsOfSubscriber(Identity(subscriber))) r.Erase(id);
}

bool NUVIsCallbackAlive(NUVCallback id) {
  return Registry::Get().entries.count(id) != 0;
}

// ---- Delayed destruction ------------------------------------------------------------------------

void NUVRequestDelayedDestruction(NUVBaseUnknown* object) {
  if (!object) return;
  Registry& r = Registry::Get();
  // Outside any dispatch or scope nothing would drain the list later, so the release happens at
  // once. Either way each request costs the object one reference.
  if (r.depth == 0) {
    object->Release();
    return;
  }
  r.delayed.push_back(object);
}

// Holds the depth up across several dispatches, so that they share one drain when the outermost
// scope closes.
NUVEventScope::NUVEventScope() {
  Registry::Get().Enter();
}
NUVEventScope::~NUVEventScope() {
  Registry::Get().Leave();
}

int NUVEventDepth() {
  return Registry::Get().depth;
}
