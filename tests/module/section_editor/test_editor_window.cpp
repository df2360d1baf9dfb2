// The section window opened and closed from the editor in both layouts, its grid, and the
// window events the editor follows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVDlgDriver.h"
#include "NUVSiLaGrid.h"
#include "NUVSiLaGridRep.h"
#include "NUVStateCommand.h"
#include "NUVViewpoint.h"
#include "NUVZEBPreview.h"
#include "editor_window_fixture.h"

namespace {

using nuv_test::EditorWindowTest;
using nuv_test::UpdateCounter;

class EditorWindowLayouts : public EditorWindowTest, public testing::WithParamInterface<int> {};

TEST_P(EditorWindowLayouts, NewViewerOpensAndClosesTheWindow) {
  Open(GetParam());
  Set("NewViewer", true);
  NUVSiLaSectionViewer* window = editor_->GetSectionViewer();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(LiveWindows(), 1);
  EXPECT_EQ(result_->GetViewer(), window);
  EXPECT_EQ(result_->GetResultMode3(), 1);
  EXPECT_EQ(window->GetResult(), result_.get());
  // The window looks along the plane at the section.
  const NUV3DViewpoint* vp = window->GetViewer()->GetMain3DViewpoint();
  ASSERT_NE(vp, nullptr);
  EXPECT_NEAR(vp->GetSightDirection().Dot(NUVMathVector(0, 0, 1)), -1.0, 1e-9);
  for (const char* name : {"SectionFilled", "SectionGrid", "SectionGridEditor"})
    EXPECT_TRUE(Sensitive(name)) << name;

  Set("NewViewer", false);
  EXPECT_EQ(editor_->GetSectionViewer(), nullptr);
  EXPECT_EQ(LiveWindows(), 0);
  EXPECT_EQ(result_->GetViewer(), nullptr);
  EXPECT_EQ(result_->GetResultMode3(), 0);
  for (const char* name : {"SectionFilled", "ClashDetection", "SectionGrid"})
    EXPECT_FALSE(Sensitive(name)) << name;
}

// The user closes the window: the editor forgets it and its button goes off.
TEST_P(EditorWindowLayouts, ClosingTheWindowItselfResetsTheEditor) {
  Open(GetParam());
  Set("NewViewer", true);
  NUVSiLaSectionViewer* window = editor_->GetSectionViewer();
  ASSERT_NE(window, nullptr);
  {
    NUVEventScope event;
    window->PressCloseBox();
  }
  EXPECT_EQ(editor_->GetSectionViewer(), nullptr);
  EXPECT_FALSE(Control("NewViewer")->IsChecked());
  EXPECT_EQ(result_->GetResultMode3(), 0);
  EXPECT_EQ(LiveWindows(), 0);
  // Opening again makes a new window.
  Set("NewViewer", true);
  EXPECT_NE(editor_->GetSectionViewer(), nullptr);
  EXPECT_EQ(LiveWindows(), 1);
}

// The plain layout's toolbar buttons (lock, turns) are absent from the tabbed one: every
// button of the window reaches only the controls its layout has.
TEST_P(EditorWindowLayouts, EveryWindowButtonRunsInEitherLayout) {
  Open(GetParam());
  Set("NewViewer", true);
  ASSERT_NE(editor_->GetSectionViewer(), nullptr);
  for (const char* name : {"Lock2DView", "SectionFilled", "SectionGrid", "SectionGridEditor",
                           "SectionGridEditor", "SectionGrid", "SectionFilled"}) {
    if (NUVDlgStateControl* c = Control(name)) {
      NUVEventScope event;
      c->SetState(c->IsChecked() ? NUVDlgUncheck : NUVDlgCheck, 1);
    } else {
      EXPECT_FALSE(GetParam()) << name << " missing from the plain layout";
    }
  }
  for (const char* name : {"RotateViewRight", "SwapViewHoriz"})
    if (auto* b = dynamic_cast<NUVDlgPushButton*>(editor_->FindDialog(name))) {
      NUVEventScope event;
      b->Press();
    }
  Set("NewViewer", false);
  EXPECT_EQ(LiveWindows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EditorWindowLayouts, testing::Values(0, 1),
                         [](const auto& p) { return p.param ? "Plain" : "Tabbed"; });

// The window locks itself by the "ViewerLock2D" setting; the plain layout's "Lock2DView" button
// locks it as well, and unlocks it; the tabbed layout has no such button.
TEST_F(EditorWindowTest, TheWindowIsLockedByTheButtonOrTheSetting) {
  struct Case {
    int plain;
    const char* setting;
    bool button;
    int locked;
  };
  const Case cases[] = {{0, "", false, 1},
                        {0, "ViewerLock2D = 0\n", false, 0},
                        {1, "ViewerLock2D = 0\n", true, 1},
                        {1, "ViewerLock2D = 0\n", false, 0},
                        {1, "", false, 1}};
  for (const Case& c : cases) {
    WriteSettings("SectioningRepository", c.setting);
    Open(c.plain);
    if (c.button) Set("Lock2DView", true);
    Set("NewViewer", true);
    ASSERT_NE(editor_->GetSectionViewer(), nullptr);
    EXPECT_EQ(editor_->GetSectionViewer()->IsLocked(), c.locked) << c.plain << c.setting;
    if (c.plain) {
      Set("Lock2DView", c.locked == 0);
      EXPECT_EQ(editor_->GetSectionViewer()->IsLocked(), c.locked == 0 ? 1 : 0);
    }
    Set("NewViewer", false);
    CloseEditor();
  }
}

TEST_F(EditorWindowTest, AWindowTheResultShowsIsAdoptedNotDuplicated) {
  Open(0);
  ASSERT_EQ(result_->OpenViewer(editor_), S_OK);
  NUVSiLaSectionViewer* existing = result_->GetViewer();
  ASSERT_NE(existing, nullptr);
  editor_->OpenSectionViewer(1);
  editor_->OpenSectionViewer(1);
  EXPECT_EQ(editor_->GetSectionViewer(), existing);
  EXPECT_EQ(LiveWindows(), 1);
}

// A result already showing its section window when the editing starts: the editor takes that
// window at its start (both layouts), without making a second one.
TEST_P(EditorWindowLayouts, TheStartAdoptsTheWindowTheResultShows) {
  Open(GetParam());
  ASSERT_EQ(result_->OpenViewer(editor_), S_OK);
  NUVSiLaSectionViewer* existing = result_->GetViewer();
  ASSERT_NE(existing, nullptr);
  existing->SetNotifReceiver(nullptr);
  CloseEditor();  // the window was the result's own doing: it stays
  ASSERT_EQ(LiveWindows(), 1);
  ASSERT_EQ(result_->GetResultMode3(), 1);
  Open(GetParam());
  EXPECT_EQ(editor_->GetSectionViewer(), existing);
  EXPECT_EQ(LiveWindows(), 1);
  EXPECT_TRUE(Control("NewViewer")->IsChecked());
  EXPECT_TRUE(Sensitive("SectionGrid"));
}

// Opening with the grid mode on shows the grid at once, without recomputing the result.
TEST_F(EditorWindowTest, AResultWithItsGridOpensWithTheGridAndNoRecompute) {
  result_->SetResultMode2(1, 0);
  Open(0);
  UpdateCounter updates(result_.get());
  Set("NewViewer", true);
  NUVSiLaSectionViewer* window = editor_->GetSectionViewer();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->GetGrid(), nullptr);
  EXPECT_TRUE(Control("SectionGrid")->IsChecked());
  EXPECT_EQ(result_->GetResultMode2(), 1);
  EXPECT_EQ(updates.count, 0);
}

// Without a current editor no window can be made: the grid mode the result holds survives.
TEST_F(EditorWindowTest, NoWindowKeepsTheGridModeForTheNextOpening) {
  result_->SetResultMode2(1, 0);
  Open(0);
  NUVFrmEditor::SetCurrentEditor(nullptr);
  Set("NewViewer", true);
  EXPECT_EQ(editor_->GetSectionViewer(), nullptr);
  EXPECT_TRUE(Sensitive("SectionGrid"));
  EXPECT_FALSE(Control("SectionGrid")->IsChecked());
  EXPECT_EQ(result_->GetResultMode2(), 1);
  NUVFrmEditor::SetCurrentEditor(frm_.get());
  Set("NewViewer", false);
  Set("NewViewer", true);
  ASSERT_NE(editor_->GetSectionViewer(), nullptr);
  EXPECT_NE(editor_->GetSectionViewer()->GetGrid(), nullptr);
}

TEST_F(EditorWindowTest, GridFollowsTheContoursAndTheResultChanges) {
  Open(0);
  Set("NewViewer", true);
  Set("SectionGrid", true);
  NUVSiLaSectionViewer* window = editor_->GetSectionViewer();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->GetGrid(), nullptr);
  EXPECT_EQ(result_->GetResultMode2(), 1);
  // The square's box with its margin, centred on it.
  EXPECT_TRUE((window->GetPlaneMatrix() * NUVMathPoint()).IsEqual(NUVMathPoint(0, 0, 0), 1e-9));
  // The result's own update announces its change: the editor hears it.
  SetSquare(100, 40, 20);
  NUVISpecObject_var(result_.get())->Update();
  EXPECT_TRUE((window->GetPlaneMatrix() * NUVMathPoint()).IsEqual(NUVMathPoint(110, 50, 0), 1e-6));
  Set("SectionGrid", false);
  EXPECT_EQ(window->GetGrid(), nullptr);
  EXPECT_EQ(result_->GetResultMode2(), 0);
}

TEST_F(EditorWindowTest, GridWithoutAWindowSetsBothButtonsOff) {
  Open(0);
  UpdateCounter updates(result_.get());
  Set("SectionGrid", true);
  EXPECT_FALSE(Control("SectionGrid")->IsChecked());
  EXPECT_FALSE(Control("SectionGridEditor")->IsChecked());
  EXPECT_EQ(result_->GetResultMode2(), 0);
  EXPECT_EQ(updates.count, 0);
}

// The option dialog opened twice is one subscription; closing it stores the grid values and
// forgets the dialog, so that the end of editing does not bring back a grid the user removed.
TEST_F(EditorWindowTest, GridOptionDialogOnceAndForgotten) {
  Open(0);
  Set("NewViewer", true);
  NUVSiLaSectionViewer* window = editor_->GetSectionViewer();
  ASSERT_NE(window, nullptr);
  NUVCallbackManager* manager = NUVGetCallbackManager(window);
  ASSERT_NE(manager, nullptr);
  const int before = manager->GetCallbackCount();
  editor_->ShowGridEditor(1);
  editor_->ShowGridEditor(1);
  EXPECT_EQ(manager->GetCallbackCount(), before + 1);
  ASSERT_NE(editor_->GetGridOptionDialog(), nullptr);
  EXPECT_TRUE(Control("SectionGrid")->IsChecked());

  // The user sets crosses and closes the dialog with OK.
  NUVDlgDialog* options = editor_->GetGridOptionDialog();
  ASSERT_EQ(NUVDlgDriver::Press(options->FindDialog("CrossesStyle")), S_OK)
      << NUVDlgDriver::GetLastError();
  {
    NUVEventScope event;
    ASSERT_EQ(options->PressStandardButton("OK"), S_OK);
  }
  EXPECT_EQ(editor_->GetGridOptionDialog(), nullptr);
  EXPECT_FALSE(Control("SectionGridEditor")->IsChecked());
  EXPECT_NE(window->GetGrid(), nullptr);
  std::unique_ptr<double[]> stored(result_->GetGridValues());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored[1], 1.0);  // crosses
  EXPECT_EQ(manager->GetCallbackCount(), before);

  editor_->ShowGridEditor(1);
  editor_->ShowGridEditor(0);
  EXPECT_EQ(editor_->GetGridOptionDialog(), nullptr);
  Set("SectionGrid", false);
  ASSERT_EQ(window->GetGrid(), nullptr);
  CloseEditor();
  EXPECT_EQ(window->GetGrid(), nullptr);
}

TEST_F(EditorWindowTest, RetrieveViewerGridInfoGivesFiveValuesOrNone) {
  Open(0);
  EXPECT_EQ(editor_->RetrieveViewerGridInfo(), nullptr);
  Set("NewViewer", true);
  EXPECT_EQ(editor_->RetrieveViewerGridInfo(), nullptr);
  Set("SectionGrid", true);
  std::unique_ptr<double[]> values(editor_->RetrieveViewerGridInfo());
  ASSERT_TRUE(values);
  float s1 = 0, s2 = 0;
  editor_->GetSectionViewer()->GetGrid()->GetGridRep()->GetStepsGrid(s1, s2);
  EXPECT_EQ(values[3], double(s1));
  EXPECT_EQ(values[4], double(s2));
  EXPECT_GT(values[3], 0);
}

TEST_F(EditorWindowTest, OnlyTheEditorsOwn3DWindowEndsTheEditing) {
  Open(0);
  editor_->SetViewer3D(main_.get());
  int oks = 0;
  NUVVar<NUVCommand> listener = NUVVar<NUVCommand>::Adopt(new NUVCommand("Listener"));
  listener->AddAnalyseNotificationCB(editor_, editor_->GetDiaOKNotification(),
                                     [&oks](NUVBaseUnknown*, NUVNotification*, void*) { ++oks; });
  Set("NewViewer", true);
  {
    NUVEventScope event;
    editor_->GetSectionViewer()->DeleteWindow();
  }
  EXPECT_EQ(oks, 0);
  auto other =
      NUVVar<NUVFrmNavigGraphicWindow>::Adopt(new NUVFrmNavigGraphicWindow("Other", frm_.get()));
  layout_->AddWindow(other.get());
  layout_->RemoveWindow(other.get());
  EXPECT_EQ(oks, 0);
  layout_->RemoveWindow(window_.get());
  window_ = nullptr;
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(editor_->GetViewer3D(), nullptr);
}

TEST_F(EditorWindowTest, TilingFollowsTheSettingAndTheHeader) {
  struct Case {
    const char* setting;
    bool header;
    bool tiled;
  };
  const Case cases[] = {{"TileVertically = 1\n", true, true},
                        {"TileVertically = 0\n", true, false},
                        {"TileVertically = 1\n", false, false}};
  for (const Case& c : cases) {
    WriteSettings("SectioningRepository", c.setting);
    NUVVar<NUVCommandHeader> header;
    if (c.header) header = NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("TileWinV"));
    // A second window beside the editor's, both at one place.
    auto* other = new NUVZEBWindow(frm_.get(), nullptr, "Other");
    other->SetVisibility(NUVDlgShow);
    other->SetRectDimensions(0, 0, 400, 600);
    Open(0);
    Set("NewViewer", true);
    NUVSiLaSectionViewer* window = editor_->GetSectionViewer();
    ASSERT_NE(window, nullptr);
    const NUVDlgRect a = other->GetRectDimensions(), b = window->GetRectDimensions();
    const bool column =
        a.x == b.x && a.dx == b.dx && a.dy > 0 && (a.y + a.dy == b.y || b.y + b.dy == a.y);
    EXPECT_EQ(column, c.tiled) << c.setting << c.header;
    CloseEditor();
    NUVEventScope event;
    other->DeleteWindow();
    for (NUVZEBWindow* w : std::vector<NUVZEBWindow*>(NUVZEBWindow::GetWindows()))
      w->DeleteWindow();
  }
}

TEST_F(EditorWindowTest, TheWindowIsNamedAfterTheResultWithoutDotsOrBlanks) {
  result_->SetName("Section.1 A");
  EXPECT_EQ(NUVSiLaSectionEditor::SectionWindowName(result_.get()).str(), "SectionN1NA");
  EXPECT_EQ(NUVSiLaSectionEditor::SectionWindowName(nullptr).str(), "");
  Open(0);
  Set("NewViewer", true);
  ASSERT_NE(editor_->GetSectionViewer(), nullptr);
  EXPECT_EQ(editor_->GetSectionViewer()->GetName().str(), "SectionN1NA");
}

// The section command's end: OK keeps the grid set up in the window with the result; Cancel of a
// new section closes its window before the section goes.
TEST_F(EditorWindowTest, CommandOKKeepsTheGridAndCancelClosesTheWindow) {
  for (bool ok : {true, false}) {
    NUVBaseUnknown* made = NUVCreateCommandByName("NUVSiLaSectionCommand", nullptr);
    auto* cmd = dynamic_cast<NUVStateCommand*>(made);
    ASSERT_NE(cmd, nullptr);
    NUVVar<NUVStateCommand> hold(cmd);
    cmd->Start();
    ASSERT_EQ(NUVDlgDriver::SetValue("NUVSiLaSectionEditor/NewViewer", "on", 1), S_OK);
    ASSERT_EQ(LiveWindows(), 1);
    ASSERT_EQ(NUVDlgDriver::SetValue("NUVSiLaSectionEditor/SectionGridEditor", "on", 1), S_OK);
    ASSERT_EQ(NUVDlgDriver::Press("CrossesStyle"), S_OK) << NUVDlgDriver::GetLastError();
    NUVZEBWindow* window = NUVZEBWindow::GetWindows().back();
    auto* section = dynamic_cast<NUVSiLaSectionViewer*>(window);
    ASSERT_NE(section, nullptr);
    NUVISiSectionResult_var result(section->GetResult());
    ASSERT_TRUE(result);
    ASSERT_EQ(NUVDlgDriver::Press(ok ? "NUVSiLaSectionEditor/OK" : "NUVSiLaSectionEditor/Cancel"),
              S_OK);
    if (ok) {
      std::unique_ptr<double[]> stored(result->GetGridValues());
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored[1], 1.0);  // crosses
      EXPECT_EQ(LiveWindows(), 1);
      NUVEventScope event;
      window->DeleteWindow();
    } else {
      EXPECT_EQ(LiveWindows(), 0);
    }
  }
}

// A new preview looks straight at the plane, from its normal's side, whatever the plane's
// normal; shown at once (no section window opened by itself), it frames the section. The
// controls that act on a section window stay off until one opens and go off again when the
// user deletes it.
TEST_F(EditorWindowTest, ThePreviewStartsFacingThePlane) {
  struct Case {
    NUVMathVector u, v;  // the normal is u x v
    int plain;
    bool shown;
  };
  const double c = std::sqrt(0.5);
  const Case cases[] = {
      {NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0), 0, true},
      {NUVMathVector(1, 0, 0), NUVMathVector(0, -1, 0), 0, true},   // normal -Z, the default sight
      {NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1), 1, true},    // normal X
      {NUVMathVector(-1, 0, 0), NUVMathVector(0, 0, 1), 0, false},  // normal Y, hidden preview
      {NUVMathVector(c, -c, 0), NUVMathVector(0, 0, 1), 1, false},
      {NUVMathVector(c, 0, -c), NUVMathVector(0.5, c, 0.5), 0, true},
  };
  const NUVMathPoint o(20, -30, 40);
  for (const Case& k : cases) {
    const NUVMathVector n = k.u.Cross(k.v);
    SCOPED_TRACE(testing::Message() << "normal " << n.x << "," << n.y << "," << n.z << " plain "
                                    << k.plain << " shown " << k.shown);
    WriteSettings("SectioningRepository",
                  k.shown ? "ViewerAutoOpen = 0\n" : "ViewerAutoOpen = 1\n");
    const NUVMathAxis frame(o, k.u, k.v, n);
    plane_->SetPosition(frame, 0);
    result_->SetFatherPosition(frame);
    // One square of contour in the plane, 100 wide, about the origin.
    auto* coords = new double[15];
    const double corners[5][2] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}};
    for (int i = 0; i < 5; ++i) {
      const NUVMathPoint p = o + k.u * corners[i][0] + k.v * corners[i][1];
      coords[3 * i] = p.x, coords[3 * i + 1] = p.y, coords[3 * i + 2] = p.z;
    }
    ASSERT_EQ(result_->AllocateContours(1), S_OK);
    ASSERT_EQ(
        result_->SetContour(0, 1, nullptr, coords, 15, new int[1]{5}, 1, 0, 0, 0, 0, nullptr, 0),
        S_OK);
    result_->ComputeContoursBoundingBox();

    Open(k.plain);
    NUVZEBPreview* preview = editor_->GetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(editor_->GetPreviewState(), k.shown ? 2 : 1);
    const NUV3DViewpoint* vp = preview->Get3DViewer()->GetMain3DViewpoint();
    EXPECT_NEAR((vp->GetSightDirection() + n).Norm(), 0, 1e-9) << "looks against the normal";
    EXPECT_NEAR((vp->GetUpDirection() - k.v).Norm(), 0, 1e-9);
    const NUVMathPoint eye = vp->GetOrigin();
    EXPECT_GT((eye - o).Dot(n), 0) << "the eye is on the normal's side";
    if (k.shown) {
      // The line of sight meets the plane inside the square.
      const double along = (o - eye).Dot(n) / vp->GetSightDirection().Dot(n);
      const NUVMathPoint hit = eye + vp->GetSightDirection() * along;
      EXPECT_LE(std::fabs((hit - o).Dot(k.u)), 50);
      EXPECT_LE(std::fabs((hit - o).Dot(k.v)), 50);
    }

    const char* const windowControls[] = {
        "SectionGrid",     "SectionGridEditor",   "Lock2DView",      "RotateViewIconBox",
        "RotateViewRight", "RotateViewLeft",      "SwapViewIconBox", "SwapViewHoriz",
        "SwapViewVertic",  "SectionViewerOptions"};
    // The tabbed layout has the grid buttons only; Sensitive is false for a missing control.
    auto present = [&](const char* name) {
      return k.plain || std::string(name).rfind("SectionGrid", 0) == 0;
    };
    for (const char* name : windowControls) {
      EXPECT_EQ(editor_->FindDialog(name) != nullptr, present(name)) << name;
      EXPECT_FALSE(Sensitive(name)) << name << " without a section window";
    }
    if (k.plain) {
      EXPECT_FALSE(Sensitive("SectionFilled"));
    }
    Set("NewViewer", false);
    Set("NewViewer", true);
    ASSERT_NE(editor_->GetSectionViewer(), nullptr);
    for (const char* name : windowControls)
      EXPECT_EQ(Sensitive(name), present(name)) << name << " with the window";
    {
      NUVEventScope event;
      editor_->GetSectionViewer()->PressCloseBox();
    }
    EXPECT_EQ(editor_->GetPreviewState(), 2);
    for (const char* name : windowControls)
      EXPECT_FALSE(Sensitive(name)) << name << " after the window";
    NUVDialog* toolbar = editor_->FindDialog("SectionToolBar");
    EXPECT_EQ(toolbar != nullptr, bool(k.plain));
    EXPECT_FALSE(toolbar && toolbar->IsShown());
    CloseEditor();
  }
}

// The preview takes the section window's view: the same sight and up, its eye where the
// window's eye is, not at the aimed point.
TEST(EditorPreview, CopyViewpointPutsTheEyeBackFromTheTarget) {
  auto from = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("From", 200, 100));
  auto to = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("To", 200, 100));
  NUV3DViewpoint* f = from->GetMain3DViewpoint();
  f->SetOrigin(NUVMathPoint(10, 20, 530));
  f->SetSightDirection(NUVMathVector(0, 0, -1));
  f->SetUpDirection(NUVMathVector(0, 1, 0));
  f->SetFocusDistance(500);
  NUV3DViewpoint* t = to->GetMain3DViewpoint();
  NUVSiLaSectionEditor::CopyViewpoint(*f, *t);
  EXPECT_TRUE(t->GetOrigin().IsEqual(NUVMathPoint(10, 20, 530), 1e-9));
  EXPECT_TRUE(t->GetTarget().IsEqual(f->GetTarget(), 1e-9));
  EXPECT_NEAR((t->GetSightDirection() - f->GetSightDirection()).Norm(), 0, 1e-12);
  EXPECT_NEAR((t->GetUpDirection() - f->GetUpDirection()).Norm(), 0, 1e-12);
}

}  // namespace
