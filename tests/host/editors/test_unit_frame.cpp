// The length field: text read in the user's unit or in the unit typed with the number.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NUVCkeUnitFrame.h"
#include "NUVUnits.h"

namespace {

// Gives the tests a settings directory of their own, so the unit comes from the file they write
// and not from the user's settings. The process id keeps parallel runs apart.
class UnitFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("nuv_unit_frame_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    setenv("NUV_SETTINGS_DIR", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void UserUnit(const char* unit) {
    // Opening the stream truncates the old file, and the temporary closes at the end of the
    // statement, so the new unit is complete on disk before the next Parse.
    std::ofstream(dir_ / "Units.toml") << "LENGTH = \"" << unit << "\"\n";
  }
  std::filesystem::path dir_;
};

struct ParseCase {
  const char* userUnit;
  const char* text;
  double metres;  // NaN: does not read
};

TEST_F(UnitFrameTest, ReadsNumbersInTheUserUnitOrTheirOwn) {
  const double nan = std::nan("");
  const ParseCase cases[] = {
      {"mm", "12.5", 0.0125}, {"cm", "12.5", 0.125},     {"in", "2", 0.0508},
      {"mm", "2in", 0.0508},  {"in", " 3.5 cm ", 0.035}, {"mm", "1e3", 1.0},
      {"mm", "abc", nan},     {"mm", "5 parsecs", nan},  {"mm", "", nan},
  };
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  ASSERT_TRUE(length);
  for (const ParseCase& c : cases) {
    // The unit changes from row to row within one test, so Parse has to follow the current file. A
    // typed unit wins over it: "2in" under mm gives 0.0508.
    UserUnit(c.userUnit);
    const double v = NUVCkeUnitFrame::Parse(c.text, length.get());
    // NaN compares unequal to everything, so unreadable text needs its own check.
    if (std::isnan(c.metres))
      EXPECT_TRUE(std::isnan(v)) << c.text;
    else
      EXPECT_NEAR(v, c.metres, 1e-12) << c.text << " in " << c.userUnit;
  }
  // Without magnitude: millimetres.
  EXPECT_NEAR(NUVCkeUnitFrame::Parse("250", nullptr), 0.25, 1e-12);
  EXPECT_NEAR(NUVCkeUnitFrame::Parse("250mm", nullptr), 0.25, 1e-12);
  // With no magnitude other units are unknown, so inches do not read.
  EXPECT_TRUE(std::isnan(NUVCkeUnitFrame::Parse("2in", nullptr)));
}

TEST_F(UnitFrameTest, ShowsAndKeepsTheLastValidValue) {
  UserUnit("cm");
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  // The initial value is in metres: 0.5 shows as 50cm.
  auto field = NUVVar<NUVCkeUnitFrame>::Adopt(new NUVCkeUnitFrame(nullptr, "F", length.get(), 0.5));
  EXPECT_EQ(field->GetText().str(), "50cm");
  EXPECT_DOUBLE_EQ(field->GetValue(), 0.5);
  // Bad text marks the field invalid but leaves the last good value, 0.5, in place; "7" then reads
  // as 7 cm, 0.07.
  field->NUVDlgEditor::SetText(NUVUnicodeString("oops"), 0);
  EXPECT_FALSE(field->IsValid());
  EXPECT_DOUBLE_EQ(field->GetValue(), 0.5);
  field->NUVDlgEditor::SetText(NUVUnicodeString("7"), 0);
  EXPECT_TRUE(field->IsValid());
  EXPECT_DOUBLE_EQ(field->GetValue(), 0.07);
}

}  // namespace
