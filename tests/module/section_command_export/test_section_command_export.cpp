// The section command's exports driven as a user drives them: the editor's export buttons, the
// file dialog's controls, the open dialog's list, a picked part.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVDlgOpenExportedSection.h"
#include "NUVDocument.h"
#include "NUVDrawingModeler.h"
#include "NUVFrmLayout.h"
#include "NUVMathAxis.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVPrdWorkModeServices.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "NUVZEBWindow.h"
#include "nuv/raster/image.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;
namespace fs = std::filesystem;

// Each test starts with a section command running on a document that holds one part product, and
// acts on it by pressing controls named "dialog/control" through NUVDlgDriver. What came of it is
// read from outside: files on disk, the number of open documents, the messages shown, the
// remembered folder and the command's state. SetUp and TearDown frame this in a fixed order, since
// the current editor, the selection and the shown messages are shared by the whole process.
class SectionExportTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    editor_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(editor_);
    // Messages and selection left by an earlier test would otherwise show up in Messages() or be
    // taken for a pick.
    NUVDlgNotify::ClearShownMessages();
    NUVGetCSO().Empty();
    product_ = NewPartProduct("Tetra", NUVMathPoint(0, 0, 0), 10);
    // The hook runs when the product exists but the command does not, so a derived fixture can
    // change what the command will find at its start.
    BeforeStart();
    cmd_ = dynamic_cast<NUVSiLaSectionCommand*>(
        NUVCreateCommandByName("NUVSiLaSectionCommand", nullptr));
    ASSERT_NE(cmd_, nullptr);
    // This reference keeps the command object alive after OK or Cancel has ended it, so that tests
    // may still call IsEnded() through cmd_.
    watch_ = NUVVar<NUVSiLaSectionCommand>(cmd_);
    ASSERT_EQ(cmd_->Start(), S_OK);
    ASSERT_TRUE(cmd_->GetResult());
  }
  void TearDown() override {
    NUVGetCSO().Empty();
    // GetRunning() is asked anew on each pass, so the loop ends only because a command asked to go
    // is no longer reported as running.
    while (NUVSiLaSectionCommand* c = NUVSiLaSectionCommand::GetRunning())
      c->RequestDelayedDestruction();
    watch_ = nullptr;
    // The current editor is reset before the reference to it is released, so the global never
    // points to an editor that is gone.
    NUVFrmEditor::SetCurrentEditor(nullptr);
    editor_->Release();
    CurrentSectionPlane = nullptr;
    CurrentSectionResult = nullptr;
    SectionTest::TearDown();
  }
  virtual void BeforeStart() {}
  // The ASSERT leaves only this helper: a failed step marks the test as failed, but the calling
  // test goes on with its next line.
  static void Ok(HRESULT hr) { ASSERT_EQ(hr, S_OK) << NUVDlgDriver::GetLastError(); }
  // Opens the section's export as a document of the kind ("Part" or "Drawing").
  static void OpenExportAs(const char* kind) {
    Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/OpenExport"));
    Ok(NUVDlgDriver::SetValue("DlgOpenSection/TypeDocMList", kind, 1));
    Ok(NUVDlgDriver::Press("DlgOpenSection/OK"));
  }
  // Joins the texts of one kind, each followed by a line break, so "" means that no message of
  // that kind was shown; even a message without text would leave a line break.
  std::string Messages(const char* kind) {
    std::string all;
    for (const auto& m : NUVDlgNotify::GetShownMessages())
      if (m.kind == kind) all += m.text + "\n";
    return all;
  }
  std::string LastPathUsed() {
    NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
    NUVString v;
    return repo && SUCCEEDED(repo->ReadSetting("LastPathUsed", &v, 1)) ? v.str() : "<none>";
  }
  // Tests compare this count with one taken earlier, so the documents that the fixture itself has
  // open do not matter.
  int OpenDocuments() {
    NUVListPtr<NUVDocument> docs;
    NUVDocumentServices::ListOpenDocuments(docs);
    return docs.Size();
  }
  void Publish(const std::string& name, const char* filter) {
    // This button toggles the box, so Publish expects it to be hidden when called; the file name
    // and filter must be set before OK starts the export.
    Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/PublishSection"));
    Ok(NUVDlgDriver::SetValue("PublishPanel/FileName", name.c_str(), 1));
    Ok(NUVDlgDriver::SetValue("PublishPanel/FileType", filter, 1));
    Ok(NUVDlgDriver::Press("PublishPanel/OK"));
  }

  NUVFrmEditor* editor_ = nullptr;
  NUVIProduct_var product_;
  NUVSiLaSectionCommand* cmd_ = nullptr;
  NUVVar<NUVSiLaSectionCommand> watch_;
};

TEST_F(SectionExportTest, PublishSectionShowsThenHidesTheBox) {
  NUVIFmuDialogBox* box = cmd_->GetPublishBox();
  ASSERT_NE(box, nullptr);
  // The box already exists, hidden, once the command has started; the same button then shows it
  // and hides it in turn.
  EXPECT_EQ(box->GetVisibility(), NUVDlgHide);
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/PublishSection"));
  EXPECT_EQ(box->GetVisibility(), NUVDlgShow);
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/PublishSection"));
  EXPECT_EQ(box->GetVisibility(), NUVDlgHide);
  // Cancel hides it too, and the command goes on.
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/PublishSection"));
  Ok(NUVDlgDriver::Press("PublishPanel/Cancel"));
  EXPECT_EQ(box->GetVisibility(), NUVDlgHide);
  EXPECT_FALSE(cmd_->IsEnded());
}

// A drawing written as DXF at full size; the command and its section go on; the folder is
// remembered.
TEST_F(SectionExportTest, ExportThroughTheBoxWritesTheFileAndKeepsTheSection) {
  // The folder has to exist beforehand: an export into missing folders fails, as the test of
  // failed exports shows.
  fs::create_directories(root_ / "out");
  const int before = OpenDocuments();
  // The name is given without an extension; the filter "*.dxf" supplies it, so "cut" becomes
  // "cut.dxf".
  Publish((root_ / "out" / "cut").string(), "*.dxf");
  const fs::path file = root_ / "out" / "cut.dxf";
  ASSERT_TRUE(fs::exists(file)) << Messages("Error");
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  // LWPOLYLINE is the DXF entity for a lightweight polyline, so finding it shows that outlines
  // were written and not just a file header.
  EXPECT_NE(text.str().find("LWPOLYLINE"), std::string::npos);
  EXPECT_EQ(cmd_->GetPublishBox()->GetVisibility(), NUVDlgHide);
  EXPECT_EQ(LastPathUsed(), (root_ / "out").string());
  // An unchanged count shows that the export leaves no document of its own open.
  EXPECT_EQ(OpenDocuments(), before);
  EXPECT_FALSE(cmd_->IsEnded());
  EXPECT_EQ(Messages("Error"), "");
  // The folder is offered again the next time.
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/PublishSection"));
  EXPECT_EQ(cmd_->GetPublishBox()->GetFolder().str(), (root_ / "out").string());
  Ok(NUVDlgDriver::Press("PublishPanel/Cancel"));
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"));
  EXPECT_TRUE(cmd_->IsEnded());
}

// A failed export is told, in either export kind; no file, no document, no folder remembered.
TEST_F(SectionExportTest, FailedExportsAreToldAndRememberNoFolder) {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository", 0, 1);
  ASSERT_NE(repo, nullptr);
  const int before = OpenDocuments();
  for (int kind : {1, 0}) {
    ASSERT_EQ(repo->WriteSetting("SectionExportType", kind), S_OK);
    for (const char* filter : {"*.stp", "*.dwg"}) {
      // Cleared on each pass, so that every failure has to show its own error and cannot pass on
      // the previous one's.
      NUVDlgNotify::ClearShownMessages();
      // Drops the leading "*.": "*.stp" gives "stp" and "*.dwg" gives "dwg".
      const std::string ext = std::string(filter).substr(2);
      const bool refused = ext == "dwg";
      // The two targets fail for different reasons: the DWG file is refused although its folder
      // exists, while the STEP file names folders that were never created.
      const fs::path target = refused ? root_ / "cut.dwg" : root_ / "no" / "such" / "cut.stp";
      Publish(target.string(), filter);
      EXPECT_FALSE(fs::exists(target));
      EXPECT_NE(Messages("Error"), "") << kind << " " << filter;
      EXPECT_EQ(LastPathUsed(), "<none>");
      EXPECT_EQ(OpenDocuments(), before);
      EXPECT_FALSE(cmd_->IsEnded());
    }
  }
  // The loop ends with the setting at 0, so 1 is put back for whatever reads it next.
  repo->WriteSetting("SectionExportType", 1);
}

TEST_F(SectionExportTest, OpenExportOpensTheSectionAsADrawing) {
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/OpenExport"));
  ASSERT_NE(NUVDlgDriver::Find("DlgOpenSection"), nullptr);
  Ok(NUVDlgDriver::SetValue("DlgOpenSection/TypeDocMList", "Drawing", 1));
  Ok(NUVDlgDriver::Press("DlgOpenSection/OK"));
  EXPECT_EQ(NUVDlgDriver::Find("DlgOpenSection"), nullptr);
  NUVDocument* opened = NUVDlgOpenExportedSection::GetLastOpened();
  ASSERT_NE(opened, nullptr);
  NUVDrwDrawing* drawing = NUVDrawingModeler::GetDrawing(opened);
  ASSERT_NE(drawing, nullptr);
  // The section arrives as exactly one view on the first sheet; the size is asserted before
  // views[0] is read.
  ASSERT_EQ(drawing->sheets[0].views.size(), 1u);
  EXPECT_FALSE(drawing->sheets[0].views[0].polylines.empty());
  NUVDocumentServices::Remove(opened);
}

// The opened section comes up in a window of its own that shows it; its close box closes the
// document.
TEST_F(SectionExportTest, OpenedSectionShowsInItsOwnWindow) {
  for (const char* kind : {"Part", "Drawing"}) {
    SCOPED_TRACE(kind);
    const int documents = OpenDocuments();
    const std::size_t windows = NUVZEBWindow::GetWindows().size();
    OpenExportAs(kind);
    NUVDocument* opened = NUVDlgOpenExportedSection::GetLastOpened();
    ASSERT_NE(opened, nullptr) << Messages("Error");
    EXPECT_EQ(OpenDocuments(), documents + 1);
    ASSERT_EQ(NUVZEBWindow::GetWindows().size(), windows + 1);
    // Held by reference, so that IsDeleted() can still be asked once the close box has done its
    // work.
    NUVVar<NUVZEBWindow> window(NUVZEBWindow::GetWindows().back());
    EXPECT_EQ(window->GetVisibility(), NUVDlgShow);
    EXPECT_EQ(window->GetEditor()->GetDocument(), opened);
    ASSERT_NE(window->GetViewer(), nullptr);
    nuv::raster::Image picture;
    ASSERT_EQ(window->GetViewer()->RenderImage(picture), S_OK);
    int drawn = 0;
    // Counts pixels whose three channels add up to less than 600. White (765) or a light grey of
    // 240 each (720) is not counted, while pure red (255) is, so a light, empty background leaves
    // the count at 0.
    for (const auto& px : picture.pixels) drawn += int(px.r) + px.g + px.b < 3 * 200;
    EXPECT_GT(drawn, 200) << "the window shows nothing of the section";
    window->PressCloseBox();
    EXPECT_TRUE(window->IsDeleted());
    // Back at the starting count, which also lets the second kind begin from the same state as the
    // first.
    EXPECT_EQ(OpenDocuments(), documents);
  }
  EXPECT_EQ(Messages("Error"), "");
}

// The part's window faces the section's plane, whether the part holds its sketches or the
// section's fitted wires ("SectionExportType" 0).
TEST_F(SectionExportTest, OpenedPartWindowFacesTheSectionPlane) {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository", 0, 1);
  ASSERT_NE(repo, nullptr);
  // The plane is reached through the command's result, whose father it is.
  NUVISiSectionPlane_var plane = cmd_->GetResult()->GetFather();
  ASSERT_TRUE(plane);
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  const NUVMathVector normal = axis->GetThirdDirection();
  for (int kind : {1, 0}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(repo->WriteSetting("SectionExportType", kind), S_OK);
    OpenExportAs("Part");
    NUVDocument* opened = NUVDlgOpenExportedSection::GetLastOpened();
    ASSERT_NE(opened, nullptr) << Messages("Error");
    ASSERT_FALSE(NUVZEBWindow::GetWindows().empty());
    NUVViewer* viewer = NUVZEBWindow::GetWindows().back()->GetViewer();
    ASSERT_NE(viewer, nullptr);
    const NUVMathVector sight = viewer->GetMain3DViewpoint()->GetSightDirection();
    // Dividing the dot product by the sight's length gives the cosine of the angle between them,
    // given a normal of length 1. The absolute value accepts a view from either side: sight
    // (0,0,-2) with normal (0,0,1) gives 2 / 2 = 1. The tolerance allows a tilt of about 0.0014
    // radians.
    EXPECT_NEAR(std::abs(sight * normal) / sight.Norm(), 1.0, 1e-6);
    // Removing the document also deletes its window, so back() on the next pass is the window of
    // the next export.
    NUVDocumentServices::Remove(opened);
  }
  repo->WriteSetting("SectionExportType", 1);
}

// Removing the opened document takes its window with it.
TEST_F(SectionExportTest, RemovingTheOpenedDocumentDeletesItsWindow) {
  OpenExportAs("Part");
  NUVDocument* opened = NUVDlgOpenExportedSection::GetLastOpened();
  ASSERT_NE(opened, nullptr) << Messages("Error");
  ASSERT_FALSE(NUVZEBWindow::GetWindows().empty());
  // The reference must be taken before the removal, as the window is asked afterwards whether it
  // was deleted.
  NUVVar<NUVZEBWindow> window(NUVZEBWindow::GetWindows().back());
  ASSERT_EQ(NUVDocumentServices::Remove(opened), S_OK);
  EXPECT_TRUE(window->IsDeleted());
}

// The dialog outlives the section it was opened for: its OK then tells that nothing is left.
TEST_F(SectionExportTest, OpenDialogWhoseSectionWasGivenUpOpensNothing) {
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/OpenExport"));
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/Cancel"));
  // Cancel ends the command but leaves the open dialog standing, which is why its list and OK can
  // still be driven below.
  ASSERT_TRUE(cmd_->IsEnded());
  const int before = OpenDocuments();
  Ok(NUVDlgDriver::SetValue("DlgOpenSection/TypeDocMList", "Part", 1));
  Ok(NUVDlgDriver::Press("DlgOpenSection/OK"));
  EXPECT_EQ(NUVDlgDriver::Find("DlgOpenSection"), nullptr);
  EXPECT_EQ(OpenDocuments(), before);
  EXPECT_NE(Messages("Error").find("nothing to export"), std::string::npos) << Messages("Error");
}

// Neither OK without a chosen line nor the close box counts as a failure: the dialog goes away,
// nothing opens and no error is shown.
TEST_F(SectionExportTest, OpenDialogWithoutChoiceOrClosedOpensNothing) {
  const int before = OpenDocuments();
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/OpenExport"));
  Ok(NUVDlgDriver::Press("DlgOpenSection/OK"));  // no line chosen
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/OpenExport"));
  Ok(NUVDlgDriver::CloseWindow("DlgOpenSection"));
  EXPECT_EQ(NUVDlgDriver::Find("DlgOpenSection"), nullptr);
  EXPECT_EQ(OpenDocuments(), before);
  EXPECT_EQ(Messages("Error"), "");
}

// The product is loaded for viewing only before the section starts.
class SectionExportViewingTest : public SectionExportTest {
 protected:
  void BeforeStart() override {
    ASSERT_EQ(NUVPrdWorkModeServices::SetWorkMode(product_.get(), "VisuMode"), S_OK);
  }
};

// A part loaded for viewing only: a warning; acknowledging it keeps the command and its section.
TEST_F(SectionExportViewingTest, PartInViewingModeWarnsAndKeepsTheSection) {
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/ExportInExistingPart"));
  ASSERT_NE(cmd_->GetCurrentState(), nullptr);
  // The button only puts the command into a waiting state; the export is tried when a selection is
  // offered.
  EXPECT_EQ(cmd_->GetCurrentState()->GetName().str(), "ExportInExistingPartState");
  NUVGetCSO().AddElement(product_.get());
  // Putting the product into the selection is followed by this call, which has the command take
  // the pick up; it then returns to "state0" with the selection emptied.
  cmd_->OfferSelection();
  EXPECT_NE(Messages("Warning"), "");
  EXPECT_EQ(NUVGetCSO().GetSize(), 0);
  EXPECT_FALSE(cmd_->IsEnded());
  EXPECT_EQ(cmd_->GetCurrentState()->GetName().str(), "state0");
  ASSERT_TRUE(cmd_->GetResult());
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"));
  EXPECT_TRUE(cmd_->IsEnded());
  NUVListValNUVBaseUnknown_var results;
  // One result is still listed after OK, so the warning did not cost the user the section.
  Factory()->ListSectionResults(results);
  EXPECT_EQ(results.Size(), 1);
}

// A part of the review document is not a part document: told, nothing exported, back in state0.
TEST_F(SectionExportTest, PartOutsideAPartDocumentIsTold) {
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/ExportInExistingPart"));
  NUVGetCSO().AddElement(product_.get());
  cmd_->OfferSelection();
  EXPECT_NE(Messages("Information").find("not in a part document"), std::string::npos)
      << Messages("Information");
  EXPECT_EQ(cmd_->GetCurrentState()->GetName().str(), "state0");
}

// The picked object leaves the selection with the pick: the next "ExportInExistingPart" waits
// for a new pick instead of taking the old one again.
TEST_F(SectionExportTest, PickIsUsedUpByTheExport) {
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/ExportInExistingPart"));
  NUVGetCSO().AddElement(product_.get());
  cmd_->OfferSelection();
  ASSERT_EQ(cmd_->GetCurrentState()->GetName().str(), "state0");
  EXPECT_EQ(NUVGetCSO().GetSize(), 0);
  // The text is saved before the second press. Had the old pick been taken again, another message
  // would have been added and the comparison at the end would fail.
  const std::string told = Messages("Information");
  Ok(NUVDlgDriver::Press("NUVSiLaSectionEditor/ExportInExistingPart"));
  ASSERT_NE(cmd_->GetCurrentState(), nullptr);
  EXPECT_EQ(cmd_->GetCurrentState()->GetName().str(), "ExportInExistingPartState");
  EXPECT_EQ(Messages("Information"), told);
}

}  // namespace
