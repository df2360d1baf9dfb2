// The one-shot commands on selected section results, run by name on the current selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NUVFrmLayout.h"
#include "NUVISiList.h"
#include "NUVMathAxis.h"
#include "NUVSiLaSectionResult_Commands.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "NUVVisProperties.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

// Runs commands by class name on a selection of section results and checks what they change on the
// result, its plane and the current selection. The fixture makes an editor current, because
// commands work on shared state: the current editor and the selection returned by NUVGetCSO. A
// test builds a plane with its result, sets the starting modes, calls RunOn and reads the modes
// back. Tests that depend on a sight direction call ViewAlong first. The selection is emptied
// before and after a test so that nothing carries over.
class ResultCommandTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    NUVGetCSO().Empty();
  }
  void TearDown() override {
    NUVGetCSO().Empty();
    // The layout goes while its editor is still current and alive; the editor is released only
    // after it has stopped being the current one.
    layout_ = nullptr;
    NUVFrmEditor::SetCurrentEditor(nullptr);
    editor_->Release();
    SectionTest::TearDown();
  }
  // Selects the objects and runs the command of that class name on them.
  void RunOn(const char* command, std::initializer_list<NUVBaseUnknown*> objects,
             const char* argument = nullptr) {
    // The selection is rebuilt on each run, so a second RunOn in the same test does not see what
    // the previous command left selected.
    NUVGetCSO().Empty();
    for (NUVBaseUnknown* o : objects) NUVGetCSO().AddElement(o);
    NUVBaseUnknown* made = NUVCreateCommandByName(command, const_cast<char*>(argument));
    auto* cmd = dynamic_cast<NUVStateCommand*>(made);
    ASSERT_NE(cmd, nullptr) << command;
    // The handle holds the command across Start, so that IsEnded can still be asked even if the
    // command gives up its own reference on ending.
    NUVVar<NUVStateCommand> watch(cmd);
    ASSERT_EQ(cmd->Start(), S_OK);
    EXPECT_TRUE(cmd->IsEnded()) << command << " is a one-shot command";
  }
  struct Section {
    NUVISiSectionPlane_var plane;
    NUVISiSectionResult_var result;
  };
  // The result is created on the plane, which is how a command given only the result can reach the
  // plane's modes.
  Section NewSection(const char* name) {
    Section s;
    s.plane = NewPlane(name);
    s.result = NewResult(s.plane.get());
    return s;
  }
  // A 3D viewer in the current window, looking along sight.
  void ViewAlong(const NUVMathVector& sight) {
    // Adopt takes over the reference that new created. The layout and viewer are kept in members
    // because they have to outlive this call; the window is held here only until the layout has
    // it.
    layout_ = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
    layout_->SetCurrent();
    auto window = NUVVar<NUVFrmWindow>::Adopt(new NUVFrmWindow("Window", editor_));
    viewer_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("3D"));
    viewer_->GetMain3DViewpoint()->SetSightDirection(sight);
    window->SetViewer(viewer_.get());
    layout_->AddWindow(window.get());
  }
  // One contour record: a closed square of side 10 at z = 0.
  void StoreSquare(NUVISiSectionResult* result) {
    ASSERT_EQ(result->AllocateContours(1), S_OK);
    // Five points of three coordinates make the 15 values. The fifth point repeats the first to
    // close the square, so the single polyline counts 5 points, not 4.
    const double square[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
    double* coordinates = new double[15];
    std::copy(square, square + 15, coordinates);
    int* perPolyline = new int[1]{5};
    ASSERT_EQ(result->SetContour(0, 11, nullptr, coordinates, 15, perPolyline, 1, 255, 0, 0, 0,
                                 nullptr, 0),
              S_OK);
    ASSERT_EQ(result->GetNbContours(), 1);
  }
  static int PlaneShowMode(NUVISiSectionPlane* plane) {
    // Starts at -1, which no test expects, so a service that leaves the mode unwritten fails the
    // comparison.
    NUVSiLaPlaneVisuMode mode = -1;
    NUVSiLaSectionVisuServices::GetPlaneVisualizationMode(plane, mode);
    return mode;
  }

  NUVFrmEditor* editor_ = nullptr;
  NUVVar<NUVFrmLayout> layout_;
  NUVVar<NUV3DViewer> viewer_;
};

TEST_F(ResultCommandTest, FillSwitchesTheFlagAndTheVisualisationValue) {
  Section s = NewSection("Fill");
  s.result->SetFillMode(0);
  // The style supplies the tens and the fill flag the units of the visualisation value: style 2
  // gives 21 when filled and 20 when not.
  s.result->SetFillStyle(2);
  RunOn("NUVSiLaSectionResult_ADSectionFillCmd", {s.result.get()});
  EXPECT_EQ(s.result->GetFillMode(), 1);
  EXPECT_EQ(s.result->GetResultVisuMode(), 21);
  RunOn("NUVSiLaSectionResult_ADSectionFillCmd", {s.result.get()});
  EXPECT_EQ(s.result->GetFillMode(), 0);
  EXPECT_EQ(s.result->GetResultVisuMode(), 20);
}

TEST_F(ResultCommandTest, EverySelectedResultIsHandledOnceAndOtherObjectsAreSkipped) {
  Section a = NewSection("A"), b = NewSection("B");
  a.result->SetFillMode(0);
  b.result->SetFillMode(0);
  // Plane A is selected along with its own result. If the command also reached the result through
  // the plane, A would switch twice, 0 to 1 to 0, and the check below would fail.
  RunOn("NUVSiLaSectionResult_ADSectionFillCmd", {a.plane.get(), a.result.get(), b.result.get()});
  EXPECT_EQ(a.result->GetFillMode(), 1);
  EXPECT_EQ(b.result->GetFillMode(), 1);
}

// Display modes: 1 shown, 0 hidden (NUVISiSectionPlane.h); the show attribute follows.
TEST_F(ResultCommandTest, HideShowTable) {
  struct Row {
    int before, after, hideShowState, noShow;
  };
  // Only mode 1 counts as shown and is switched to 0. Other values, such as 666 and 3, count as
  // hidden and become 1. The last column is the inverse of the state: a shown plane has state 1
  // and no-show 0.
  const Row rows[] = {{1, 0, 0, 1}, {0, 1, 1, 0}, {666, 1, 1, 0}, {3, 1, 1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.before);
    Section s = NewSection("HideShow");
    ASSERT_EQ(s.plane->SetPlaneModeVisu(r.before), S_OK);
    RunOn("NUVSiLaSectionResult_HideShowPlaneVisu", {s.result.get()});
    EXPECT_EQ(s.plane->GetPlaneModeVisu(), r.after);
    EXPECT_EQ(s.plane->GetHideShowState(), r.hideShowState);
    EXPECT_EQ(PlaneShowMode(s.plane.get()), r.noShow);
  }
}

TEST_F(ResultCommandTest, UpdateBehaviourTable) {
  struct Row {
    const char* argument;
    int freezeBefore, modeBefore, freezeAfter, modeAfter;
  };
  // Manual and Automatic both lift the freeze and set mode 0 or 1. Freeze sets the flag and turns
  // mode 1 into 0 but leaves mode 2 alone. An unknown argument changes neither value.
  const Row rows[] = {
      {"Manual", 1, 1, 0, 0},   {"Automatic", 0, 0, 0, 1}, {"Automatic", 1, 2, 0, 1},
      {"Freeze", 0, 1, 1, 0},   {"Freeze", 0, 2, 1, 2},    {"Freeze", 0, 0, 1, 0},
      {"Nonsense", 0, 1, 0, 1}, {"Nonsense", 1, 0, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.argument) + " from mode " + std::to_string(r.modeBefore));
    Section s = NewSection("Behaviour");
    ASSERT_EQ(s.result->SetFreezeMode(r.freezeBefore), S_OK);
    ASSERT_EQ(s.plane->SetUpdateMode(r.modeBefore), S_OK);
    RunOn("NUVSiLaSectionResult_SectionBehaviorCmd", {s.result.get()}, r.argument);
    EXPECT_EQ(s.result->GetFreezeMode(), r.freezeAfter);
    EXPECT_EQ(s.plane->GetUpdateMode(), r.modeAfter);
  }
}

TEST_F(ResultCommandTest, FreezingConvertsTheContourRecords) {
  Section s = NewSection("Kept");
  // The freeze is lifted first so that the command really passes from unfrozen to frozen; the one
  // stored contour must then turn up as one interference, with no contour left.
  ASSERT_EQ(s.result->SetFreezeMode(0), S_OK);
  StoreSquare(s.result.get());
  RunOn("NUVSiLaSectionResult_SectionBehaviorCmd", {s.result.get()}, "Freeze");
  EXPECT_EQ(s.result->GetFreezeMode(), 1);
  EXPECT_EQ(s.result->GetNbContours(), 0);
  EXPECT_EQ(s.result->GetNbInterferences(), 1);
}

TEST_F(ResultCommandTest, CutSwitchesTheCutAndTurnsAPlaneTowardsTheViewer) {
  ViewAlong(NUVMathVector(0, 0, 1));
  struct Row {
    int style;
    double nz;  // the plane's normal is (0, 0, nz)
    double expectedNz, expectedUx;
  };
  // Plane normal against a sight of +z: away (-1) is turned, along (+1) and slices are not.
  const Row rows[] = {{1, -1, 1, -1}, {1, 1, 1, 1}, {2, -1, -1, 1}};
  for (const Row& r : rows) {
    // The trace value tells the rows apart: 1 * 10 - 1 = 9, then 11, then 2 * 10 - 1 = 19.
    SCOPED_TRACE(r.style * 10 + r.nz);
    Section s = NewSection("Cut");
    ASSERT_EQ(s.plane->SetSectionStyle(r.style), S_OK);
    // With u = (1, 0, 0), a normal of -z needs v = (0, -1, 0), since u x v is then (0, 0, -1).
    const NUVMathVector v(0, r.nz > 0 ? 1 : -1, 0);  // keeps (u, v, n) right-handed
    ASSERT_EQ(s.plane->SetPosition(NUVMathAxis(NUVMathPoint(1, 2, 3), NUVMathVector(1, 0, 0), v,
                                               NUVMathVector(0, 0, r.nz)),
                                   0),
              S_OK);
    // The starting cut mode is read rather than assumed; the switch is then 0 to 1 or 1 to 0.
    const int cut = s.plane->Get3DCutMode();
    RunOn("NUVSiLaSectionPlane_ADSectionCutCmd", {s.result.get()});
    EXPECT_EQ(s.plane->Get3DCutMode(), 1 - cut);
    // GetPosition hands out an axis the caller has to delete.
    std::unique_ptr<NUVMathAxis> axis(s.plane->GetPosition());
    ASSERT_TRUE(axis);
    EXPECT_DOUBLE_EQ(axis->GetThirdDirection().GetZ(), r.expectedNz);
    EXPECT_DOUBLE_EQ(axis->GetFirstDirection().GetX(), r.expectedUx);
    // Turning reverses u and the normal and keeps v, which leaves the axes right-handed: (-1, 0,
    // 0) x (0, -1, 0) = (0, 0, 1).
    EXPECT_DOUBLE_EQ(axis->GetSecondDirection().GetY(), v.GetY());
    EXPECT_DOUBLE_EQ(axis->GetOrigin().GetZ(), 3);
    // Twice: the cut comes back, the plane stays turned.
    RunOn("NUVSiLaSectionPlane_ADSectionCutCmd", {s.result.get()});
    EXPECT_EQ(s.plane->Get3DCutMode(), cut);
    axis.reset(s.plane->GetPosition());
    EXPECT_DOUBLE_EQ(axis->GetThirdDirection().GetZ(), r.expectedNz);
  }
}

TEST_F(ResultCommandTest, CutWithoutViewerNormalisesTheDirections) {
  Section s = NewSection("Cut");
  // ViewAlong is not called, so there is no sight to turn the plane against. The lengths 2, 3 and
  // 4 must all come back as 1, with the directions unchanged.
  ASSERT_EQ(s.plane->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 0), NUVMathVector(2, 0, 0),
                                             NUVMathVector(0, 3, 0), NUVMathVector(0, 0, 4)),
                                 0),
            S_OK);
  RunOn("NUVSiLaSectionPlane_ADSectionCutCmd", {s.result.get()});
  std::unique_ptr<NUVMathAxis> axis(s.plane->GetPosition());
  ASSERT_TRUE(axis);
  EXPECT_DOUBLE_EQ(axis->GetFirstDirection().GetX(), 1);
  EXPECT_DOUBLE_EQ(axis->GetSecondDirection().GetY(), 1);
  EXPECT_DOUBLE_EQ(axis->GetThirdDirection().GetZ(), 1);
}

TEST_F(ResultCommandTest, UpdateLeavesTheUsersHidingOfTheResult) {
  Section s = NewSection("Update");
  NUVIVisProperties_var vp(s.result->GetImpl());
  ASSERT_TRUE(vp);
  NUVVisPropertiesValues hidden;
  // The result is hidden through its own show attribute, and the update has to leave that
  // attribute as it found it.
  hidden.SetShow(NUVNoShow);
  ASSERT_EQ(vp->SetPropertiesAtt(hidden, NUVPropertyShow, NUVGeomObject), S_OK);
  ASSERT_EQ(s.plane->SetUpdateMode(2), S_OK);
  RunOn("NUVSiLaSectionPlane_UpdateCmd", {s.result.get()});
  NUVVisPropertiesValues now;
  ASSERT_EQ(vp->GetPropertiesAtt(now, NUVPropertyShow, NUVGeomObject), S_OK);
  int show = -1;
  ASSERT_EQ(now.GetShow(show), S_OK);
  EXPECT_EQ(show, NUVNoShow);
  EXPECT_EQ(s.plane->GetUpdateMode(), 0);
}

TEST_F(ResultCommandTest, UpdateWithPlaneInNoShowHidesThePlane) {
  // The setting is written before the command runs, since it decides whether the update hides the
  // plane that is shown below.
  WriteSettings("SectioningRepository", "PlaneInNoShow = 1\n");
  Section s = NewSection("Update");
  ASSERT_EQ(s.plane->SetPlaneModeVisu(1), S_OK);
  RunOn("NUVSiLaSectionPlane_UpdateCmd", {s.result.get()});
  EXPECT_EQ(s.plane->GetPlaneModeVisu(), 0);
  EXPECT_EQ(PlaneShowMode(s.plane.get()), 1);
}

TEST_F(ResultCommandTest, UpdateOfAnExchangePlaneGivesItAListAndKeepsItsPosition) {
  Section s = NewSection("Exchange");
  // The plane must start without a list, otherwise finding one after the update would prove
  // nothing.
  ASSERT_FALSE(s.plane->GetList());
  ASSERT_EQ(s.plane->SetUpdateMode(3), S_OK);
  // An origin away from zero makes it visible if the update were to put the plane back to a
  // default position.
  const NUVMathAxis where(NUVMathPoint(5, 6, 7), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0),
                          NUVMathVector(0, 0, 1));
  ASSERT_EQ(s.plane->SetPosition(where, 0), S_OK);
  RunOn("NUVSiLaSectionPlane_UpdateCmd", {s.result.get()});
  EXPECT_TRUE(s.plane->GetList());
  EXPECT_EQ(s.plane->GetUpdateMode(), 0);
  std::unique_ptr<NUVMathAxis> axis(s.plane->GetPosition());
  ASSERT_TRUE(axis);
  EXPECT_DOUBLE_EQ(axis->GetOrigin().GetX(), 5);
  EXPECT_DOUBLE_EQ(axis->GetOrigin().GetZ(), 7);
}

TEST_F(ResultCommandTest, ProductSelectionReplacesTheSelection) {
  Section s = NewSection("Products");
  NUVIProduct_var part = NewPartProduct("Part", NUVMathPoint(0, 0, 0), 10);
  NUVISiListFactory_var factory(static_cast<NUVBaseUnknown*>(doc_));
  ASSERT_TRUE(factory);
  NUVISiList_var list = factory->CreateList(NUVUnicodeString(""), 4, 1);
  ASSERT_TRUE(list);
  ASSERT_EQ(s.plane->SetList(list, 0), S_OK);
  NUVListValNUVBaseUnknown_var listed;
  list->GetListOfObjects(listed);
  ASSERT_GE(listed.Size(), 1);
  RunOn("NUVSiLaSectionResult_ProdSelectionCmd", {s.result.get()});
  // RunOn selected the result itself. Had the command added to the selection instead of replacing
  // it, the size would be one too large.
  ASSERT_EQ(NUVGetCSO().GetSize(), listed.Size());
  // Both lists count from 1, and the order has to match as well as the members.
  for (int i = 1; i <= listed.Size(); ++i)
    EXPECT_EQ(NUVGetCSO().GetElement(i), listed[i].get()) << i;
}

}  // namespace
