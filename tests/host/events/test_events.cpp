/*
 * Builds small publishers, subscribers and model objects, fires events through them, and checks
 * which callbacks ran, in what order and how often. The helper classes count their live instances
 * in one global, and the fixture requires it to be back at zero after each test, so a test must
 * release all it creates. The first tests cover identifiers, lifetimes and selection by name; the
 * middle ones let callbacks change or destroy things while a dispatch is running. The rest follow
 * notifications sent to one receiver, passed along connections between models, or reported to a
 * global publisher.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUVCallbackManager.h"
#include "NUVIModelEvents.h"
#include "NUVNotification.h"
#include "NUVSiMuModelEvents.h"

namespace {

// Counts only the three helper classes below; notifications and the global publisher stay out of
// it.
int g_live = 0;

class Publisher : public NUVEventPublisher {
 public:
  Publisher() { ++g_live; }
  ~Publisher() override { --g_live; }
  // Returns the number of callbacks that ran, which the tests compare directly. The notification
  // may be null; the event name alone then selects the callbacks.
  int Fire(const char* event = "Changed", NUVNotification* n = nullptr) {
    return GetCallbackManager()->DispatchCallbacks(event, n);
  }
};

class Subscriber : public NUVEventSubscriber {
 public:
  Subscriber() { ++g_live; }
  ~Subscriber() override { --g_live; }
  void OnEvent(NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData,
               NUVCallback) {
    ++calls;
  }
  int calls = 0;
};

// An object with model events, as features and documents have them.
class Model : public NUVModelEvents {
 public:
  Model() { ++g_live; }
  ~Model() override { --g_live; }
};

class EventsTest : public ::testing::Test {
 protected:
  // This runs even when an ASSERT has left the test early. The releases were then skipped, so a
  // leak reported here may only follow from the earlier failure. A negative count means too many
  // destructions.
  void TearDown() override { EXPECT_EQ(g_live, 0) << "objects leaked or destroyed twice"; }
};

TEST_F(EventsTest, IdentifiersAreNonZeroAndNeverReused) {
  auto* pub = new Publisher();
  auto* sub = new Subscriber();
  std::vector<NUVCallback> seen;
  for (int round = 0; round < 3; ++round) {
    NUVCallback id = sub->AddCallback(pub, "Changed", &Subscriber::OnEvent);
    ASSERT_NE(id, 0);
    for (NUVCallback old : seen) EXPECT_NE(id, old);
    seen.push_back(id);
    // The free function needs only the identifier; it finds the publisher and subscriber by
    // itself.
    RemoveCallback(id);
    EXPECT_FALSE(NUVIsCallbackAlive(id));
  }
  // A publisher that dies frees no identifier for reuse either.
  NUVCallback onDead = sub->AddCallback(pub, "Changed", &Subscriber::OnEvent);
  pub->Release();
  auto* pub2 = new Publisher();
  NUVCallback next = sub->AddCallback(pub2, "Changed", &Subscriber::OnEvent);
  // Identifiers rise across publishers, so an old one kept by a client cannot come to mean a newer
  // subscription.
  EXPECT_GT(next, onDead);
  // Unknown and zero identifiers do nothing.
  RemoveCallback(0);
  RemoveCallback(onDead);
  RemoveCallback(next + 1000);
  // The three removals above named no live subscription, so the one on pub2 must still be there.
  EXPECT_EQ(pub2->Fire(), 1);
  // A subscriber is no publisher, so passing sub as the source must yield the zero identifier.
  EXPECT_EQ(sub->calls, 1);
  // Not a publisher: no subscription.
  EXPECT_EQ(sub->AddCallback(sub, "Changed", &Subscriber::OnEvent), 0);
  sub->Release();
  pub2->Release();
}

TEST_F(EventsTest, SubscriptionEndsWithItsSubscriber) {
  auto* pub = new Publisher();
  auto* a = new Subscriber();
  auto* b = new Subscriber();
  NUVCallback ida = a->AddCallback(pub, "Changed", &Subscriber::OnEvent);
  b->AddCallback(pub, "Changed", &Subscriber::OnEvent);
  EXPECT_EQ(pub->GetCallbackManager()->GetCallbackCount(), 2);
  // Releasing the last reference destroys a, which must also take its entry out of the publisher's
  // list. Otherwise the next Fire would call into a dead object.
  a->Release();
  EXPECT_FALSE(NUVIsCallbackAlive(ida));
  EXPECT_EQ(pub->GetCallbackManager()->GetCallbackCount(), 1);
  EXPECT_EQ(pub->Fire(), 1);
  EXPECT_EQ(b->calls, 1);
  b->Release();
  EXPECT_EQ(pub->Fire(), 0);
  pub->Release();
}

// The reverse order of death: the subscriber outlives its publisher and still holds an identifier
// that is no longer valid.
TEST_F(EventsTest, SubscriptionEndsWithItsPublisher) {
  auto* pub = new Publisher();
  auto* sub = new Subscriber();
  NUVCallback id = sub->AddCallback(pub, "Changed", &Subscriber::OnEvent);
  pub->Release();
  EXPECT_FALSE(NUVIsCallbackAlive(id));
  // The subscriber's own clean-up after the publisher died touches nothing.
  sub->RemoveCallback(nullptr, id);
  sub->RemoveSubscriberCallbacks();
  sub->Release();
}

TEST_F(EventsTest, NamesAndKindsSelectTheCallbacks) {
  auto* pub = new Publisher();
  auto* sub = new Subscriber();
  std::vector<std::string> got;
  auto record = [&](const char* tag) {
    // The tag is copied because it is a parameter that ends when record returns. The vector is
    // captured by reference, so it must outlive the subscriptions.
    return [&got, tag](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData,
                       NUVCallback) { got.push_back(tag); };
  };
  // A null event name subscribes to everything, including events fired without a notification.
  sub->AddCallback(pub, nullptr, record("all"));
  sub->AddCallback(pub, "NUVCreate", record("create"));
  sub->AddCallback(pub, "NUVModelNotification", record("model"));
  sub->AddCallback(pub, "Other", record("other"));
  auto* n = new NUVCreate(pub, nullptr);
  // The notification's own class name is the event. A subscription to its base kind,
  // NUVModelNotification, matches as well, while "Other" does not. Callbacks run in the order in
  // which they were added.
  pub->Fire(n->IsA(), n);
  n->Release();
  EXPECT_EQ(got, (std::vector<std::string>{"all", "create", "model"}));
  got.clear();
  pub->Fire("Other");
  EXPECT_EQ(got, (std::vector<std::string>{"all", "other"}));
  sub->Release();
  pub->Release();
}

// What a callback may do to the dispatch that called it.
TEST_F(EventsTest, CallbackMayRemoveItselfOrAnotherDuringDispatch) {
  auto* pub = new Publisher();
  auto* sub = new Subscriber();
  std::vector<std::string> got;
  // Both are declared ahead of the lambda, which reads them by reference. They get their values
  // only after it is subscribed, but before Fire runs it.
  NUVCallback second = 0, self = 0;
  self = sub->AddCallback(
      pub, "E",
      [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData, NUVCallback id) {
        got.push_back("self");
        EXPECT_EQ(id, self);
        RemoveCallback(id);
        // This one has not had its turn yet, so the dispatch must check that a callback is still
        // alive just before it calls it.
        RemoveCallback(second);
      });
  second = sub->AddCallback(pub, "E", [&](auto...) { got.push_back("second"); });
  sub->AddCallback(pub, "E", [&](auto...) {
    got.push_back("third");
    // Added during the dispatch: not called by it.
    sub->AddCallback(pub, "E", [&](auto...) { got.push_back("late"); });
  });
  // Counts "self" and "third"; "second" was removed before its turn and "late" came too late.
  EXPECT_EQ(pub->Fire("E"), 2);
  EXPECT_EQ(got, (std::vector<std::string>{"self", "third"}));
  got.clear();
  pub->Fire("E");
  // The second dispatch calls the "late" added by the first. It also adds another one, which again
  // has to wait.
  EXPECT_EQ(got, (std::vector<std::string>{"third", "late"}));
  sub->Release();
  pub->Release();
}

TEST_F(EventsTest, CallbackMayDestroyItsSubscriberDuringDispatch) {
  auto* pub = new Publisher();
  auto* doomed = new Subscriber();
  auto* other = new Subscriber();
  int doomedSecond = 0;
  // The running lambda belongs to the subscription that this release ends, so the dispatch must
  // keep it alive until it returns.
  doomed->AddCallback(pub, "E", [doomed](auto...) { doomed->Release(); });
  doomed->AddCallback(pub, "E", [&](auto...) { ++doomedSecond; });
  other->AddCallback(pub, "E", &Subscriber::OnEvent);
  // The two calls are the one that released doomed and the one to other.
  EXPECT_EQ(pub->Fire("E"), 2);
  EXPECT_EQ(doomedSecond, 0);  // its subscriptions died with it
  EXPECT_EQ(other->calls, 1);
  other->Release();
  pub->Release();
}

TEST_F(EventsTest, CallbackMayDestroyThePublisherDuringDispatch) {
  auto* pub = new Publisher();
  auto* sub = new Subscriber();
  // The publisher is captured by value, and its callback manager must survive long enough to
  // finish the loop and return the count.
  sub->AddCallback(pub, "E", [pub](auto...) { pub->Release(); });
  sub->AddCallback(pub, "E", &Subscriber::OnEvent);
  EXPECT_EQ(pub->Fire("E"), 1);
  EXPECT_EQ(sub->calls, 0);
  // Only sub is left, so the publisher was really destroyed and not merely kept for later.
  EXPECT_EQ(g_live, 1);
  sub->Release();
}

TEST_F(EventsTest, DelayedDestructionWaitsForTheEndOfTheEvent) {
  auto* pub = new Publisher();
  auto* sub = new Subscriber();
  auto* victim = new Subscriber();
  int liveInside = -1;
  sub->AddCallback(pub, "E", [&](auto...) {
    // Hands over the test's reference; victim must not be released again below.
    NUVRequestDelayedDestruction(victim);
    liveInside = g_live;
  });
  sub->AddCallback(pub, "E", [&](auto...) { victim->calls = 7; });  // still usable
  pub->Fire("E");
  // Publisher, subscriber and victim are all alive right after the request. Once Fire has
  // returned, the victim is gone and 2 remain.
  EXPECT_EQ(liveInside, 3);
  EXPECT_EQ(g_live, 2);
  // Outside any event the release is immediate.
  auto* now = new Subscriber();
  NUVRequestDelayedDestruction(now);
  EXPECT_EQ(g_live, 2);
  {
    // A scope counts as an event without any dispatch: the request waits until the closing brace,
    // where the count falls from 3 to 2.
    NUVEventScope scope;
    auto* later = new Subscriber();
    NUVRequestDelayedDestruction(later);
    EXPECT_EQ(g_live, 3);
  }
  EXPECT_EQ(g_live, 2);
  sub->Release();
  pub->Release();
}

TEST_F(EventsTest, AnalysisReceivesOnlyWhatItsSenderSendsToIt) {
  auto* sender = new Publisher();
  auto* dest = new Subscriber();
  auto* bystander = new Subscriber();
  int destCalls = 0, bystanderCalls = 0;
  NUVNotification* last = nullptr;
  auto* note = new NUVNotification();
  // The note given here selects by its kind, not by identity: a NUVCreate sent later reaches the
  // same callback.
  dest->AddAnalyseNotificationCB(sender, note, [&](NUVBaseUnknown* s, NUVNotification* n, void*) {
    EXPECT_TRUE(NUVIsSameObject(s, sender));
    last = n;
    ++destCalls;
  });
  bystander->AddAnalyseNotificationCB(sender, "NUVNotification",
                                      [&](auto...) { ++bystanderCalls; });
  // The bystander listens to the same sender and kind, but is not the addressee, so one call is
  // the whole count.
  EXPECT_EQ(sender->SendNotification(dest, note), 1);
  EXPECT_EQ(destCalls, 1);
  EXPECT_EQ(last, note);
  EXPECT_EQ(bystanderCalls, 0);
  auto* create = new NUVCreate(nullptr, nullptr);
  EXPECT_EQ(sender->SendNotification(dest, create), 1);  // a kind of NUVNotification
  EXPECT_EQ(last, create);
  create->Release();
  dest->RemoveAnalyseNotificationCB(sender, note);
  EXPECT_EQ(sender->SendNotification(dest, note), 0);
  // Every callback between two objects, in both directions.
  bystander->AddCallback(sender, "E", [](auto...) {});
  // Clears both the analysis callback and the plain one that the bystander has on this sender.
  // With dest's removed above, none remain.
  bystander->RemoveSubscriberCallbacks(sender);
  EXPECT_EQ(sender->GetCallbackManager()->GetCallbackCount(), 0);
  note->Release();
  bystander->Release();
  dest->Release();
  sender->Release();
}

TEST_F(EventsTest, ModelEventsReachConnectedObjectsOnceEach) {
  auto* a = new Model();
  auto* b = new Model();
  auto* c = new Model();
  auto* sub = new Subscriber();
  std::vector<std::string> got;
  auto tag = [&](const char* t) { return [&got, t](auto...) { got.push_back(t); }; };
  sub->AddCallback(a, nullptr, tag("a"));
  sub->AddCallback(b, "NUVModify", tag("b"));
  sub->AddCallback(c, nullptr, tag("c"));
  EXPECT_EQ(a->ConnectTo(b), S_OK);
  // Connecting the same pair again is no error, but adds nothing, as S_FALSE tells.
  EXPECT_EQ(a->ConnectTo(b), S_FALSE);
  EXPECT_EQ(b->ConnectTo(c), S_OK);
  EXPECT_EQ(c->ConnectTo(a), S_OK);  // a cycle
  // The target must itself have model events; a plain subscriber has none.
  EXPECT_EQ(a->ConnectTo(sub), E_FAIL);
  auto* n = new NUVModify(a);
  EXPECT_EQ(a->Dispatch(n), S_OK);
  // The event travels from a to b to c and back to a. The dispatch has to remember whom it has
  // visited, or the cycle would never end.
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
  // The connection ends with its target.
  got.clear();
  // Destroying c must remove it from b's connections; the next dispatch would otherwise follow a
  // dangling pointer.
  c->Release();
  EXPECT_EQ(b->GetConnectionCount(), 0);
  a->Dispatch(n);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
  n->Release();
  EXPECT_EQ(a->Dispatch(nullptr), E_INVALIDARG);
  sub->Release();
  b->Release();
  a->Release();
}

TEST_F(EventsTest, ModelEventFunctionsReachObjectAndGlobalListeners) {
  auto* object = new Model();
  auto* father = new Model();
  auto* sub = new Subscriber();
  std::vector<std::string> global, own;
  // Nine values of an identity rotation, then the translation 10, 20, 30. Index 11 is therefore
  // the last translation value, 30, checked through origin.
  const double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30};
  double origin = 0;
  bool fatherSeen = false;
  sub->AddCallback(NUVGetModelEventsPublisher(), nullptr,
                   [&](NUVCallbackEvent e, NUVBaseUnknown* sender, NUVNotification* n, auto...) {
                     global.push_back(e);
                     EXPECT_EQ(sender, static_cast<NUVBaseUnknown*>(object));
                     // One callback sees all six kinds, so the casts pick out the two that carry
                     // extra data and give null for the others.
                     if (auto* c = dynamic_cast<NUVCreate*>(n))
                       fatherSeen = c->GetFather() == static_cast<NUVBaseUnknown*>(father);
                     if (auto* mm = dynamic_cast<NUVModifyMatrix*>(n)) origin = mm->GetMatrix()[11];
                   });
  sub->AddCallback(object, nullptr, [&](NUVCallbackEvent e, auto...) { own.push_back(e); });
  NUVSiMuCreateModelEvent(object, father);
  NUVSiMuModifyModelEvent(object, nullptr);
  NUVSiMuModify3DRepEvent(object);
  NUVSiMuModifSpecEvent(object);
  NUVSiMuModifyMatrixModelEvent(object, m);
  NUVSiMuDeleteModelEvent(object, nullptr);
  const std::vector<std::string> kinds = {"NUVCreate",     "NUVModify",       "NUVModifyRep",
                                          "NUVModifySpec", "NUVModifyMatrix", "NUVDelete"};
  // One entry per call, in call order, for the global listener and the object's own listener
  // alike.
  EXPECT_EQ(global, kinds);
  EXPECT_EQ(own, kinds);
  EXPECT_TRUE(fatherSeen);
  EXPECT_EQ(origin, 30.0);
  EXPECT_EQ(NUVSiMuModifyModelEvent(nullptr, nullptr), E_INVALIDARG);
  // A rejected call must not publish anything, so the global list has not grown.
  EXPECT_EQ(global.size(), kinds.size());
  // The global publisher outlives this test. Releasing sub ends its subscription there, which
  // would otherwise call a lambda whose captured locals are gone.
  sub->Release();
  father->Release();
  object->Release();
}

}  // namespace

TEST_F(EventsTest, RedrawGoesThroughTheObjectAndItsConnections) {
  auto* object = new Model();
  auto* view = new Model();
  auto* sub = new Subscriber();
  int own = 0, connected = 0, global = 0;
  sub->AddCallback(object, "NUVRedraw", [&](auto...) { ++own; });
  sub->AddCallback(view, "NUVRedraw", [&](auto...) { ++connected; });
  sub->AddCallback(NUVGetModelEventsPublisher(), "NUVRedraw",
                   [&](NUVCallbackEvent, NUVBaseUnknown* sender, NUVNotification* n, auto...) {
                     ++global;
                     // The sender stays the object on which the redraw was asked for, even though
                     // the connected view is told as well.
                     EXPECT_EQ(sender, static_cast<NUVBaseUnknown*>(object));
                     auto* m = dynamic_cast<NUVModelNotification*>(n);
                     // In a lambda, a fatal assertion leaves only the lambda; the test itself goes
                     // on.
                     ASSERT_NE(m, nullptr);
                     EXPECT_EQ(m->GetObject(), static_cast<NUVBaseUnknown*>(object));
                   });
  object->ConnectTo(view);
  NUVIRedrawEvent_var redraw(static_cast<NUVBaseUnknown*>(object));
  ASSERT_TRUE(redraw);
  // A single call reaches three listeners once each: the object's, the connected view's and the
  // global one.
  EXPECT_EQ(redraw->Redraw(), S_OK);
  EXPECT_EQ(own, 1);
  EXPECT_EQ(connected, 1);
  EXPECT_EQ(global, 1);
  sub->Release();
  view->Release();
  object->Release();
}
