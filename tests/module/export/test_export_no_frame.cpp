// A program without the application frame: no file dialog can be made, so the export command
// ends at the first result picked, telling why, and exports nothing; the section command goes on
// without its publish box.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../section_model/section_fixture.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVMRUManager.h"
#include "NUVMathAxis.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionResult_ExportToPartCmd.h"
#include "NUVStateCommand.h"

namespace {

using nuv_test::SectionTest;

// Drives the command by hand through the shared selection: start with nothing picked, add a
// result, offer it, then check the message, the documents, the recent files and the disk. The
// result gets a real contour first, so an empty result can't be the reason that nothing is
// exported.
TEST_F(SectionTest, ExportWithoutAFileDialogEndsAtTheFirstPickAndTellsWhy) {
  // Precondition of the whole test: with a frame present, the failure expected below would not be
  // the one under test.
  ASSERT_EQ(NUVApplicationFrame::GetFrame(), nullptr);
  NUVISiSectionPlane_var plane = NewPlane("A");
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  const NUVMathPoint o = axis->GetOrigin();
  const NUVMathVector u = axis->GetFirstDirection(), v = axis->GetSecondDirection();
  NUVISiSectionResult_var result = NewResult(plane.get());
  ASSERT_EQ(result->AllocateContours(1), S_OK);
  // Corners run round a square of side 10 from the plane's origin, along its first and then its
  // second direction.
  const NUVMathPoint corners[4] = {o, o + u * 10.0, o + u * 10.0 + v * 10.0, o + v * 10.0};
  double* xyz = new double[15];
  for (int i = 0; i < 5; ++i) {
    // The index wraps, so i = 4 takes corner 0 again and fills xyz[12] to xyz[14]. That repeated
    // point closes the chain, giving 5 points and the 15 coordinates passed below.
    const NUVMathPoint& p = corners[i % 4];
    xyz[3 * i] = p.x, xyz[3 * i + 1] = p.y, xyz[3 * i + 2] = p.z;
  }
  ASSERT_EQ(
      result->SetContour(0, 1, nullptr, xyz, 15, new int[1]{5}, 1, 200, 10, 10, 0, nullptr, 0),
      S_OK);

  // Selection, shown messages and recent files are shared by the whole process. They are emptied
  // so that the counts below come from this command alone.
  NUVGetCSO().Empty();
  NUVDlgNotify::ClearShownMessages();
  NUVMRUManager::GetMRUManager()->Clear();
  NUVListPtr<NUVDocument> before;
  NUVDocumentServices::ListOpenDocuments(before);

  // The cast gives null for a command of another type as well as for none, so one assertion covers
  // both.
  auto* made = dynamic_cast<NUVSiLaSectionResult_ExportToPartCmd*>(
      NUVCreateCommandByName("NUVSiLaSectionResult_ExportToPartCmd", nullptr));
  ASSERT_NE(made, nullptr);
  NUVVar<NUVSiLaSectionResult_ExportToPartCmd> command(made);
  EXPECT_EQ(command->GetPublishBox(), nullptr);
  ASSERT_EQ(command->Start(), S_OK);
  EXPECT_FALSE(command->IsEnded()) << "nothing picked yet";
  EXPECT_TRUE(NUVDlgNotify::GetShownMessages().empty());

  // The result must be in the selection before the offer, since the offer carries no argument.
  NUVGetCSO().AddElement(result.get());
  command->OfferSelection();
  EXPECT_TRUE(command->IsEnded());
  // Asserted rather than expected, because the next lines index element 0.
  ASSERT_EQ(NUVDlgNotify::GetShownMessages().size(), 1u);
  EXPECT_EQ(NUVDlgNotify::GetShownMessages()[0].kind, "Error");
  EXPECT_NE(NUVDlgNotify::GetShownMessages()[0].text.find("file dialog could not be opened"),
            std::string::npos)
      << NUVDlgNotify::GetShownMessages()[0].text;
  EXPECT_EQ(command->GetSelectedResults().Size(), 0);
  NUVListPtr<NUVDocument> after;
  NUVDocumentServices::ListOpenDocuments(after);
  EXPECT_EQ(after.Size(), before.Size());
  EXPECT_TRUE(NUVMRUManager::GetMRUManager()->GetMRUList().empty());
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_))
    EXPECT_NE(e.path().extension(), ".NUVPart") << e.path();
  // A later selection reaches no command.
  NUVGetCSO().Empty();
  // The same result is offered again: a command still listening would raise the message count to
  // 2.
  NUVGetCSO().AddElement(result.get());
  command->OfferSelection();
  EXPECT_EQ(NUVDlgNotify::GetShownMessages().size(), 1u);
  NUVGetCSO().Empty();
}

// The section command has no publish box either: its "PublishSection" does nothing, and the
// command and its section go on to OK.
TEST_F(SectionTest, SectionCommandWithoutAPublishBoxKeepsItsSection) {
  ASSERT_EQ(NUVApplicationFrame::GetFrame(), nullptr);
  auto editor = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(doc_));
  NUVFrmEditor::SetCurrentEditor(editor.get());
  NUVGetCSO().Empty();
  NUVDlgNotify::ClearShownMessages();
  NewPartProduct("Tetra", NUVMathPoint(0, 0, 0), 10);
  auto* made = dynamic_cast<NUVSiLaSectionCommand*>(
      NUVCreateCommandByName("NUVSiLaSectionCommand", nullptr));
  ASSERT_NE(made, nullptr);
  NUVVar<NUVSiLaSectionCommand> command(made);
  ASSERT_EQ(command->Start(), S_OK);
  EXPECT_EQ(command->GetPublishBox(), nullptr);
  // The press itself must succeed; that it had no effect is seen from the missing panel and the
  // command still running.
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/PublishSection"), S_OK)
      << NUVDlgDriver::GetLastError();
  EXPECT_EQ(NUVDlgDriver::Find("PublishPanel"), nullptr);
  EXPECT_FALSE(command->IsEnded());
  ASSERT_EQ(NUVDlgDriver::Press("NUVSiLaSectionEditor/OK"), S_OK) << NUVDlgDriver::GetLastError();
  EXPECT_TRUE(command->IsEnded());
  EXPECT_TRUE(NUVDlgNotify::GetShownMessages().empty());
  // Exactly one result must remain after OK, so the earlier press neither dropped the section nor
  // added another.
  NUVListValNUVBaseUnknown_var results;
  Factory()->ListSectionResults(results);
  EXPECT_EQ(results.Size(), 1);
  // These globals outlive the test, so they are reset before the local editor and command go out
  // of scope.
  NUVFrmEditor::SetCurrentEditor(nullptr);
  CurrentSectionPlane = nullptr;
  CurrentSectionResult = nullptr;
}

}  // namespace
