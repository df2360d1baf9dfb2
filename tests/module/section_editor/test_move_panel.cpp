// The move panel: the plane placed and sized by typed values, in the user's length unit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "NUVDlgControls.h"
#include "NUVDlgDriver.h"
#include "NUVSiMuMovePanel.h"
#include "editor_window_fixture.h"

namespace {

using nuv_test::EditorWindowTest;

class MovePanel : public EditorWindowTest {
 protected:
  NUVSiMuMovePanel* OpenPanel(int style = 1) {
    plane_->SetSectionStyle(style);
    Open(0);
    Set("PositionEditor", true);
    NUVSiMuMovePanel* panel = editor_->GetMovePanel();
    EXPECT_NE(panel, nullptr);
    return panel;
  }
  // The user types text into a field of the panel.
  HRESULT Type(const char* field, const char* text) {
    std::string path = std::string("NUVSiMuMovePanel/") + field;
    return NUVDlgDriver::SetValue(path.c_str(), text, 1);
  }
  std::string Text(const char* field) {
    auto* e = dynamic_cast<NUVDlgEditor*>(editor_->GetMovePanel()->FindDialog(field));
    return e ? e->GetText().str() : "?";
  }
  NUVMathAxis Pos() {
    std::unique_ptr<NUVMathAxis> a(plane_->GetPosition());
    EXPECT_TRUE(a);
    return a ? *a : NUVMathAxis();
  }
};

TEST_F(MovePanel, ThreePressesOpenHideAndShowTheSamePanel) {
  NUVSiMuMovePanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetVisibility(), NUVDlgShow);
  Set("PositionEditor", false);
  EXPECT_EQ(editor_->GetMovePanel(), panel);
  EXPECT_EQ(panel->GetVisibility(), NUVDlgHide);
  Set("PositionEditor", true);
  EXPECT_EQ(editor_->GetMovePanel(), panel);
  EXPECT_EQ(panel->GetVisibility(), NUVDlgShow);
}

// The close box hides the panel and sets the button off; the button then shows it again.
TEST_F(MovePanel, CloseBoxHidesThePanelForGood) {
  NUVSiMuMovePanel* panel = OpenPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(NUVDlgDriver::CloseWindow("NUVSiMuMovePanel"), S_OK);
  EXPECT_EQ(panel->GetVisibility(), NUVDlgHide);
  EXPECT_FALSE(Control("PositionEditor")->IsChecked());
  Set("PositionEditor", true);
  EXPECT_EQ(panel->GetVisibility(), NUVDlgShow);
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiMuMovePanel/Close"), S_OK);
  EXPECT_EQ(panel->GetVisibility(), NUVDlgHide);
  EXPECT_FALSE(Control("PositionEditor")->IsChecked());
}

TEST_F(MovePanel, ThicknessFieldFollowsTheStyleAtCreation) {
  NUVSiMuMovePanel* panel = OpenPanel(1);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->FindDialog("Thickness")->GetSensitivity(), NUVDlgDisable);
  CloseEditor();
  panel = OpenPanel(2);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->FindDialog("Thickness")->GetSensitivity(), NUVDlgEnable);
}

// Values typed in the user's unit, with or without a unit symbol, reach the plane in
// millimetres; the panel shows them back in the user's unit.
struct TypedCase {
  const char* unit;  // the user's "LENGTH"
  const char* field;
  const char* text;
  double mm;          // what the plane gets
  const char* shown;  // what the field shows afterwards
};

class TypedValues : public MovePanel, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedValues, ReachThePlaneInMillimetres) {
  const TypedCase& c = GetParam();
  WriteSettings("Units", std::string("LENGTH = \"") + c.unit + "\"\n");
  ASSERT_NE(OpenPanel(2), nullptr);
  ASSERT_EQ(Type(c.field, c.text), S_OK);
  const std::string f = c.field;
  double got = 0;
  if (f == "OriginX") got = Pos().GetOrigin().x;
  if (f == "OriginZ") got = Pos().GetOrigin().z;
  if (f == "Height") got = plane_->GetHeight();
  if (f == "Width") got = plane_->GetWidth();
  if (f == "Thickness") got = plane_->GetThickness();
  EXPECT_NEAR(got, c.mm, 1e-9);
  EXPECT_EQ(Text(c.field), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Units, TypedValues,
                         testing::Values(TypedCase{"mm", "OriginZ", "12.5", 12.5, "12.5mm"},
                                         TypedCase{"mm", "OriginX", "1in", 25.4, "25.4mm"},
                                         TypedCase{"in", "OriginZ", "2", 50.8, "2in"},
                                         TypedCase{"in", "OriginX", "25.4 mm", 25.4, "1in"},
                                         TypedCase{"in", "Height", "4", 101.6, "4in"},
                                         TypedCase{"mm", "Width", "150", 150, "150mm"},
                                         TypedCase{"in", "Thickness", "0.5", 12.7, "0.5in"},
                                         TypedCase{"cm", "Thickness", "0.5", 5, "0.5cm"}),
                         [](const auto& p) {
                           return std::string(p.param.unit) + "_" + p.param.field + "_" +
                                  std::to_string(p.index);
                         });

// Refused as a drag refuses them: the plane and the recorded sizes keep their values, the field
// shows the plane's again.
TEST_F(MovePanel, BadDimensionsAreRefused) {
  ASSERT_NE(OpenPanel(2), nullptr);
  struct Case {
    const char* field;
    const char* text;
  };
  const Case cases[] = {{"Thickness", "0"},     {"Thickness", "-3"}, {"Thickness", "0.01"},
                        {"Height", "0"},        {"Width", "-1"},     {"Height", "abc"},
                        {"Thickness", "1 km2"}, {"Width", "nan"}};
  for (const Case& c : cases) {
    Type(c.field, c.text);
    EXPECT_DOUBLE_EQ(plane_->GetThickness(), 10) << c.field << " " << c.text;
    EXPECT_DOUBLE_EQ(plane_->GetHeight(), 300) << c.field << " " << c.text;
    EXPECT_DOUBLE_EQ(plane_->GetWidth(), 200) << c.field << " " << c.text;
    EXPECT_DOUBLE_EQ(editor_->GetCommittedThickness(), 10) << c.field << " " << c.text;
  }
  EXPECT_EQ(Text("Thickness"), "10mm");
  EXPECT_EQ(Text("Height"), "300mm");
  // A good thickness goes to the plane and to the recorded sizes.
  ASSERT_EQ(Type("Thickness", "0.02"), S_OK);
  EXPECT_DOUBLE_EQ(plane_->GetThickness(), 0.02);
  EXPECT_DOUBLE_EQ(editor_->GetCommittedThickness(), 0.02);
  ASSERT_EQ(Type("Height", "120"), S_OK);
  EXPECT_DOUBLE_EQ(plane_->GetHeight(), 120);
  EXPECT_DOUBLE_EQ(editor_->GetCommittedHeight(), 120);
}

// A typed frame is made orthonormal and right-handed around its normal; a frame that cannot be
// made (parallel or zero directions) is refused.
TEST_F(MovePanel, TypedDirectionsGiveASoundFrame) {
  ASSERT_NE(OpenPanel(), nullptr);
  ASSERT_EQ(Type("NormalZ", "2"), S_OK);
  ASSERT_EQ(Type("FirstY", "1"), S_OK);  // first direction (1, 1, 0)
  NUVMathAxis a = Pos();
  const NUVMathVector u = a.GetFirstDirection(), v = a.GetSecondDirection(),
                      n = a.GetThirdDirection();
  const double r = std::sqrt(0.5);
  EXPECT_NEAR((n - NUVMathVector(0, 0, 1)).Norm(), 0, 1e-12);
  EXPECT_NEAR((u - NUVMathVector(r, r, 0)).Norm(), 0, 1e-12);
  EXPECT_NEAR(u.Dot(v), 0, 1e-12);
  EXPECT_NEAR(v.Norm(), 1, 1e-12);
  EXPECT_NEAR(u.Cross(v).Dot(n), 1, 1e-12);
  // The first direction typed along the normal, one value at a time: (r, r, 5), (0, r, 5) and
  // (0, 0, 5), which gives no frame.
  ASSERT_EQ(Type("FirstZ", "5"), S_OK);
  ASSERT_EQ(Type("FirstX", "0"), S_OK);
  a = Pos();
  EXPECT_NEAR((a.GetFirstDirection() - NUVMathVector(0, 1, 0)).Norm(), 0, 1e-12);
  ASSERT_EQ(Type("FirstY", "0"), S_OK);
  a = Pos();
  EXPECT_NEAR((a.GetFirstDirection() - NUVMathVector(0, 1, 0)).Norm(), 0, 1e-12);
  EXPECT_NEAR((a.GetThirdDirection() - NUVMathVector(0, 0, 1)).Norm(), 0, 1e-12);
  // The panel shows the plane's frame again.
  EXPECT_EQ(Text("FirstY"), "1");
  EXPECT_EQ(Text("FirstZ"), "0");
}

TEST_F(MovePanel, ApplySavesAPositionAndResetGoesBackToTheFirst) {
  ASSERT_NE(OpenPanel(), nullptr);
  EXPECT_EQ(editor_->GetSavedPositionCount(), 2);
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(Type("OriginZ", std::to_string(10 * i).c_str()), S_OK);
    ASSERT_EQ(NUVDlgDriver::Press("NUVSiMuMovePanel/Apply"), S_OK);
  }
  EXPECT_EQ(editor_->GetSavedPositionCount(), 7);
  EXPECT_NEAR(Pos().GetOrigin().z, 50, 1e-12);
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiMuMovePanel/Reset"), S_OK);
  EXPECT_EQ(editor_->GetSavedPositionCount(), 2);
  EXPECT_NEAR(Pos().GetOrigin().z, 0, 1e-12);
  for (int i = 0; i < 2; ++i)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(editor_->GetSavedPosition(i)->Get(r, c), (r == c ? 1.0 : 0.0));
  EXPECT_EQ(Text("OriginZ"), "0mm");
  EXPECT_EQ(editor_->GetSavedPositionMark(1), 1);
}

// The plane moved elsewhere (a drag, a reset) shows in the open panel.
TEST_F(MovePanel, ThePanelFollowsThePlane) {
  ASSERT_NE(OpenPanel(2), nullptr);
  const NUV4x4Matrix moved(NUVMathVector(0, 1, 0), NUVMathVector(-1, 0, 0), NUVMathVector(0, 0, 1),
                           NUVMathPoint(7, 8, 9));
  editor_->SetPlaneMatrix(&moved);
  editor_->UpdateAfterMatrixChange();
  plane_->SetThickness(4, 0);
  editor_->RefreshAfterPlaneChange();
  EXPECT_EQ(Text("OriginY"), "8mm");
  EXPECT_EQ(Text("FirstY"), "1");
  EXPECT_EQ(Text("Thickness"), "4mm");
}

// A typed matrix makes the plane compute once: the plane itself when its dynamic update is on,
// the editor's update request when it is off.
TEST_F(MovePanel, ATypedMatrixComputesThePlaneOnce) {
  for (int dynamic : {0, 1}) {
    plane_->SetDynamicUpdate(dynamic);
    ASSERT_NE(OpenPanel(), nullptr);
    nuv_test::UpdateCounter updates(plane_.get());
    ASSERT_EQ(Type("OriginZ", "3"), S_OK);
    EXPECT_NEAR(Pos().GetOrigin().z, 3, 1e-12) << dynamic;
    EXPECT_EQ(updates.count, 1) << dynamic;
    CloseEditor();
  }
}

}  // namespace
