// The export command on selected results, driven as a user drives it: results selected, the
// file dialog answered through its controls, OK or Cancel pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "../section_model/section_fixture.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVIFmuDialogBox.h"
#include "NUVMRUManager.h"
#include "NUVMathAxis.h"
#include "NUVSiLaSectionResult_ExportToPartCmd.h"
#include "NUVStateCommand.h"

namespace {

using namespace nuv_test;
namespace fs = std::filesystem;

// Reads in binary mode so the bytes are those on disk. A file that is not there gives an empty
// string, which then fails the search for its content.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Goes on one character after each hit, so overlapping occurrences would be counted too.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The selection, the shown messages and the list of recent files are shared by the whole process,
// so they are cleared before each test. A test then makes results, calls Start, replies through
// Answer, and looks at the files, messages and open documents that remain.
class ExportCommandTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    NUVGetCSO().Empty();
    NUVDlgNotify::ClearShownMessages();
    NUVMRUManager::GetMRUManager()->Clear();
  }
  void TearDown() override {
    NUVGetCSO().Empty();
    // A test that stopped early may leave the command running with its dialog open. It is told to
    // go before the reference is dropped and before the base fixture takes the model down.
    if (command_ && !command_->IsEnded()) command_->RequestDelayedDestruction();
    command_ = nullptr;
    SectionTest::TearDown();
  }
  // A result whose plane cuts a closed square of side s in its face 0.
  NUVISiSectionResult_var Result(const char* name, double s) {
    NUVISiSectionPlane_var plane = NewPlane(name);
    std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
    double a[12];
    axis->GetValues(a);
    NUVISiSectionResult_var r = NewResult(plane.get());
    EXPECT_EQ(r->AllocateContours(1), S_OK);
    const double uv[5][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
    double* xyz = new double[15];
    // Places the flat corner (u, v) in space as origin + u * first direction + v * second
    // direction. Of the twelve axis values, 0 to 2 are the first direction, 3 to 5 the second and
    // 9 to 11 the origin. The corner (s, 0) thus lands s along the first direction.
    for (int i = 0; i < 5; ++i)
      for (int c = 0; c < 3; ++c) xyz[3 * i + c] = a[9 + c] + uv[i][0] * a[c] + uv[i][1] * a[3 + c];
    // 15 is the number of coordinates, five points of three each; the fifth repeats the first,
    // which closes the square.
    EXPECT_EQ(r->SetContour(0, 1, nullptr, xyz, 15, new int[1]{5}, 1, 200, 10, 10, 0, nullptr, 0),
              S_OK);
    return r;
  }
  // Starts the command on the selected objects; the dialog opens when a result is among them.
  void Start(std::initializer_list<NUVBaseUnknown*> selection) {
    // The selection has to be filled before the command starts, because that is where it finds its
    // first results.
    for (NUVBaseUnknown* o : selection) NUVGetCSO().AddElement(o);
    auto* cmd = dynamic_cast<NUVSiLaSectionResult_ExportToPartCmd*>(
        NUVCreateCommandByName("NUVSiLaSectionResult_ExportToPartCmd", nullptr));
    ASSERT_NE(cmd, nullptr);
    // Keeps a reference so that a test can still ask for the end state and the export counter once
    // the dialog has closed.
    command_ = NUVVar<NUVSiLaSectionResult_ExportToPartCmd>(cmd);
    ASSERT_EQ(cmd->Start(), S_OK);
  }
  // The user selects more objects while the command runs.
  void SelectMore(std::initializer_list<NUVBaseUnknown*> selection) {
    // Emptied first, so the command is offered the new objects alone. What it collected earlier
    // must be kept by the command itself, not by the selection.
    NUVGetCSO().Empty();
    for (NUVBaseUnknown* o : selection) NUVGetCSO().AddElement(o);
    command_->OfferSelection();
  }
  // The user types name and picks the filter, then presses button.
  void Answer(const std::string& name, const char* filter, const char* button = "OK") {
    // The name is set before the filter and the button comes last, because pressing it ends the
    // dialog. A null filter leaves the type as the dialog has it.
    ASSERT_EQ(NUVDlgDriver::SetValue("PublishPanel/FileName", name.c_str(), 1), S_OK)
        << NUVDlgDriver::GetLastError();
    if (filter) {
      ASSERT_EQ(NUVDlgDriver::SetValue("PublishPanel/FileType", filter, 1), S_OK)
          << NUVDlgDriver::GetLastError();
    }
    ASSERT_EQ(NUVDlgDriver::Press((std::string("PublishPanel/") + button).c_str()), S_OK)
        << NUVDlgDriver::GetLastError();
  }
  // Compared before and after an export to show that no working document stays open.
  int OpenDocuments() {
    NUVListPtr<NUVDocument> docs;
    NUVDocumentServices::ListOpenDocuments(docs);
    return docs.Size();
  }
  std::string Messages(const char* kind) {
    std::string all;
    // An empty string means that no message of this kind was shown.
    for (const auto& m : NUVDlgNotify::GetShownMessages())
      if (m.kind == kind) all += m.text + "\n";
    return all;
  }
  void ExpectNothingLeft(const fs::path& dir) {
    // Searches the subfolders as well for temporary files left over from writing.
    for (const auto& e : fs::recursive_directory_iterator(dir))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  }
  NUVVar<NUVSiLaSectionResult_ExportToPartCmd> command_;
};

TEST_F(ExportCommandTest, ResultsSelectedInTurnAreExportedOnceEachInSelectionOrder) {
  NUVISiSectionResult_var a = Result("A", 10), b = Result("B", 20);
  const int before = OpenDocuments();
  Start({a.get()});
  NUVIFmuDialogBox* box = command_->GetPublishBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetVisibility(), NUVDlgShow);
  SelectMore({b.get()});
  SelectMore({a.get()});  // selected again: still exported once
  // Three selections but two distinct results.
  ASSERT_EQ(command_->GetSelectedResults().Size(), 2);
  const fs::path file = root_ / "two.NUVPart";
  Answer(file.string(), "*.NUVPart");
  EXPECT_TRUE(command_->IsEnded());
  // The counter counts exports, not results: two results went into one file.
  EXPECT_EQ(command_->GetExportCounter(), 1);
  const std::string xml = Slurp(file);
  EXPECT_EQ(Count(xml, "<set>"), 2) << xml;
  EXPECT_EQ(Count(xml, "<polyline closed=\"1\""), 2) << xml;
  // The first set is the first result's: its square of side 10 comes first.
  EXPECT_LT(xml.find("points=\"0 0 10 0"), xml.find("points=\"0 0 20 0")) << xml;
  EXPECT_EQ(OpenDocuments(), before);
  ASSERT_EQ(NUVMRUManager::GetMRUManager()->GetMRUList().size(), 1u);
  EXPECT_EQ(NUVMRUManager::GetMRUManager()->GetMRUList()[0], file.string());
  EXPECT_EQ(Messages("Error"), "");
}

struct TypeCase {
  const char* filter;
  // A short piece of text typical of the format, enough to tell that the chosen writer ran and not
  // another.
  const char* head;  // a text the file written holds; null: the type is refused
};

class ExportCommandTypes : public ExportCommandTest,
                           public testing::WithParamInterface<TypeCase> {};

// Every type the dialog offers: a file in that format, or (dwg, model) an error and no file.
TEST_P(ExportCommandTypes, WritesTheChosenTypeOrRefusesIt) {
  const TypeCase& c = GetParam();
  NUVISiSectionResult_var r = Result("R", 10);
  const int before = OpenDocuments();
  Start({r.get()});
  // Drops the leading "*." of the filter, so "*.dxf" becomes "dxf" and the expected file is
  // cut.dxf.
  const std::string ext = std::string(c.filter).substr(2);
  const fs::path file = root_ / ("cut." + ext);
  Answer((root_ / "cut").string(), c.filter);  // the filter's extension is appended
  EXPECT_TRUE(command_->IsEnded());
  EXPECT_EQ(OpenDocuments(), before);
  if (c.head) {
    ASSERT_TRUE(fs::exists(file)) << file << "\n" << Messages("Error");
    EXPECT_NE(Slurp(file).find(c.head), std::string::npos) << Slurp(file).substr(0, 80);
    EXPECT_EQ(Messages("Error"), "");
  } else {
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NE(Messages("Error").find("nothing was written"), std::string::npos)
        << Messages("Error");
    // A refused type must not enter the list of recent files, since there is no file to open
    // again.
    EXPECT_TRUE(NUVMRUManager::GetMRUManager()->GetMRUList().empty());
  }
  ExpectNothingLeft(root_);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ExportCommandTypes,
    testing::Values(TypeCase{"*.NUVPart", "<?xml"}, TypeCase{"*.NUVDrawing", "<?xml"},
                    TypeCase{"*.dxf", "LWPOLYLINE"}, TypeCase{"*.dwg", nullptr},
                    TypeCase{"*.igs", "G0000001"}, TypeCase{"*.model", nullptr},
                    TypeCase{"*.stp", "ISO-10303-21;"}, TypeCase{"*.wrl", "#VRML V2.0"}));

// A typed name ending in another offered type wins over the filter, and the user is told.
TEST_F(ExportCommandTest, TypedExtensionOfAnOfferedTypeWinsAndIsTold) {
  NUVISiSectionResult_var r = Result("R", 10);
  Start({r.get()});
  const fs::path file = root_ / "cut.NUVDrawing";
  Answer(file.string(), "*.NUVPart");
  EXPECT_NE(Slurp(file).find("<NUVDrawing"), std::string::npos);
  // The chosen filter must not add its own extension behind the typed one.
  EXPECT_FALSE(fs::exists(root_ / "cut.NUVDrawing.NUVPart"));
  const std::string info = Messages("Information");
  // The message has to name both the type that was written and the one that was picked.
  EXPECT_NE(info.find("NUVDrawing"), std::string::npos) << info;
  EXPECT_NE(info.find("NUVPart"), std::string::npos) << info;
}

TEST_F(ExportCommandTest, CancelAndCloseMakeNothing) {
  // The word also serves as the name of the plane and of the file, which keeps the two rounds
  // apart.
  for (const char* how : {"Cancel", "close"}) {
    NUVISiSectionResult_var r = Result(how, 10);
    const int before = OpenDocuments();
    Start({r.get()});
    ASSERT_EQ(NUVDlgDriver::SetValue("PublishPanel/FileName", (root_ / how).string().c_str(), 1),
              S_OK);
    // Closing the window and pressing the Cancel button are separate ways out of the dialog, and
    // both must end the command without an export.
    if (std::string(how) == "close")
      ASSERT_EQ(NUVDlgDriver::CloseWindow("PublishPanel"), S_OK);
    else
      ASSERT_EQ(NUVDlgDriver::Press("PublishPanel/Cancel"), S_OK);
    EXPECT_TRUE(command_->IsEnded()) << how;
    EXPECT_EQ(command_->GetExportCounter(), 0);
    EXPECT_EQ(OpenDocuments(), before);
    EXPECT_FALSE(fs::exists(root_ / (std::string(how) + ".NUVPart")));
    command_ = nullptr;
  }
}

// Failures are told, leave no file and no open document, and record no recent file.
TEST_F(ExportCommandTest, FailuresAreToldAndLeaveNothing) {
  struct Case {
    std::string name;
    const char* filter;
    const char* says;
  };
  // 300 characters, more than the 255 that common file systems allow for one name.
  const std::string longName(300, 'n');
  const std::vector<Case> cases{
      {(root_ / "no/such/dir/cut.stp").string(), "*.stp", "could not be written"},
      {(root_ / "no/such/dir/cut.dxf").string(), "*.dxf", "could not be written"},
      {(root_ / "no/such/dir/cut.NUVPart").string(), "*.NUVPart", "no/such"},
      {(root_ / longName).string(), "*.stp", "cannot be used"},
      {"", "*.stp", "No file name"}};
  for (const Case& c : cases) {
    // Cleared in each round, so an error from the previous case cannot satisfy the check of this
    // one.
    NUVDlgNotify::ClearShownMessages();
    NUVISiSectionResult_var r = Result("F", 10);
    const int before = OpenDocuments();
    Start({r.get()});
    Answer(c.name, c.filter);
    EXPECT_TRUE(command_->IsEnded());
    EXPECT_NE(Messages("Error").find(c.says), std::string::npos)
        << c.name << ": " << Messages("Error");
    EXPECT_EQ(OpenDocuments(), before);
    EXPECT_TRUE(NUVMRUManager::GetMRUManager()->GetMRUList().empty());
    command_ = nullptr;
  }
  // The missing folders of the first three cases must not have been created along the way.
  EXPECT_FALSE(fs::exists(root_ / "no"));
  ExpectNothingLeft(root_);
}

// A result with nothing to export: an error, no file.
TEST_F(ExportCommandTest, NothingToExportIsTold) {
  // This result is given no contours, unlike those from Result. The dialog still opens and is
  // answered; the lack is reported only then.
  NUVISiSectionResult_var empty = NewResult(NewPlane("E").get());
  Start({empty.get()});
  Answer((root_ / "empty.stp").string(), "*.stp");
  EXPECT_FALSE(fs::exists(root_ / "empty.stp"));
  EXPECT_NE(Messages("Error").find("nothing to export"), std::string::npos) << Messages("Error");
}

}  // namespace
