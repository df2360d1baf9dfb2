// The contextual menu of section results: its items and the availability of their headers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "NUVCommandHeader.h"
#include "NUVFrmLayout.h"
#include "NUVIContextualSubMenu.h"
#include "NUVStateCommand.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

// Opens the contextual menu of a section result and checks its items and which command headers it
// leaves available. The menu finds headers by name, so the fixture creates one for each name
// listed here and keeps them in a map that a test can change. Behaviour runs a command that alters
// the result, GetContextualSubMenu then sets the availability, and Availability reads it back.
// Reading without reopening the menu would show the state of the previous opening.
const char* const kHeaders[] = {
    "OpenSectionResult",   "SectionUpdateMode",       "ManualUpdateCheck",    "AutoUpdateCheck",
    "FreezeUpdateCheck",   "ActDesactSectionCut",     "ActDesactSectionFill", "HideShowPlaneVisu",
    "SectionResultToPart", "ProductSelectFromSection"};

class ResultMenuTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    ASSERT_TRUE(Factory());
    plane_ = NewPlane("Menu");
    ASSERT_TRUE(plane_);
    result_ = NewResult(plane_.get());
    ASSERT_TRUE(result_);
    for (const char* name : kHeaders)
      headers_[name] = NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader(name));

    menu_ = NUVIContextualSubMenu_var(result_->GetImpl());
    ASSERT_TRUE(menu_);
  }
  // The menu, headers, result and plane are let go before the editor and the base fixture are
  // taken down, so no handle outlives the document side it refers to.
  void TearDown() override {
    NUVGetCSO().Empty();
    menu_ = nullptr;
    headers_.clear();
    result_ = nullptr;
    plane_ = nullptr;
    NUVFrmEditor::SetCurrentEditor(nullptr);
    if (editor_) editor_->Release();
    SectionTest::TearDown();
  }
  std::vector<std::string> Names(NUVCmdAccess* first) {
    std::vector<std::string> out;
    // Follows only the links between neighbours. The children of a container are not included and
    // need a call of their own from GetFirstChild.
    for (NUVCmdAccess* a = first; a; a = a->GetNext()) out.push_back(a->GetName().str());
    return out;
  }
  void Behaviour(const char* argument) {
    NUVGetCSO().Empty();
    NUVGetCSO().AddElement(result_.get());
    auto* cmd = dynamic_cast<NUVStateCommand*>(NUVCreateCommandByName(
        "NUVSiLaSectionResult_SectionBehaviorCmd", const_cast<char*>(argument)));
    ASSERT_NE(cmd, nullptr);
    ASSERT_EQ(cmd->Start(), S_OK);
  }
  // Availability of update, manual, automatic, freeze as a word: "1011".
  std::string Availability() {
    // The lookup with [] would insert an empty handle for a missing name, so all four headers must
    // be in the map when this is called.
    std::string out;
    for (const char* h :
         {"SectionUpdateMode", "ManualUpdateCheck", "AutoUpdateCheck", "FreezeUpdateCheck"})
      out += headers_[h]->IsAvailable() ? '1' : '0';
    return out;
  }
  NUVFrmEditor* editor_ = nullptr;
  std::map<std::string, NUVVar<NUVCommandHeader>> headers_;
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
  NUVIContextualSubMenu_var menu_;
};

TEST_F(ResultMenuTest, ItemsInOrder) {
  NUVCmdAccess* first = menu_->GetContextualSubMenu();
  const std::vector<std::string> expected = {
      "Separator1",          "OpenSectionResult",       "SectionUpdateMode", "Update Behavior",
      "ActDesactSectionCut", "ActDesactSectionFill",    "HideShowPlaneVisu", "Separator2",
      "SectionResultToPart", "ProductSelectFromSection"};
  EXPECT_EQ(Names(first), expected);
  NUVCmdAccess* a = first;
  // Three steps from Separator1 lead to Update Behavior, the fourth item, which holds the three
  // check items as children.
  for (int i = 0; i < 3; ++i) a = a->GetNext();
  auto* container = dynamic_cast<NUVCmdContainer*>(a);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(
      Names(container->GetFirstChild()),
      (std::vector<std::string>{"ManualUpdateCheck", "AutoUpdateCheck", "FreezeUpdateCheck"}));
  auto* open = dynamic_cast<NUVCmdStarter*>(first->GetNext());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->GetHeader(), headers_["OpenSectionResult"].get());
}

// Each row: behaviour commands run in order, then the menu opens; availability of update,
// manual, automatic and freeze.
TEST_F(ResultMenuTest, AvailabilityIsSetAfreshAtEachOpening) {
  struct Row {
    std::vector<const char*> sequence;
    const char* expected;
  };
  // The behaviour in force is the one that cannot be chosen again: manual gives a 0 in second
  // place, automatic in third, freeze in fourth. Freeze also blocks the update itself, hence 0110.
  const std::vector<Row> rows = {
      {{"Manual"}, "1011"},
      {{"Automatic"}, "1101"},
      {{"Freeze"}, "0110"},
      {{"Freeze", "Manual"}, "1011"},
      {{"Freeze", "Automatic", "Freeze"}, "0110"},
      {{"Automatic", "Manual", "Automatic"}, "1101"},
      {{"Freeze", "Manual", "Freeze"}, "0110"},
  };
  for (const Row& r : rows) {
    std::string trace;
    for (const char* s : r.sequence) {
      trace += std::string(s) + " ";
      Behaviour(s);
      // The menu is opened after each command, not just at the end, so flags left by an earlier
      // opening have to be overwritten by the later ones.
      ASSERT_NE(menu_->GetContextualSubMenu(), nullptr);
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(Availability(), r.expected);
  }
}

TEST_F(ResultMenuTest, WithoutTheUpdateHeaderTheMenuIsReduced) {
  // Erasing the entry drops the fixture's reference to the header, and this missing header is what
  // selects the short menu.
  headers_.erase("SectionUpdateMode");
  auto force = NUVVar<NUVCommandHeader>::Adopt(new NUVCommandHeader("SectionForceUpdateMode"));
  ASSERT_EQ(result_->SetFreezeMode(1), S_OK);
  NUVCmdAccess* first = menu_->GetContextualSubMenu();
  EXPECT_EQ(Names(first), (std::vector<std::string>{"Separator1", "SectionUpdateMode",
                                                    "SectionForceUpdateMode"}));
  EXPECT_FALSE(force->IsAvailable());
  ASSERT_EQ(result_->SetFreezeMode(0), S_OK);
  // Lifting the freeze alone does not update the header; the menu is opened again to have the
  // availability recomputed.
  menu_->GetContextualSubMenu();
  EXPECT_TRUE(force->IsAvailable());
}

TEST_F(ResultMenuTest, OpeningTwiceGivesANewChain) {
  // Holding the first item keeps its address from being reused, so the comparison with the second
  // chain means something.
  NUVVar<NUVCmdAccess> first(menu_->GetContextualSubMenu());
  NUVCmdAccess* second = menu_->GetContextualSubMenu();
  EXPECT_NE(first.get(), second);
  // The first chain was unlinked when released.
  EXPECT_EQ(first->GetNext(), nullptr);
}

}  // namespace
