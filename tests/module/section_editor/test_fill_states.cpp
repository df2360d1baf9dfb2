// Fill toggles of a frozen result keep its interferences' state 14.
#include <gtest/gtest.h>

#include "NUVISiSectionResult.h"
#include "NUVSiLaSectionEditor.h"
#include "interference_fixture.h"

namespace nuv_itest {
namespace {

using FillStates = InterferenceTest;

// Puts four interferences, in states 8, 12, 13 and 14, into one result and applies the fill to
// them three times, reading each state back after each pass. State 14 has to stay, while the rest
// have to read 13.
TEST_F(FillStates, StateFourteenSurvivesEveryToggleOthersBecomeThirteen) {
  const int start[] = {8, 12, 13, 14};
  NUVISiSectionResult_var result(result_.get());
  ASSERT_TRUE(result);
  std::vector<NUVISpecObject_var> made;
  for (int s : start) {
    made.push_back(MakeSection(1, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {3}, 1));
    ASSERT_TRUE(made.back());
    ASSERT_EQ(Interf(made.back().get())->SetState(s), S_OK);
    result->AddObject(NUVBaseUnknown_var(made.back().get()), 0);
  }
  ASSERT_EQ(result->GetNbContours(), 0);
  ASSERT_EQ(result->GetNbInterferences(), 4);
  // The first pass takes 8 and 12 to 13; the later two show that 13 and 14 then stay put.
  for (int toggle = 0; toggle < 3; ++toggle) {
    NUVSiLaSectionEditor::ApplyFillToInterferences(result.get());
    for (std::size_t k = 0; k < made.size(); ++k)
      EXPECT_EQ(Interf(made[k].get())->GetState(), start[k] == 14 ? 14 : 13)
          << "start " << start[k] << ", toggle " << toggle;
  }
}

}  // namespace
}  // namespace nuv_itest
