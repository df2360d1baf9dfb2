/*
 * Builds small trees of dialogs, frames and controls, acts on them through NUVDlgDriver as a user
 * would, and compares states, return codes and notifications. Objects are addressed by
 * slash-separated paths from the root. Parents own their children, so a test releases the root and
 * the rest goes with it. CountedFrame moves a global count as instances come and go, which shows
 * when destruction happens, and Listener logs the notifications it was told to hear. Changes the
 * tests make directly as the program stay silent, while SetValue on the driver takes a flag that
 * says whether to notify.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUVCallbackManager.h"
#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"

namespace {

// Shared by the tests, so a frame leaked by one would upset the counts of the next; the tests that
// use it bring it back to 0.
int g_alive = 0;
// A frame that counts its live instances, to see ownership at work.
class CountedFrame : public NUVDlgFrame {
 public:
  CountedFrame(NUVDialog* parent, const char* name) : NUVDlgFrame(parent, name) { ++g_alive; }

 protected:
  // Being protected, the destructor keeps tests from deleting a frame or putting one on the stack,
  // so the count falls only when the toolkit destroys it.
  ~CountedFrame() override { --g_alive; }
};

// A command that records the notifications it analyses, as "sender:kind".
class Listener : public NUVCommand {
 public:
  Listener() : NUVCommand("Listener") {}
  void Listen(NUVDialog* d, NUVNotification* n) {
    // The callback holds a bare pointer to this listener. Entries are kept in order of arrival, so
    // tests can compare whole sequences.
    AddAnalyseNotificationCB(d, n, [this](NUVBaseUnknown* s, NUVNotification* note, void*) {
      auto* dlg = dynamic_cast<NUVDialog*>(s);
      log.push_back((dlg ? dlg->GetName().str() : "?") + ":" + note->IsA());
    });
  }
  std::vector<std::string> log;
};

// A dialog with common controls, wired to one listener. Members are initialised in order of
// declaration, so dlg and frame must stay above the controls that take them as parents.
struct Box {
  NUVDlgDialog* dlg = new NUVDlgDialog(nullptr, "Box", NUVDlgBtnOK | NUVDlgBtnCancel);
  NUVDlgFrame* frame = new NUVDlgFrame(dlg, "Frame");
  NUVDlgRadioButton* a = new NUVDlgRadioButton(frame, "A");
  NUVDlgRadioButton* b = new NUVDlgRadioButton(frame, "B");
  NUVDlgCheckButton* check = new NUVDlgCheckButton(dlg, "Check");
  NUVDlgPushButton* push = new NUVDlgPushButton(dlg, "Push");
  NUVDlgSpinner* spin = new NUVDlgSpinner(dlg, "Spin");
  NUVDlgSpinner* entry = new NUVDlgSpinner(dlg, "Entry", NUVDlgSpnEntry);
  Listener* listener = new Listener();
  Box() {
    // A is checked before anything is listened to and with notification off, so a test starts with
    // A on and an empty log.
    a->SetState(NUVDlgCheck, 0);
    for (NUVDialog* d : {(NUVDialog*)a, (NUVDialog*)b})
      listener->Listen(d, static_cast<NUVDlgRadioButton*>(d)->GetRadBModifyNotification());
    listener->Listen(check, check->GetChkBModifyNotification());
    listener->Listen(push, push->GetPushBActivateNotification());
    listener->Listen(spin, spin->GetSpinnerModifyNotification());
    listener->Listen(spin, spin->GetSpinnerBtnUpNotification());
    listener->Listen(entry, entry->GetSpinnerBtnDownNotification());
    listener->Listen(dlg, dlg->GetDiaOKNotification());
    listener->Listen(dlg, dlg->GetDiaCANCELNotification());
  }
  ~Box() {
    // The controls belong to dlg and go with it, so only the listener and the root are released.
    listener->Release();
    dlg->Release();
  }
};

// Pins the numbers themselves, each a bit of its own, so renumbering a constant fails here even
// where code that uses the names would still work.
TEST(Dialog, ToolkitValues) {
  EXPECT_EQ(NUVDlgShow, 2);
  EXPECT_EQ(NUVDlgHide, 4);
  EXPECT_EQ(NUVDlgEnable, 8);
  EXPECT_EQ(NUVDlgDisable, 0x10);
  EXPECT_EQ(NUVDlgCheck, 0x40000);
  EXPECT_EQ(NUVDlgUncheck, 0x80000);
}

TEST(Dialog, ParentOwnsChildrenAndPathsFindThem) {
  auto* top = new NUVDlgDialog(nullptr, "Owner");
  auto* f1 = new CountedFrame(top, "F1");
  new CountedFrame(f1, "F2");
  auto* label = new NUVDlgLabel(f1, "Label");
  EXPECT_EQ(g_alive, 2);
  EXPECT_EQ(top->FindDialog("F1/Label"), label);
  // A bare name is found at any depth: Label is below F1, not directly under top.
  EXPECT_EQ(top->FindDialog("Label"), label);
  EXPECT_EQ(top->FindDialog("F1/Nothing"), nullptr);
  EXPECT_EQ(NUVDlgDriver::Find("Owner/F1/Label"), label);
  EXPECT_EQ(NUVDlgDriver::Find("Label"), label);
  EXPECT_EQ(label->GetRootDialog(), top);
  // Children count from 1 and only direct ones are listed. F2 is inside F1, so top has no second
  // child, and 0 gives null too.
  EXPECT_EQ(top->GetDialogChild(1), f1);
  EXPECT_EQ(top->GetDialogChild(2), nullptr);
  EXPECT_EQ(top->GetDialogChild(0), nullptr);
  top->Release();
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(NUVDlgDriver::Find("Owner"), nullptr);
}

TEST(Dialog, DelayedDestructionWaitsForTheEventAndHappensOnce) {
  auto* top = new NUVDlgDialog(nullptr, "Delayed");
  auto* f = new CountedFrame(top, "F");
  {
    NUVEventScope event;
    f->RequestDelayedDestruction();
    f->RequestDelayedDestruction();
    EXPECT_EQ(g_alive, 1);                     // still alive inside the event
    EXPECT_EQ(top->GetDialogChildCount(), 0);  // but no longer in its parent
  }
  // The end of the scope carries out the destruction. Doing it once per request would take the
  // count to -1.
  EXPECT_EQ(g_alive, 0);
  top->Release();
}

TEST(Dialog, RadioGroupNotifiesTheButtonGoingOffThenTheOneGoingOn) {
  Box box;
  EXPECT_EQ(NUVDlgDriver::Press("Box/Frame/B"), S_OK);
  EXPECT_EQ(box.a->GetState(), NUVDlgUncheck);
  EXPECT_EQ(box.b->GetState(), NUVDlgCheck);
  EXPECT_EQ(box.listener->log, (std::vector<std::string>{"A:NUVDlgRadBModifyNotification",
                                                         "B:NUVDlgRadBModifyNotification"}));
  box.listener->log.clear();
  box.a->SetState(NUVDlgCheck, 0);  // a program's change: no notification
  EXPECT_TRUE(box.listener->log.empty());
  EXPECT_EQ(box.b->GetState(), NUVDlgUncheck);
}

TEST(Dialog, SetValueWithAndWithoutNotification) {
  Box box;
  struct Case {
    const char* path;
    const char* value;
    int notify;
    HRESULT hr;
    size_t notes;
  };
  // The rows run in sequence on one Box, so values carry over from row to row. A push button
  // exists but takes no value and gives E_FAIL, whereas an unreadable value and a path that leads
  // nowhere both give E_INVALIDARG.
  const Case cases[] = {
      {"Box/Check", "on", 0, S_OK, 0},
      {"Box/Check", "off", 1, S_OK, 1},
      {"Box/Check", "maybe", 1, E_INVALIDARG, 0},
      {"Box/Spin", "12.5", 1, S_OK, 1},
      {"Box/Spin", "12.5", 0, S_OK, 0},
      {"Box/Push", "1", 1, E_FAIL, 0},
      {"Box/Missing", "1", 1, E_INVALIDARG, 0},
  };
  for (const Case& c : cases) {
    box.listener->log.clear();
    EXPECT_EQ(NUVDlgDriver::SetValue(c.path, c.value, c.notify), c.hr) << c.path << " " << c.value;
    EXPECT_EQ(box.listener->log.size(), c.notes) << c.path << " " << c.value;
  }
  EXPECT_EQ(box.spin->GetValue(), 12.5);
  EXPECT_EQ(box.spin->GetText(), "12.5");
  // The "off" of the second row still stands, because the refused "maybe" changed nothing.
  EXPECT_EQ(box.check->GetState(), NUVDlgUncheck);
}

TEST(Dialog, DisabledObjectsRefuseTheUserButNotTheProgram) {
  Box box;
  box.frame->SetSensitivity(NUVDlgDisable);
  // Only the frame was disabled; B is unusable through its parent.
  EXPECT_FALSE(box.b->IsUsable());
  EXPECT_EQ(NUVDlgDriver::Press("Box/Frame/B"), E_ACCESSDENIED);
  EXPECT_NE(NUVDlgDriver::GetLastError().find("disabled"), std::string::npos);
  EXPECT_EQ(box.b->GetState(), NUVDlgUncheck);
  EXPECT_EQ(NUVDlgDriver::SetValue("Box/Frame/B", "on", 0), S_OK);
  EXPECT_EQ(box.b->GetState(), NUVDlgCheck);
  EXPECT_TRUE(box.listener->log.empty());
  box.frame->SetSensitivity(7);  // not a toolkit value: ignored
  EXPECT_EQ(box.frame->GetSensitivity(), NUVDlgDisable);
}

TEST(Dialog, PushButtonsStandardButtonsAndArrows) {
  Box box;
  box.spin->SetRange(0, 2, 1.5);
  EXPECT_EQ(NUVDlgDriver::Press("Box/Push"), S_OK);
  EXPECT_EQ(NUVDlgDriver::Press("Box/OK"), S_OK);
  EXPECT_EQ(NUVDlgDriver::Press("Box/Apply"), E_FAIL);  // not in the style
  EXPECT_EQ(NUVDlgDriver::Spin("Box/Spin", 1), S_OK);
  EXPECT_EQ(box.spin->GetValue(), 1.5);
  // With a step of 1.5 the first press goes from 0 to 1.5; the second would reach 3.0 and stops at
  // the upper bound.
  EXPECT_EQ(NUVDlgDriver::Spin("Box/Spin", 1), S_OK);
  EXPECT_EQ(box.spin->GetValue(), 2.0);  // clamped to the range
  box.entry->SetText("7 mm");
  EXPECT_EQ(NUVDlgDriver::Spin("Box/Entry", -1), S_OK);
  EXPECT_EQ(box.entry->GetText(), "7 mm");  // entry spinners leave the text to their owner
  // The listener also hears the modify notification of spin, yet none is logged although the
  // arrows changed its value.
  EXPECT_EQ(box.listener->log,
            (std::vector<std::string>{
                "Push:NUVDlgPushBActivateNotification", "Box:NUVDlgDiaOKNotification",
                "Spin:NUVDlgSpinnerBtnUpNotification", "Spin:NUVDlgSpinnerBtnUpNotification",
                "Entry:NUVDlgSpinnerBtnDownNotification"}));
}

TEST(Dialog, CallbackMayDestroyTheDialogItIsCalledFrom) {
  auto* top = new NUVDlgDialog(nullptr, "SelfClosing", NUVDlgBtnCancel);
  new CountedFrame(top, "Inside");
  auto* l = new Listener();
  int calls = 0;
  l->AddAnalyseNotificationCB(top, top->GetDiaCANCELNotification(),
                              [&](NUVBaseUnknown*, NUVNotification*, void*) {
                                ++calls;
                                // Destroying top at once would free the object whose notification
                                // is still being delivered, so the request takes effect only after
                                // the callback has returned.
                                top->RequestDelayedDestruction();
                                EXPECT_EQ(g_alive, 1);
                              });
  EXPECT_EQ(NUVDlgDriver::Press("SelfClosing/Cancel"), S_OK);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(NUVDlgDriver::Find("SelfClosing"), nullptr);
  // top is not released here, because the delayed request has already destroyed it.
  l->Release();
}

TEST(Dialog, TabsAndMenus) {
  auto* top = new NUVDlgDialog(nullptr, "Tabs");
  auto* tabs = new NUVDlgTabContainer(top, "Container");
  auto* p1 = new NUVDlgTabPage(tabs, "Page1");
  auto* p2 = new NUVDlgTabPage(tabs, "Page2");
  EXPECT_EQ(tabs->GetSelectedPage(), p1);
  EXPECT_EQ(NUVDlgDriver::Press("Tabs/Container/Page2"), S_OK);
  EXPECT_EQ(tabs->GetSelectedPage(), p2);
  EXPECT_EQ(NUVDlgDriver::SetValue("Tabs/Container", "Page1", 1), S_OK);
  EXPECT_EQ(tabs->GetSelectedPage(), p1);
  EXPECT_EQ(NUVDlgDriver::SetValue("Tabs/Container", "Page3", 1), E_INVALIDARG);

  auto* menu = new NUVDlgContextualMenu(top, "Menu");
  auto* item = new NUVDlgCheckItem(menu, "Tick");
  EXPECT_EQ(NUVDlgDriver::Press("Tabs/Menu/Tick"), S_OK);
  EXPECT_TRUE(item->IsChecked());
  new NUVDlgPushItem(menu, "Push");
  menu->RemoveAllItems();
  // The menu held a check item and a push item, so the count shows that both kinds are removed.
  EXPECT_EQ(menu->GetDialogChildCount(), 0);
  top->Release();
}

TEST(Dialog, DumpShowsStateOneLinePerObject) {
  Box box;
  box.dlg->SetTitle("Grid \"editor\"");
  box.check->SetSensitivity(NUVDlgDisable);
  box.spin->SetText("5mm");
  box.push->SetGridConstraints(1, 2, 1, 1, 0x1E);
  // Children follow in order of creation, indented two spaces per level. Here "disabled" appears
  // only for the button that was disabled and a cell only where grid constraints were set, and
  // quotes in the title are escaped.
  const std::string expected =
      "DialogBox \"Box\" hidden title=\"Grid \\\"editor\\\"\" buttons=OK,Cancel\n"
      "  Frame \"Frame\"\n"
      "    RadioButton \"A\" checked\n"
      "    RadioButton \"B\" unchecked\n"
      "  CheckButton \"Check\" disabled unchecked\n"
      "  PushButton \"Push\" cell=1,2/1x1\n"
      "  Spinner \"Spin\" text=\"5mm\"\n"
      "  Spinner \"Entry\" text=\"\"\n";
  EXPECT_EQ(NUVDlgDriver::Dump("Box"), expected);
}

TEST(Dialog, MessagesAreRecordedAnsweredAndGone) {
  // The record of shown messages is static, so earlier ones are cleared first or they would be
  // counted below.
  NUVDlgNotify::ClearShownMessages();
  NUVDlgNotify::QueueAnswer("Cancel");
  auto* l = new Listener();
  {
    NUVEventScope event;
    auto* n = new NUVDlgNotify(nullptr, "Warning", 0x8100200);
    n->SetTitle("Title");
    n->SetText("Something happened");
    l->Listen(n, n->GetDiaCANCELNotification());
    // The answer must be queued and the listener attached before this call, because showing the
    // message also finishes it: on the next line it can no longer be found.
    n->SetVisibility(NUVDlgShow);
    EXPECT_EQ(NUVDlgDriver::Find("Warning"), nullptr);
  }
  ASSERT_EQ(NUVDlgNotify::GetShownMessages().size(), 1u);
  const auto& m = NUVDlgNotify::GetShownMessages()[0];
  EXPECT_EQ(m.kind, "Warning");
  EXPECT_EQ(m.text, "Something happened");
  EXPECT_EQ(m.answer, "Cancel");
  EXPECT_EQ(m.style, 0x8100200);
  EXPECT_EQ(l->log, (std::vector<std::string>{"Warning:NUVDlgDiaCANCELNotification"}));
  l->Release();
}

TEST(Dialog, WindowsNotifyMovesResizesCloseAndMaximise) {
  auto* w = new NUVDlgDialog(nullptr, "Win");
  auto* l = new Listener();
  l->Listen(w, w->GetWindMoveNotification());
  l->Listen(w, w->GetWindSizeNotification());
  l->Listen(w, w->GetWindCloseNotification());
  l->Listen(w, w->GetMDIMaximizeNotification());
  EXPECT_EQ(w->GetVisibility(), NUVDlgHide);
  w->SetRectDimensions(1, 2, 3, 4);  // a program's change: silent
  EXPECT_TRUE(l->log.empty());
  EXPECT_EQ(NUVDlgDriver::MoveWindow("Win", 10, 20), S_OK);
  EXPECT_EQ(NUVDlgDriver::ResizeWindow("Win", 300, 200), S_OK);
  EXPECT_EQ(NUVDlgDriver::ResizeWindow("Win", -1, 200), E_INVALIDARG);
  EXPECT_EQ(NUVDlgDriver::Maximize("Win"), S_OK);
  EXPECT_EQ(NUVDlgDriver::CloseWindow("Win"), S_OK);
  // The refused width of -1 left 300 by 200 in place, and maximising did not alter the stored
  // rectangle.
  EXPECT_EQ(w->GetRectDimensions(), (NUVDlgRect{10, 20, 300, 200}));
  EXPECT_TRUE(w->IsMaximized());
  // One each for move, resize, maximise and close; neither the program's change nor the refused
  // resize adds any.
  EXPECT_EQ(l->log.size(), 4u);
  l->Release();
  // Closing notifies but does not destroy, so the window still has to be released.
  w->Release();
}

}  // namespace
