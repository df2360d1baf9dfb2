/*
 * Drives the section command and its editor dialog by name, as a user would, and checks which
 * planes, results, globals and dialogs are left afterwards. Most tests start a command through the
 * fixture's Run, press OK, Cancel or a control, and compare the document with what the command
 * reports; others build the editor alone to look at the default plane or the starting state of its
 * controls. The tests share global state: the current frame editor, the current plane and result,
 * the selection, the settings and OldEditorDesign. These have to be set before the command or
 * editor is made, and the fixtures put several of them back in TearDown.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <memory>
#include <string>

#include "NUVApplicationFrame.h"
#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVINewScene.h"
#include "NUVISiInfos.h"
#include "NUVISiList.h"
#include "NUVMathAxis.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVPathElement.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVStateCommand.h"
#include "NUVVisProperties.h"
#include "section_command_end.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

// Gives each test a document with a current frame editor, and ends in TearDown whatever command
// the test leaves running. A test may therefore stop with its dialog still open.
class SectionCommandTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    // The shown messages are kept outside the fixture, so those of an earlier test are dropped
    // before this one counts its own.
    NUVDlgNotify::ClearShownMessages();
  }
  // Commands are ended first, while the frame editor they work in is still current. The editor
  // then stops being current before it is released, and the global plane and result are cleared
  // before the base fixture takes its own parts down.
  void TearDown() override {
    nuv_test::EndRunningSectionCommands();
    NUVFrmEditor::SetCurrentEditor(nullptr);
    editor_->Release();
    CurrentSectionPlane = nullptr;
    CurrentSectionResult = nullptr;
    SectionTest::TearDown();
  }
  // Creates the command by name, as the host does, and starts it.
  NUVSiLaSectionCommand* Run(NUVBaseUnknown* object = nullptr) {
    NUVBaseUnknown* made = NUVCreateCommandByName("NUVSiLaSectionCommand", object);
    auto* cmd = dynamic_cast<NUVSiLaSectionCommand*>(made);
    // A GoogleTest ASSERT needs a function that returns void, so the failure is recorded with
    // EXPECT and null is returned by hand.
    EXPECT_NE(cmd, nullptr);
    if (!cmd) return nullptr;
    // The command is held before Start because it can end inside Start, as it does without a
    // document, and the tests still ask it IsEnded and GetEditor afterwards. The vector lives as
    // long as the fixture, so it outlasts TearDown.
    watched_.emplace_back(cmd);
    cmd->Start();
    return cmd;
  }
  int Planes() {
    NUVListValNUVBaseUnknown_var list;
    Factory()->ListSectionPlanes(list);
    return list.Size();
  }
  int Results() {
    NUVListValNUVBaseUnknown_var list;
    Factory()->ListSectionResults(list);
    return list.Size();
  }
  // Compares the objects behind the two interface pointers. A null on either side gives false,
  // even when both are null, so a true result also proves that there is a plane.
  static bool SamePlane(NUVISiSectionPlane* a, NUVISiSectionPlane* b) {
    return a && b && a->GetImpl() == b->GetImpl();
  }
  NUVFrmEditor* editor_ = nullptr;
  std::vector<NUVVar<NUVSiLaSectionCommand>> watched_;
};

// Follows one new section from start to OK. While it runs, the command, the global current plane
// and the plane's own editor link must agree; after OK the plane and one result stay in the
// document, but the editor link and the dialog are gone.
TEST_F(SectionCommandTest, NewSectionOKKeepsThePlaneAndItsResult) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_EQ(NUVSiLaSectionCommand::GetRunning(), cmd);
  ASSERT_NE(cmd->GetEditor(), nullptr);
  EXPECT_TRUE(cmd->GetEditor()->IsShown());
  EXPECT_EQ(Planes(), 1);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  ASSERT_TRUE(plane);
  EXPECT_TRUE(SamePlane(CurrentSectionPlane.get(), plane.get()));
  EXPECT_EQ(plane->GetEditor(), cmd->GetEditor());
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK) << NUVDlgDriver::GetLastError();
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), nullptr);
  EXPECT_EQ(Planes(), 1);
  EXPECT_EQ(Results(), 1);
  EXPECT_EQ(plane->GetEditor(), nullptr);
  EXPECT_EQ(NUVDlgDriver::Find("NUVSiLaSectionEditor"), nullptr);
  // The current pair keeps its last values after the end.
  EXPECT_TRUE(SamePlane(CurrentSectionPlane.get(), plane.get()));
}

// Returns -1 for a result without visual properties. If the attribute or its show value cannot be
// read, the answer is NUVShow, so a result whose display was not written counts as shown.
int ShowOf(NUVISiSectionResult* result) {
  NUVIVisProperties_var vp(static_cast<NUVBaseUnknown*>(result));
  if (!vp) return -1;
  // A value never set is the default: shown.
  NUVVisPropertiesValues values;
  int show = NUVShow;
  if (FAILED(vp->GetPropertiesAtt(values, NUVPropertyShow, NUVGeomObject)) ||
      FAILED(values.GetShow(show)))
    return NUVShow;
  return show;
}

// "ResultInNoShow" 0 hides the kept result at the end; by default it stays shown.
TEST_F(SectionCommandTest, ResultInNoShowHidesTheKeptResult) {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository", 0, 1);
  ASSERT_NE(repo, nullptr);
  // Each pass makes a new section. 1 must leave its result shown and 0 must hide it.
  for (int setting : {1, 0}) {
    ASSERT_EQ(repo->WriteSetting("ResultInNoShow", setting), S_OK);
    NUVSiLaSectionCommand* cmd = Run();
    ASSERT_NE(cmd, nullptr);
    // The plane is taken before OK, since the kept result is reached through it once the command
    // has ended.
    NUVISiSectionPlane_var plane = cmd->GetPlane();
    ASSERT_TRUE(plane);
    ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
    NUVISiSectionResult_var result = plane->GetSectionResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(ShowOf(result.get()), setting == 0 ? NUVNoShow : NUVShow) << setting;
  }
  // Back to 1, the value that leaves results shown, so that later tests do not find their results
  // hidden.
  repo->WriteSetting("ResultInNoShow", 1);
}

// A result the user hid stays hidden after its plane is edited and kept.
TEST_F(SectionCommandTest, HiddenResultStaysHiddenAfterAnEdit) {
  // The first command makes a section and keeps it; the result is then hidden directly through its
  // visual properties, and a second command edits the same plane. The second OK must not show the
  // result again.
  NUVSiLaSectionCommand* first = Run();
  ASSERT_NE(first, nullptr);
  NUVISiSectionPlane_var plane = first->GetPlane();
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  ASSERT_TRUE(result);
  NUVIVisProperties_var vp(static_cast<NUVBaseUnknown*>(result.get()));
  ASSERT_TRUE(vp);
  NUVVisPropertiesValues hidden;
  hidden.SetShow(NUVNoShow);
  vp->SetPropertiesAtt(hidden, NUVPropertyShow, NUVGeomObject);
  NUVSiLaSectionCommand* edit = Run(plane.get());
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
  EXPECT_TRUE(edit->IsEnded());
  // Asks the plane for its result again instead of using the earlier pointer, so the check holds
  // for the result the plane has after the edit.
  EXPECT_EQ(ShowOf(NUVISiSectionResult_var(plane->GetSectionResult()).get()), NUVNoShow);
}

// One way to leave the dialog without OK. The actions are lambdas without captures, which convert
// to the plain function pointer held here.
struct EndCase {
  const char* name;
  HRESULT (*act)();
};
const EndCase kEnds[] = {
    {"Cancel", [] { return NUVDlgDriver::Press("NUVSiLaSectionEditor/Cancel"); }},
    {"CloseBox", [] { return NUVDlgDriver::CloseWindow("NUVSiLaSectionEditor"); }},
};

// Runs its tests once with the Cancel button and once with the window's close box, which must have
// the same effect.
class SectionCommandEnd : public SectionCommandTest, public testing::WithParamInterface<EndCase> {};

// Leaving a new section without OK must take back its plane and its result. The global current
// plane is emptied too, unlike after OK, where it keeps its last value.
TEST_P(SectionCommandEnd, NewSectionLeavesNothing) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_EQ(Planes(), 1);
  ASSERT_EQ(GetParam().act(), S_OK) << NUVDlgDriver::GetLastError();
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(Planes(), 0);
  EXPECT_EQ(Results(), 0);
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), nullptr);
  EXPECT_FALSE(CurrentSectionPlane);
  EXPECT_EQ(NUVDlgDriver::Find("NUVSiLaSectionEditor"), nullptr);
}

// The counterpart for a plane that was in the document before the command: Cancel or the close box
// may end the edit and clear the plane's editor link, but the plane itself has to stay.
TEST_P(SectionCommandEnd, EditedPlaneStays) {
  NUVISiSectionPlane_var plane = NewPlane("Edited");
  ASSERT_TRUE(plane);
  NUVSiLaSectionCommand* cmd = Run(plane.get());
  ASSERT_TRUE(SamePlane(cmd->GetPlane(), plane.get()));
  ASSERT_EQ(GetParam().act(), S_OK);
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(Planes(), 1);
  EXPECT_EQ(plane->GetEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ends, SectionCommandEnd, testing::ValuesIn(kEnds),
                         [](const auto& p) { return std::string(p.param.name); });

// A newer command ends the older one after the current event; the older one's end removes its
// own unvalidated plane and leaves the newer command's plane and the current pair alone.
TEST_F(SectionCommandTest, EditingAPlaneOrResultStartsTheCommandThroughItsHeader) {
  NUVISiSectionPlane_var plane = NewPlane();
  ASSERT_TRUE(plane);
  NUVISiInfos_var infos(plane.get());
  ASSERT_TRUE(infos);
  NUVPathElement path(plane.get());
  // S_OK is 0 as well, so the returned value does not tell whether a command was started; the
  // check of GetRunning does. A null path also gives 0.
  EXPECT_EQ(infos->Edit(&path), 0) << "started without a command header";
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), nullptr);
  EXPECT_EQ(infos->Edit(nullptr), 0);

  // Adopt takes over the reference that comes with new, so the header goes away with this variable
  // at the end of the test.
  NUVVar<NUVCommandHeader> header =
      NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("NUVSiLaSectionCommand"));
  // The header is made unavailable and locked so that Edit has something to overcome: the command
  // must start all the same, and afterwards the header is available and holds no argument.
  header->BecomeUnavailable();
  header->SetLockUnavailable(1);
  EXPECT_EQ(infos->Edit(&path), S_OK);
  NUVSiLaSectionCommand* cmd = NUVSiLaSectionCommand::GetRunning();
  ASSERT_NE(cmd, nullptr) << "editing the plane started no section command";
  // This command was started by Edit and not by Run, so it is added to the held commands by hand.
  watched_.emplace_back(cmd);
  EXPECT_TRUE(SamePlane(cmd->GetPlane(), plane.get()));
  EXPECT_TRUE(header->IsAvailable());
  EXPECT_EQ(header->GetArgument(), nullptr);
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), nullptr);

  // The result's information starts it on the result's plane.
  NUVISiSectionResult_var result = NewResult(plane.get());
  ASSERT_TRUE(result);
  NUVISiInfos_var resultInfos(result.get());
  ASSERT_TRUE(resultInfos);
  NUVPathElement resultPath(result.get());
  // Edit gets the path of the result, yet the command must open on the plane the result belongs
  // to. It is left running here, and TearDown ends it.
  EXPECT_EQ(resultInfos->Edit(&resultPath), S_OK);
  NUVSiLaSectionCommand* again = NUVSiLaSectionCommand::GetRunning();
  ASSERT_NE(again, nullptr);
  watched_.emplace_back(again);
  EXPECT_TRUE(SamePlane(again->GetPlane(), plane.get()));
}

// In the immersive review the section command starts through the immersive workbench's own
// header; in the review through the header of every workbench.
TEST_F(SectionCommandTest, EditingInTheImmersiveReviewStartsThroughItsOwnHeader) {
  NUVISiSectionPlane_var plane = NewPlane();
  ASSERT_TRUE(plane);
  NUVISiInfos_var infos(plane.get());
  ASSERT_TRUE(infos);
  NUVPathElement path(plane.get());
  // Two headers for the same command: one bound to no workbench, the other to the immersive one.
  auto plain = NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("NUVSiLaSectionCommand"));
  auto own = NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("NUVSiLaSectionCommand"));
  own->SetWorkbench("NUVZEBImmersiveReview");
  NUVCmdWorkshop* shop = NUVCmdWorkshop::GetGlobal();
  ASSERT_NE(shop, nullptr);
  // Edit is expected to follow the frame's current workshop, so the test first makes sure that
  // this is the workshop whose workbench it switches.
  ASSERT_EQ(NUVApplicationFrame::GetFrame()->GetCurrentWorkshop(), shop->GetName());
  for (const char* bench : {"NUVZEBImmersiveReview", "NUVZEBReview"}) {
    SCOPED_TRACE(bench);
    ASSERT_EQ(shop->SetCurrentWorkbench(shop->FindWorkbench(bench)), S_OK);
    // Both headers start each pass unavailable and locked. The one found available after Edit is
    // the one that was used: the bound header in the immersive workbench, the unbound one in the
    // review.
    for (NUVCommandHeader* h : {plain.get(), own.get()}) {
      h->BecomeUnavailable();
      h->SetLockUnavailable(1);
    }
    EXPECT_EQ(infos->Edit(&path), S_OK);
    NUVSiLaSectionCommand* cmd = NUVSiLaSectionCommand::GetRunning();
    ASSERT_NE(cmd, nullptr);
    watched_.emplace_back(cmd);
    const bool immersive = std::string(bench) == "NUVZEBImmersiveReview";
    EXPECT_EQ(own->IsAvailable(), immersive);
    EXPECT_EQ(plain->IsAvailable(), !immersive);
    ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
  }
  // The workshop is global, so the review workbench is made current again for the tests that
  // follow.
  shop->SetCurrentWorkbench(shop->FindWorkbench("NUVZEBReview"));
}

// Starts a second command while the first still runs. The first one's plane is kept in a variable
// so that it can be compared after its command has ended.
TEST_F(SectionCommandTest, OlderCommandEndingLateWorksOnItsOwnSection) {
  NUVSiLaSectionCommand* first = Run();
  NUVISiSectionPlane_var firstPlane = first->GetPlane();
  NUVSiLaSectionCommand* second = nullptr;
  {
    // The scope holds the event open. Inside it the first command is no longer the current
    // instance but has not ended yet; its end comes when the scope closes, after the second
    // command has set up its own section.
    NUVEventScope event;
    second = Run();
    EXPECT_FALSE(first->IsEnded());
    EXPECT_EQ(first->IsCurrentInstance(), 0);
  }
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first->IsEnded());
  EXPECT_FALSE(second->IsEnded());
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), second);
  ASSERT_TRUE(second->GetPlane());
  EXPECT_FALSE(SamePlane(second->GetPlane(), firstPlane.get()));
  EXPECT_TRUE(SamePlane(CurrentSectionPlane.get(), second->GetPlane()));
  // Two planes were made and one is left: the first command's late end took away its own
  // unvalidated plane and not the one of the second.
  EXPECT_EQ(Planes(), 1);
  EXPECT_EQ(second->GetPlane()->GetEditor(), second->GetEditor());
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
  EXPECT_EQ(Planes(), 1);
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), nullptr);
}

struct RefusalCase {
  const char* docType;
  const char* message;  // "" when the refusal is silent
};
// The message entry is tested only for being empty or not. The text actually shown is searched for
// the word "analysis" and not compared with the name given here.
const RefusalCase kRefusals[] = {{"NUVAnalysis", "SectionInNUVAnalysis"}, {"NUVPart", ""}};

class SectionCommandRefusal : public SectionCommandTest,
                              public testing::WithParamInterface<RefusalCase> {};

// A section command is already running in the first document when a second one is refused in a
// document of another type. The refusal must leave the running command, its plane and the global
// current plane as they were, and the first command must still accept OK.
TEST_P(SectionCommandRefusal, RefusedCommandTouchesNothing) {
  NUVSiLaSectionCommand* running = Run();
  NUVISiSectionPlane_var plane = running->GetPlane();
  NUVDocument* other = NUVDocument::Create(GetParam().docType, "Other");
  ASSERT_NE(other, nullptr);
  NUVFrmEditor* otherEditor = new NUVFrmEditor(other);
  NUVFrmEditor::SetCurrentEditor(otherEditor);
  // Cleared again after the first command has started, so that the count below covers the refused
  // one alone.
  NUVDlgNotify::ClearShownMessages();
  // Made here and not through Run, because Run does not hand back what Start returns and the test
  // needs the E_FAIL.
  NUVBaseUnknown* made = NUVCreateCommandByName("NUVSiLaSectionCommand", nullptr);
  auto* refused = dynamic_cast<NUVSiLaSectionCommand*>(made);
  ASSERT_NE(refused, nullptr);
  NUVVar<NUVSiLaSectionCommand> watch(refused);
  EXPECT_EQ(refused->Start(), E_FAIL);
  // The first editor is made current again before the other one is released and its document
  // removed, so the current editor is not one that has been let go.
  NUVFrmEditor::SetCurrentEditor(editor_);
  otherEditor->Release();
  NUVDocumentServices::Remove(other);

  const auto& shown = NUVDlgNotify::GetShownMessages();
  if (*GetParam().message) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].style, 0x4000000);
    EXPECT_EQ(shown[0].kind, "Information");
    EXPECT_NE(shown[0].text.find("analysis"), std::string::npos) << shown[0].text;
  } else {
    EXPECT_TRUE(shown.empty());
  }
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), running);
  EXPECT_FALSE(running->IsEnded());
  EXPECT_EQ(running->IsCurrentInstance(), 1);
  EXPECT_TRUE(SamePlane(CurrentSectionPlane.get(), plane.get()));
  EXPECT_EQ(Planes(), 1);
  // The running command still works.
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
  EXPECT_EQ(Planes(), 1);
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Refusals, SectionCommandRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.docType); });

}  // namespace

namespace {

using nuv_test::SectionTest;

// Tests the plane an editor makes for a new section, without a command around it. No command ends
// the editor here, so each test asks for its destruction itself.
class DefaultPlaneTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    // The selection is global; it is emptied so that a test does not start with objects selected
    // earlier.
    NUVGetCSO().Empty();
  }
  void TearDown() override {
    NUVFrmEditor::SetCurrentEditor(nullptr);
    editor_->Release();
    SectionTest::TearDown();
  }
  // The default plane as the editor of a new section makes it.
  NUVISiSectionPlane_var Make(NUVSiLaSectionEditor*& editor) {
    editor = new NUVSiLaSectionEditor(nullptr, nullptr);
    NUVISiSectionPlane_var plane;
    NUVISiSectionResult_var result;
    editor->GetPlaneAndResult(plane, result);
    return plane;
  }
  static void ExpectVector(const NUVMathVector& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
  }
  NUVFrmEditor* editor_ = nullptr;
};

// Products centred at (10, 20, 30) and (30, 20, 30): their common centre is (20, 20, 30).
TEST_F(DefaultPlaneTest, WithDefaultSettingsTheNormalIsXThroughTheProductsCentre) {
  NewProduct("A", nullptr, NUVMathPoint(10, 20, 30), 5);
  NewProduct("B", nullptr, NUVMathPoint(30, 20, 30), 5);
  NUVSiLaSectionEditor* editor = nullptr;
  NUVISiSectionPlane_var plane = Make(editor);
  ASSERT_TRUE(plane);
  EXPECT_EQ(editor->HasCreatedPlane(), 1);
  EXPECT_EQ(editor->GetNormalAxis(), 1);
  // The returned axis belongs to the caller, so the unique_ptr deletes it.
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  ASSERT_TRUE(axis);
  ExpectVector(axis->GetThirdDirection(), 1, 0, 0);
  ExpectVector(axis->GetFirstDirection(), 0, 1, 0);
  EXPECT_NEAR(axis->GetOrigin().x, 20, 1e-3);
  EXPECT_NEAR(axis->GetOrigin().y, 20, 1e-3);
  EXPECT_NEAR(axis->GetOrigin().z, 30, 1e-3);
  // The list it cuts holds the products.
  NUVISiList_var list = plane->GetList();
  ASSERT_TRUE(list);
  NUVListValNUVBaseUnknown_var objects;
  list->GetListOfObjects(objects);
  // Asks for at least two because the check is that A and B are cut, not that the list holds
  // nothing else.
  EXPECT_GE(objects.Size(), 2);
  editor->RequestDelayedDestruction();
}

TEST_F(DefaultPlaneTest, OriginZeroAndNormalZ) {
  // The settings are written before the editor is made, as it builds the plane from them: 3 gives
  // the Z normal and 0 the origin (0, 0, 0). The product at (10, 20, 30) must not pull the origin
  // to itself.
  WriteSettings("SectioningRepository", "PlaneNormale = 3\nPlaneOrigine = 0\n");
  NewProduct("A", nullptr, NUVMathPoint(10, 20, 30), 5);
  NUVSiLaSectionEditor* editor = nullptr;
  NUVISiSectionPlane_var plane = Make(editor);
  ASSERT_TRUE(plane);
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  ASSERT_TRUE(axis);
  ExpectVector(axis->GetThirdDirection(), 0, 0, 1);
  ExpectVector(axis->GetFirstDirection(), -1, 0, 0);
  // Follows from the other two directions: (0, 0, 1) ^ (-1, 0, 0) = (0, -1, 0), which keeps the
  // frame direct.
  ExpectVector(axis->GetSecondDirection(), 0, -1, 0);
  EXPECT_NEAR(axis->GetOrigin().x, 0, 1e-9);
  EXPECT_NEAR(axis->GetOrigin().y, 0, 1e-9);
  EXPECT_NEAR(axis->GetOrigin().z, 0, 1e-9);
  editor->RequestDelayedDestruction();
}

// The list of each new plane is named after the generic name and the count of default planes;
// a catalog text that looks like a format is kept as it stands.
TEST_F(DefaultPlaneTest, ListsAreNamedByTheCountOfDefaultPlanes) {
  NewProduct("A", nullptr, NUVMathPoint(0, 0, 0), 5);
  // The count is shared by the editors and goes on from earlier tests, so names are compared with
  // the value read here. If it is 4, the three lists are "Section.5 Group", "Section.6 Group" and
  // "Section.7 Group".
  const int before = NUVSiLaSectionEditor::GetDefaultPlaneCount();
  for (int i = 1; i <= 3; ++i) {
    NUVSiLaSectionEditor* editor = nullptr;
    NUVISiSectionPlane_var plane = Make(editor);
    ASSERT_TRUE(plane);
    NUVISiList_var list = plane->GetList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetListName().str(), "Section." + std::to_string(before + i) + " Group");
    editor->RequestDelayedDestruction();
  }
}

// Without a current frame editor there is no document to put a plane in: GetPlaneAndResult leaves
// the plane null and the editor reports itself invalid. The editor object still exists and has to
// be destroyed like the others.
TEST_F(DefaultPlaneTest, NoDocumentNoPlane) {
  NUVFrmEditor::SetCurrentEditor(nullptr);
  NUVSiLaSectionEditor* editor = nullptr;
  NUVISiSectionPlane_var plane = Make(editor);
  EXPECT_FALSE(plane);
  EXPECT_EQ(editor->IsValid(), 0);
  editor->RequestDelayedDestruction();
  NUVFrmEditor::SetCurrentEditor(editor_);
}

}  // namespace

namespace {

// Without a document the editor has no plane: the command ends at once, once, touching nothing.
TEST_F(SectionCommandTest, InvalidEditorEndsTheCommandOnce) {
  // The current editor is taken away only while the command starts and is put back at once, so the
  // checks and TearDown run in the usual state.
  NUVFrmEditor::SetCurrentEditor(nullptr);
  NUVSiLaSectionCommand* cmd = Run();
  NUVFrmEditor::SetCurrentEditor(editor_);
  ASSERT_NE(cmd, nullptr);
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), nullptr);
  EXPECT_EQ(cmd->GetEditor(), nullptr);
  EXPECT_EQ(NUVDlgDriver::Find("NUVSiLaSectionEditor"), nullptr);
  EXPECT_EQ(Planes(), 0);
  // Counts running state commands of whatever kind, so it also covers a command that GetRunning no
  // longer names.
  EXPECT_EQ(NUVStateCommand::GetRunningCount(), 0);
}

}  // namespace

namespace {

// One expected control: the kind is compared with GetKindName, the parent with the name of the
// direct dialog parent. A control moved into another frame therefore fails even if it can still be
// found.
struct LayoutControl {
  const char* name;
  const char* kind;
  const char* parent;
};

// Every control of the tabbed layout with its kind and parent.
const LayoutControl kTabbedControls[] = {
    {"TabContSection", "TabContainer", "NUVSiLaSectionEditor"},
    {"FrameDefinition", "TabPage", "TabContSection"},
    {"myFirstFrameDefinition", "Frame", "FrameDefinition"},
    {"mySecondFrameDefinition", "Frame", "FrameDefinition"},
    {"FrameDimensions", "TabPage", "TabContSection"},
    {"FrameResult", "TabPage", "TabContSection"},
    {"FrameOutput", "TabPage", "TabContSection"},
    {"myFirstLineFrameResult", "Frame", "FrameResult"},
    {"mySecondLineFrameResult", "Frame", "FrameResult"},
    {"PlaneNormaleFrame", "Frame", "FrameDimensions"},
    {"PlaneNormaleLabel", "Label", "FrameDimensions"},
    {"PlaneNormaleX", "RadioButton", "PlaneNormaleFrame"},
    {"PlaneNormaleY", "RadioButton", "PlaneNormaleFrame"},
    {"PlaneNormaleZ", "RadioButton", "PlaneNormaleFrame"},
    {"name", "Frame", "myFirstFrameDefinition"},
    {"FillList", "Frame", "myFirstFrameDefinition"},
    {"labelFleche", "Label", "myFirstLineFrameResult"},
    {"ExportOptions", "Frame", "myFirstLineFrameResult"},
    {"OpenExport", "PushButton", "ExportOptions"},
    {"PublishSection", "PushButton", "ExportOptions"},
    {"ExportInExistingPart", "PushButton", "ExportOptions"},
    {"pageOutputFrame", "Frame", "FrameOutput"},
    {"ManualUpdate", "RadioButton", "pageOutputFrame"},
    {"AutoUpdate", "RadioButton", "pageOutputFrame"},
    {"FreezeBut", "RadioButton", "pageOutputFrame"},
    {"NewViewer", "CheckButton", "myFirstLineFrameResult"},
    {"SectionFilled", "CheckButton", "mySecondLineFrameResult"},
    {"ClashDetection", "CheckButton", "mySecondLineFrameResult"},
    {"SectionGrid", "CheckButton", "mySecondLineFrameResult"},
    {"SectionGridEditor", "CheckButton", "myFirstLineFrameResult"},
    {"CutOrCulling", "Frame", "mySecondFrameDefinition"},
    {"Section3DCut", "CheckButton", "CutOrCulling"},
    {"SectionMask", "CheckButton", "CutOrCulling"},
    {"PositionTarget", "CheckButton", "FrameDimensions"},
    {"Position3Points", "CheckButton", "FrameDimensions"},
    {"PositionInvert", "PushButton", "FrameDimensions"},
    {"PositionEditor", "CheckButton", "FrameDimensions"},
    {"PositionReset", "PushButton", "FrameDimensions"},
    {"SectionStyleIconBox", "Frame", "mySecondFrameDefinition"},
    {"SectionOnePlane", "CheckButton", "SectionStyleIconBox"},
    {"SectionSlice", "CheckButton", "SectionStyleIconBox"},
    {"SectionClippBox", "CheckButton", "SectionStyleIconBox"},
};
// Names that must exist in the tabbed layout but stay hidden; their kind and parent are not
// checked.
const char* const kTabbedSpacers[] = {"iconRempli1",
                                      "iconRempli2",
                                      "iconRempli3",
                                      "iconRempli4",
                                      "spaceLabel1",
                                      "spaceLabel2",
                                      "InvisibleLabel0",
                                      "InvisibleLabel1",
                                      "InvisibleLabel2",
                                      "InvisibleLabel3",
                                      "InvisibleLabel4",
                                      "Sep1",
                                      "Sep2",
                                      "Sep3",
                                      "Sep4",
                                      "Sep11",
                                      "Sep12",
                                      "Sep13",
                                      "Sep14",
                                      "Sep15",
                                      "Sep16"};

// The plain layout has no tab pages, and its AutoUpdate and FreezeBut are check buttons where the
// tabbed layout has radio buttons. It has no ManualUpdate: with both unchecked, the update is
// manual.
const LayoutControl kPlainControls[] = {
    {"FrameDefinition", "Frame", "NUVSiLaSectionEditor"},
    {"FrameDimensions", "Frame", "NUVSiLaSectionEditor"},
    {"PlaneNormaleFrame", "Frame", "FrameDimensions"},
    {"PlaneNormaleLabel", "Label", "FrameDimensions"},
    {"PlaneNormaleX", "RadioButton", "PlaneNormaleFrame"},
    {"PlaneNormaleY", "RadioButton", "PlaneNormaleFrame"},
    {"PlaneNormaleZ", "RadioButton", "PlaneNormaleFrame"},
    {"name", "Frame", "FrameDefinition"},
    {"FillList", "Frame", "FrameDefinition"},
    {"ExportOptions", "Frame", "FrameDefinition"},
    {"OpenExport", "PushButton", "ExportOptions"},
    {"PublishSection", "PushButton", "ExportOptions"},
    {"ExportInExistingPart", "PushButton", "ExportOptions"},
    {"GeneralOptions", "Frame", "FrameDefinition"},
    {"AutoUpdate", "CheckButton", "GeneralOptions"},
    {"FreezeBut", "CheckButton", "GeneralOptions"},
    {"SectionViewerOptions", "Frame", "FrameDefinition"},
    {"NewViewer", "CheckButton", "FrameDefinition"},
    {"SectionFilled", "CheckButton", "SectionViewerOptions"},
    {"ClashDetection", "CheckButton", "FrameDefinition"},
    {"SectionGrid", "CheckButton", "SectionViewerOptions"},
    {"SectionGridEditor", "CheckButton", "SectionViewerOptions"},
    {"Section3DCut", "CheckButton", "FrameDefinition"},
    {"PositionTarget", "CheckButton", "FrameDimensions"},
    {"PositionInvert", "PushButton", "FrameDimensions"},
    {"PositionEditor", "CheckButton", "FrameDimensions"},
    {"PositionReset", "PushButton", "FrameDimensions"},
    {"SectionStyleIconBox", "Frame", "FrameDefinition"},
    {"SectionOnePlane", "CheckButton", "SectionStyleIconBox"},
    {"SectionSlice", "CheckButton", "SectionStyleIconBox"},
    {"SectionClippBox", "CheckButton", "SectionStyleIconBox"},
    {"SectionToolBar", "Frame", "NUVSiLaSectionEditor"},
    {"Lock2DView", "CheckButton", "SectionToolBar"},
    {"RotateViewIconBox", "Frame", "SectionToolBar"},
    {"RotateViewRight", "PushButton", "RotateViewIconBox"},
    {"RotateViewLeft", "PushButton", "RotateViewIconBox"},
    {"SwapViewIconBox", "Frame", "SectionToolBar"},
    {"SwapViewHoriz", "PushButton", "SwapViewIconBox"},
    {"SwapViewVertic", "PushButton", "SwapViewIconBox"},
};

// Lets a test change the global OldEditorDesign, which chooses the layout. A test must set it
// before the editor is made; TearDown puts the former value back.
class LayoutTest : public SectionCommandTest {
 protected:
  void TearDown() override {
    OldEditorDesign = saved_;
    SectionCommandTest::TearDown();
  }
  // Initialised when the fixture is constructed, which is before SetUp and the test body, so it
  // holds the value from before the test.
  int saved_ = OldEditorDesign;
};

TEST_F(LayoutTest, EveryControlOfTheTabbedLayoutIsReachedByName) {
  OldEditorDesign = 0;
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd->GetEditor(), nullptr);
  EXPECT_EQ(cmd->GetEditor()->IsPlainLayout(), 0);
  for (const auto& c : kTabbedControls) {
    // Tries the path from the dialog first, in the form Press takes, and then looks for the bare
    // name inside the editor. A control found either way passes.
    NUVDialog* d = NUVDlgDriver::Find((std::string("NUVSiLaSectionEditor/") + c.name).c_str());
    if (!d) d = NUVDlgDriver::Find(cmd->GetEditor(), c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_STREQ(d->GetKindName(), c.kind) << c.name;
    ASSERT_NE(d->GetDialogParent(), nullptr) << c.name;
    EXPECT_EQ(d->GetDialogParent()->GetName().str(), c.parent) << c.name;
  }
  for (const char* s : kTabbedSpacers) {
    NUVDialog* d = NUVDlgDriver::Find(cmd->GetEditor(), s);
    ASSERT_NE(d, nullptr) << s;
    EXPECT_EQ(d->GetVisibility(), NUVDlgHide) << s;
  }
  // In a new section the clash control exists but starts disabled.
  EXPECT_EQ(NUVDlgDriver::Find(cmd->GetEditor(), "ClashDetection")->GetSensitivity(),
            NUVDlgDisable);
  EXPECT_EQ(NUVDlgDriver::Find(cmd->GetEditor(), "OpenExport")->GetIconName().str(),
            "I_SectionOpen");
  // The toolbar's controls are the plain layout's only.
  EXPECT_EQ(NUVDlgDriver::Find(cmd->GetEditor(), "Lock2DView"), nullptr);
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/Cancel"), S_OK);
}

TEST_F(LayoutTest, EveryControlOfThePlainLayoutIsReachedByName) {
  OldEditorDesign = 1;
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd->GetEditor(), nullptr);
  EXPECT_EQ(cmd->GetEditor()->IsPlainLayout(), 1);
  for (const auto& c : kPlainControls) {
    NUVDialog* d = NUVDlgDriver::Find(cmd->GetEditor(), c.name);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_STREQ(d->GetKindName(), c.kind) << c.name;
    EXPECT_EQ(d->GetDialogParent()->GetName().str(), c.parent) << c.name;
  }
  // The toolbar and its buttons are built with the plain layout but start hidden, so finding them
  // by name does not mean that the user sees them.
  EXPECT_EQ(NUVDlgDriver::Find(cmd->GetEditor(), "SectionToolBar")->GetVisibility(), NUVDlgHide);
  EXPECT_EQ(NUVDlgDriver::Find(cmd->GetEditor(), "Invisible")->GetVisibility(), NUVDlgHide);
  // These two belong to the tabbed layout; their absence shows that the plain one was really
  // built.
  EXPECT_EQ(NUVDlgDriver::Find(cmd->GetEditor(), "Position3Points"), nullptr);
  EXPECT_EQ(NUVDlgDriver::Find(cmd->GetEditor(), "SectionMask"), nullptr);
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
}

// A state of the plane and its result, and the control that must start checked for it. The frozen
// value is used only when withResult is 1, because it is set on the result.
struct UpdateStart {
  const char* name;
  int plain, automatic, frozen, withResult;
  const char* checked;  // the one update-mode control that starts checked ("" none)
};
// A plane on automatic update checks AutoUpdate, a manual one with a frozen result checks
// FreezeBut. With neither, the tabbed layout checks ManualUpdate, while the plain one has no such
// control and checks nothing.
const UpdateStart kUpdateStarts[] = {
    {"TabbedAuto", 0, 1, 0, 1, "AutoUpdate"},
    {"TabbedManualFrozen", 0, 0, 1, 1, "FreezeBut"},
    {"TabbedManualNoResult", 0, 0, 0, 0, "ManualUpdate"},
    {"PlainAuto", 1, 1, 0, 1, "AutoUpdate"},
    {"PlainFrozen", 1, 0, 1, 1, "FreezeBut"},
    {"PlainManualNoResult", 1, 0, 0, 0, ""},
};

class UpdateStartTest : public LayoutTest, public testing::WithParamInterface<UpdateStart> {};

TEST_P(UpdateStartTest, TheUpdateModeControlsStartFromThePlaneAndResult) {
  const UpdateStart& u = GetParam();
  OldEditorDesign = u.plain;
  NUVISiSectionPlane_var plane = NewPlane("Edited");
  ASSERT_TRUE(plane);
  // The plane and result get their modes before the editor is made, since the test is about the
  // state the controls start in and not about later changes.
  plane->SetUpdateMode(u.automatic);
  if (u.withResult) {
    NUVISiSectionResult_var result = NewResult(plane.get());
    ASSERT_TRUE(result);
    result->SetFreezeMode(u.frozen);
    ASSERT_TRUE(plane->GetSectionResult());
  }
  auto* editor = new NUVSiLaSectionEditor(nullptr, plane.get());
  for (const char* name : {"AutoUpdate", "FreezeBut", "ManualUpdate"}) {
    auto* c = dynamic_cast<NUVDlgStateControl*>(NUVDlgDriver::Find(editor, name));
    // The plain layout must not have this control at all, so its absence is the check and the rest
    // of the pass is skipped.
    if (u.plain && std::string(name) == "ManualUpdate") {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr) << name;
    // Compares both ways: the named control must be checked and the others must not be. With an
    // empty name no control matches, so all of those present must be unchecked.
    EXPECT_EQ(c->IsChecked(), std::string(name) == u.checked) << name;
  }
  editor->RequestDelayedDestruction();
}

INSTANTIATE_TEST_SUITE_P(Starts, UpdateStartTest, testing::ValuesIn(kUpdateStarts),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// One choice made in the dialog and the two values it must leave. The update mode sits on the
// plane and the freeze mode on the result, so a single control can touch both objects.
struct ModeCase {
  const char* name;
  int plain;
  const char* control;  // set on by the user
  const char* value;
  int planeUpdate;  // the plane's update mode afterwards
  int frozen;       // the result's freeze mode afterwards
};
// Automatic gives 1 and 0, freezing gives 0 and 1: a frozen result goes with a plane that does not
// update by itself.
const ModeCase kModes[] = {
    {"TabbedAuto", 0, "AutoUpdate", "on", 1, 0},
    {"TabbedFreeze", 0, "FreezeBut", "on", 0, 1},
    {"PlainAuto", 1, "AutoUpdate", "on", 1, 0},
    {"PlainFreeze", 1, "FreezeBut", "on", 0, 1},
};

class UpdateModeTest : public LayoutTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(UpdateModeTest, TheUserChoosesTheUpdateMode) {
  const ModeCase& m = GetParam();
  OldEditorDesign = m.plain;
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd->GetEditor(), nullptr);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  NUVISiSectionResult_var result = cmd->GetResult();
  ASSERT_TRUE(plane);
  ASSERT_TRUE(result);
  // A new section starts manual and not frozen. Without this check, a row expecting 0 could pass
  // although the control did nothing.
  ASSERT_EQ(plane->GetUpdateMode(), 0);
  ASSERT_EQ(result->GetFreezeMode(), 0);
  NUVDialog* control = NUVDlgDriver::Find(cmd->GetEditor(), m.control);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(NUVDlgDriver::SetValue(control, m.value, 1), S_OK) << NUVDlgDriver::GetLastError();
  EXPECT_EQ(plane->GetUpdateMode(), m.planeUpdate);
  EXPECT_EQ(result->GetFreezeMode(), m.frozen);
  // The agent is re-armed: going back to manual works too.
  NUVDialog* back = NUVDlgDriver::Find(cmd->GetEditor(), m.plain ? m.control : "ManualUpdate");
  ASSERT_EQ(NUVDlgDriver::SetValue(back, m.plain ? "off" : "on", 1), S_OK);
  EXPECT_EQ(plane->GetUpdateMode(), 0);
  EXPECT_EQ(result->GetFreezeMode(), 0);
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Modes, UpdateModeTest, testing::ValuesIn(kModes),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// Opens a new section in the tabbed layout for each test and keeps its plane and result at hand,
// so that a press can be followed from the control to the object it changes. The tests leave the
// dialog open for TearDown to end.
class EditorEventTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // Has to come before Run, because the editor made there takes its layout from this global.
    // LayoutTest has already saved the former value.
    OldEditorDesign = 0;
    cmd_ = Run();
    ASSERT_NE(cmd_, nullptr);
    ASSERT_NE(cmd_->GetEditor(), nullptr);
    plane_ = cmd_->GetPlane();
    result_ = cmd_->GetResult();
    ASSERT_TRUE(plane_);
    ASSERT_TRUE(result_);
  }
  // Gives null both for an unknown name and for a control without a checked state, so it suits
  // check and radio buttons but not push buttons or frames.
  NUVDlgStateControl* State(const char* name) {
    return dynamic_cast<NUVDlgStateControl*>(NUVDlgDriver::Find(cmd_->GetEditor(), name));
  }
  HRESULT Press(const char* name) {
    return NUVDlgDriver::Press(NUVDlgDriver::Find(cmd_->GetEditor(), name));
  }
  NUVSiLaSectionCommand* cmd_ = nullptr;
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
};

// Goes through the styles in the order slice (2), box (3), one plane (1). At each step the plane's
// style, the checked buttons and the controls that depend on the style must change together.
TEST_F(EditorEventTest, StyleButtonsActAsOneGroup) {
  ASSERT_EQ(Press("SectionSlice"), S_OK);
  EXPECT_EQ(plane_->GetSectionStyle(), 2);
  EXPECT_TRUE(State("SectionSlice")->IsChecked());
  EXPECT_FALSE(State("SectionOnePlane")->IsChecked());
  // A slice cannot be filled: the control is unchecked and disabled, and the result's fill mode
  // goes to 0 with it.
  EXPECT_FALSE(State("SectionFilled")->IsChecked());
  EXPECT_EQ(State("SectionFilled")->GetSensitivity(), NUVDlgDisable);
  EXPECT_EQ(result_->GetFillMode(), 0);
  ASSERT_EQ(Press("SectionClippBox"), S_OK);
  EXPECT_EQ(plane_->GetSectionStyle(), 3);
  EXPECT_FALSE(State("SectionSlice")->IsChecked());
  // The mask becomes available with the box and is disabled again below, once the section is back
  // to one plane.
  EXPECT_EQ(State("SectionMask")->GetSensitivity(), NUVDlgEnable);
  // Back to one plane: the box button's own handler, reached while the rule runs, does not
  // run the rule a second time; the plane ends as a single plane, filled (default setting).
  ASSERT_EQ(Press("SectionOnePlane"), S_OK);
  EXPECT_EQ(plane_->GetSectionStyle(), 1);
  EXPECT_TRUE(State("SectionOnePlane")->IsChecked());
  EXPECT_FALSE(State("SectionClippBox")->IsChecked());
  EXPECT_FALSE(State("SectionSlice")->IsChecked());
  EXPECT_EQ(State("SectionMask")->GetSensitivity(), NUVDlgDisable);
  EXPECT_TRUE(State("SectionFilled")->IsChecked());
  EXPECT_EQ(result_->GetFillMode(), 1);
  // Pressing the single plane again keeps it chosen.
  ASSERT_EQ(Press("SectionOnePlane"), S_OK);
  EXPECT_TRUE(State("SectionOnePlane")->IsChecked());
  EXPECT_EQ(plane_->GetSectionStyle(), 1);
}

// Cut and mask are two values of the same mode on the plane, 1 and 2, with 0 for neither, so they
// cannot hold together. Pressing the mask takes the mode from 1 to 2 and unchecks the cut; a
// second press switches the mask off and gives 0, not the earlier cut.
TEST_F(EditorEventTest, CutAndMaskExcludeEachOther) {
  ASSERT_EQ(Press("Section3DCut"), S_OK);
  EXPECT_EQ(plane_->Get3DCutMode(), 1);
  ASSERT_EQ(Press("SectionClippBox"), S_OK);  // the box enables the mask
  ASSERT_EQ(Press("SectionMask"), S_OK);
  EXPECT_EQ(plane_->Get3DCutMode(), 2);
  EXPECT_FALSE(State("Section3DCut")->IsChecked());
  ASSERT_EQ(Press("SectionMask"), S_OK);
  EXPECT_EQ(plane_->Get3DCutMode(), 0);
}

// Inverting is expected to be a half turn about the second direction: the first and third
// directions change sign, while the second and the origin stay. The frame remains direct, since
// (-u) ^ v = -(u ^ v) = -n.
TEST_F(EditorEventTest, InvertAndNormalButtonsTurnThePlane) {
  std::unique_ptr<NUVMathAxis> before(plane_->GetPosition());
  ASSERT_TRUE(before);
  ASSERT_EQ(Press("PositionInvert"), S_OK);
  std::unique_ptr<NUVMathAxis> after(plane_->GetPosition());
  ASSERT_TRUE(after);
  const NUVMathVector n0 = before->GetThirdDirection(), n1 = after->GetThirdDirection();
  // Opposite directions add up to zero, so sums are checked here, while the values that must not
  // change are checked as differences.
  EXPECT_NEAR(n0.x + n1.x, 0, 1e-9);
  EXPECT_NEAR(n0.y + n1.y, 0, 1e-9);
  EXPECT_NEAR(n0.z + n1.z, 0, 1e-9);
  EXPECT_NEAR(before->GetFirstDirection().x + after->GetFirstDirection().x, 0, 1e-9);
  EXPECT_NEAR(before->GetSecondDirection().z - after->GetSecondDirection().z, 0, 1e-9);
  EXPECT_NEAR(before->GetOrigin().x - after->GetOrigin().x, 0, 1e-9);
  // Chosen after the inversion, the Y button still gives the normal +Y and does not carry the
  // changed sign over. The rest of the frame is the one of a Y default plane, with v = (0, 1, 0) ^
  // (-1, 0, 0) = (0, 0, 1).
  ASSERT_EQ(Press("PlaneNormaleY"), S_OK);
  std::unique_ptr<NUVMathAxis> y(plane_->GetPosition());
  ASSERT_TRUE(y);
  EXPECT_NEAR(y->GetThirdDirection().y, 1, 1e-9);
  EXPECT_NEAR(y->GetFirstDirection().x, -1, 1e-9);
  EXPECT_NEAR(y->GetSecondDirection().z, 1, 1e-9);
  // The origin must be the one from before both presses: choosing a normal turns the plane where
  // it stands.
  EXPECT_NEAR(y->GetOrigin().x, before->GetOrigin().x, 1e-9);
  EXPECT_NEAR(y->GetOrigin().y, before->GetOrigin().y, 1e-9);
  EXPECT_NEAR(y->GetOrigin().z, before->GetOrigin().z, 1e-9);
}

}  // namespace

namespace {

// A work scene that keeps no data per product.
class WorkOnlyScene : public NUVIWorkScene {
 public:
  NUVUnicodeString GetSceneName() override { return NUVUnicodeString("Work"); }
};

// The work scene of the current editor narrows the default plane's list to the products it
// holds; without a work scene, with a scene holding none of them, or with a scene that keeps no
// product data, every product stays. The plane is centred on what it cuts.
struct SceneCase {
  const char* name;
  int scene;  // 0 none, 1 a scene of the products below, 2 a work scene without product data
  // The products put in the scene, and those expected in the plane's list. The latter are compared
  // as a vector, so their order counts as well.
  std::vector<std::string> inScene, listed;
  double centreX;
};
// The products lie at x = 10, 30 and 90 with the same size. For all three the expected centre is
// the middle of their extent, (10 + 90) / 2 = 50, and not their mean of about 43.3. A and B alone
// give 20, and C alone gives 90.
const SceneCase kScenes[] = {
    {"NoWorkScene", 0, {}, {"A", "B", "C"}, 50},
    {"SceneOfAAndB", 1, {"A", "B"}, {"A", "B"}, 20},
    {"SceneOfC", 1, {"C"}, {"C"}, 90},
    {"SceneOfNone", 1, {}, {"A", "B", "C"}, 50},
    {"SceneWithoutProductData", 2, {}, {"A", "B", "C"}, 50},
};

class DefaultPlaneScene : public DefaultPlaneTest, public testing::WithParamInterface<SceneCase> {};

TEST_P(DefaultPlaneScene, TheWorkSceneNarrowsTheList) {
  const SceneCase& c = GetParam();
  std::map<std::string, NUVIProduct_var> products;
  products["A"] = NewProduct("A", nullptr, NUVMathPoint(10, 20, 30), 5);
  products["B"] = NewProduct("B", nullptr, NUVMathPoint(30, 20, 30), 5);
  products["C"] = NewProduct("C", nullptr, NUVMathPoint(90, 20, 30), 5);
  auto* scenes = new NUVFrmSceneEditor(doc_);
  // The scene editor must be current before Make, because the default plane looks for the work
  // scene in the current editor.
  NUVFrmEditor::SetCurrentEditor(scenes);
  if (c.scene == 1) {
    auto scene = NUVVar<NUVNewScene>::Adopt(new NUVNewScene(NUVUnicodeString("Work")));
    for (const std::string& name : c.inScene) scene->AddProduct(products[name].get());
    scenes->SetWorkScene(scene.get());
  } else if (c.scene == 2) {
    // A work scene is present here but cannot say which products it holds, so the full list is
    // expected, as with no scene at all.
    scenes->SetWorkScene(NUVVar<WorkOnlyScene>::Adopt(new WorkOnlyScene()).get());
  }
  NUVSiLaSectionEditor* editor = nullptr;
  NUVISiSectionPlane_var plane = Make(editor);
  ASSERT_TRUE(plane);
  NUVISiList_var list = plane->GetList();
  ASSERT_TRUE(list);
  NUVListValNUVBaseUnknown_var objects;
  list->GetListOfObjects(objects);
  std::vector<std::string> listed;
  // The list is indexed from 1, so the loop runs up to and including Size().
  for (int i = 1; i <= objects.Size(); ++i)
    listed.push_back(NUVISpecObject_var(objects[i].get())->GetName().str());
  EXPECT_EQ(listed, c.listed);
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  ASSERT_TRUE(axis);
  EXPECT_NEAR(axis->GetOrigin().x, c.centreX, 1e-3);
  editor->RequestDelayedDestruction();
  // The fixture's editor is made current again before the scene editor is released, so that the
  // released one does not stay current and TearDown finds the editor it expects.
  NUVFrmEditor::SetCurrentEditor(editor_);
  scenes->Release();
}

INSTANTIATE_TEST_SUITE_P(Scenes, DefaultPlaneScene, testing::ValuesIn(kScenes),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
