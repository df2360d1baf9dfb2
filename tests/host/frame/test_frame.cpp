// Application subscriptions, commands, workshops and the window layout.
#include <gtest/gtest.h>

#include "NUVApplication.h"
#include "NUVApplicationFrame.h"
#include "NUVCallbackManager.h"
#include "NUVCommand.h"
#include "NUVFrmLayout.h"

namespace {

// A command that counts its own destruction.
class CountedCommand : public NUVCommand {
 public:
  // The counter is borrowed, so it must outlive the command; null turns counting off.
  CountedCommand(const char* name, int* destroyed, NUVCommand* father = nullptr)
      : NUVCommand(name, father), destroyed_(destroyed) {}

 protected:
  // Being protected, the destructor keeps tests from deleting a command or placing it on the
  // stack; its life ends through Release or a delayed destruction.
  ~CountedCommand() override {
    if (destroyed_) ++*destroyed_;
  }

 private:
  int* destroyed_;
};

// Adopt takes over the reference that a new object starts with. Resetting the variable therefore
// destroys the object, unless something else holds it.
template <class T>
NUVVar<T> Make(T* p) {
  return NUVVar<T>::Adopt(p);
}

}  // namespace

TEST(Application, FirstApplicationIsTheMainOneWhileItLives) {
  EXPECT_EQ(NUVApplication::MainApplication(), nullptr);
  auto first = Make(new NUVApplication("first"));
  auto second = Make(new NUVApplication("second"));
  EXPECT_EQ(NUVApplication::MainApplication(), first.get());
  // The second application is still alive here but does not move up: the main application becomes
  // null.
  first = nullptr;
  EXPECT_EQ(NUVApplication::MainApplication(), nullptr);
}

TEST(Application, IdleSubscriptionsKeepTheirCommandAliveAndMayEndThemselves) {
  auto app = Make(new NUVApplication("app"));
  int destroyed = 0, calls = 0;
  // A raw pointer, so that the test can give up its own reference and leave the subscription as
  // the only holder.
  auto* cmd = new CountedCommand("idle", &destroyed);
  void* seenData = nullptr;
  // The address of calls doubles as the user data, which lets the test check that the same pointer
  // comes back.
  ASSERT_EQ(app->Subscribe(1, cmd, &calls,
                           [&](NUVCommand* c, int kind, void* data) {
                             ++calls;
                             seenData = data;
                             EXPECT_EQ(kind, 1);
                             app->RemoveSubscribe(1, c);  // the command dies after this call
                           }),
            S_OK);
  cmd->Release();  // the subscription holds the command
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(app->GetSubscriptionCount(1), 1);
  // RunIdle returns the number of callbacks it ran. The callback that removed itself still counts,
  // and the next run finds nothing.
  EXPECT_EQ(app->RunIdle(), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenData, &calls);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(app->RunIdle(), 0);
  EXPECT_EQ(app->RemoveSubscribe(1, nullptr), S_FALSE);
  EXPECT_EQ(app->Subscribe(1, nullptr, nullptr, [](NUVCommand*, int, void*) {}), E_INVALIDARG);
}

TEST(Application, RunCallsOnlySubscriptionsMadeBeforeItAndSkipsRemovedOnes) {
  auto app = Make(new NUVApplication("app"));
  auto a = Make(new NUVCommand("a"));
  auto b = Make(new NUVCommand("b"));
  auto late = Make(new NUVCommand("late"));
  std::vector<std::string> order;
  // In the first run a removes b before b's turn and adds late, which has to wait, so the order is
  // just "a". In the second run a is called again and subscribes late anew, but late was already
  // there when the run began, so it follows: "a", "a", "late".
  app->Subscribe(1, a, nullptr, [&](NUVCommand* c, int, void*) {
    order.push_back(c->GetName().str());
    app->RemoveSubscribe(1, b);
    app->Subscribe(1, late, nullptr,
                   [&](NUVCommand* l, int, void*) { order.push_back(l->GetName().str()); });
  });
  app->Subscribe(1, b, nullptr, [&](NUVCommand* c, int, void*) { order.push_back("b"); });
  // Subscribing again replaces the callback; another kind is not run by the idle moment.
  app->Subscribe(2, a, nullptr, [&](NUVCommand*, int, void*) { order.push_back("kind 2"); });
  app->RunIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"a"}));
  app->RunIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a", "late"}));
  EXPECT_EQ(app->IsSubscribed(1, b), 0);
  EXPECT_EQ(app->RunSubscriptions(2), 1);
}

TEST(Application, DestroyingTheApplicationReleasesItsSubscriptions) {
  int destroyed = 0;
  {
    auto app = Make(new NUVApplication("app"));
    auto* cmd = new CountedCommand("idle", &destroyed);
    app->Subscribe(1, cmd, nullptr, [](NUVCommand*, int, void*) {});
    // After this only the application's subscription holds the command, so the end of the scope
    // destroys both.
    cmd->Release();
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Command, FatherDetachesChildrenAndDelayedDestructionWaitsForTheEvent) {
  int destroyed = 0;
  auto* father = new CountedCommand("father", &destroyed);
  auto* child = new CountedCommand("child", &destroyed, father);
  EXPECT_EQ(child->GetFather(), father);
  EXPECT_EQ(father->GetChildCount(), 1);
  // The father does not own its children: its death brings the counter to 1, and the child lives
  // on with a null father.
  father->Release();
  EXPECT_EQ(child->GetFather(), nullptr);
  {
    // While the scope is open the request is only noted, so the counter stays at 1 and the child's
    // name can still be read. Closing the scope destroys the child and brings the counter to 2.
    NUVEventScope event;
    child->RequestDelayedDestruction();
    EXPECT_EQ(destroyed, 1);
    EXPECT_STREQ(child->GetName().CastToCharPtr(), "child");
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(Workshops, CurrentWorkbenchOfTheFramesCurrentWorkshop) {
  EXPECT_EQ(NUVGetCurrentWorkbenchName(), "");
  auto frame = Make(new NUVApplicationFrame("app"));
  EXPECT_EQ(NUVApplicationFrame::GetFrame(), frame.get());
  // Workshops enter the global list when constructed, in that order: GetGlobal gives the first and
  // GetNext leads to the following one.
  auto review = Make(new NUVCmdWorkshop("Review"));
  auto other = Make(new NUVCmdWorkshop("Other"));
  EXPECT_EQ(NUVCmdWorkshop::GetGlobal(), review.get());
  EXPECT_EQ(review->GetNext(), other.get());
  auto plain = Make(new NUVCmdWorkbench("Plain"));
  auto immersive = Make(new NUVCmdWorkbench("NUVZEBImmersiveReview"));
  // The first workbench added becomes the current one, and adding a second does not change that.
  review->AddWorkbench(plain);
  review->AddWorkbench(immersive);
  EXPECT_EQ(review->GetCurrentWorkbench(), plain.get());
  EXPECT_EQ(NUVGetCurrentWorkbenchName(), "");  // no current workshop
  frame->SetCurrentWorkshop("Review");
  EXPECT_EQ(NUVGetCurrentWorkbenchName(), "Plain");
  EXPECT_EQ(review->SetCurrentWorkbench(immersive), S_OK);
  EXPECT_EQ(NUVGetCurrentWorkbenchName(), "NUVZEBImmersiveReview");
  auto stranger = Make(new NUVCmdWorkbench("Stranger"));
  // A workbench must have been added to the workshop before it can be made current.
  EXPECT_EQ(review->SetCurrentWorkbench(stranger), E_INVALIDARG);
  review = nullptr;  // leaves the global list
  EXPECT_EQ(NUVCmdWorkshop::GetGlobal(), other.get());
  EXPECT_EQ(NUVGetCurrentWorkbenchName(), "");
}

TEST(Layout, WindowsEditorsAndTheCurrentWindow) {
  EXPECT_EQ(NUVFrmLayout::GetCurrentLayout(), nullptr);
  auto layout = Make(new NUVFrmLayout());
  EXPECT_EQ(NUVFrmLayout::GetCurrentLayout(), layout.get());
  // Held by a raw pointer with a single reference, so the Release below really ends the editor
  // while windows still point at it.
  auto* editor = new NUVFrmEditor();
  NUVFrmEditor::SetCurrentEditor(editor);
  auto graphic = Make(new NUVFrmNavigGraphicWindow("3D", editor));
  auto plain = Make(new NUVFrmWindow("text", editor));
  // The first window added becomes current; when it is removed, the remaining one takes its place.
  layout->AddWindow(plain);
  layout->AddWindow(graphic);
  EXPECT_EQ(layout->GetCurrentWindow(), plain.get());
  EXPECT_TRUE(graphic->IsAKindOf("NUVFrmNavigGraphicWindow"));
  EXPECT_FALSE(plain->IsAKindOf("NUVFrmNavigGraphicWindow"));
  // Window numbers start at 1, so with two windows both 0 and 3 are out of range and give null.
  EXPECT_EQ(layout->GetWindow(2), graphic.get());
  EXPECT_EQ(layout->GetWindow(0), nullptr);
  EXPECT_EQ(layout->GetWindow(3), nullptr);
  layout->RemoveWindow(plain);
  EXPECT_EQ(layout->GetCurrentWindow(), graphic.get());
  EXPECT_EQ(graphic->GetEditor(), editor);
  // Neither the windows nor the current-editor setting keeps the editor alive; both read null once
  // it is gone.
  editor->Release();
  EXPECT_EQ(NUVFrmEditor::GetCurrentEditor(), nullptr);
  EXPECT_EQ(graphic->GetEditor(), nullptr);
  layout = nullptr;
  EXPECT_EQ(NUVFrmLayout::GetCurrentLayout(), nullptr);
}
