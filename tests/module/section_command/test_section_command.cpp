#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVISiList.h"
#include "NUVMathAxis.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVStateCommand.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

class SectionCommandTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    NUVDlgNotify::ClearShownMessages();
  }
  void TearDown() override {
    while (NUVSiLaSectionCommand* c = NUVSiLaSectionCommand::GetRunning())
      c->RequestDelayedDestruction();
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
    EXPECT_NE(cmd, nullptr);
    if (!cmd) return nullptr;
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
  static bool SamePlane(NUVISiSectionPlane* a, NUVISiSectionPlane* b) {
    return a && b && a->GetImpl() == b->GetImpl();
  }
  NUVFrmEditor* editor_ = nullptr;
  std::vector<NUVVar<NUVSiLaSectionCommand>> watched_;
};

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

struct EndCase {
  const char* name;
  HRESULT (*act)();
};
const EndCase kEnds[] = {
    {"Cancel", [] { return NUVDlgDriver::Press("NUVSiLaSectionEditor/Cancel"); }},
    {"CloseBox", [] { return NUVDlgDriver::CloseWindow("NUVSiLaSectionEditor"); }},
};

class SectionCommandEnd : public SectionCommandTest, public testing::WithParamInterface<EndCase> {};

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
TEST_F(SectionCommandTest, OlderCommandEndingLateWorksOnItsOwnSection) {
  NUVSiLaSectionCommand* first = Run();
  NUVISiSectionPlane_var firstPlane = first->GetPlane();
  NUVSiLaSectionCommand* second = nullptr;
  {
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
const RefusalCase kRefusals[] = {{"NUVAnalysis", "SectionInNUVAnalysis"}, {"NUVPart", ""}};

class SectionCommandRefusal : public SectionCommandTest,
                              public testing::WithParamInterface<RefusalCase> {};

TEST_P(SectionCommandRefusal, RefusedCommandTouchesNothing) {
  NUVSiLaSectionCommand* running = Run();
  NUVISiSectionPlane_var plane = running->GetPlane();
  NUVDocument* other = NUVDocument::Create(GetParam().docType, "Other");
  ASSERT_NE(other, nullptr);
  NUVFrmEditor* otherEditor = new NUVFrmEditor(other);
  NUVFrmEditor::SetCurrentEditor(otherEditor);
  NUVDlgNotify::ClearShownMessages();
  NUVBaseUnknown* made = NUVCreateCommandByName("NUVSiLaSectionCommand", nullptr);
  auto* refused = dynamic_cast<NUVSiLaSectionCommand*>(made);
  ASSERT_NE(refused, nullptr);
  NUVVar<NUVSiLaSectionCommand> watch(refused);
  EXPECT_EQ(refused->Start(), E_FAIL);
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

class DefaultPlaneTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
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
  EXPECT_GE(objects.Size(), 2);
  editor->RequestDelayedDestruction();
}

TEST_F(DefaultPlaneTest, OriginZeroAndNormalZ) {
  WriteSettings("SectioningRepository", "PlaneNormale = 3\nPlaneOrigine = 0\n");
  NewProduct("A", nullptr, NUVMathPoint(10, 20, 30), 5);
  NUVSiLaSectionEditor* editor = nullptr;
  NUVISiSectionPlane_var plane = Make(editor);
  ASSERT_TRUE(plane);
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  ASSERT_TRUE(axis);
  ExpectVector(axis->GetThirdDirection(), 0, 0, 1);
  ExpectVector(axis->GetFirstDirection(), -1, 0, 0);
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
  NUVFrmEditor::SetCurrentEditor(nullptr);
  NUVSiLaSectionCommand* cmd = Run();
  NUVFrmEditor::SetCurrentEditor(editor_);
  ASSERT_NE(cmd, nullptr);
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(NUVSiLaSectionCommand::GetRunning(), nullptr);
  EXPECT_EQ(cmd->GetEditor(), nullptr);
  EXPECT_EQ(NUVDlgDriver::Find("NUVSiLaSectionEditor"), nullptr);
  EXPECT_EQ(Planes(), 0);
  EXPECT_EQ(NUVStateCommand::GetRunningCount(), 0);
}

}  // namespace
