/*
 * Drives layouts, review windows, command headers, viewpoint editors and the viewer's menu
 * directly from code, and checks the resulting state and the events sent. Most objects are adopted
 * by a handle through Make, while review windows are bare pointers that end through DeleteWindow
 * or CloseWindow. Review windows, dialogs and command headers can be looked up globally, so a test
 * has to remove what it creates or it may disturb the counts and lookups of another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUV3DViewpointEditor.h"
#include "NUVApplicationFrame.h"
#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVViewer.h"
#include "NUVZEBWindow.h"

namespace {

// Takes over the reference that new created, so the object is let go when the handle is reset or
// leaves scope.
template <class T>
NUVVar<T> Make(T* p) {
  return NUVVar<T>::Adopt(p);
}

TEST(Layout, SendsDeletedAndActivatedWithTheWindowAsSender) {
  auto layout = Make(new NUVFrmLayout());
  auto editor = Make(new NUVFrmEditor());
  auto w1 = Make(new NUVFrmNavigGraphicWindow("W1", editor.get()));
  auto w2 = Make(new NUVFrmWindow("W2", editor.get()));
  layout->AddWindow(w1.get());
  layout->AddWindow(w2.get());
  std::vector<std::string> log;
  auto record = [&](NUVCallbackEvent e, NUVBaseUnknown* s, NUVNotification*, void*, NUVCallback) {
    // A sender that is not a window is logged as "?", which makes the final comparison fail
    // instead of crashing here.
    auto* w = dynamic_cast<NUVFrmWindow*>(s);
    log.push_back(std::string(e) + ":" + (w ? w->GetName().str() : "?"));
  };
  layout->GetCallbackManager()->AddCallback(nullptr, NUVFrmWindow::WINDOW_DELETED(), record);
  layout->GetCallbackManager()->AddCallback(nullptr, NUVFrmWindow::WINDOW_ACTIVATED(), record);
  EXPECT_EQ(layout->SetCurrentWindow(w2.get()), S_OK);
  EXPECT_EQ(layout->SetCurrentWindow(w2.get()), S_OK);  // already current: no event
  // The removed window is not the current one, so a deletion is expected without a new activation.
  layout->RemoveWindow(w1.get());
  layout->RemoveWindow(w1.get());  // idempotent
  EXPECT_EQ(log, (std::vector<std::string>{std::string(NUVFrmWindow::WINDOW_ACTIVATED()) + ":W2",
                                           std::string(NUVFrmWindow::WINDOW_DELETED()) + ":W1"}));
  EXPECT_EQ(layout->GetWindowCount(), 1);
}

TEST(ReviewWindow, DeletesOnceAnnouncesAndDiesAfterTheEvent) {
  auto layout = Make(new NUVFrmLayout());
  int deleted = 0, created = 0;
  layout->GetCallbackManager()->AddCallback(
      nullptr, NUVZEBWindow::ZEBWINDOW_DELETED(),
      [&](NUVCallbackEvent, NUVBaseUnknown* s, NUVNotification*, void*, NUVCallback) {
        auto* w = dynamic_cast<NUVZEBWindow*>(s);
        ASSERT_NE(w, nullptr);
        ++deleted;
        // The counter is raised before this call, so a repeated event would show up as deleted ==
        // 2.
        w->DeleteWindow();  // a second request from inside the event: nothing more
      });
  // Left as a bare pointer because closing the window ends its life; w must not be used after
  // CloseWindow below.
  auto* w = new NUVZEBWindow(nullptr, nullptr, "Review");
  // A bare command, there just to own the subscription to the creation notification.
  struct Counter : NUVCommand {
    Counter() : NUVCommand("Counter") {}
  };
  auto counter = Make(new Counter());
  counter->AddAnalyseNotificationCB(w, w->GetCreateNotification(),
                                    [&](NUVBaseUnknown*, NUVNotification*, void*) { ++created; });
  EXPECT_FALSE(w->IsViewerCreated());
  // The viewer is made on first demand. Asking for it and then showing the window twice must still
  // give one creation notification.
  ASSERT_NE(w->GetViewer(), nullptr);
  w->SetVisibility(NUVDlgShow);
  w->SetVisibility(NUVDlgShow);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(NUVZEBWindow::GetWindows().size(), 1u);
  EXPECT_EQ(NUVDlgDriver::CloseWindow("Review"), S_OK);
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(NUVZEBWindow::GetWindows().empty());
  EXPECT_EQ(NUVDlgDriver::Find("Review"), nullptr);
}

TEST(ReviewWindow, TilesShownWindowsSideBySide) {
  auto* a = new NUVZEBWindow(nullptr, nullptr, "TA");
  auto* b = new NUVZEBWindow(nullptr, nullptr, "TB");
  auto* hidden = new NUVZEBWindow(nullptr, nullptr, "TC");
  a->SetVisibility(NUVDlgShow);
  b->SetVisibility(NUVDlgShow);
  // Mode 0 splits the width between the shown windows: 1000 / 2 = 500 each. The hidden one takes
  // no share and is not in the returned count.
  EXPECT_EQ(NUVZEBWindow::TileWindows(0, 0, 1000, 600, 0), 2);
  EXPECT_EQ(a->GetRectDimensions(), (NUVDlgRect{0, 0, 500, 600}));
  EXPECT_EQ(b->GetRectDimensions(), (NUVDlgRect{500, 0, 500, 600}));
  // Mode 1 splits the height instead: 600 / 2 = 300, so the second window starts at y = 300.
  EXPECT_EQ(NUVZEBWindow::TileWindows(0, 0, 1000, 600, 1), 2);
  EXPECT_EQ(b->GetRectDimensions(), (NUVDlgRect{0, 300, 1000, 300}));
  int w = 0, h = 0;
  // The viewer inside must follow the new size of its window.
  b->GetViewer()->GetGraphicSize(w, h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 300);
  // The hidden window is deleted too, as other tests expect the global list to hold nothing but
  // their own.
  for (NUVZEBWindow* x : {a, b, hidden}) x->DeleteWindow();
}

TEST(CommandHeaders, AvailabilityAndLookups) {
  auto radio = Make(new NUVFrmRadioHeader("ProjectionTypeTest"));
  auto rotate = Make(new NUVCommandHeader("RotateTest"));
  auto workshop = Make(new NUVCmdWorkshop("WS"));
  auto view = Make(new NUVCmdContainer("VIEW"));
  // The temporary handle lets go at the end of this statement, so the container has to hold the
  // starter itself.
  view->AddChild(Make(new NUVCmdStarter("Rotate", rotate.get())).get());
  workshop->AddContainer(view.get());
  EXPECT_EQ(NUVCommandHeader::GetHeaderFromList("ProjectionTypeTest", 1), radio.get());
  EXPECT_NE(dynamic_cast<NUVFrmRadioHeader*>(radio.get()), nullptr);
  EXPECT_EQ(workshop->GetContainer("VIEW")->GetChild("Rotate")->GetHeader(1), rotate.get());
  EXPECT_EQ(workshop->GetContainer("NONE"), nullptr);
  EXPECT_TRUE(rotate->IsAvailable());
  rotate->BecomeUnavailable();
  EXPECT_FALSE(rotate->IsAvailable());
  rotate->BecomeAvailable();
  EXPECT_TRUE(rotate->IsAvailable());
  // The global lookup does not keep a header alive: dropping the last handle also removes its
  // entry.
  radio.reset();
  EXPECT_EQ(NUVCommandHeader::GetHeaderFromList("ProjectionTypeTest", 1), nullptr);
}

TEST(ViewpointEditor, GesturesPanRotateAndZoomAboutTheTarget) {
  auto viewer = Make(new NUVViewer("Nav", 400, 400));
  NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  const NUVMathPoint target0 = vp->GetTarget();
  // Model units per pixel, from the visible height over the 400 pixel viewer.
  const double px = vp->GetVisibleHeight() / 400.0;
  viewer->Navigate(1, 10, 0);  // pan: the scene follows the pointer
  // Dragging 10 pixels to the right moves the target 10 pixels' worth to the left, which makes the
  // scene appear to go with the pointer.
  EXPECT_NEAR((vp->GetTarget() - target0).x, -10 * px, 1e-9);
  EXPECT_NEAR(vp->GetSightDirection().z, -1.0, 1e-12);
  const NUVMathPoint target1 = vp->GetTarget();
  viewer->Navigate(3, 50, 0);  // rotation about the target
  EXPECT_GT(std::abs(vp->GetSightDirection().x), 0.1);
  EXPECT_NEAR((vp->GetTarget() - target1).Norm(), 0.0, 1e-9);
  const double f = vp->GetFocusDistance();
  // Zooming shortens the focus distance while the target stays put, so the eye moves along the
  // line of sight.
  viewer->Navigate(4, 0, 100);  // zoom in
  EXPECT_LT(vp->GetFocusDistance(), f);
  EXPECT_NEAR((vp->GetTarget() - target1).Norm(), 0.0, 1e-6);

  // A replaced editor comes back with the viewer's reference.
  auto* mine = new NUVBasic3DViewpointEditor("Mine", *vp, 0);
  // kUnchanged leaves that entry of the binding as it was, while kDoNothing switches an action
  // off.
  mine->SetBinding(3, 8, 11, NUVVPAction::kDoNothing, NUVVPAction::kDoNothing,
                   NUVVPAction::kUnchanged, NUVVPAction::kDoNothing);
  NUV3DViewpointEditor* old = viewer->SetViewpointEditor(mine);
  // The viewer now holds the editor, so mine stays usable until it is replaced.
  mine->Release();
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(mine->GetBinding(3).key, NUVVPAction::kKeyboardRotate);  // kept
  const NUVMathVector s = vp->GetSightDirection();
  // The same gesture turned the view earlier; with the action switched off the direction must be
  // exactly equal.
  viewer->Navigate(3, 50, 0);
  EXPECT_EQ(vp->GetSightDirection(), s);
  // Putting the old editor back returns mine with the reference the viewer had. Each editor handed
  // back is released once: old after it is installed again, back at the end.
  NUV3DViewpointEditor* back = viewer->SetViewpointEditor(old);
  old->Release();
  EXPECT_EQ(back, mine);
  back->Release();
}

TEST(ViewerMenu, OpeningRebuildsTheItemsThroughTheContextEvent) {
  auto viewer = Make(new NUVViewer("MenuViewer"));
  int opened = 0;
  viewer->GetCallbackManager()->AddCallback(
      nullptr, NUVContext::ClassName(),
      [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, void*, NUVCallback) {
        auto* c = dynamic_cast<NUVContext*>(n);
        ASSERT_NE(c, nullptr);
        ++opened;
        // The result is not stored because the item is created as a child of the menu.
        new NUVDlgPushItem(c->GetContextualMenu(), "Item");
      });
  viewer->OpenContextMenu();
  // Both openings add an item, so a single child shows that the menu is emptied before the event
  // goes out.
  NUVDlgContextualMenu* menu = viewer->OpenContextMenu();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(menu->GetDialogChildCount(), 1);
  EXPECT_NE(NUVDlgDriver::Find("MenuViewerMenu/Item"), nullptr);
}

}  // namespace
