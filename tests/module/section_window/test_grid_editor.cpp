// The grid editor driven by name: typed steps, arrows, defaults, radio buttons, OK and Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NUVDlgControls.h"
#include "NUVDlgDialog.h"
#include "NUVDlgDriver.h"
#include "NUVSiLaGrid.h"
#include "NUVSiLaGridEditor.h"
#include "NUVSiLaGridRep.h"

namespace fs = std::filesystem;

namespace {

// Stands in as the grid's owning command; the callback set in Make counts modify notifications in
// notes.
struct Father : NUVCommand {
  Father() : NUVCommand("GridFather") {}
  int notes = 0;
};

// Keeps one host dialog and one father per test, while a test may make several grids in turn. Each
// grid must be given up, and grid_ cleared, before the next Make.
class GridEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "nuv_grid_editor_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("NUV_SETTINGS_DIR", dir_.c_str(), 1);
    host_ = new NUVDlgDialog(nullptr, "Host");
    father_ = new Father();
  }
  void TearDown() override {
    {
      // The inner braces end the event scope before the host and the father, on which the grid was
      // built, are released.
      NUVEventScope event;
      if (grid_) grid_->RequestDelayedDestruction();
    }
    host_->Release();
    father_->Release();
    fs::remove_all(dir_);
  }
  void Make(float e1, float e2, float step = 100) {
    grid_ = new NUVSiLaGrid(host_, father_, e1, e2, step, step, 0, nullptr);
    // The father outlives the grids of a table test, so notes keeps adding up; tests compare it
    // with a value taken earlier instead of expecting a fixed count.
    father_->AddAnalyseNotificationCB(
        grid_, grid_->GetGridModifyNotification(),
        [this](NUVBaseUnknown*, NUVNotification*, void*) { ++father_->notes; });
    ASSERT_NE(grid_->BuildGridEditor(), nullptr);
    // Asking again while the editor is open must return the same one, not build a second.
    EXPECT_EQ(grid_->BuildGridEditor(), grid_->GetGridEditor());
  }
  // Writes into the folder that NUV_SETTINGS_DIR names. The test that needs another unit calls it
  // before Make.
  void Unit(const char* unit) {
    std::ofstream(dir_ / "Units.toml") << "LENGTH = \"" << unit << "\"\n";
  }
  // Reads the step from the rep, while Text1 reads the spinner's text, so a test can tell when the
  // two disagree.
  float Step1() const {
    float a = 0, b = 0;
    grid_->GetGridRep()->GetStepsGrid(a, b);
    return a;
  }
  std::string Text1() const {
    return static_cast<NUVDlgSpinner*>(NUVDlgDriver::Find("Host/GridEditor/FrameSteps/SpinStep1"))
        ->GetText()
        .str();
  }

  fs::path dir_;
  NUVDlgDialog* host_ = nullptr;
  Father* father_ = nullptr;
  NUVSiLaGrid* grid_ = nullptr;
};

const char* const kSpin1 = "Host/GridEditor/FrameSteps/SpinStep1";

TEST_F(GridEditorTest, ArrowsSnapAndClampToTheExtents) {
  struct Case {
    float e1, e2, start;
    int direction;
    std::vector<float> steps;
  };
  // Steps climb through 1, 2.5 and 5 times powers of ten, so 100 goes to 250. The repeated last
  // value in the first two rows is a press at the limit: it still succeeds and leaves the step as
  // it was.
  const Case cases[] = {
      {5000, 3000, 100, +1, {250, 500, 1000, 2500, 5000, 5000}},
      {5000, 3000, 100, -1, {50, 25, 10, 5, 5}},
      {20, 10, 1, -1, {1}},
      {20, 10, 2, -1, {1}},
      {500, 500, 0.3f, +1, {1}},
  };
  for (const Case& c : cases) {
    Make(c.e1, c.e2, c.start);
    for (float expected : c.steps) {
      // Each press starts from the step the previous one left, so the order of the expected values
      // matters.
      ASSERT_EQ(NUVDlgDriver::Spin(kSpin1, c.direction), S_OK) << NUVDlgDriver::GetLastError();
      EXPECT_FLOAT_EQ(Step1(), expected) << c.e1 << " from " << c.start;
    }
    NUVEventScope event;
    grid_->RequestDelayedDestruction();
    // Cleared so that TearDown does not ask for the destruction a second time.
    grid_ = nullptr;
  }
}

TEST_F(GridEditorTest, TypedStepsTable) {
  struct Case {
    float e1;
    const char* typed;
    float step;
    const char* shown;
  };
  // A typed step is limited to the range but not rounded to the arrows' values. NaN has its own
  // row because every ordered comparison with it is false, so a plain range check can let it
  // through; 1e400 is there because it is too large for a double.
  const Case cases[] = {
      {1235, "2000", 1230, "1230.000mm"},  // above M = 1230
      {5000, "137", 137, "137.000mm"},     // read without its symbol, not snapped
      {5000, "137mm", 137, "137.000mm"},
      {5000, "2.5cm", 25, "25.000mm"},  // another unit of the magnitude
      {5000, "abc", 5, "5.000mm"},      // unreadable: 0, raised to m = 5
      {5000, "nan", 5, "5.000mm"},      // no number
      {5000, "inf", 5, "5.000mm"},
      {5000, "1e400", 5, "5.000mm"},
      {5000, "-40", 5, "5.000mm"},
      {8, "7", 7, "7.000mm"},  // M stays 8 below 10
  };
  for (const Case& c : cases) {
    Make(c.e1, c.e1);
    ASSERT_EQ(NUVDlgDriver::SetValue(kSpin1, c.typed, 1), S_OK);
    // Checks both sides: the rep must hold the limited step and the spinner must show that step,
    // not the typed text.
    EXPECT_FLOAT_EQ(Step1(), c.step) << c.typed;
    EXPECT_EQ(Text1(), c.shown) << c.typed;
    NUVEventScope event;
    grid_->RequestDelayedDestruction();
    grid_ = nullptr;
  }
}

TEST_F(GridEditorTest, StepsShowInTheUsersUnitAndTheOtherStepKeepsItsPrecision) {
  Unit("cm");
  Make(5000, 5000, 100);
  grid_->GetGridRep()->SetStepsGrid(100, 33.3333f);
  ASSERT_EQ(NUVDlgDriver::Press("Host/GridEditor/FrameSteps/DefaultSteps"), S_OK);
  EXPECT_EQ(Text1(), "10.000cm");
  // Set again so that the next check does not depend on what the default button did to the second
  // step.
  grid_->GetGridRep()->SetStepsGrid(100, 33.3333f);
  // A number without a symbol is read in the user's unit: 25 means 25 cm, which the rep holds as
  // 250 mm.
  ASSERT_EQ(NUVDlgDriver::SetValue(kSpin1, "25", 1), S_OK);  // 25 cm
  float a = 0, b = 0;
  grid_->GetGridRep()->GetStepsGrid(a, b);
  EXPECT_FLOAT_EQ(a, 250);
  EXPECT_FLOAT_EQ(b, 33.3333f);  // not 33.3 as its text reads
}

TEST_F(GridEditorTest, ARefusedChangeLeavesSpinnerAndRepAgreeing) {
  Make(0, 0, 100);  // no extents: every step is clamped to 0 and refused
  const int before = father_->notes;
  // S_OK only says that the driver delivered the text. The refusal shows in the old step, the
  // restored text and the unchanged notification count.
  ASSERT_EQ(NUVDlgDriver::SetValue(kSpin1, "50", 1), S_OK);
  EXPECT_FLOAT_EQ(Step1(), 100);
  EXPECT_EQ(Text1(), "100.000mm");
  EXPECT_EQ(father_->notes, before);
}

TEST_F(GridEditorTest, CancelRestoresEveryValueAndOkKeepsThem) {
  for (const char* button : {"Cancel", "OK"}) {
    Make(5000, 5000, 100);
    NUVSiLaGridRep* rep = grid_->GetGridRep();
    // Taken before any button is pressed, as the values Cancel has to bring back.
    const int coord = rep->GetCoordMode(), style = rep->GetStyle(), display = rep->GetDisplayMode();
    ASSERT_EQ(NUVDlgDriver::Press("Host/GridEditor/FrameMode/RelMode"), S_OK);
    ASSERT_EQ(NUVDlgDriver::Press("Host/GridEditor/FrameStyle/CrossesStyle"), S_OK);
    ASSERT_EQ(NUVDlgDriver::Press("Host/GridEditor/FrameSteps/FilterVisu"), S_OK);
    ASSERT_EQ(NUVDlgDriver::Spin(kSpin1, 1), S_OK);
    EXPECT_EQ(rep->GetCoordMode(), 1);
    EXPECT_EQ(rep->GetStyle(), 1);
    EXPECT_NE(rep->GetDisplayMode(), display);
    EXPECT_FLOAT_EQ(Step1(), 250);
    // Counted after the four changes, so the later comparison proves that the closing button
    // itself notifies, for Cancel as well as OK.
    const int notes = father_->notes;
    ASSERT_EQ(NUVDlgDriver::Press((std::string("Host/GridEditor/") + button).c_str()), S_OK);
    // The rep is still read below: it belongs to the grid and outlives the editor.
    EXPECT_EQ(grid_->GetGridEditor(), nullptr);  // closed and gone after the event
    EXPECT_EQ(NUVDlgDriver::Find("Host/GridEditor"), nullptr);
    EXPECT_GT(father_->notes, notes);
    if (std::string(button) == "Cancel") {
      EXPECT_EQ(rep->GetCoordMode(), coord);
      EXPECT_EQ(rep->GetStyle(), style);
      EXPECT_EQ(rep->GetDisplayMode(), display);
      EXPECT_FLOAT_EQ(Step1(), 100);
    } else {
      EXPECT_EQ(rep->GetCoordMode(), 1);
      EXPECT_FLOAT_EQ(Step1(), 250);
    }
    NUVEventScope event;
    grid_->RequestDelayedDestruction();
    grid_ = nullptr;
  }
}

TEST_F(GridEditorTest, AnUncheckedRadioReportChangesNothing) {
  Make(5000, 5000, 100);
  auto* editor = grid_->GetGridEditor();
  auto* rel =
      static_cast<NUVDlgRadioButton*>(NUVDlgDriver::Find("Host/GridEditor/FrameMode/RelMode"));
  ASSERT_NE(rel, nullptr);
  const int notes = father_->notes;
  // Calls the handler directly, since pressing the button through the driver would check it first.
  // The mode must stay 0, although a real press of this button sets 1.
  editor->UserAction(rel, rel->GetRadBModifyNotification(), nullptr);  // rel is not checked
  EXPECT_EQ(grid_->GetGridRep()->GetCoordMode(), 0);
  EXPECT_EQ(father_->notes, notes);
  // The window's close box ends the editor as OK does.
  ASSERT_EQ(NUVDlgDriver::CloseWindow("Host/GridEditor"), S_OK);
  EXPECT_EQ(grid_->GetGridEditor(), nullptr);
}

TEST(GridEditorSnap, PowersOfTenTable) {
  struct Case {
    double x, snapped;
  };
  // Values go to the nearest of 1, 2.5 and 5 times a power of ten: between 10 and 25 the middle is
  // 17.5, so 17.4 gives 10 and 17.6 gives 25. Nothing goes below 1, which is why 0.6, 0 and -4 all
  // give 1.
  for (const Case& c : {Case{0.6, 1}, Case{3.0, 2.5}, Case{3.8, 5}, Case{7.6, 10}, Case{200, 250},
                        Case{-4, 1}, Case{0, 1}, Case{17.4, 10}, Case{17.6, 25}})
    EXPECT_DOUBLE_EQ(NUVSiLaGridEditor::SnapStep(c.x), c.snapped) << c.x;
}

}  // namespace
