/*
 * Spreads a notification over a graph of connected model objects. Dispatch first calls the
 * object's own subscribers, then does the same on each connected target, depth first. Connections
 * hold no reference: each pairs a raw pointer with a weak token that expires when the target is
 * destroyed, and the token must be checked before the pointer is used.
 */
#include "NUVIModelEvents.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "NUVNotification.h"
#include "NUVSystem.h"

NUVImplementInterface(NUVIModelEvents, NUVBaseUnknown)
NUVImplementInterface(NUVIRedrawEvent, NUVBaseUnknown)

    namespace {
  // The result carries no reference of its own; null when the object has no model events or they
  // are not a NUVModelEvents.
  NUVModelEvents* EventsOf(NUVBaseUnknown * object) {
    if (!object) return nullptr;
    NUVIModelEvents_var ev(object);
    return ev ? dynamic_cast<NUVModelEvents*>(ev.get()) : nullptr;
  }

  // Objects already reached, per notification being dispatched: the cycle guard of one dispatch
  // across its nested steps, which leaves other notifications sent from callbacks alone.
  struct Frame {
    const NUVNotification* notification;
    std::unordered_set<const NUVModelEvents*> reached;
  };
  thread_local std::vector<Frame*> g_frames;

  Frame* FrameOf(const NUVNotification* n) {
    for (Frame* f : g_frames)
      if (f->notification == n) return f;
    return nullptr;
  }

}  // namespace

NUVModelEvents::~NUVModelEvents() {
  *alive_ = 0;
  alive_.reset();
}

HRESULT NUVModelEvents::ConnectTo(NUVBaseUnknown* object) {
  NUVModelEvents* target = EventsOf(object);
  if (!target) return E_FAIL;
  // Dead connections go first: a new object may sit at the address of a destroyed one and would
  // otherwise be taken for already connected.
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [](const Connection& c) { return c.alive.expired(); }),
                     connections_.end());
  for (const Connection& c : connections_)
    if (c.target == target) return S_FALSE;
  connections_.push_back({target, target->alive_});
  return S_OK;
}

HRESULT NUVModelEvents::DeconnectFrom(NUVBaseUnknown* object) {
  NUVModelEvents* target = EventsOf(object);
  if (!target) return E_FAIL;
  auto before = connections_.size();
  connections_.erase(
      std::remove_if(connections_.begin(), connections_.end(),
                     [&](const Connection& c) { return c.target == target || c.alive.expired(); }),
      connections_.end());
  return connections_.size() < before ? S_OK : S_FALSE;
}

int NUVModelEvents::GetConnectionCount() const {
  int n = 0;
  for (const Connection& c : connections_)
    if (!c.alive.expired()) ++n;
  return n;
}

// Returns S_FALSE when this object was already reached by the same notification. With A connected
// to B and B to A, A opens the frame, B joins it, and the second call on A stops there.
HRESULT NUVModelEvents::Dispatch(NUVNotification* notification) {
  if (!notification) return E_INVALIDARG;
  Frame own{notification, {}};
  Frame* frame = FrameOf(notification);
  const bool outer = frame == nullptr;
  if (outer) {
    frame = &own;
    g_frames.push_back(frame);
  }
  struct Pop {
    bool outer;
    ~Pop() {
      if (outer) g_frames.pop_back();
    }
  } pop{outer};
  if (!frame->reached.insert(this).second) return S_FALSE;

  NUVVar<NUVNotification> hold(notification);
  std::weak_ptr<char> alive = alive_;
  // Delays requested destructions until the whole spread is over. Objects can still die by a plain
  // release in a callback, hence the checks of alive below.
  NUVEventScope scope;
  GetCallbackManager()->DispatchCallbacks(notification->IsA(), notification, this);
  if (alive.expired()) return S_OK;
  // Connections made during the dispatch are not followed by it.
  std::vector<Connection> targets = connections_;
  for (const Connection& c : targets) {
    if (alive.expired()) break;
    if (c.alive.expired()) continue;
    c.target->Dispatch(notification);
  }
  return S_OK;
}

// The variable is read on each call; unset, empty or "0" means no trace.
void TraceDBGConnect(NUVBaseUnknown* events, NUVBaseUnknown* object) {
  const char* env = NUVGetEnv("NUV_TRACE_MODEL_EVENTS");
  if (!env || !*env || std::strcmp(env, "0") == 0) return;
  static NUVTrace* channel =
      new NUVTrace("NUVModelEventsConnect", "model events connections", 1, "STDERR", 0);
  char line[256];
  std::snprintf(line, sizeof line, "connect %s %p -> %s %p", events ? events->IsA() : "(null)",
                static_cast<void*>(events), object ? object->IsA() : "(null)",
                static_cast<void*>(object));
  channel->Trace(line);
}
