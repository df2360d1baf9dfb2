// One display convention for planes after the interactive commands (NUVISiSectionPlane.h): a
// plane's mode 1 is shown, 0 hidden, with the show attribute to match; "PlaneInNoShow" 1 leaves
// planes hidden after a command, 0 leaves each plane shown or hidden as the user had it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVStateCommand.h"
#include "section_command_end.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

// The two section actions start the section command on the plane and press a button of its dialog;
// the other two run a command with the plane's result selected.
enum class Action { kSectionOK, kSectionCancel, kUpdate, kHideShow };

struct DisplayCase {
  const char* name;
  int planeInNoShow;  // the setting
  bool shownBefore;   // the user's display of the plane before the action
  Action action;
  bool shownAfter;
};

class DisplayTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
  }
  // The order matters: running commands are ended while their editor is still current, the event
  // scope then lets delayed objects go, and the editor is released once it is no longer current.
  // The global plane and result are cleared before the base teardown so that they keep nothing of
  // this test's document.
  void TearDown() override {
    nuv_test::EndRunningSectionCommands();
    { NUVEventScope end; }
    NUVFrmEditor::SetCurrentEditor(nullptr);
    editor_->Release();
    CurrentSectionPlane = nullptr;
    CurrentSectionResult = nullptr;
    SectionTest::TearDown();
  }
  // Works as for a user who selects first: the object is put in the selection before the command
  // is created, and the selection is emptied after Start so that the next command does not find
  // it. A failed ASSERT_NE returns from this function, not from the calling test.
  static void RunOn(const char* command, NUVBaseUnknown* object) {
    NUVGetCSO().Empty();
    NUVGetCSO().AddElement(object);
    NUVEventScope event;
    NUVBaseUnknown* made = NUVCreateCommandByName(command, nullptr);
    auto* cmd = dynamic_cast<NUVStateCommand*>(made);
    ASSERT_NE(cmd, nullptr) << command;
    NUVVar<NUVStateCommand> watch(cmd);
    cmd->Start();
    NUVGetCSO().Empty();
  }
  // Mode 0 has to go with a show attribute of 1, and a mode other than 0 with one that is not 1.
  // The mode alone gives the returned value.
  static bool Shown(NUVISiSectionPlane* plane) {
    NUVSiLaPlaneVisuMode noShow = -1;
    NUVSiLaSectionVisuServices::GetPlaneVisualizationMode(plane, noShow);
    // The mode and the show attribute tell the same.
    EXPECT_EQ(plane->GetPlaneModeVisu() == 0, noShow == 1) << "mode " << plane->GetPlaneModeVisu();
    return plane->GetPlaneModeVisu() != 0;
  }
  NUVFrmEditor* editor_ = nullptr;
};

class DisplayConvention : public DisplayTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayConvention, PlaneShownOrHiddenAfterTheAction) {
  const DisplayCase& c = GetParam();
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository", 0, 1);
  ASSERT_NE(repo, nullptr);
  ASSERT_EQ(repo->WriteSetting("PlaneInNoShow", c.planeInNoShow), S_OK);
  NUVISiSectionPlane_var plane = NewPlane("Shown");
  ASSERT_TRUE(plane);
  // The section cases need the result too, because the command that sets the starting display
  // works on the result.
  NUVISiSectionResult_var result = NewResult(plane.get());
  ASSERT_TRUE(result);
  // The user's display, set as the hide/show command sets it.
  if (!c.shownBefore) RunOn("NUVSiLaSectionResult_HideShowPlaneVisu", result.get());
  // Checks the starting display first; otherwise a plane hidden at the end would say nothing about
  // the action.
  ASSERT_EQ(Shown(plane.get()), c.shownBefore);
  switch (c.action) {
    case Action::kSectionOK:
    case Action::kSectionCancel: {
      // The creation object is an object pointer, not an interface pointer.
      NUVBaseUnknown* made = NUVCreateCommandByName("NUVSiLaSectionCommand",
                                                    static_cast<NUVBaseUnknown*>(plane.get()));
      auto* cmd = dynamic_cast<NUVSiLaSectionCommand*>(made);
      ASSERT_NE(cmd, nullptr);
      // Holds the command, which is still asked IsEnded after the button has ended it.
      NUVVar<NUVSiLaSectionCommand> watch(cmd);
      cmd->Start();
      ASSERT_NE(cmd->GetEditor(), nullptr);
      // Had the command made a plane of its own, the check after the switch would look at a plane
      // the command did not edit.
      ASSERT_TRUE(NUVIsSameObject(cmd->GetPlane(), plane.get()));
      ASSERT_EQ(NUVDlgDriver::Press(c.action == Action::kSectionOK ? "NUVSiLaSectionEditor/OK"
                                                                   : "NUVSiLaSectionEditor/Cancel"),
                S_OK)
          << NUVDlgDriver::GetLastError();
      ASSERT_TRUE(cmd->IsEnded());
      break;
    }
    case Action::kUpdate:
      RunOn("NUVSiLaSectionPlane_UpdateCmd", result.get());
      break;
    case Action::kHideShow:
      RunOn("NUVSiLaSectionResult_HideShowPlaneVisu", result.get());
      break;
  }
  EXPECT_EQ(Shown(plane.get()), c.shownAfter) << c.name;
  repo->WriteSetting("PlaneInNoShow", 0);
}

// With the setting at 0, section and update actions give back the display they found; with 1 they
// leave the plane hidden. Hide/show toggles instead, even under the setting: in the last row it is
// 1, the plane starts hidden and ends shown.
const DisplayCase kDisplayCases[] = {
    {"section OK keeps a shown plane", 0, true, Action::kSectionOK, true},
    {"section OK keeps a hidden plane hidden", 0, false, Action::kSectionOK, false},
    {"section OK hides under PlaneInNoShow", 1, true, Action::kSectionOK, false},
    {"section Cancel keeps a shown plane", 0, true, Action::kSectionCancel, true},
    {"section Cancel keeps a hidden plane hidden", 0, false, Action::kSectionCancel, false},
    {"section Cancel hides under PlaneInNoShow", 1, true, Action::kSectionCancel, false},
    {"update keeps a shown plane", 0, true, Action::kUpdate, true},
    {"update keeps a hidden plane hidden", 0, false, Action::kUpdate, false},
    {"update hides under PlaneInNoShow", 1, true, Action::kUpdate, false},
    {"hide/show hides a shown plane", 0, true, Action::kHideShow, false},
    {"hide/show shows a hidden plane", 0, false, Action::kHideShow, true},
    {"hide/show shows a hidden plane under PlaneInNoShow", 1, false, Action::kHideShow, true},
};
// No name function is given, as the case names hold spaces and slashes, which GoogleTest does not
// take in test names; the cases are numbered instead.
INSTANTIATE_TEST_SUITE_P(Actions, DisplayConvention, ::testing::ValuesIn(kDisplayCases));

// A new section is shown after OK unless "PlaneInNoShow" keeps planes hidden.
TEST_F(DisplayTest, NewSectionAfterOK) {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository", 0, 1);
  ASSERT_NE(repo, nullptr);
  // A new section is made for each setting: 0 must leave its plane shown, 1 must leave it hidden.
  for (int setting : {0, 1}) {
    SCOPED_TRACE(setting);
    ASSERT_EQ(repo->WriteSetting("PlaneInNoShow", setting), S_OK);
    NUVBaseUnknown* made = NUVCreateCommandByName("NUVSiLaSectionCommand", nullptr);
    auto* cmd = dynamic_cast<NUVSiLaSectionCommand*>(made);
    ASSERT_NE(cmd, nullptr);
    NUVVar<NUVSiLaSectionCommand> watch(cmd);
    cmd->Start();
    NUVISiSectionPlane_var plane = cmd->GetPlane();
    ASSERT_TRUE(plane);
    ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
    EXPECT_EQ(Shown(plane.get()), setting == 0);
  }
  repo->WriteSetting("PlaneInNoShow", 0);
}

}  // namespace
