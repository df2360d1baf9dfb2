// The section command's product-selection and position states, the immersive review, the
// editor's start from the settings and its product list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "NUVCSO.h"
#include "NUVCallbackManager.h"
#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVISelectMove3D.h"
#include "NUVISiList.h"
#include "NUVMathAxis.h"
#include "NUVMathTransformation.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaFillList.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiMuSimulation.h"
#include "NUVSiSimServices.h"
#include "NUVStateCommand.h"
#include "NUVZEBWindow.h"
#include "section_command_end.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

NUVCmdWorkshop* ReviewWorkshop() {
  for (NUVCmdAccess* a = NUVCmdWorkshop::GetGlobal(); a; a = a->GetNext())
    if (a->GetName() == "ReviewWorkshop") return dynamic_cast<NUVCmdWorkshop*>(a);
  return nullptr;
}

class SectionStateTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    NUVGetCSO().Empty();
  }
  void TearDown() override {
    nuv_test::EndRunningSectionCommands();
    NUVGetCSO().Empty();
    NUVUndoStack::Clear();
    OldEditorDesign = 0;
    if (NUVCmdWorkshop* shop = ReviewWorkshop())
      shop->SetCurrentWorkbench(shop->FindWorkbench("NUVZEBReview"));
    NUVFrmEditor::SetCurrentEditor(nullptr);
    editor_->Release();
    CurrentSectionPlane = nullptr;
    CurrentSectionResult = nullptr;
    // The ended commands go before their document.
    watched_.clear();
    SectionTest::TearDown();
  }
  NUVSiLaSectionCommand* Run(NUVBaseUnknown* object = nullptr) {
    auto* cmd = dynamic_cast<NUVSiLaSectionCommand*>(
        NUVCreateCommandByName("NUVSiLaSectionCommand", object));
    EXPECT_NE(cmd, nullptr);
    if (!cmd) return nullptr;
    watched_.emplace_back(cmd);
    cmd->Start();
    return cmd;
  }
  static std::string State(NUVSiLaSectionCommand* cmd) {
    NUVDialogState* s = cmd ? cmd->GetCurrentState() : nullptr;
    return s ? s->GetName().str() : "";
  }
  static HRESULT Press(const char* control) {
    return NUVDlgDriver::Press((std::string("NUVSiLaSectionEditor/") + control).c_str());
  }
  static HRESULT Set(const char* control, const char* value) {
    return NUVDlgDriver::SetValue((std::string("NUVSiLaSectionEditor/") + control).c_str(), value,
                                  1);
  }
  int Planes() {
    NUVListValNUVBaseUnknown_var list;
    Factory()->ListSectionPlanes(list);
    return list.Size();
  }
  static bool IsOn(NUVSiLaSectionEditor* editor, const char* name) {
    auto* c = dynamic_cast<NUVDlgStateControl*>(editor->FindDialog(name));
    return c && c->IsChecked();
  }
  NUVFrmEditor* editor_ = nullptr;
  std::vector<NUVVar<NUVSiLaSectionCommand>> watched_;
};

// Activating the product list toggles between "state0" and "selectActive"; OK there ends the
// command as in "state0".
TEST_F(SectionStateTest, ProductListActivationTogglesTheSelectionState) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  ASSERT_EQ(State(cmd), "state0");
  ASSERT_EQ(Press("FillList"), S_OK) << NUVDlgDriver::GetLastError();
  EXPECT_EQ(State(cmd), "selectActive");
  ASSERT_EQ(Press("FillList"), S_OK);
  EXPECT_EQ(State(cmd), "state0");
  ASSERT_EQ(Press("FillList"), S_OK);
  ASSERT_EQ(State(cmd), "selectActive");
  ASSERT_EQ(Press("OK"), S_OK);
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(Planes(), 1);
}

// In "selectActive" a selected list becomes the plane's list; the plane itself is refused.
TEST_F(SectionStateTest, ASelectedListBecomesThePlanesList) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  NUVISiList_var chosen = NUVSiSimServices::CreateList(doc_, "Chosen", 4, 1);
  ASSERT_TRUE(chosen);
  chosen->SetListName("Chosen");
  ASSERT_EQ(Press("FillList"), S_OK);
  NUVGetCSO().AddElement(chosen.get());
  cmd->OfferSelection();
  ASSERT_TRUE(plane->GetList());
  EXPECT_EQ(plane->GetList()->GetImpl(), chosen->GetImpl());
  EXPECT_EQ(State(cmd), "selectActive");
  auto* editorText =
      dynamic_cast<NUVDlgEditor*>(cmd->GetEditor()->FindDialog("FillList")->FindDialog("Editor"));
  ASSERT_NE(editorText, nullptr);
  EXPECT_EQ(editorText->GetText().str(), "Chosen");
  // The plane cannot be its own list; the list it has stays.
  EXPECT_EQ(NUVSiLaSectionEditor::ValidateListObject(plane.get(), plane->GetImpl()), 0);
  EXPECT_EQ(NUVSiLaSectionEditor::ValidateListObject(chosen.get(), plane->GetImpl()), 1);
}

// Once the editor's route for the list's choice is taken away, a list chosen in the editor's
// list field no longer reaches the plane.
TEST_F(SectionStateTest, AfterRemoveListCallbackAChosenListNoLongerReachesThePlane) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  auto* field = dynamic_cast<NUVSiLaFillList*>(cmd->GetEditor()->FindDialog("FillList"));
  ASSERT_NE(field, nullptr);
  NUVISiList_var first = NUVSiSimServices::CreateList(doc_, "First", 4, 1);
  NUVISiList_var second = NUVSiSimServices::CreateList(doc_, "Second", 4, 1);
  ASSERT_TRUE(first && second);
  // The field announces the list the user chose.
  auto choose = [&](NUVISiList* list) {
    NUVSiLaListNotification* n = field->GetObjectChangeNotification();
    n->SetChangedObject(list);
    field->Notify(n);
    n->SetChangedObject(nullptr);
  };
  choose(first.get());
  ASSERT_TRUE(plane->GetList());
  ASSERT_EQ(plane->GetList()->GetImpl(), first->GetImpl()) << "the route works before";
  cmd->GetEditor()->RemoveListCallback();
  choose(second.get());
  ASSERT_TRUE(plane->GetList());
  EXPECT_EQ(plane->GetList()->GetImpl(), first->GetImpl());
}

// A change of the current list's content re-runs the plane's update; after a new list is chosen
// the old list no longer does, and the new one does.
TEST_F(SectionStateTest, TheEditorFollowsOnlyTheCurrentList) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  NUVISiList_var first = plane->GetList();
  ASSERT_TRUE(first);
  NUVISiList_var second = NUVSiSimServices::CreateList(doc_, "Second", 4, 1);
  ASSERT_TRUE(second);
  NUVSiLaSectionEditor* editor = cmd->GetEditor();
  const NUVCallback before = editor->GetListModifyCallback();
  ASSERT_NE(before, 0);
  nuv_test::UpdateCounter updates(plane->GetImpl());
  first->MarkForRebuild(1);
  EXPECT_GE(updates.count, 1) << "the current list's change did not reach the plane";

  NUVVar<NUVSiLaListNotification> change =
      NUVVar<NUVSiLaListNotification>::Adopt(new NUVSiLaListNotification());
  change->SetChangedObject(second.get());
  editor->OnProductListChange(change.get());
  ASSERT_EQ(plane->GetList()->GetImpl(), second->GetImpl());
  EXPECT_NE(editor->GetListModifyCallback(), 0);
  EXPECT_NE(editor->GetListModifyCallback(), before);
  updates.count = 0;
  first->MarkForRebuild(1);
  EXPECT_EQ(updates.count, 0) << "the old list still drives the plane";
  second->MarkForRebuild(1);
  EXPECT_GE(updates.count, 1);

  // A notification without a changed object only forgets the list subscription.
  NUVVar<NUVSiLaListNotification> empty =
      NUVVar<NUVSiLaListNotification>::Adopt(new NUVSiLaListNotification());
  editor->OnProductListChange(empty.get());
  EXPECT_EQ(editor->GetListModifyCallback(), 0);
  EXPECT_EQ(plane->GetList()->GetImpl(), second->GetImpl());
}

// An object that is no list leaves the plane's list as it was.
TEST_F(SectionStateTest, AnObjectThatIsNoListKeepsThePlanesList) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  NUVISiList_var list = plane->GetList();
  ASSERT_TRUE(list);
  NUVISiSectionPlane_var other = NewPlane("Other");
  NUVVar<NUVSiLaListNotification> change =
      NUVVar<NUVSiLaListNotification>::Adopt(new NUVSiLaListNotification());
  change->SetChangedObject(other.get());
  cmd->GetEditor()->OnProductListChange(change.get());
  ASSERT_TRUE(plane->GetList());
  EXPECT_EQ(plane->GetList()->GetImpl(), list->GetImpl());
}

// "Position3Points" enters the first position state, from "state0" and from "selectActive";
// switching it off goes back to "state0"; Cancel there ends the command and takes the new
// section away.
TEST_F(SectionStateTest, PositionStatesAreEnteredAndLeft) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  ASSERT_NE(cmd->GetPositionState(1), nullptr);
  EXPECT_EQ(cmd->GetPositionState(1)->GetName().str(), "position3PointState1");
  ASSERT_EQ(Set("Position3Points", "on"), S_OK) << NUVDlgDriver::GetLastError();
  EXPECT_EQ(State(cmd), "position3PointState1");
  ASSERT_EQ(Set("Position3Points", "off"), S_OK);
  EXPECT_EQ(State(cmd), "state0");
  ASSERT_EQ(Press("FillList"), S_OK);
  ASSERT_EQ(State(cmd), "selectActive");
  ASSERT_EQ(Set("Position3Points", "on"), S_OK);
  EXPECT_EQ(State(cmd), "position3PointState1");
  ASSERT_EQ(Press("Cancel"), S_OK);
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(Planes(), 0);
}

// The target placement is switched off when the three-point placement starts.
TEST_F(SectionStateTest, ThreePointPlacementSwitchesTheTargetOff) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  auto* target = dynamic_cast<NUVDlgStateControl*>(cmd->GetEditor()->FindDialog("PositionTarget"));
  ASSERT_NE(target, nullptr);
  target->SetState(NUVDlgCheck, 0);
  ASSERT_EQ(Set("Position3Points", "on"), S_OK);
  EXPECT_FALSE(target->IsChecked());
}

// The plain layout has no "Position3Points": no position states.
TEST_F(SectionStateTest, PlainLayoutHasNoPositionStates) {
  OldEditorDesign = 1;
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  ASSERT_TRUE(cmd->GetEditor()->IsPlainLayout());
  EXPECT_EQ(cmd->GetPositionState(1), nullptr);
  EXPECT_EQ(cmd->GetPositionState(3), nullptr);
  EXPECT_EQ(State(cmd), "state0");
}

// In the immersive review a new section's editor stays hidden, its plane cuts in 3D, the
// target header is offered while the command runs, and the end keeps the section.
TEST_F(SectionStateTest, ImmersiveReviewKeepsTheSection) {
  NUVCmdWorkshop* shop = ReviewWorkshop();
  ASSERT_NE(shop, nullptr);
  shop->SetCurrentWorkbench(shop->FindWorkbench("NUVZEBImmersiveReview"));
  NUVVar<NUVCommandHeader> header =
      NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("NUVSiLaSectionCommand"));
  NUVVar<NUVCommandHeader> target =
      NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("QORTAruVRTargetHdr"));
  target->BecomeUnavailable();
  for (const char* argument : {"W6_SECTION", "W6_SECTION_KEEPCUT"}) {
    header->SetCurrentArgument(argument);
    NUVSiLaSectionCommand* cmd = Run();
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->IsImmersive(), 1) << argument;
    ASSERT_NE(cmd->GetEditor(), nullptr);
    EXPECT_FALSE(cmd->GetEditor()->IsShown());
    EXPECT_EQ(cmd->GetEditor()->GetEditorMode(), 1);
    EXPECT_EQ(cmd->GetEditor()->GetPreviewState(), 0) << "no preview in the immersive review";
    EXPECT_TRUE(target->IsAvailable());
    NUVISiSectionPlane_var plane = cmd->GetPlane();
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->Get3DCutMode(), 1);
    {
      // The host ends the command after the current event, as a newer command would.
      NUVEventScope event;
      cmd->RequestDelayedDestruction();
    }
    EXPECT_TRUE(cmd->IsEnded());
    EXPECT_TRUE(nuv_orv::DocumentOf(plane.get()) != nullptr)
        << argument << ": the section was not kept";
    EXPECT_EQ(plane->Get3DCutMode(), std::string(argument) == "W6_SECTION_KEEPCUT" ? 1 : 0)
        << argument;
    EXPECT_FALSE(target->IsAvailable());
  }
  EXPECT_EQ(Planes(), 2);
  header->SetCurrentArgument("");
}

// Start-up variants from the settings, in both layouts.
struct StartCase {
  const char* name;
  int plain;
  const char* settings;  // lines of the user's "SectioningRepository"
  bool newViewer, filled;
  int fillMode, dynamicUpdate, volumeCut, preview;  // preview: 1 hidden, 2 shown
};
const StartCase kStarts[] = {
    {"TabbedDefaults", 0, "", true, true, 1, 1, 0, 1},
    {"PlainDefaults", 1, "", false, true, 1, 1, 0, 2},
    {"TabbedNoAutoOpen", 0, "ViewerAutoOpen = 0\n", false, true, 1, 1, 0, 2},
    {"Unfilled", 0, "SectionFilled = 1\n", true, false, 0, 1, 0, 1},
    {"NoDynamicUpdate", 0, "UpdateResult = 1\n", true, true, 1, 0, 0, 1},
    {"VolumeCut", 0, "VolumeCutMode = 2\n", true, true, 1, 1, 2, 1},
};

class EditorStartTest : public SectionStateTest, public testing::WithParamInterface<StartCase> {};

TEST_P(EditorStartTest, TheSettingsGiveTheStart) {
  const StartCase& c = GetParam();
  WriteSettings("SectioningRepository", c.settings);
  OldEditorDesign = c.plain;
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  NUVSiLaSectionEditor* editor = cmd->GetEditor();
  ASSERT_NE(editor, nullptr);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  NUVISiSectionResult_var result = plane->GetSectionResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(IsOn(editor, "NewViewer"), c.newViewer);
  EXPECT_EQ(IsOn(editor, "SectionFilled"), c.filled);
  EXPECT_EQ(result->GetFillMode(), c.fillMode);
  EXPECT_EQ(plane->GetDynamicUpdate(), c.dynamicUpdate);
  EXPECT_EQ(plane->GetVolumeCutMode(), c.volumeCut);
  EXPECT_EQ(editor->GetPreviewState(), c.preview);
  if (c.plain) {
    EXPECT_TRUE(IsOn(editor, "Lock2DView"));
  }
  ASSERT_EQ(Press("Cancel"), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Starts, EditorStartTest, testing::ValuesIn(kStarts),
                         [](const auto& p) { return std::string(p.param.name); });

// "NUV_LOOK_W6" turns the dynamic update off whatever "UpdateResult" says.
TEST_F(SectionStateTest, AlternativeLookTurnsDynamicUpdateOff) {
  setenv("NUV_LOOK_W6", "1", 1);
  NUVSiLaSectionCommand* cmd = Run();
  unsetenv("NUV_LOOK_W6");
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->GetPlane()->GetDynamicUpdate(), 0);
}

// An edited result keeps its own fill flag whatever "SectionFilled" says.
TEST_F(SectionStateTest, AnExistingResultKeepsItsFill) {
  WriteSettings("SectioningRepository", "SectionFilled = 0\n");
  NUVISiSectionPlane_var plane = NewPlane("Edited");
  ASSERT_TRUE(plane);
  NUVISiSectionResult_var result = NewResult(plane.get());
  ASSERT_TRUE(result);
  result->SetResultVisuMode(0);
  NUVSiLaSectionCommand* cmd = Run(plane.get());
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(result->GetFillMode(), 0);
  EXPECT_FALSE(IsOn(cmd->GetEditor(), "SectionFilled"));
}

// Editing an existing plane announces no creation of it.
TEST_F(SectionStateTest, EditingAPlaneSendsNoCreationEvent) {
  NUVISiSectionPlane_var plane = NewPlane("Edited");
  ASSERT_TRUE(plane);
  nuv_test::EventRecorder events;
  NUVSiLaSectionCommand* cmd = Run(plane.get());
  ASSERT_NE(cmd, nullptr);
  ASSERT_NE(cmd->GetEditor(), nullptr);
  EXPECT_EQ(events.Count("NUVCreate", plane->GetImpl()), 0);
  EXPECT_GT(events.Events().size(), 0u) << "the edit announced nothing at all";
}

TEST(PreviewPlacement, BesideOrInTheCorner) {
  int x = 0, y = 0;
  NUVSiLaSectionEditor::PlacePreview(150, 500, x, y);
  EXPECT_EQ(x, 350);
  EXPECT_EQ(y, 700);
  NUVSiLaSectionEditor::PlacePreview(300, 300, x, y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 40);
}

}  // namespace

namespace {

// While another command steps in, the section command holds the manipulation controller frozen
// (nothing is moved by it); when the section command comes back, or ends meanwhile, the freeze
// goes.
struct StepInCase {
  const char* name;
  bool sectionEndsFirst;
};
const StepInCase kStepIns[] = {{"OtherEnds", false}, {"SectionEnds", true}};

class ControllerFreeze : public SectionStateTest, public testing::WithParamInterface<StepInCase> {
 protected:
  // A move of the plane through a controller, as the immersive review moves it.
  static HRESULT MovePlane(NUVISiSectionPlane* plane) {
    NUVISelectMove3D_var move(static_cast<NUVBaseUnknown*>(plane));
    if (!move) return E_NOINTERFACE;
    auto controller = NUVVar<NUVSiMuManipController>::Adopt(new NUVSiMuManipController());
    return controller->Drive(move.get(), {NUVMathTransformation(NUVMathVector(0, 0, 1))});
  }
  static double Height(NUVISiSectionPlane* plane) {
    std::unique_ptr<NUVMathAxis> a(plane->GetPosition());
    return a ? a->GetOrigin().z : -1e9;
  }
};

TEST_P(ControllerFreeze, AnotherCommandFreezesTheControllerUntilTheSectionIsBack) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  ASSERT_TRUE(plane);
  ASSERT_EQ(NUVSiMuManipController::IsFrozen(), 0);
  auto* other = new NUVStateCommand("Other");
  ASSERT_EQ(other->Start(), S_OK);
  EXPECT_EQ(NUVSiMuManipController::IsFrozen(), 1);
  const double z = Height(plane.get());
  EXPECT_EQ(MovePlane(plane.get()), E_ACCESSDENIED);
  EXPECT_EQ(Height(plane.get()), z) << "a frozen controller moved the plane";
  {
    NUVEventScope event;
    (GetParam().sectionEndsFirst ? static_cast<NUVStateCommand*>(cmd) : other)
        ->RequestDelayedDestruction();
  }
  EXPECT_EQ(NUVSiMuManipController::IsFrozen(), 0);
  if (!GetParam().sectionEndsFirst) {
    EXPECT_EQ(MovePlane(plane.get()), S_OK);
    EXPECT_NEAR(Height(plane.get()), z + 1, 1e-9);
  }
  {
    NUVEventScope event;
    (GetParam().sectionEndsFirst ? other : static_cast<NUVStateCommand*>(cmd))
        ->RequestDelayedDestruction();
  }
  EXPECT_EQ(NUVSiMuManipController::IsFrozen(), 0);
}

INSTANTIATE_TEST_SUITE_P(StepIns, ControllerFreeze, testing::ValuesIn(kStepIns),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
