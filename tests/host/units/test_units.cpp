// The "LENGTH" magnitude: model unit, the user's current unit from the settings, conversions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "NUVUnits.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty settings directory of its own and points NUV_SETTINGS_DIR at it, so
// results don't depend on the settings of the machine running them. TearDown puts the environment
// back before it deletes the directory.
class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "nuv_units_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the buffer must be writable and holds the
    // real path only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    const char* old = std::getenv("NUV_SETTINGS_DIR");
    // The value is copied before setenv, which may invalidate the pointer from getenv. hadOld_
    // tells an unset variable from one set to an empty string.
    if (old) saved_ = old, hadOld_ = true;
    setenv("NUV_SETTINGS_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_)
      setenv("NUV_SETTINGS_DIR", saved_.c_str(), 1);
    else
      unsetenv("NUV_SETTINGS_DIR");
    // With an error_code, remove_all reports a failure here instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The value is written as raw TOML, so string settings bring their own quotes. The temporary
  // stream closes at the end of the statement, so the file is complete before the next lookup.
  void SetUnit(const std::string& value) {
    std::ofstream(dir_ / "Units.toml") << "LENGTH = " << value << "\n";
  }
  fs::path dir_;
  std::string saved_;
  bool hadOld_ = false;
};

}  // namespace

TEST_F(UnitsTest, OnlyLengthIsKnown) {
  EXPECT_TRUE(NUVParmDictionary::FindMagnitude("LENGTH"));
  EXPECT_FALSE(NUVParmDictionary::FindMagnitude("ANGLE"));
  EXPECT_FALSE(NUVParmDictionary::FindMagnitude(nullptr));
}

TEST_F(UnitsTest, ModelUnitIsTheMillimetre) {
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  ASSERT_TRUE(length);
  NUVICkeUnit_var mm = length->GetModelUnit();
  ASSERT_TRUE(mm);
  EXPECT_STREQ(mm->GetName().CastToCharPtr(), "mm");
  // Convert goes to metres: 1 mm gives 0.001, and times 1000 that is 1 again.
  EXPECT_DOUBLE_EQ(mm->Convert(1.0) * 1000.0, 1.0);
  // Without a setting the user sees millimetres too.
  EXPECT_STREQ(length->GetCurrentUnit()->GetName().CastToCharPtr(), "mm");
}

TEST_F(UnitsTest, CurrentUnitFollowsTheSetting) {
  struct Case {
    const char* setting;
    const char* name;
    double mmPerUnit;  // by definition of the units
  };
  // The last three rows fall back to millimetres: an unknown unit name, a number and an array.
  const Case cases[] = {{"\"cm\"", "cm", 10.0},  {"\"m\"", "m", 1000.0},  {"\"in\"", "in", 25.4},
                        {"\"ft\"", "ft", 304.8}, {"\"um\"", "um", 0.001}, {"\"parsec\"", "mm", 1.0},
                        {"12", "mm", 1.0},       {"[]", "mm", 1.0}};
  // Fetched once, before the loop, so each GetCurrentUnit call has to notice the rewritten file
  // through the same object.
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  for (const Case& c : cases) {
    SetUnit(c.setting);
    NUVICkeUnit_var unit = length->GetCurrentUnit();
    ASSERT_TRUE(unit) << c.setting;
    EXPECT_STREQ(unit->GetName().CastToCharPtr(), c.name) << c.setting;
    // The tolerance scales with the unit, so 0.001 for um is checked as strictly as 1000 for m.
    EXPECT_NEAR(unit->Convert(1.0) * 1000.0, c.mmPerUnit, 1e-12 * c.mmPerUnit) << c.setting;
    EXPECT_NEAR(unit->ConvertFromBase(unit->Convert(3.5)), 3.5, 1e-12) << c.setting;
  }
}

TEST_F(UnitsTest, ShowWritesTheValueInTheUnit) {
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  NUVICkeUnit_var in = length->FindUnit("in");
  ASSERT_TRUE(in);
  // 0.0508 m / 0.0254 m per inch = 2. A second argument of 1 leaves the unit name off.
  EXPECT_STREQ(in->Show(0.0508).CastToCharPtr(), "2in");
  EXPECT_STREQ(in->Show(0.0508, 1).CastToCharPtr(), "2");
  EXPECT_FALSE(length->FindUnit("furlong"));
}
