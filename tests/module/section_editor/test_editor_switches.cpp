// The editor's section style, 3D cut and grid switches and its display options, checked by the
// document's state and, where a user sees it, by the section window's picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "NUV3DBagRep.h"
#include "NUV3DManipulator.h"
#include "NUVDlgControls.h"
#include "NUVViewpoint.h"
#include "editor_window_fixture.h"
#include "nuv/raster/canvas.h"
#include "nuv/raster/image.h"

namespace {

using nuv_test::EditorWindowTest;

// The window's pictures draw text: the font caches are let go at the end of the run.
class TextCacheEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { nuv::raster::ReleaseTextCaches(); }
};
const auto* const kTextEnv = ::testing::AddGlobalTestEnvironment(new TextCacheEnvironment);

class EditorSwitches : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    unsetenv("VOLUME_CUT_FLIPPEDVIEW");
  }
  NUVMathAxis Pos() {
    std::unique_ptr<NUVMathAxis> a(plane_->GetPosition());
    EXPECT_TRUE(a);
    return a ? *a : NUVMathAxis();
  }
  // Pixels of the section window's picture that differ from its background (a corner).
  int DarkPixels() {
    nuv::raster::Image image;
    std::string why;
    NUVViewer* v = editor_->GetSectionViewer()->GetViewer();
    EXPECT_EQ(v->RenderImage(image, &why, 1), S_OK) << why;
    const auto bg = image.At(0, 0);
    int drawn = 0;
    for (const auto& px : image.pixels)
      drawn +=
          std::abs(int(px.r) - bg.r) + std::abs(int(px.g) - bg.g) + std::abs(int(px.b) - bg.b) > 90;
    return drawn;
  }
};

// Each style button, in a row, by the plane's style, the thickness manipulator, the fill
// button and the result's fill mode.
TEST_F(EditorSwitches, StyleButtonsSetStyleThicknessHandleAndFill) {
  struct Step {
    const char* button;
    int style;
    bool thickness, filledOn, filledSensitive, maskSensitive;
  };
  const Step steps[] = {{"SectionSlice", 2, true, false, false, false},
                        {"SectionClippBox", 3, true, false, false, true},
                        {"SectionSlice", 2, true, false, false, false},
                        {"SectionOnePlane", 1, false, true, true, false},
                        {"SectionClippBox", 3, true, false, false, true},
                        {"SectionClippBox", 1, false, true, true, false}};
  Open(0);
  Set("NewViewer", true);
  for (const Step& s : steps) {
    NUVDlgStateControl* b = Control(s.button);
    ASSERT_NE(b, nullptr);
    {
      NUVEventScope event;
      b->SetState(b->IsChecked() ? NUVDlgUncheck : NUVDlgCheck, 1);
    }
    EXPECT_EQ(plane_->GetSectionStyle(), s.style) << s.button;
    EXPECT_EQ(editor_->GetManipulator("ManipThickness") != nullptr, s.thickness) << s.button;
    EXPECT_EQ(Control("SectionFilled")->IsChecked(), s.filledOn) << s.button;
    EXPECT_EQ(Sensitive("SectionFilled"), s.filledSensitive) << s.button;
    EXPECT_EQ(Sensitive("SectionMask"), s.maskSensitive) << s.button;
    EXPECT_EQ(result_->GetFillMode(), s.filledOn ? 1 : 0) << s.button;
    const char* names[] = {"SectionOnePlane", "SectionSlice", "SectionClippBox"};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Control(names[i])->IsChecked(), s.style == i + 1) << s.button << " " << names[i];
  }
}

// The cut turns a plane that faces the viewer half a turn about its second direction (the
// frame stays right-handed); the mask and the cut exclude each other.
TEST_F(EditorSwitches, CutFacesAwayFromTheViewerAndExcludesTheMask) {
  struct Case {
    NUVMathVector sight;
    double normalZ, firstX;
  };
  const Case cases[] = {{NUVMathVector(0, 0, -1), -1, -1}, {NUVMathVector(0, 0, 1), 1, 1}};
  for (const Case& c : cases) {
    plane_->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0),
                                    NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1)),
                        0);
    Open(0);
    editor_->SetViewer3D(main_.get());
    main_->GetMain3DViewpoint()->SetSightDirection(c.sight);
    Set("Section3DCut", true);
    EXPECT_EQ(plane_->Get3DCutMode(), 1);
    const NUVMathAxis a = Pos();
    EXPECT_NEAR(a.GetThirdDirection().z, c.normalZ, 1e-9);
    EXPECT_NEAR(a.GetFirstDirection().x, c.firstX, 1e-9);
    EXPECT_NEAR(a.GetFirstDirection().Cross(a.GetSecondDirection()).Dot(a.GetThirdDirection()), 1.0,
                1e-9);
    EXPECT_NEAR(editor_->GetPlaneMatrix().Get(2, 2), c.normalZ, 1e-9);
    Set("SectionMask", true);
    EXPECT_EQ(plane_->Get3DCutMode(), 2);
    EXPECT_FALSE(Control("Section3DCut")->IsChecked());
    Set("Section3DCut", true);
    EXPECT_EQ(plane_->Get3DCutMode(), 1);
    EXPECT_FALSE(Control("SectionMask")->IsChecked());
    Set("Section3DCut", false);
    EXPECT_EQ(plane_->Get3DCutMode(), 0);
    CloseEditor();
  }
}

// Switches and display options of an editor without a plane (no document to make one in) or
// of a window-less editor do nothing and do not fail.
TEST_F(EditorSwitches, SwitchesWithoutPlaneResultOrWindowDoNothing) {
  NUVFrmEditor::SetCurrentEditor(nullptr);
  auto* empty = new NUVSiLaSectionEditor(nullptr, nullptr);
  ASSERT_EQ(empty->IsValid(), 0);
  for (int on : {1, 0}) {
    empty->SwitchSliceStyle(on);
    empty->SwitchBoxStyle(on);
    empty->SwitchSectionCut(on);
    empty->SwitchSectionMask(on);
    empty->ShowGrid(on);
    empty->ShowGridEditor(on);
    empty->ApplyFillMode(on);
    empty->OpenSectionViewer(on);
    empty->TurnSectionView(2);
  }
  empty->ApplyResultDisplayOption();
  empty->ToggleMovePanel();
  EXPECT_EQ(empty->GetMovePanel(), nullptr);
  empty->Clean();
  empty->Release();
  NUVFrmEditor::SetCurrentEditor(frm_.get());
  EXPECT_EQ(LiveWindows(), 0);
}

TEST_F(EditorSwitches, FillMakesClashDetectionSensitiveOnlyForAnUnfrozenResult) {
  struct Case {
    int freeze, on;
    bool sensitive;
  };
  const Case cases[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}, {1, 0, false}};
  Open(0);
  Set("NewViewer", true);
  for (const Case& c : cases) {
    result_->SetFreezeMode(c.freeze);
    editor_->ApplyFillMode(c.on);
    EXPECT_EQ(result_->GetFillMode(), c.on) << c.freeze << c.on;
    EXPECT_EQ(Sensitive("ClashDetection"), c.sensitive) << c.freeze << c.on;
  }
  result_->SetFreezeMode(0);
}

// What the user sees: filling covers the square, the grid adds its lines and takes them away.
TEST_F(EditorSwitches, FillAndGridButtonsChangeTheWindowsPicture) {
  Open(0);
  Set("NewViewer", true);
  ASSERT_NE(editor_->GetSectionViewer(), nullptr);
  Set("SectionFilled", true);
  const int filled = DarkPixels();
  Set("SectionFilled", false);
  EXPECT_EQ(result_->GetFillMode(), 0);
  const int without = DarkPixels();
  EXPECT_GT(filled, 4 * without) << "the square is not filled";
  Set("SectionGrid", true);
  const int with = DarkPixels();
  Set("SectionGrid", false);
  const int again = DarkPixels();
  EXPECT_GT(without, 50) << "the section itself is not drawn";
  EXPECT_GT(with, without + 200) << "no grid lines";
  EXPECT_EQ(again, without);
}

TEST_F(EditorSwitches, IndicatorsChangeTheViewerOnlyWhenTheirStateChanges) {
  Open(0);
  editor_->SetViewer3D(main_.get());
  auto rep = NUVVar<NUV3DBagRep>::Adopt(new NUV3DBagRep());
  editor_->SetIndicatorRep("TargetIndicateur", rep.get());
  // An indicator without representation (the editor's own generatrix taken away) shows nothing.
  editor_->SetIndicatorRep("Generatrice", nullptr);
  const int start = int(main_->GetMain3DViewpoint()->GetReps().size());
  struct Step {
    const char* name;
    int hide;
    int hidden;  // after the step
    int delta;   // representations in the viewer since the start
  };
  const Step steps[] = {{"TargetIndicateur", 1, 1, 0}, {"TargetIndicateur", 0, 0, 1},
                        {"TargetIndicateur", 0, 0, 1}, {"Nowhere", 0, -1, 1},
                        {"TargetIndicateur", 1, 1, 0}, {"Generatrice", 0, 0, 0}};
  for (const Step& s : steps) {
    editor_->SetIndicatorHidden(s.name, s.hide);
    EXPECT_EQ(editor_->IsIndicatorHidden(s.name), s.hidden) << s.name << s.hide;
    EXPECT_EQ(int(main_->GetMain3DViewpoint()->GetReps().size()), start + s.delta)
        << s.name << s.hide;
  }
}

TEST_F(EditorSwitches, ClashDetectionSetsTheFillStyle) {
  Open(0);
  Set("NewViewer", true);
  Set("SectionFilled", true);
  ASSERT_TRUE(Sensitive("ClashDetection"));
  Set("ClashDetection", true);
  EXPECT_EQ(result_->GetFillStyle(), 1);
  Set("ClashDetection", false);
  EXPECT_EQ(result_->GetFillStyle(), 0);
}

// The plain layout's turn and flip buttons act on the window's view: two quarter turns give
// the up direction reversed, two flips the first view back.
TEST_F(EditorSwitches, TurnButtonsOfThePlainLayoutTurnTheWindowsView) {
  Open(1);
  Set("NewViewer", true);
  ASSERT_NE(editor_->GetSectionViewer(), nullptr);
  NUV3DViewpoint* vp = editor_->GetSectionViewer()->GetViewer()->GetMain3DViewpoint();
  const NUVMathVector up = vp->GetUpDirection(), sight = vp->GetSightDirection();
  auto press = [this](const char* name) {
    auto* b = dynamic_cast<NUVDlgPushButton*>(editor_->FindDialog(name));
    ASSERT_NE(b, nullptr) << name;
    NUVEventScope event;
    b->Press();
  };
  press("RotateViewRight");
  EXPECT_NEAR(vp->GetUpDirection().Dot(up), 0, 1e-9);
  press("RotateViewRight");
  EXPECT_NEAR((vp->GetUpDirection() + up).Norm(), 0, 1e-9);
  press("RotateViewLeft");
  press("RotateViewLeft");
  EXPECT_NEAR((vp->GetUpDirection() - up).Norm(), 0, 1e-9);
  press("SwapViewHoriz");
  EXPECT_NEAR((vp->GetSightDirection() + sight).Norm(), 0, 1e-9);
  press("SwapViewHoriz");
  EXPECT_NEAR((vp->GetSightDirection() - sight).Norm(), 0, 1e-9);
}

}  // namespace
