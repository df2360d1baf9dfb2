// The section window on a real result: opening, grid, viewpoints, lock, context menu, life
// cycle and printing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "LifeCycleObject.h"
#include "NUV3DManipulator.h"
#include "NUV3DViewpointEditor.h"
#include "NUVApplicationFrame.h"
#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVDlgDriver.h"
#include "NUVDocumentServices.h"
#include "NUVFrmLayout.h"
#include "NUVINavigateObject.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVPrint.h"
#include "NUVSiLaGrid.h"
#include "NUVSiLaGridEditor.h"
#include "NUVSiLaGridRep.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "nuv/raster/canvas.h"
#include "visu_fixture.h"

namespace {

using nuv_visu_test::VisuTest;

// The text caches are shared by the whole test program, so they are released once, after the last
// test has run, and not in the tear down of each fixture.
class TextCacheEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { nuv::raster::ReleaseTextCaches(); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. Initialising this
// constant does the registration before main runs; the pointer itself is not needed afterwards.
const auto* const kTextEnv = ::testing::AddGlobalTestEnvironment(new TextCacheEnvironment);

// Builds the setting a section window needs: a layout with the main 3D window, a current editor,
// and one result on a plane through the origin. The plane's directions are x and y, so its normal
// is z and its in-plane coordinates are simply the model's x and y. Many expected values below
// rest on that.
class WindowTest : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    layout_ = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
    layout_->SetCurrent();
    editor_ = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(doc_));
    NUVFrmEditor::SetCurrentEditor(editor_.get());
    main_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main3D", 800, 600));
    main_->SetBackgroundColor(1, 1, 1);
    mainWindow_ = NUVVar<NUVFrmNavigGraphicWindow>::Adopt(
        new NUVFrmNavigGraphicWindow("MainWindow", editor_.get()));
    mainWindow_->SetViewer(main_.get());
    layout_->AddWindow(mainWindow_.get());
    receiver_ = NUVVar<NUVCommand>::Adopt(new NUVCommand("Receiver"));
    plane_ = NewPlane();
    // A failed ASSERT in SetUp skips the test body but still runs TearDown, which therefore has to
    // cope with members that are still null.
    ASSERT_TRUE(plane_);
    plane_->SetHeight(400, 0);
    plane_->SetWidth(300, 0);
    Place(plane_.get(), NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0));
    result_ = ResultOf(plane_.get());
    ASSERT_TRUE(result_);

    nuv_visu_test::Record r;
    r.polylines = {nuv_visu_test::Square(-50, -50, 100)};
    SetRecords(result_.get(), {r});
  }
  // The order matters: section windows go first, while the result, the main viewer and the editor
  // they were opened with still exist. Then the references to document objects are dropped, before
  // the base class tears down its own part.
  void TearDown() override {
    {
      NUVEventScope event;
      // Walks a copy of the window list, because closing a window takes it out of the list that
      // GetWindows returns and would disturb a loop over the original.
      for (NUVZEBWindow* w : std::vector<NUVZEBWindow*>(NUVZEBWindow::GetWindows()))
        w->DeleteWindow();
    }
    result_ = nullptr;
    plane_ = nullptr;
    // The current editor was set from a raw pointer, so it is cleared before editor_ gives up its
    // reference further down.
    NUVFrmEditor::SetCurrentEditor(nullptr);
    mainWindow_ = nullptr;
    main_ = nullptr;
    layout_ = nullptr;
    editor_ = nullptr;
    receiver_ = nullptr;
    VisuTest::TearDown();
  }
  // Expects a first opening: S_OK is the answer only when the result has no window yet, a repeated
  // call gives S_FALSE. The check is not fatal, so a failed opening can return null and each
  // caller asserts the pointer before using it. The caller must not release the window; it goes
  // through DeleteWindow, in the test or in TearDown.
  NUVSiLaSectionViewer* Open() {
    EXPECT_EQ(result_->OpenViewer(receiver_.get()), S_OK);
    return result_->GetViewer();
  }

  NUVVar<NUVFrmLayout> layout_;
  NUVVar<NUVFrmEditor> editor_;
  NUVVar<NUV3DViewer> main_;
  NUVVar<NUVFrmNavigGraphicWindow> mainWindow_;
  NUVVar<NUVCommand> receiver_;
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
};

TEST_F(WindowTest, OpensOnceLockedAndPerpendicularToThePlane) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  // The second request must find the existing window: S_FALSE instead of S_OK, and still one entry
  // in the list. The main window is not counted there.
  EXPECT_EQ(result_->OpenViewer(receiver_.get()), S_FALSE);
  EXPECT_EQ(NUVZEBWindow::GetWindows().size(), 1u);
  EXPECT_EQ(result_->GetResultMode3(), 1);
  EXPECT_EQ(w->IsLocked(), 1);
  ASSERT_NE(w->GetLockedEditor(), nullptr);
  // Locking works by replacing the viewer's viewpoint editor, so the locked editor has to be the
  // very object the viewer sends its gestures to.
  EXPECT_EQ(w->GetViewer()->GetViewpointEditor(), w->GetLockedEditor());
  // The plane's normal is z, so a perpendicular view has a sight direction of (0, 0, 1) or (0, 0,
  // -1). The absolute value accepts both sides.
  const NUVMathVector s = w->GetViewer()->GetMain3DViewpoint()->GetSightDirection();
  EXPECT_NEAR(std::abs(s.z), 1.0, 1e-9);
  // A rotation gesture does not turn the locked view; a pan moves it.
  w->GetViewer()->Navigate(3, 80, 40);
  EXPECT_NEAR(std::abs(w->GetViewer()->GetMain3DViewpoint()->GetSightDirection().z), 1.0, 1e-9);
}

// A smoke test of the drawing: it proves that a grid exists and that the picture with grid and
// axes can be written, but compares no pixels.
TEST_F(WindowTest, ShowsTheGridWithLabelsAndAxes) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  // Mode 1 shows the grid. Other tests pass 2 when they go on to press buttons of the grid editor,
  // and 0 to take the grid away.
  w->DisplayGrid(1);
  w->DisplayPlaneAxes();
  ASSERT_NE(w->GetGrid(), nullptr);
  w->GetViewer()->SetBackgroundColor(1, 1, 1);
  w->GetViewer()->SetDefaultLineColor(0, 0, 0);
  w->Reframe();
  // The name is fixed, so each run overwrites the picture of the run before. The test leaves it in
  // the temporary directory, where it can be looked at.
  const std::string png = (std::filesystem::temp_directory_path() / "nuv_window_test.png").string();
  ASSERT_EQ(w->GetViewer()->WritePNG(png), S_OK);
}

// Replaces the whole settings file, so a test passes all its keys in one call. The temporary
// stream closes at the end of the statement, which puts the text on disk before the function
// returns. Call it before opening the window whose settings it is to change.
void Settings(const std::filesystem::path& root, const std::string& text) {
  std::filesystem::create_directories(root / "settings");
  std::ofstream(root / "settings" / "SectioningRepository.toml") << text;
}

// Compares by the length of the difference, so opposite directions are far apart (2 for unit
// vectors). A NaN component makes the comparison false, and the expectation fails as it should.
bool Near(const NUVMathVector& a, const NUVMathVector& b) {
  return (a - b).Norm() < 1e-9;
}

// Checks each argument of ChangeViewpoint against up and sight directions worked out from the
// starting view. The numbers 1 and 2 turn the view about its sight line, -1 and -2 look from the
// other side, and 0 and 3 leave it alone.
TEST_F(WindowTest, TurnsAndFlipsTable) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  NUV3DViewpoint* vp = w->GetViewer()->GetMain3DViewpoint();
  // Copies taken before the loop. The viewpoint behind vp changes with each call, while these stay
  // the reference for all cases.
  const NUVMathVector S = vp->GetSightDirection(), U = vp->GetUpDirection();
  const NUVMathPoint E = vp->GetOrigin(), T = vp->GetTarget();
  struct Case {
    int n;
    NUVMathVector up, sight;
  };
  // With S = (0, 0, -1) and U = (0, 1, 0), S x U is (1, 0, 0), so case 1 tips the up direction to
  // the right of the screen, and case 2 tips it to the left with (-1, 0, 0). Case -1 negates both
  // directions, a half turn about the screen's horizontal axis; case -2 keeps U, a half turn about
  // the vertical one.
  const Case cases[] = {{1, S.Cross(U), S}, {2, U.Cross(S), S}, {-1, -U, -S},
                        {-2, U, -S},        {0, U, S},          {3, U, S}};
  // The cases share one viewpoint. Each must be undone before the next starts, because the
  // expected values are all relative to the first view.
  for (const Case& c : cases) {
    w->ChangeViewpoint(c.n);
    EXPECT_TRUE(Near(vp->GetUpDirection(), c.up)) << c.n;
    EXPECT_TRUE(Near(vp->GetSightDirection(), c.sight)) << c.n;
    // Flips keep the target.
    EXPECT_NEAR((vp->GetTarget() - T).Norm(), 0, 1e-6) << c.n;
    // Back: the inverse turn, or the same flip again.
    w->ChangeViewpoint(c.n == 1 ? 2 : c.n == 2 ? 1 : c.n);
    EXPECT_TRUE(Near(vp->GetUpDirection(), U)) << c.n;
    EXPECT_TRUE(Near(vp->GetSightDirection(), S)) << c.n;
    // A flip that keeps the target has to carry the eye to the other side, so the way back must
    // restore the eye's position as well as the directions.
    EXPECT_NEAR((vp->GetOrigin() - E).Norm(), 0, 1e-6) << c.n;
  }
}

TEST_F(WindowTest, FrontViewTurnsATiltedViewAndPicksTheUpAxis) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  NUV3DViewpoint* vp = w->GetViewer()->GetMain3DViewpoint();
  // Up 45 degrees between the plane's two directions (b = 0, a > 0): -D1 without fixed target.
  vp->SetSightDirection(NUVMathVector(0.1, 0.1, -1).GetNormalized());
  // Perpendicular to the sight set above: 0.1 * 1 + 0.1 * 1 - 1 * 0.2 = 0. The view is tilted but
  // still a proper camera, and its up direction has equal shares of x and y, which makes the
  // choice of axis a tie.
  vp->SetUpDirection(NUVMathVector(1, 1, 0.2).GetNormalized());
  // Expected result: the sight becomes the reversed normal (0, 0, -1), and the tie in the up
  // direction is settled in favour of the first direction, reversed, (-1, 0, 0).
  w->SetFrontView();
  EXPECT_TRUE(Near(vp->GetSightDirection(), NUVMathVector(0, 0, -1)));
  EXPECT_TRUE(Near(vp->GetUpDirection(), NUVMathVector(-1, 0, 0)));
  EXPECT_GT(vp->GetOrigin().z, 0);  // the eye on the side of +N
  // Already perpendicular: nothing moves, the target is recorded.
  const NUVMathPoint eye = vp->GetOrigin();
  w->SetFrontView();
  // Compared exactly, without a tolerance: in a view that is already perpendicular the eye must
  // not be recomputed, as even a rounding difference would fail here.
  EXPECT_EQ(vp->GetOrigin(), eye);
  double u = 0, v = 0;
  // The stored target is in the plane's own coordinates. This plane lies at the origin along x and
  // y, so u and v equal the target's x and y.
  w->GetStoredTarget(u, v);
  EXPECT_NEAR(u, vp->GetTarget().x, 1e-9);
  EXPECT_NEAR(v, vp->GetTarget().y, 1e-9);
}

// Goes through the lock's transitions in order: locked to locked, locked to unlocked, unlocked to
// unlocked. Each step starts from the state the one before left.
TEST_F(WindowTest, LockTable) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  NUV3DViewpointEditor* locked = w->GetLockedEditor();
  ASSERT_NE(locked, nullptr);
  w->Lock2DView(1);
  EXPECT_EQ(w->GetLockedEditor(), locked);  // one editor
  w->Lock2DView(0);
  EXPECT_EQ(w->GetLockedEditor(), nullptr);
  EXPECT_EQ(w->IsLocked(), 0);
  // Unlocking takes the locked editor away but must leave the viewer with another one, or the
  // rotation gesture at the end would have nothing to act on.
  EXPECT_NE(w->GetViewer()->GetViewpointEditor(), nullptr);
  w->Lock2DView(0);  // while unlocked: nothing
  EXPECT_EQ(w->GetLockedEditor(), nullptr);
  // Unlocked, a rotation gesture turns the view.
  const NUVMathVector s = w->GetViewer()->GetMain3DViewpoint()->GetSightDirection();
  w->GetViewer()->Navigate(3, 80, 0);
  EXPECT_FALSE(Near(w->GetViewer()->GetMain3DViewpoint()->GetSightDirection(), s));
}

TEST_F(WindowTest, RestrictedBindingsGoWhenTheEditorLeavesTheRestrictedMode) {
  // Declared before the editor that works on it and destroyed after it: the Release at the end of
  // the test runs while the viewpoint still exists.
  NUV3DViewpoint vp;
  auto* e = new NUVSiLaLockedViewpointEditor("VPEditor", vp, 10);
  EXPECT_EQ(e->IsRestricted(), 1);
  // Binding 3 is the rotation: it does nothing in the restricted mode the editor starts in,
  // becomes a mouse rotation in mode 2, and is suppressed again when mode 8 returns.
  EXPECT_EQ(e->GetBinding(3).drive, NUVVPAction::kDoNothing);
  e->SetMode(2);
  EXPECT_EQ(e->IsRestricted(), 0);
  EXPECT_EQ(e->GetBinding(3).drive, NUVVPAction::kMouseRotate);
  e->SetMode(8);
  EXPECT_EQ(e->GetBinding(3).drive, NUVVPAction::kDoNothing);
  // Restricted: SpaceMove drops the rotation.
  const NUVMathVector sight = vp.GetSightDirection();
  // The rotation part is not zero, so a SpaceMove that applied it would change the sight direction
  // and be caught.
  NUVMathVector t(0, 0, 0), r(0.5, 0.5, 0);
  e->SpaceMove(t, r);
  EXPECT_TRUE(Near(vp.GetSightDirection(), sight));
  e->Release();
}

// Adds nothing to the fixture. The separate name groups the tests that write a settings file
// before they open a window.
class WindowSettingsTest : public WindowTest {};

TEST_F(WindowSettingsTest, AnUnlockAskedBeforeTheViewerExistsStaysAnUnlock) {
  Settings(root_, "ViewerLock2D = 1\n");
  // Constructed directly and not through OpenViewer, because the test needs the moment between the
  // window's construction and its first showing, when it has no viewer yet.
  auto* w = new NUVSiLaSectionViewer(editor_.get(), receiver_.get(), "Early", main_.get(), result_);
  result_->SetViewer(w);
  // The request has no viewer to act on, so the window must remember it. When SetVisibility
  // creates the viewer, the remembered unlock has to win over the setting that asks for a lock.
  w->Lock2DView(0);
  w->SetVisibility(NUVDlgShow);  // the viewer comes
  EXPECT_EQ(w->GetLockedEditor(), nullptr);
  EXPECT_EQ(w->IsLocked(), 0);
  w->DeleteWindow();
}

TEST_F(WindowSettingsTest, NoLockSettingOpensUnlockedWithTheMenuToMatch) {
  Settings(root_, "ViewerLock2D = 0\n");
  auto* w = new NUVSiLaSectionViewer(editor_.get(), receiver_.get(), "Free", main_.get(), result_);
  result_->SetViewer(w);
  w->SetVisibility(NUVDlgShow);
  EXPECT_EQ(w->IsLocked(), 0);
  EXPECT_EQ(w->GetLockedEditor(), nullptr);
  // The menu's items have to reflect the state at opening: unlocked means no tick, the icon
  // without the P in its prefix, and an import item that can be used. The locked counterpart is
  // checked in the next test.
  NUVDlgContextualMenu* menu = w->GetViewer()->OpenContextMenu();
  auto* lock = dynamic_cast<NUVDlgCheckItem*>(menu->FindDialog("Lock2DView"));
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(lock->IsChecked());
  EXPECT_EQ(lock->GetIconName(), "I_SectionLock");
  EXPECT_EQ(menu->FindDialog("ImportViewpoint")->GetSensitivity(), NUVDlgEnable);
  w->DeleteWindow();
}

TEST_F(WindowTest, ContextMenuItemsDriveLockTurnsAndFixedTarget) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  auto frame = NUVVar<NUVApplicationFrame>::Adopt(new NUVApplicationFrame("Test"));
  NUVDlgContextualMenu* menu = w->GetViewer()->OpenContextMenu();
  const char* names[] = {"Lock2DView",    "ImportViewpoint", "RotateViewRight", "RotateViewLeft",
                         "SwapViewHoriz", "SwapViewVertic",  "FixedTarget"};
  ASSERT_EQ(menu->GetDialogChildCount(), 7);
  // Children are counted from 1, hence i + 1. The loop checks the order of the items as well as
  // their names.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(menu->GetDialogChild(i + 1)->GetName(), names[i]);
  auto* lock = static_cast<NUVDlgCheckItem*>(menu->FindDialog("Lock2DView"));
  EXPECT_TRUE(lock->IsChecked());
  EXPECT_EQ(lock->GetIconName(), "IP_SectionLock");
  EXPECT_EQ(menu->FindDialog("ImportViewpoint")->GetSensitivity(), NUVDlgDisable);
  EXPECT_FALSE(lock->GetTitle().IsEmpty());
  // RotateViewRight turns the up direction to U x S.
  NUV3DViewpoint* vp = w->GetViewer()->GetMain3DViewpoint();
  const NUVMathVector U = vp->GetUpDirection(), S = vp->GetSightDirection();
  // The driver finds an item by path: the viewer's name with "Menu" appended, a slash, then the
  // item's name.
  const std::string menuName = w->GetViewer()->GetName().str() + "Menu";
  ASSERT_EQ(NUVDlgDriver::Press((menuName + "/RotateViewRight").c_str()), S_OK);
  EXPECT_TRUE(Near(vp->GetUpDirection(), U.Cross(S)));
  // Unlock from the menu: the editor goes and the import comes back.
  ASSERT_EQ(NUVDlgDriver::Press((menuName + "/Lock2DView").c_str()), S_OK);
  EXPECT_EQ(w->IsLocked(), 0);
  EXPECT_EQ(w->GetLockedEditor(), nullptr);
  // Read from the menu that was opened before the unlock, so the toggle itself has to update the
  // import item and cannot leave it to the next opening.
  EXPECT_EQ(menu->FindDialog("ImportViewpoint")->GetSensitivity(), NUVDlgEnable);
  // The fixed target locks the view with the lock flag 0, and disables the lock item next time.
  ASSERT_EQ(NUVDlgDriver::Press((menuName + "/FixedTarget").c_str()), S_OK);
  EXPECT_EQ(w->IsInFixedTargetInSectionPlane(), 1);
  // The view is locked although the lock flag is still 0 from the unlock above. The editor's
  // presence therefore depends on two things, the lock flag and the fixed target, and IsLocked
  // alone does not tell whether rotation is possible.
  EXPECT_NE(w->GetLockedEditor(), nullptr);
  menu = w->GetViewer()->OpenContextMenu();
  EXPECT_EQ(menu->FindDialog("Lock2DView")->GetSensitivity(), NUVDlgDisable);
  EXPECT_EQ(menu->FindDialog("ImportViewpoint")->GetSensitivity(), NUVDlgDisable);
  ASSERT_EQ(NUVDlgDriver::Press((menuName + "/FixedTarget").c_str()), S_OK);
  // With the fixed target off and the lock flag 0, no reason for the locked editor is left, so it
  // has to go. Had the flag been 1, this expectation would not follow.
  EXPECT_EQ(w->GetLockedEditor(), nullptr);
}

TEST_F(WindowTest, GridValuesComeFromTheShownResultAndGoBackToItOnClose) {
  // The five values are coordinate mode, line style, display mode and the two steps. The fractions
  // show that modes are cut off and not rounded: 1.9 gives mode 1 and 0.7 gives display mode 0,
  // where rounding would give 2 and 1.
  const double stored[5] = {1.9, 1.2, 0.7, 50, 25};
  ASSERT_EQ(result_->SetGridValues(stored), S_OK);
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DisplayGrid(2), w->DisplayGrid(2));  // one grid, one editor
  ASSERT_NE(w->GetGrid(), nullptr);
  NUVSiLaGridRep* rep = w->GetGrid()->GetGridRep();
  EXPECT_EQ(rep->GetCoordMode(), 1);
  EXPECT_EQ(rep->GetStyle(), 1);
  EXPECT_EQ(rep->GetDisplayMode(), 0);
  float s1 = 0, s2 = 0;
  rep->GetStepsGrid(s1, s2);
  EXPECT_EQ(s1, 50);
  EXPECT_EQ(s2, 25);
  const std::string editor = w->GetName().str() + "/GridEditor";
  // Changes one value only. After OK the first stored number must be 0 for the absolute mode,
  // while the style and both steps come back as they were: 1, 50 and 25.
  ASSERT_EQ(NUVDlgDriver::Press((editor + "/FrameMode/AbsMode").c_str()), S_OK);
  ASSERT_EQ(NUVDlgDriver::Press((editor + "/OK").c_str()), S_OK);
  EXPECT_EQ(w->GetGrid()->GetGridEditor(), nullptr);
  // GetGridValues hands over an array the caller has to free, so it goes straight into a
  // unique_ptr of array type, which uses delete[].
  std::unique_ptr<double[]> back(result_->GetGridValues());
  ASSERT_TRUE(back);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[1], 1);
  EXPECT_EQ(back[3], 50);
  EXPECT_EQ(back[4], 25);
  // OK closed the editor but not the grid. Mode 1 keeps a grid, and mode 0 is what removes it.
  w->DisplayGrid(1);
  EXPECT_NE(w->GetGrid(), nullptr);
  w->DisplayGrid(0);
  EXPECT_EQ(w->GetGrid(), nullptr);
}

TEST_F(WindowSettingsTest, StoredDefaultGridValuesGiveTheSettings) {
  Settings(root_, "GridStepLarg = 40.0\nGridStepHaut = 30.0\nGridLineStyle = 1\n");
  // These numbers count as "nothing chosen yet", so the settings decide. The steps 40 and 30 and
  // the style 1 all differ from the stored 100, 100 and 0, which shows where the grid took its
  // values from.
  const double none[5] = {0, 0, 0, 100, 100};
  ASSERT_EQ(result_->SetGridValues(none), S_OK);
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  w->DisplayGrid(1);
  float s1 = 0, s2 = 0;
  w->GetGrid()->GetGridRep()->GetStepsGrid(s1, s2);
  EXPECT_EQ(s1, 40);
  EXPECT_EQ(s2, 30);
  EXPECT_EQ(w->GetGrid()->GetGridRep()->GetStyle(), 1);
}

TEST_F(WindowTest, PlacementIsStoredUntilTheWindowIsMaximised) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  const std::string name = w->GetName().str();
  ASSERT_EQ(NUVDlgDriver::MoveWindow(name.c_str(), 30, 40), S_OK);
  ASSERT_EQ(NUVDlgDriver::ResizeWindow(name.c_str(), 500, 300), S_OK);
  // Both lists are filled by GetViewerPosition and indexed from 1: width and height in dims, x and
  // y in pos.
  NUVRawCollint dims, pos;
  ASSERT_EQ(result_->GetViewerPosition(dims, pos), S_OK);
  ASSERT_EQ(dims.Size(), 2);
  EXPECT_EQ(dims[1], 500);
  EXPECT_EQ(dims[2], 300);
  EXPECT_EQ(pos[1], 30);
  EXPECT_EQ(pos[2], 40);
  ASSERT_EQ(NUVDlgDriver::Maximize(name.c_str()), S_OK);
  // Once the window is maximised, a move must not reach the result: the stored x stays 30 and does
  // not become 1.
  ASSERT_EQ(NUVDlgDriver::MoveWindow(name.c_str(), 1, 2), S_OK);
  ASSERT_EQ(result_->GetViewerPosition(dims, pos), S_OK);
  EXPECT_EQ(pos[1], 30);
}

TEST_F(WindowTest, ClosingTheMainWindowFirstClosesTheSectionWindow) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  {
    NUVEventScope event;
    // Taking the main window out of the layout has to close the section window too. The result's
    // link is checked inside the event scope, the window list after it. From here on w must not be
    // used.
    layout_->RemoveWindow(mainWindow_.get());
    EXPECT_EQ(result_->GetViewer(), nullptr);
  }
  EXPECT_TRUE(NUVZEBWindow::GetWindows().empty());
  // The main viewer lives on and changes: nobody listens to it any more.
  main_->SetBackgroundColor(0, 0, 0);
  // Dropped here to try this order of destruction; TearDown sets the same members to null again,
  // which does no harm.
  mainWindow_ = nullptr;
  main_ = nullptr;  // the main viewer dies after the window
}

TEST_F(WindowTest, TheMainViewerDyingFirstLeavesNoDanglingViewer) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetViewer3D(), main_.get());
  // The main window holds the viewer too. It has to let go first, otherwise clearing main_ would
  // not end the viewer and the test would prove nothing.
  mainWindow_->SetViewer(nullptr);
  main_ = nullptr;  // gone
  // The section window refers to the main viewer without keeping it alive, so the reference must
  // turn to null when the viewer dies.
  EXPECT_EQ(w->GetViewer3D(), nullptr);
  w->OnImportViewpointCB();  // no main viewer to import from: nothing happens
  // Printing depends on the section window's own viewer alone and still works without the main
  // one.
  NUVVar<NUVPrintImage> image = NUVVar<NUVPrintImage>::Adopt(w->CreatePrintableImage());
  EXPECT_TRUE(image);
}

TEST_F(WindowTest, ClosingTheSectionWindowTwiceAndRemovingTheResult) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  {
    NUVEventScope event;
    // Three ways of closing within one event: the driver's close, DeleteWindow and DeleteMyWindow.
    // The later calls reach a window that is already closing, so they must not close it again or
    // unlink the result twice.
    ASSERT_EQ(NUVDlgDriver::CloseWindow(w->GetName().CastToCharPtr()), S_OK);
    w->DeleteWindow();
    w->DeleteMyWindow();
  }
  EXPECT_EQ(result_->GetViewer(), nullptr);
  EXPECT_TRUE(NUVZEBWindow::GetWindows().empty());
  // A new window closes with the removal of its result.
  ASSERT_EQ(result_->OpenViewer(receiver_.get()), S_OK);
  // Opening gave S_OK again and not S_FALSE, because the close cleared the result's link to its
  // old window.
  ASSERT_EQ(NUVZEBWindow::GetWindows().size(), 1u);
  {
    NUVEventScope event;
    LifeCycleObject_var life(result_.get());
    ASSERT_TRUE(life);
    life->remove(0);
  }
  EXPECT_TRUE(NUVZEBWindow::GetWindows().empty());
  // The result has been removed from the document, so the test gives up its own references now.
  result_ = nullptr;
  plane_ = nullptr;
}

TEST_F(WindowTest, PrintsCentredOnThePlaneAtTheScreenScale) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  // Move the view across the plane: the print centre is the eye's position in the plane, not
  // its distance from it.
  w->Lock2DView(0);
  // Gesture 1 pans, which takes the eye away from the plane's origin. Otherwise both centre
  // coordinates could be 0 and a mix-up with the distance might go unnoticed.
  w->GetViewer()->Navigate(1, 40, -25);
  NUVVar<NUVPrintImage> image = NUVVar<NUVPrintImage>::Adopt(w->CreatePrintableImage());
  auto* print = dynamic_cast<NUVPrintViewerImage*>(image.get());
  ASSERT_NE(print, nullptr);
  const NUVMathPoint eye = w->GetViewer()->GetMain3DViewpoint()->GetOrigin();
  // The print centre is in plane coordinates, which for this plane are the eye's x and y; the
  // eye's z is its distance and must not appear.
  EXPECT_NEAR(print->GetCentre().GetX(), eye.x, 1e-6);
  EXPECT_NEAR(print->GetCentre().GetY(), eye.y, 1e-6);
  // The printed rectangle is the visible area: its height is the view's visible height.
  EXPECT_NEAR(print->GetModelHeight(), w->GetViewer()->GetMain3DViewpoint()->GetVisibleHeight(),
              1e-6 * print->GetModelHeight());
  // The window itself has to offer the printing interface. The request goes through its
  // NUVZEBWindow base to the NUVBaseUnknown the interface is asked from.
  NUVIPrintable_var printable(static_cast<NUVBaseUnknown*>(static_cast<NUVZEBWindow*>(w)));
  ASSERT_TRUE(printable);
}

TEST_F(WindowTest, GridValuesSurviveSaveAndLoad) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  // Mode 2 brings up the grid editor, whose buttons the next lines press. The crosses become style
  // 1 and the second step 40; OK carries them over to the result.
  w->DisplayGrid(2);
  const std::string editor = w->GetName().str() + "/GridEditor";
  ASSERT_EQ(NUVDlgDriver::Press((editor + "/FrameStyle/CrossesStyle").c_str()), S_OK);
  ASSERT_EQ(NUVDlgDriver::SetValue((editor + "/FrameSteps/SpinStep2").c_str(), "40", 1), S_OK);
  ASSERT_EQ(NUVDlgDriver::Press((editor + "/OK").c_str()), S_OK);
  {
    NUVEventScope event;
    w->DeleteWindow();
  }
  const std::string file = (root_ / "grid.nuvdoc").string();
  ASSERT_EQ(NUVDocumentServices::SaveAs(doc_, file.c_str()), S_OK);
  // References into the document are dropped, and the editor is taken off it, before the document
  // is removed. The test then continues only with what the file contains.
  result_ = nullptr;
  plane_ = nullptr;
  editor_->SetDocument(nullptr);
  NUVDocumentServices::Remove(doc_);
  doc_ = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open(file.c_str(), doc_), S_OK);
  editor_->SetDocument(doc_);
  NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc_));
  ASSERT_TRUE(factory);
  NUVListValNUVBaseUnknown_var results;
  factory->ListSectionResults(results);
  ASSERT_EQ(results.Size(), 1);
  // The member is pointed at the result of the reloaded document, so the checks below and TearDown
  // work on the new object. Lists are indexed from 1.
  result_ = NUVISiSectionResult_var(results[1].get());
  ASSERT_TRUE(result_);
  std::unique_ptr<double[]> v(result_->GetGridValues());
  ASSERT_TRUE(v);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[4], 40);
  // The reopened window's grid starts with them.
  ASSERT_TRUE(SUCCEEDED(result_->OpenViewer(receiver_.get())));
  NUVSiLaSectionViewer* again = result_->GetViewer();
  ASSERT_NE(again, nullptr);
  again->DisplayGrid(1);
  EXPECT_EQ(again->GetGrid()->GetGridRep()->GetStyle(), 1);
  float s1 = 0, s2 = 0;
  again->GetGrid()->GetGridRep()->GetStepsGrid(s1, s2);
  EXPECT_EQ(s2, 40);
}

// The grid command alone: step fallbacks, the menu items and the read-out.
struct GridFather : NUVCommand {
  // Has no behaviour of its own: the grid only needs a father command to which its notifications
  // can go.
  GridFather() : NUVCommand("GridFather") {}
};

// Uses no fixture: the grid is built without viewer, father or document, which shows that its
// steps do not depend on them.
TEST(GridCommand, StepFallbacks) {
  struct Case {
    float in1, in2, out1, out2;
  };
  for (const Case& c : {Case{0, -0.00005f, 100, 100}, Case{0.0001f, 0.0002f, 100, 0.0002f},
                        Case{std::nanf(""), 50, 100, 50}}) {
    // The step falls back to 100 for 0, for -0.00005, for 0.0001 and for NaN, while 0.0002 is
    // kept. Each step is judged alone: in the last case the NaN becomes 100 and the 50 beside it
    // stays.
    auto* grid = new NUVSiLaGrid(nullptr, nullptr, 1000, 1000, c.in1, c.in2, 0, nullptr);
    float a = 0, b = 0;
    grid->GetGridRep()->GetStepsGrid(a, b);
    EXPECT_EQ(a, c.out1) << c.in1;
    EXPECT_EQ(b, c.out2) << c.in2;
    // The information array has the same order as the values stored on a result, so index 3 is the
    // first step, already after the fallback.
    std::unique_ptr<double[]> info(grid->RetrieveGridInfo());
    EXPECT_EQ(info[3], double(c.out1));
    grid->Release();
  }
}

TEST(GridCommand, MenuItemsTheReadOutAndCleaning) {
  auto father = NUVVar<GridFather>::Adopt(new GridFather());
  auto* grid = new NUVSiLaGrid(nullptr, father.get(), 100, 100, 10, 10, 0, nullptr);
  int notes = 0;
  // Counts the grid's notifications as they arrive at the father. The callback refers to the local
  // counter, so the grid must be gone before the test returns.
  father->AddAnalyseNotificationCB(grid, grid->GetGridModifyNotification(),
                                   [&](NUVBaseUnknown*, NUVNotification*, void*) { ++notes; });
  NUVSiLaGridRep* rep = grid->GetGridRep();
  rep->SetCoordMode(1);
  rep->SetMatrix(NUV4x4Matrix());
  auto* menu = new NUVDlgContextualMenu(nullptr, "GridMenu");
  NUV3DManipulator* m = grid->GetManipulator();
  m->OpenContext(menu);
  ASSERT_NE(menu->FindDialog("Gridcoord"), nullptr);
  ASSERT_NE(menu->FindDialog("Gridclean"), nullptr);
  ASSERT_EQ(NUVDlgDriver::Press("GridMenu/Gridcoord"), S_OK);
  EXPECT_EQ(grid->GetCoordinatesMode(), 1);
  // The menu item has already switched the read-out on. If this second call subscribed again, the
  // single move below would be reported twice.
  grid->ActivateFurtiveCoord(1);  // again: one subscription
  m->PointerMove(NUVMathPoint(23, 8, 0));
  ASSERT_NE(rep->GetPointerLabel(), nullptr);
  // The steps are 10, so the pointer at (23, 8) snaps to the nearest crossing: 23 goes down to 20
  // and 8 goes up to 10.
  EXPECT_EQ(rep->GetPointerLabel()->GetTextGP()->GetLine(0), "X=20.00");
  EXPECT_EQ(rep->GetPointerLabel()->GetTextGP()->GetLine(1), "Y=10.00");
  EXPECT_EQ(notes, 1);  // once, not twice
  // A click leaves a lasting label, kept apart from the one that follows the pointer. Cleaning
  // removes the lasting labels, and unticking the read-out removes the pointer's.
  m->PointerClick(NUVMathPoint(-31, 0, 0));
  ASSERT_NE(rep->GetFixedLabels(), nullptr);
  EXPECT_EQ(rep->GetFixedLabels()->GetSubRepCount(), 1);
  ASSERT_EQ(NUVDlgDriver::Press("GridMenu/Gridclean"), S_OK);
  EXPECT_EQ(rep->GetFixedLabels(), nullptr);
  // Taken as a reference, because the click and the first cleaning may have added notifications
  // whose number this test does not fix.
  const int before = notes;
  ASSERT_EQ(NUVDlgDriver::Press("GridMenu/Gridclean"), S_OK);  // nothing to clean: still told
  EXPECT_EQ(notes, before + 1);
  ASSERT_EQ(NUVDlgDriver::Press("GridMenu/Gridcoord"), S_OK);  // unticked: read-out off
  EXPECT_EQ(grid->GetCoordinatesMode(), 0);
  EXPECT_EQ(rep->GetPointerLabel(), nullptr);
  m->EndContext();
  // A double click opens the editor; destroying the grid with it open is clean.
  m->DoubleClick();
  EXPECT_NE(grid->GetGridEditor(), nullptr);
  {
    NUVEventScope event;
    // The grid is destroyed with its editor still open, so it has to take the editor down with it.
    // The event scope ends before the menu is released.
    grid->RequestDelayedDestruction();
  }
  menu->Release();
}

TEST_F(WindowTest, TheReadOutFollowsThePointerOverTheGrid) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  w->DisplayGrid(1);
  NUVSiLaGrid* grid = w->GetGrid();
  ASSERT_NE(grid, nullptr);
  grid->GetGridRep()->SetCoordMode(1);
  grid->ActivateFurtiveCoord(1);
  NUVViewer* viewer = w->GetViewer();
  // Brings the plane's content into view first, so that the model points below fall on pixels
  // inside the window.
  viewer->Reframe();
  NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  const NUVViewerSupport* sup = viewer->GetSupport();
  struct Case {
    NUVMathPoint at;
    const char *x, *y;
  };
  // Steps 100: the pointer snaps to the nearest crossing.
  for (const Case& c : {Case{NUVMathPoint(120, 60, 0), "X=100.00", "Y=100.00"},
                        Case{NUVMathPoint(-140, -20, 0), "X=-100.00", "Y=0.00"}}) {
    NUVMathPoint2D screen;
    ASSERT_TRUE(vp->ComputePixelFromModel(c.at, sup->width, sup->height, sup->pixelSize, sup->ratio,
                                          screen));
    // The projection gives lengths on the support; dividing by the pixel size turns them into the
    // pixel positions PointerAt expects.
    const double px = screen.GetX() / sup->pixelSize, py = screen.GetY() / sup->pixelSize;
    ASSERT_EQ(grid->GetManipulator()->PointerAt(viewer, px, py, 0), S_OK);
    NUVSiLaCoordRep* label = grid->GetGridRep()->GetPointerLabel();
    ASSERT_NE(label, nullptr);
    // With steps of 100, 120 goes to 100 and 60 goes up to 100; -140 goes to -100 and -20 to 0.
    // The last must read "0.00": a negative zero from the rounding would be printed with a minus
    // sign.
    EXPECT_EQ(label->GetTextGP()->GetLine(0), c.x);
    EXPECT_EQ(label->GetTextGP()->GetLine(1), c.y);
  }
  // Off the grid: no move.
  EXPECT_EQ(grid->GetManipulator()->PointerAt(viewer, -50, -50, 0), S_FALSE);
}

TEST_F(WindowTest, FollowsTheMainBackgroundImportsItsViewAndMovesTheGridWithThePlane) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  // Only the main viewer is changed. The section viewer's colour is then read to show that it
  // follows.
  main_->SetBackgroundColor(0.1f, 0.2f, 0.3f);
  float r = 0, g = 0, b = 0;
  w->GetViewer()->GetBackgroundColor(r, g, b);
  EXPECT_FLOAT_EQ(r, 0.1f);
  EXPECT_FLOAT_EQ(b, 0.3f);
  // Import: the main view's camera, then (locked) turned to the front view again.
  NUV3DViewpoint* mainVp = main_->GetMain3DViewpoint();
  mainVp->SetSightDirection(NUVMathVector(1, 1, -1).GetNormalized());
  // The view is still locked, so the imported tilt (1, 1, -1) must not survive: the sight ends up
  // along z. After the unlock below, the same call takes the main view's sight as it is.
  w->OnImportViewpointCB();
  EXPECT_NEAR(std::abs(w->GetViewer()->GetMain3DViewpoint()->GetSightDirection().z), 1.0, 1e-9);
  w->Lock2DView(0);
  w->OnImportViewpointCB();
  EXPECT_TRUE(
      Near(w->GetViewer()->GetMain3DViewpoint()->GetSightDirection(), mainVp->GetSightDirection()));
  // The plane moves: the grid follows it.
  w->DisplayGrid(1);
  // Same directions as before, moved by 40 along z, so a changed translation is the only sign that
  // the grid followed.
  const NUV4x4Matrix moved(NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1),
                           NUVMathPoint(0, 0, 40));
  // The first two arguments are the new extents, which the grid has to take over together with the
  // matrix: 200 and 100.
  w->UpdateViewerAttributes(200, 100, &moved, &moved);
  const NUV4x4Matrix* m = w->GetGrid()->GetGridRep()->GetMatrix();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetTranslation().z, 40);
  float e1 = 0, e2 = 0;
  w->GetGrid()->GetGridRep()->GetSizeGrid(e1, e2);
  EXPECT_EQ(e1, 200);
  EXPECT_EQ(e2, 100);
}

TEST_F(WindowSettingsTest, TiledWindowsNeitherRestoreNorStoreTheirPlacement) {
  Settings(root_, "TileVertically = 1\n");
  NUVRawCollint dims, pos;
  // A placement is stored before the window opens, 640 by 480 at (5, 6). With tiling on, the
  // window must not open at x = 5, and moving it to x = 70 must leave the stored 5 alone.
  dims.Append(640), dims.Append(480);
  pos.Append(5), pos.Append(6);
  ASSERT_EQ(result_->SetViewerPosition(dims, pos), S_OK);
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->GetRectDimensions().x, 5);
  ASSERT_EQ(NUVDlgDriver::MoveWindow(w->GetName().CastToCharPtr(), 70, 80), S_OK);
  NUVRawCollint d2, p2;
  ASSERT_EQ(result_->GetViewerPosition(d2, p2), S_OK);
  EXPECT_EQ(p2[1], 5);
}

TEST_F(WindowTest, InTheCheckWorkbenchTheFixedTargetItemIsDisabled) {
  auto frame = NUVVar<NUVApplicationFrame>::Adopt(new NUVApplicationFrame("Test"));
  auto shop = NUVVar<NUVCmdWorkshop>::Adopt(new NUVCmdWorkshop("ReviewShop"));
  auto bench = NUVVar<NUVCmdWorkbench>::Adopt(new NUVCmdWorkbench("ZEBCheck"));
  shop->AddWorkbench(bench.get());
  // Has to come before the menu is opened, since the sensitivity of the fixed target item depends
  // on the workbench current at that time.
  NUVApplicationFrame::GetFrame()->SetCurrentWorkshop("ReviewShop");
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  NUVDlgContextualMenu* menu = w->GetViewer()->OpenContextMenu();
  EXPECT_EQ(menu->FindDialog("FixedTarget")->GetSensitivity(), NUVDlgDisable);
  // Leaves the workshop before the local workbench, workshop and frame are destroyed at the end of
  // the test.
  NUVApplicationFrame::GetFrame()->SetCurrentWorkshop("");
}

}  // namespace

// The open command on two selected results opens two section windows, each looking at its own
// plane; closing one leaves the other open and linked.
TEST_F(WindowTest, OpenCommandOpensOneWindowPerResult) {
  NUVISiSectionPlane_var across = NewPlane();
  ASSERT_TRUE(across);
  across->SetHeight(200, 0);
  across->SetWidth(100, 0);
  // Directions y and z give the normal y x z = x, at a right angle to the first plane's z. A
  // window that looked along the wrong plane's normal would be noticed.
  Place(across.get(), NUVMathPoint(10, 0, 0), NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1));
  NUVISiSectionResult_var second = ResultOf(across.get());
  ASSERT_TRUE(second);
  nuv_visu_test::Record r;
  r.polylines = {nuv_visu_test::Square(-20, -20, 40)};
  SetRecords(second.get(), {r});

  // The selection is global, so it is emptied before use and again after the command, to keep
  // these results from reaching another test.
  NUVGetCSO().Empty();
  NUVGetCSO().AddElement(result_.get());
  NUVGetCSO().AddElement(second.get());
  {
    NUVEventScope event;
    NUVBaseUnknown* made = NUVCreateCommandByName("NUVSiLaSectionResult_OpenCmd", nullptr);
    auto* cmd = dynamic_cast<NUVStateCommand*>(made);
    ASSERT_NE(cmd, nullptr);
    NUVVar<NUVStateCommand> watch(cmd);
    ASSERT_EQ(cmd->Start(), S_OK);
  }
  NUVGetCSO().Empty();
  ASSERT_EQ(NUVZEBWindow::GetWindows().size(), 2u);
  NUVSiLaSectionViewer* first = result_->GetViewer();
  NUVSiLaSectionViewer* other = second->GetViewer();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(first, other);
  // Each window looks along its own plane's normal: z for the first, x for the second.
  EXPECT_NEAR(std::abs(first->GetViewer()->GetMain3DViewpoint()->GetSightDirection().z), 1.0, 1e-9);
  EXPECT_NEAR(std::abs(other->GetViewer()->GetMain3DViewpoint()->GetSightDirection().x), 1.0, 1e-9);
  {
    NUVEventScope event;
    first->DeleteWindow();
  }
  ASSERT_EQ(NUVZEBWindow::GetWindows().size(), 1u);
  // Only the closed window's result loses its link. The other must keep its link, its place in the
  // list and its own view direction.
  EXPECT_EQ(result_->GetViewer(), nullptr);
  EXPECT_EQ(second->GetViewer(), other);
  EXPECT_EQ(NUVZEBWindow::GetWindows()[0], other);
  EXPECT_NEAR(std::abs(other->GetViewer()->GetMain3DViewpoint()->GetSightDirection().x), 1.0, 1e-9);
}
