// The section window on a real result: opening, grid, viewpoints, lock, context menu, life
// cycle and printing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "NUV3DViewpointEditor.h"
#include "NUVApplicationFrame.h"
#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVDlgDriver.h"
#include "NUVFrmLayout.h"
#include "NUVPrint.h"
#include "NUVSiLaGrid.h"
#include "NUVSiLaGridEditor.h"
#include "NUVSiLaGridRep.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "nuv/raster/canvas.h"
#include "visu_fixture.h"

namespace {

using nuv_visu_test::VisuTest;

class TextCacheEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { nuv::raster::ReleaseTextCaches(); }
};
const auto* const kTextEnv = ::testing::AddGlobalTestEnvironment(new TextCacheEnvironment);

class WindowTest : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    layout_ = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
    layout_->SetCurrent();
    editor_ = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(doc_));
    NUVFrmEditor::SetCurrentEditor(editor_.get());
    main_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main3D", 800, 600));
    main_->SetBackgroundColor(1, 1, 1);
    mainWindow_ = NUVVar<NUVFrmNavigGraphicWindow>::Adopt(
        new NUVFrmNavigGraphicWindow("MainWindow", editor_.get()));
    mainWindow_->SetViewer(main_.get());
    layout_->AddWindow(mainWindow_.get());
    receiver_ = NUVVar<NUVCommand>::Adopt(new NUVCommand("Receiver"));
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    plane_->SetHeight(400, 0);
    plane_->SetWidth(300, 0);
    Place(plane_.get(), NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0));
    result_ = ResultOf(plane_.get());
    ASSERT_TRUE(result_);
    nuv_visu_test::Record r;
    r.polylines = {nuv_visu_test::Square(-50, -50, 100)};
    SetRecords(result_.get(), {r});
  }
  void TearDown() override {
    {
      NUVEventScope event;
      for (NUVZEBWindow* w : std::vector<NUVZEBWindow*>(NUVZEBWindow::GetWindows()))
        w->DeleteWindow();
    }
    result_ = nullptr;
    plane_ = nullptr;
    NUVFrmEditor::SetCurrentEditor(nullptr);
    mainWindow_ = nullptr;
    main_ = nullptr;
    layout_ = nullptr;
    editor_ = nullptr;
    receiver_ = nullptr;
    VisuTest::TearDown();
  }
  NUVSiLaSectionViewer* Open() {
    EXPECT_EQ(result_->OpenViewer(receiver_.get()), S_OK);
    return result_->GetViewer();
  }

  NUVVar<NUVFrmLayout> layout_;
  NUVVar<NUVFrmEditor> editor_;
  NUVVar<NUV3DViewer> main_;
  NUVVar<NUVFrmNavigGraphicWindow> mainWindow_;
  NUVVar<NUVCommand> receiver_;
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
};

TEST_F(WindowTest, OpensOnceLockedAndPerpendicularToThePlane) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(result_->OpenViewer(receiver_.get()), S_FALSE);
  EXPECT_EQ(NUVZEBWindow::GetWindows().size(), 1u);
  EXPECT_EQ(result_->GetResultMode3(), 1);
  EXPECT_EQ(w->IsLocked(), 1);
  ASSERT_NE(w->GetLockedEditor(), nullptr);
  EXPECT_EQ(w->GetViewer()->GetViewpointEditor(), w->GetLockedEditor());
  const NUVMathVector s = w->GetViewer()->GetMain3DViewpoint()->GetSightDirection();
  EXPECT_NEAR(std::abs(s.z), 1.0, 1e-9);
  // A rotation gesture does not turn the locked view; a pan moves it.
  w->GetViewer()->Navigate(3, 80, 40);
  EXPECT_NEAR(std::abs(w->GetViewer()->GetMain3DViewpoint()->GetSightDirection().z), 1.0, 1e-9);
}

TEST_F(WindowTest, ShowsTheGridWithLabelsAndAxes) {
  NUVSiLaSectionViewer* w = Open();
  ASSERT_NE(w, nullptr);
  w->DisplayGrid(1);
  w->DisplayPlaneAxes();
  ASSERT_NE(w->GetGrid(), nullptr);
  w->GetViewer()->SetBackgroundColor(1, 1, 1);
  w->GetViewer()->SetDefaultLineColor(0, 0, 0);
  w->Reframe();
  const std::string png = (std::filesystem::temp_directory_path() / "nuv_window_test.png").string();
  ASSERT_EQ(w->GetViewer()->WritePNG(png), S_OK);
}

}  // namespace
