// The end of the section command and the undo and redo of whole sections, checked by the
// document's planes, results and containers and by the 3D view's clipping.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LifeCycleObject.h"
#include "NUVCSO.h"
#include "NUVCallbackManager.h"
#include "NUVCommandHeader.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVISiList.h"
#include "NUVMathAxis.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSiSimServices.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"
#include "NUVVisProperties.h"
#include "section_command_end.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

// A session as a user has it: a current editor on the document, a layout whose current window
// is a 3D window, and the section command's header.
class SectionEndTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    NUVUndoStack::Clear();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    viewer_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main", 400, 300));
    window_ =
        NUVVar<NUVFrmNavigGraphicWindow>::Adopt(new NUVFrmNavigGraphicWindow("Main", editor_));
    window_->SetViewer(viewer_.get());
    layout_->AddWindow(window_.get());
    layout_->SetCurrent();
    header_ = NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("NUVSiLaSectionCommand"));
    header_->SetCmdState(1);
  }
  void TearDown() override {
    nuv_test::EndRunningSectionCommands();
    NUVUndoStack::Clear();
    layout_->RemoveWindow(window_.get());
    window_->SetViewer(nullptr);
    NUVFrmEditor::SetCurrentEditor(nullptr);
    editor_->Release();
    CurrentSectionPlane = nullptr;
    CurrentSectionResult = nullptr;
    SectionTest::TearDown();
  }
  NUVSiLaSectionCommand* Run(NUVBaseUnknown* object = nullptr) {
    auto* cmd = dynamic_cast<NUVSiLaSectionCommand*>(
        NUVCreateCommandByName("NUVSiLaSectionCommand", object));
    EXPECT_NE(cmd, nullptr);
    if (!cmd) return nullptr;
    // Held, so that a test may still ask an ended command whether it ended.
    watched_.emplace_back(cmd);
    cmd->Start();
    return cmd;
  }
  int Count(bool results) {
    NUVISiSectionPlaneFactory_var f(static_cast<NUVBaseUnknown*>(doc_));
    if (!f) return 0;
    NUVListValNUVBaseUnknown_var list;
    results ? f->ListSectionResults(list) : f->ListSectionPlanes(list);
    return list.Size();
  }
  int Lists() {
    NUVIContainer_var lists = doc_->FindContainer("NUVSiListCont");
    NUVListValNUVBaseUnknown_var out;
    if (lists) lists->ListMembers(out, "NUVISiList");
    return out.Size();
  }
  bool HasSectionContainer() { return doc_->FindContainer("contsectionplane") != nullptr; }
  static HRESULT Set(const char* control, const char* value) {
    return NUVDlgDriver::SetValue((std::string("NUVSiLaSectionEditor/") + control).c_str(), value,
                                  1);
  }
  static HRESULT Press(const char* button) {
    return NUVDlgDriver::Press((std::string("NUVSiLaSectionEditor/") + button).c_str());
  }

  NUVFrmEditor* editor_ = nullptr;
  NUVVar<NUVFrmLayout> layout_ = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
  NUVVar<NUV3DViewer> viewer_;
  NUVVar<NUVFrmNavigGraphicWindow> window_;
  NUVVar<NUVCommandHeader> header_;
  std::vector<NUVVar<NUVSiLaSectionCommand>> watched_;
};

struct EndCase {
  const char* name;
  HRESULT (*act)();
};
const EndCase kEnds[] = {
    {"Cancel", [] { return NUVDlgDriver::Press("NUVSiLaSectionEditor/Cancel"); }},
    {"CloseBox", [] { return NUVDlgDriver::CloseWindow("NUVSiLaSectionEditor"); }},
};

class SectionEndCase : public SectionEndTest, public testing::WithParamInterface<EndCase> {};

// A new section given up leaves neither its cut in the view nor its emptied container.
TEST_P(SectionEndCase, NewSectionGivenUpLeavesNoCutAndNoContainer) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  ASSERT_EQ(Set("Section3DCut", "on"), S_OK) << NUVDlgDriver::GetLastError();
  ASSERT_EQ(cmd->GetPlane()->Get3DCutMode(), 1);
  // The cut reaches the view as the cut switch of the editor brings it there.
  NUVSiLaSectionPlane_3DGeoVisu* visu =
      NUVSiLaSectionPlane_3DGeoVisu::Of(cmd->GetPlane()->GetImpl());
  ASSERT_NE(visu, nullptr);
  visu->Apply3DCut(1);
  ASSERT_GT(viewer_->GetClippingPlaneCount(), 0) << "the cut never reached the view";
  ASSERT_TRUE(HasSectionContainer());
  ASSERT_EQ(GetParam().act(), S_OK) << NUVDlgDriver::GetLastError();
  EXPECT_TRUE(cmd->IsEnded());
  EXPECT_EQ(Count(false), 0);
  EXPECT_EQ(Count(true), 0);
  EXPECT_EQ(viewer_->GetClippingPlaneCount(), 0);
  EXPECT_FALSE(HasSectionContainer());
  EXPECT_EQ(Lists(), 0) << "the new section's product list was left behind";
  EXPECT_EQ(NUVUndoStack::GetUndoCount(), 0) << "a section given up is nothing to undo";
}

INSTANTIATE_TEST_SUITE_P(Ends, SectionEndCase, testing::ValuesIn(kEnds),
                         [](const auto& p) { return std::string(p.param.name); });

// The container stays while it holds another section, and when the header's state does not ask
// for its removal.
TEST_F(SectionEndTest, ContainerStaysWhenNotEmptyOrNotAsked) {
  NUVISiSectionPlane_var kept = NewPlane("Kept");
  ASSERT_TRUE(kept);
  ASSERT_NE(Run(), nullptr);
  ASSERT_EQ(Press("Cancel"), S_OK);
  EXPECT_EQ(Count(false), 1);
  EXPECT_TRUE(HasSectionContainer());

  if (NUVISpecObject_var spec{kept.get()})
    if (LifeCycleObject_var life{spec.get()}) life->remove(0);
  ASSERT_EQ(Count(false), 0);
  header_->SetCmdState(0);
  ASSERT_NE(Run(), nullptr);
  ASSERT_EQ(Press("Cancel"), S_OK);
  EXPECT_TRUE(HasSectionContainer());
}

// Undo removes the kept section with its container; redo makes it again as it was; undo again
// removes the section that redo made.
TEST_F(SectionEndTest, UndoAndRedoOfANewSection) {
  NUVSiLaSectionCommand* cmd = Run();
  ASSERT_NE(cmd, nullptr);
  ASSERT_EQ(Set("SectionSlice", "on"), S_OK);
  ASSERT_EQ(Set("PlaneNormaleZ", "on"), S_OK);
  NUVISiSectionPlane_var plane = cmd->GetPlane();
  ASSERT_TRUE(plane);
  const std::string name = NUVISpecObject_var(plane.get())->GetName().str();
  const double height = plane->GetHeight();
  ASSERT_EQ(Press("OK"), S_OK);
  ASSERT_EQ(NUVUndoStack::GetUndoCount(), 1);

  ASSERT_TRUE(NUVUndoStack::Undo());
  EXPECT_EQ(Count(false), 0);
  EXPECT_EQ(Count(true), 0);
  EXPECT_FALSE(HasSectionContainer());
  EXPECT_EQ(Lists(), 0);

  ASSERT_TRUE(NUVUndoStack::Redo());
  ASSERT_EQ(Count(false), 1);
  EXPECT_EQ(Count(true), 1);
  NUVISiSectionPlaneFactory_var f(static_cast<NUVBaseUnknown*>(doc_));
  NUVListValNUVBaseUnknown_var planes;
  f->ListSectionPlanes(planes);
  NUVISiSectionPlane_var again(planes[1].get());
  ASSERT_TRUE(again);
  EXPECT_EQ(NUVISpecObject_var(again.get())->GetName().str(), name);
  EXPECT_EQ(again->GetSectionStyle(), 2);
  EXPECT_DOUBLE_EQ(again->GetHeight(), height);
  std::unique_ptr<NUVMathAxis> axis(again->GetPosition());
  ASSERT_TRUE(axis);
  EXPECT_NEAR(axis->GetThirdDirection().z, 1.0, 1e-12);
  EXPECT_TRUE(again->GetSectionResult());
  EXPECT_TRUE(again->GetList());

  ASSERT_TRUE(NUVUndoStack::Undo());
  EXPECT_EQ(Count(false), 0);
  EXPECT_EQ(Count(true), 0);
  EXPECT_EQ(Lists(), 0);
}

// Two sections kept one after the other are undone each on its own: the last first.
TEST_F(SectionEndTest, EachUndoRemovesItsOwnSection) {
  NUVSiLaSectionCommand* first = Run();
  ASSERT_NE(first, nullptr);
  NUVISiSectionPlane_var a = first->GetPlane();
  ASSERT_EQ(Press("OK"), S_OK);
  NUVSiLaSectionCommand* second = Run();
  ASSERT_NE(second, nullptr);
  NUVISiSectionPlane_var b = second->GetPlane();
  ASSERT_EQ(Press("OK"), S_OK);
  ASSERT_EQ(Count(false), 2);
  ASSERT_TRUE(NUVUndoStack::Undo());
  ASSERT_EQ(Count(false), 1);
  NUVISiSectionPlaneFactory_var f(static_cast<NUVBaseUnknown*>(doc_));
  NUVListValNUVBaseUnknown_var planes;
  f->ListSectionPlanes(planes);
  EXPECT_EQ(planes[1]->GetImpl(), a->GetImpl())
      << "the first section was undone in the second's place";
  ASSERT_TRUE(NUVUndoStack::Undo());
  EXPECT_EQ(Count(false), 0);
}

// An edited plane goes back to what it was before the command, and forward again.
TEST_F(SectionEndTest, UndoAndRedoOfAnEdit) {
  NUVISiSectionPlane_var plane = NewPlane("Edited");
  ASSERT_TRUE(plane);
  ASSERT_EQ(plane->GetSectionStyle(), 1);
  std::unique_ptr<NUVMathAxis> before(plane->GetPosition());
  ASSERT_TRUE(before);
  ASSERT_NE(Run(plane.get()), nullptr);
  ASSERT_EQ(Set("SectionClippBox", "on"), S_OK);
  ASSERT_EQ(Press("PositionInvert"), S_OK);
  ASSERT_EQ(Press("OK"), S_OK);
  ASSERT_EQ(plane->GetSectionStyle(), 3);
  std::unique_ptr<NUVMathAxis> after(plane->GetPosition());
  ASSERT_NEAR((after->GetThirdDirection() + before->GetThirdDirection()).Norm(), 0.0, 1e-12);

  ASSERT_TRUE(NUVUndoStack::Undo());
  EXPECT_EQ(Count(false), 1);
  EXPECT_EQ(plane->GetSectionStyle(), 1);
  std::unique_ptr<NUVMathAxis> undone(plane->GetPosition());
  EXPECT_NEAR((undone->GetThirdDirection() - before->GetThirdDirection()).Norm(), 0.0, 1e-12);

  ASSERT_TRUE(NUVUndoStack::Redo());
  EXPECT_EQ(plane->GetSectionStyle(), 3);
  std::unique_ptr<NUVMathAxis> redone(plane->GetPosition());
  EXPECT_NEAR((redone->GetThirdDirection() - after->GetThirdDirection()).Norm(), 0.0, 1e-12);
}

}  // namespace

namespace {

// A document closed while its sections are on the undo stack: the undo history lets go of the
// document and its plane (nothing else holds them then), and undo and redo do nothing.
struct ClosedCase {
  const char* name;
  bool edit;  // an edited plane, else a new section
};
const ClosedCase kClosed[] = {{"NewSection", false}, {"Edit", true}};

class ClosedDocumentCase : public SectionEndTest, public testing::WithParamInterface<ClosedCase> {};

TEST_P(ClosedDocumentCase, TheUndoHistoryLetsGoOfTheDocument) {
  NUVISiSectionPlane_var edited = GetParam().edit ? NewPlane("Edited") : nullptr;
  NUVSiLaSectionCommand* cmd = Run(edited.get());
  ASSERT_NE(cmd, nullptr);
  ASSERT_EQ(Set("SectionSlice", "on"), S_OK) << NUVDlgDriver::GetLastError();
  NUVBaseUnknown_var plane(cmd->GetPlane()->GetImpl());
  ASSERT_EQ(Press("OK"), S_OK);
  ASSERT_TRUE(cmd->IsEnded());
  ASSERT_EQ(NUVUndoStack::GetUndoCount(), 1);
  edited = nullptr;
  watched_.clear();
  NUVBaseUnknown_var document(static_cast<NUVBaseUnknown*>(doc_));
  NUVFrmEditor::SetCurrentEditor(nullptr);
  editor_->SetDocument(nullptr);
  ASSERT_EQ(NUVDocumentServices::Remove(doc_), S_OK);
  doc_ = nullptr;
  EXPECT_EQ(plane->RefCount(), 1u) << "something still holds the closed document's plane";
  EXPECT_EQ(document->RefCount(), 1u) << "something still holds the closed document";
  // The entry is still there; undoing and redoing it touch nothing.
  EXPECT_TRUE(NUVUndoStack::Undo());
  EXPECT_TRUE(NUVUndoStack::Redo());
  EXPECT_EQ(plane->RefCount(), 1u);
  EXPECT_EQ(document->RefCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedDocumentCase, testing::ValuesIn(kClosed),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// One value of an edited plane that the command or the user changes: how it is set up before the
// command, changed while it runs, and read.
class EditedValueTest;
struct EditedValue {
  const char* name;
  void (*before)(EditedValueTest&, NUVISiSectionPlane*);
  void (*during)(EditedValueTest&, NUVSiLaSectionCommand*);
  std::string (*read)(NUVISiSectionPlane*);
};

class EditedValueTest : public SectionEndTest, public testing::WithParamInterface<EditedValue> {
 public:
  NUVISiList_var MakeList(const char* name, const std::vector<NUVBaseUnknown*>& members) {
    NUVISiList_var list = NUVSiSimServices::CreateList(doc_, name, 2, 1);
    EXPECT_TRUE(list);
    if (!list) return nullptr;
    list->SetListName(name);
    NUVISiListExplicit_var e(list.get());
    EXPECT_TRUE(e);
    if (!e) return list;
    e->SetExplicit(1);
    for (NUVBaseUnknown* m : members) EXPECT_EQ(e->AddObject(m), S_OK);
    return list;
  }
  NUVBaseUnknown* Product(const char* name) {
    auto& p = products_[name];
    if (!p) p = NewProduct(name, nullptr, NUVMathPoint(name[0] * 10.0, 20, 30), 5);
    return p.get();
  }
  std::map<std::string, NUVIProduct_var> products_;
};

std::string LineColour(NUVISiSectionPlane* plane) {
  NUVIVisProperties_var vp(static_cast<NUVBaseUnknown*>(plane));
  NUVVisPropertiesValues values;
  unsigned r = 0, g = 0, b = 0;
  if (!vp || FAILED(vp->GetPropertiesAtt(values, NUVPropertyColor, NUVGeomLine)) ||
      FAILED(values.GetColor(r, g, b)))
    return "none";
  return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

std::string Members(NUVISiSectionPlane* plane) {
  NUVISiList_var list = plane->GetList();
  if (!list) return "no list";
  NUVListValNUVBaseUnknown_var objects;
  list->GetListOfObjects(objects);
  std::string out = list->GetListName().str() + ":";
  for (int i = 1; i <= objects.Size(); ++i)
    out += " " + NUVISpecObject_var(objects[i].get())->GetName().str();
  return out;
}

const EditedValue kEditedValues[] = {
    {"Name", nullptr,
     [](EditedValueTest&, NUVSiLaSectionCommand* cmd) {
       NUVISpecObject_var(cmd->GetPlane())->SetName(NUVUnicodeString("Renamed"));
     },
     [](NUVISiSectionPlane* p) { return NUVISpecObject_var(p)->GetName().str(); }},
    // The editor draws the plane's lines red.
    {"LineColour",
     [](EditedValueTest&, NUVISiSectionPlane* p) {
       NUVVisPropertiesValues blue;
       blue.SetColor(0, 0, 255);
       NUVIVisProperties_var(static_cast<NUVBaseUnknown*>(p))
           ->SetPropertiesAtt(blue, NUVPropertyColor, NUVGeomLine);
     },
     nullptr, &LineColour},
    {"ListContent",
     [](EditedValueTest& t, NUVISiSectionPlane* p) {
       p->SetList(t.MakeList("Listed", {t.Product("A")}), 0);
     },
     [](EditedValueTest& t, NUVSiLaSectionCommand* cmd) {
       NUVISiListExplicit_var(cmd->GetPlane()->GetList().get())->AddObject(t.Product("B"));
     },
     &Members},
    {"ChosenList",
     [](EditedValueTest& t, NUVISiSectionPlane* p) {
       p->SetList(t.MakeList("First", {t.Product("A")}), 0);
     },
     [](EditedValueTest& t, NUVSiLaSectionCommand* cmd) {
       NUVISiList_var chosen = t.MakeList("Chosen", {t.Product("B")});
       ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/FillList"), S_OK);
       NUVGetCSO().AddElement(chosen.get());
       cmd->OfferSelection();
       NUVGetCSO().Empty();
     },
     &Members},
};

// Undo of an edit gives back every value the plane had before the command, redo every value it
// had at its end.
TEST_P(EditedValueTest, UndoGivesBackTheStartAndRedoTheEnd) {
  const EditedValue& c = GetParam();
  NUVISiSectionPlane_var plane = NewPlane("Edited");
  ASSERT_TRUE(plane);
  if (c.before) c.before(*this, plane.get());
  const std::string start = c.read(plane.get());
  NUVSiLaSectionCommand* cmd = Run(plane.get());
  ASSERT_NE(cmd, nullptr);
  if (c.during) c.during(*this, cmd);
  ASSERT_EQ(Press("OK"), S_OK);
  const std::string end = c.read(plane.get());
  ASSERT_NE(start, end) << "the command changed nothing to undo";
  ASSERT_TRUE(NUVUndoStack::Undo());
  EXPECT_EQ(c.read(plane.get()), start);
  ASSERT_TRUE(NUVUndoStack::Redo());
  EXPECT_EQ(c.read(plane.get()), end);
  ASSERT_TRUE(NUVUndoStack::Undo());
  EXPECT_EQ(c.read(plane.get()), start);
}

INSTANTIATE_TEST_SUITE_P(Values, EditedValueTest, testing::ValuesIn(kEditedValues),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
