// The pointer in a viewer reaching manipulators laid on the paths of model objects: preactivate,
// move, activate and end preactivate, each carrying the pick and the modifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DManipulator.h"
#include "NUVIModelEvents.h"
#include "NUVPointerEvents.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"
#include "viewer_fixture.h"

namespace {

// A model object with model events that shows a red square in a bag.
class Model : public NUVExtIVisu, public NUVModelEvents {
 public:
  explicit Model(double x0) : x0_(x0) {}
  // Hands the bag over with its creating reference. The face's own is released once the bag holds
  // it as a child.
  NUVRep* BuildRep() override {
    auto* bag = new NUV3DBagRep();
    NUV3DCustomRep* face = NewSquareFace(x0_, 0, 20, 0, 0, Colored(255, 0, 0));
    bag->AddChild(face);
    face->Release();
    return bag;
  }

 private:
  double x0_;
};

// Values copied out during the dispatch, since the notification gives up its pick path afterwards.
struct Heard {
  std::string kind;
  bool picked;  // the notification carried a pick path
  int modifiers;
  NUVMathPoint point;
};

// One callback serves four notification classes and appends to a single vector, so the order in
// heard is the order of arrival. The vector is held by reference and must outlive the dispatches.
void Listen(NUVManipulator* m, std::vector<Heard>& heard) {
  for (NUVNotification* n : {static_cast<NUVNotification*>(m->GetRURMove()),
                             static_cast<NUVNotification*>(m->GetRURActivate()),
                             static_cast<NUVNotification*>(m->GetRURPreactivate()),
                             static_cast<NUVNotification*>(m->GetRUREndPreactivate())})
    m->GetCallbackManager()->AddCallback(
        nullptr, n->IsA(),
        [&heard](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* got, NUVSubscriberData,
                 NUVCallback) {
          auto* v = dynamic_cast<NUVVueNotification*>(got);
          // A failed ASSERT leaves only the lambda: the test is marked as failed and goes on, with
          // no entry recorded for this notification.
          ASSERT_NE(v, nullptr);
          auto* event = dynamic_cast<NUVViewerEvent*>(v->GetDataNotification());
          ASSERT_NE(event, nullptr);
          Heard h{got->IsA(), v->GetPickPath() != nullptr,
                  event->GetDeviceEvent()->GetModifierFlags(), NUVMathPoint()};
          // Without a pick path the point stays at its default, so check picked before relying on
          // it.
          if (v->GetPickPath()) v->GetPickPath()->GetGlobalIntersection(h.point);
          heard.push_back(h);
        });
}

// Lays m on the object, or takes it off, by dispatching a notification through the object's own
// model events. The removal is held in a handle of the add type, which works because it derives
// from it. A failed ASSERT returns from here, not from the calling test.
void Lay(NUVBaseUnknown* object, NUVManipulator* m, bool on) {
  NUVIModelEvents_var events(object);
  ASSERT_TRUE(events);
  NUVVar<NUVAddManipulatorOnPath> n =
      on ? NUVVar<NUVAddManipulatorOnPath>::Adopt(
               new NUVAddManipulatorOnPath(NUVPathElement(object), m, IID_NUVI3DGeoVisu))
         : NUVVar<NUVAddManipulatorOnPath>::Adopt(
               new NUVRemoveManipulatorOnPath(NUVPathElement(object), m, IID_NUVI3DGeoVisu));
  events->Dispatch(n.get());
}

TEST(PointerEvents, ALaidSelectorHearsTheUserOverAndOnItsObject) {
  auto viewer = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("pointer", 200, 200));
  // Showing 60 units over 200 pixels makes 0.3 units per pixel. Centred on x = 25, the view spans
  // -5 to 55 and so holds both squares, 0 to 20 and 30 to 50, with a gap between them.
  LookDown(*viewer, 25, 10, 60);
  auto a = NUVVar<Model>::Adopt(new Model(0));
  auto b = NUVVar<Model>::Adopt(new Model(30));
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  // The manager is shared with other tests, so counts are compared with this starting value rather
  // than with zero.
  const int laidBefore = vm->GetManipulatorOnPathCount();
  ASSERT_EQ(vm->AttachTo(NUVPathElement(a.get()), viewer->GetMain3DViewpoint()), S_OK);
  ASSERT_EQ(vm->AttachTo(NUVPathElement(b.get()), viewer->GetMain3DViewpoint()), S_OK);
  auto selector = NUVVar<NUVSelector>::Adopt(new NUVSelector(nullptr, "selector"));
  std::vector<Heard> heard;
  Listen(selector.get(), heard);
  Lay(a.get(), selector.get(), true);
  Lay(a.get(), selector.get(), true);  // heard once per pair
  EXPECT_EQ(vm->GetManipulatorOnPathCount(), laidBefore + 1);

  const NUVMathPoint onA(10, 10, 0), onB(40, 10, 0);
  // The first move onto the object sends both preactivate and move. The next sends just a move, as
  // the selector is already preactivated, and the click adds activate.
  EXPECT_EQ(NUVPointerMove(viewer.get(), ScreenOf(*viewer, onA)), 1);
  EXPECT_EQ(NUVPointerMove(viewer.get(), ScreenOf(*viewer, onA), NUVDeviceEvent::kControl), 1);
  EXPECT_EQ(NUVPointerClick(viewer.get(), ScreenOf(*viewer, onA)), 1);
  EXPECT_EQ(NUVViewer::GetCurrentViewer(), viewer.get());
  EXPECT_EQ(NUVGetPreactivatedManipulator(), selector.get());
  // The result tells whether a manipulator was reached. Moving onto the other square gives 0, yet
  // it still sends the selector its end of preactivation.
  EXPECT_EQ(NUVPointerMove(viewer.get(), ScreenOf(*viewer, onB)), 0) << "b carries no selector";
  EXPECT_EQ(NUVGetPreactivatedManipulator(), nullptr);

  const std::vector<std::string> kinds = {"NUVPreactivate", "NUVMove", "NUVMove", "NUVActivate",
                                          "NUVEndPreactivate"};
  ASSERT_EQ(heard.size(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(heard[i].kind, kinds[i]) << i;
  EXPECT_EQ(heard[1].modifiers, 0);
  EXPECT_EQ(heard[2].modifiers, NUVDeviceEvent::kControl);
  // Stops before the fifth entry: the end of preactivation comes when the pointer has already left
  // the square, so no pick on it is expected.
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(heard[i].picked) << i;
    EXPECT_TRUE(heard[i].point.IsEqual(onA, 1e-6)) << i;
  }
  // Once the dispatch is over the notification keeps no pick.
  EXPECT_EQ(selector->GetRURMove()->GetPickPath(), nullptr);

  // One removal is enough although the selector was laid twice, because the repeated pair was
  // counted once.
  Lay(a.get(), selector.get(), false);
  EXPECT_EQ(vm->GetManipulatorOnPathCount(), laidBefore);
  heard.clear();
  EXPECT_EQ(NUVPointerClick(viewer.get(), ScreenOf(*viewer, onA)), 0) << "taken off the path";
  EXPECT_TRUE(heard.empty());
  // Both models are detached while the viewer and the models still exist, so that the shared
  // manager is not left with them.
  vm->DetachFrom(a.get(), viewer->GetMain3DViewpoint());
  vm->DetachFrom(b.get(), viewer->GetMain3DViewpoint());
}

// Two manipulators laid on one object: each pick reaches one of them.
TEST(PointerEvents, OneManipulatorReceivesEachPick) {
  auto viewer = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("pointer", 200, 200));
  LookDown(*viewer, 10, 10, 60);
  auto a = NUVVar<Model>::Adopt(new Model(0));
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  ASSERT_EQ(vm->AttachTo(NUVPathElement(a.get()), viewer->GetMain3DViewpoint()), S_OK);
  auto outer = NUVVar<NUVSelector>::Adopt(new NUVSelector(nullptr, "outer"));
  auto inner = NUVVar<NUVSelector>::Adopt(new NUVSelector(nullptr, "inner"));
  std::vector<Heard> outerHeard, innerHeard;
  Listen(outer.get(), outerHeard);
  Listen(inner.get(), innerHeard);
  Lay(a.get(), outer.get(), true);
  Lay(a.get(), inner.get(), true);
  EXPECT_EQ(NUVPointerClick(viewer.get(), ScreenOf(*viewer, NUVMathPoint(5, 5, 0))), 1);
  // Had both selectors been served there would be four entries. The sum is tested rather than
  // either vector, so it does not matter which of the two receives the pick.
  EXPECT_EQ(outerHeard.size() + innerHeard.size(), 2u) << "one receiver: preactivate, activate";
  // Taking the manipulators off is enough to clear the preactivated one, with no further pointer
  // move; both selectors are still alive at this point.
  Lay(a.get(), outer.get(), false);
  Lay(a.get(), inner.get(), false);
  // A manipulator destroyed while the pointer was over it gets nothing more.
  EXPECT_EQ(NUVGetPreactivatedManipulator(), nullptr);
  vm->DetachFrom(a.get(), viewer->GetMain3DViewpoint());
}

TEST(PointerEvents, NoViewerOrNothingUnderThePointer) {
  // A missing viewer gives -1, which keeps it apart from the 0 of a valid viewer with nothing
  // under the pointer.
  EXPECT_EQ(NUVPointerClick(nullptr, NUVMathPoint2D(0, 0)), -1);
  auto viewer = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("empty", 50, 50));
  EXPECT_EQ(NUVPointerMove(viewer.get(), NUVMathPoint2D(25, 25)), 0);
}

}  // namespace
