// The file dialog answered through its controls, the selector list, the recent files and the
// file services.
#include <gtest/gtest.h>

#include <algorithm>

#include "NUVApplicationFrame.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVDlgSelectorList.h"
#include "NUVFmuServices.h"
#include "NUVIFmuDialogBox.h"
#include "NUVMRUManager.h"

namespace {

// Releases the application frame when the test's scope ends, also after a failed ASSERT, which
// returns early.
struct Frame {
  Frame() : frame(new NUVApplicationFrame("test")) {}
  ~Frame() { frame->Release(); }
  NUVApplicationFrame* frame;
};

// Makes a file dialog box with two file types. names and filters are parallel arrays, and the
// first filter starts as the current one. The caller has to release the box.
NUVIFmuDialogBox* NewBox(NUVApplicationFrame* frame) {
  NUVIFmuDialogBox* box = NUVFileMenuMethods::CreateCurrentDocEnvDialogBox(frame, "Box", 0);
  const NUVUnicodeString names[2] = {"NUVPart", "dxf"}, filters[2] = {"*.NUVPart", "*.dxf"};
  box->SetFileTypes(names, filters, 2);
  return box;
}

TEST(FileDialog, AnsweredThroughItsControls) {
  Frame f;
  NUVIFmuDialogBox* box = NewBox(f.frame);
  ASSERT_NE(box, nullptr);
  NUVDlgDialog* dialog = box->GetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->GetKindName(), "FileDialog");
  EXPECT_EQ(box->GetVisibility(), NUVDlgHide);
  box->SetVisibility(NUVDlgShow);
  EXPECT_TRUE(dialog->IsShown());
  box->SetDefaultFileName("Cut_1");
  EXPECT_EQ(box->GetCurrentFilter(), "*.NUVPart");
  // The start folder is set for no particular box, so it would outlast this one; the test puts it
  // back to empty at the end.
  NUVFileMenuMethods::SetStartFolder("/start");
  struct Case {
    const char* folder;
    const char* name;
    const char* path;
    const char* folderAfter;
  };
  // An empty folder falls back to the start folder, and a relative name is joined to the folder as
  // typed, with no extension added from the filter. An absolute name wins over the folder, which
  // then reads /abs. An empty name gives an empty path but keeps the folder. The loop sets both
  // fields for each row, so no row depends on the one before.
  const Case cases[] = {{"", "Cut_1", "/start/Cut_1", "/start"},
                        {"/work/out", "cut.dxf", "/work/out/cut.dxf", "/work/out"},
                        {"/work/out", "/abs/x.NUVPart", "/abs/x.NUVPart", "/abs"},
                        {"/work/out", "", "", "/work/out"}};
  for (const Case& c : cases) {
    ASSERT_EQ(NUVDlgDriver::SetValue("Box/Folder", c.folder, 1), S_OK);
    ASSERT_EQ(NUVDlgDriver::SetValue("Box/FileName", c.name, 1), S_OK);
    EXPECT_EQ(box->GetChosenPath().str(), c.path) << c.name;
    EXPECT_EQ(box->GetFolder().str(), c.folderAfter) << c.name;
  }
  ASSERT_EQ(NUVDlgDriver::SetValue("Box/FileType", "*.dxf", 1), S_OK);
  EXPECT_EQ(box->GetCurrentFilter(), "*.dxf");
  EXPECT_EQ(NUVDlgDriver::SetValue("Box/FileType", "*.txt", 1), E_INVALIDARG);
  EXPECT_EQ(box->SetCurrentFilter("*.NUVPart"), S_OK);
  EXPECT_EQ(box->GetCurrentFilter(), "*.NUVPart");
  EXPECT_EQ(box->SetCurrentFilter("*.stp"), E_INVALIDARG);
  NUVFileMenuMethods::SetStartFolder("");
  box->Release();
  // The dialog goes with its box.
  EXPECT_EQ(NUVDlgDriver::Find("Box"), nullptr);
}

TEST(SelectorList, SelectsByIndexAndByText) {
  auto* top = new NUVDlgDialog(nullptr, "Lists", NUVDlgBtnOK);
  auto* list = new NUVDlgSelectorList(top, "L");
  const NUVUnicodeString lines[3] = {"Part", "Drawing", "Part"};
  list->SetLine(lines, 3);
  EXPECT_EQ(list->GetLineCount(), 3);
  EXPECT_EQ(list->GetSelectCount(), 0);
  const int rows[3] = {2, 0, 7};
  // Row 7 does not exist and is dropped; the other two come back in ascending order, although 2
  // was given before 0.
  list->SetSelect(rows, 3);
  int got[4] = {-1, -1, -1, -1};
  EXPECT_EQ(list->GetSelect(got, 4), 2);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 2);
  // Selecting by text replaces the earlier selection instead of adding to it.
  ASSERT_EQ(NUVDlgDriver::SetValue("Lists/L", "Drawing", 1), S_OK);
  EXPECT_EQ(list->GetSelectCount(), 1);
  EXPECT_EQ(list->GetSelect(got, 1), 1);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(list->GetLine(5).str(), "");
  list->ClearLine();
  EXPECT_EQ(list->GetSelectCount(), 0);
  top->Release();
}

TEST(RecentFiles, MostRecentFirstWithoutRepeatsAndBounded) {
  NUVMRUManager* m = NUVMRUManager::GetMRUManager();
  m->Clear();
  m->SetMRU("");
  EXPECT_TRUE(m->GetMRUList().empty());
  // Twelve different names are used to fill the list, so the size check below holds only while
  // GetMaxSize is at most 12. Adding f5 again then moves it to the front without a second entry
  // and pushes f11, the last one added, to second place.
  for (int i = 0; i < 12; ++i) m->SetMRU(NUVUnicodeString(("f" + std::to_string(i)).c_str()));
  m->SetMRU("f5");
  ASSERT_EQ(int(m->GetMRUList().size()), m->GetMaxSize());
  EXPECT_EQ(m->GetMRUList()[0], "f5");
  EXPECT_EQ(m->GetMRUList()[1], "f11");
  EXPECT_EQ(std::count(m->GetMRUList().begin(), m->GetMRUList().end(), "f5"), 1);
  m->Clear();
}

TEST(FileServices, ExtensionFromFilter) {
  // The extension comes from the first pattern, so "*.stp;*.step" gives "stp". A pattern without a
  // dot, or with a star after it, gives an empty one.
  const std::pair<const char*, const char*> cases[] = {
      {"*.dxf", "dxf"}, {"*.NUVPart", "NUVPart"}, {"*.stp;*.step", "stp"}, {"*", ""}, {"", ""},
      {"*.*", ""}};
  for (const auto& [filter, ext] : cases)
    EXPECT_EQ(NUVFmuServices::GetExtensionFromFilter(filter).str(), ext) << filter;
}

}  // namespace
