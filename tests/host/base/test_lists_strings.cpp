/*
 * Pins down the edge cases of the host's lists, strings and environment lookup, where positions in
 * lists count from 1 and those in strings from 0.
 */
#include <gtest/gtest.h>

#include "NUVList.h"
#include "NUVString.h"
#include "NUVSystem.h"

TEST(Lists, OneBasedAndAbsentOutOfRange) {
  NUVRawCollint l;
  l.Append(10);
  l.Append(20);
  EXPECT_EQ(l.Size(), 2);
  EXPECT_EQ(l[1], 10);
  EXPECT_EQ(l[2], 20);
  // With two elements, 3 is the first position past the end.
  for (int bad : {0, -1, 3, 1 << 30}) {
    EXPECT_EQ(l.Get(bad), 0) << bad;
    EXPECT_EQ(static_cast<const NUVRawCollint&>(l)[bad], 0) << bad;
    l[bad] = 99;  // lands in scratch, never in the list
    EXPECT_EQ(l.Set(bad, 7), 0);
  }
  EXPECT_EQ(l.Size(), 2);
  EXPECT_EQ(l[1], 10);
  EXPECT_EQ(l.Locate(20), 2);
  EXPECT_EQ(l.Locate(20, 3), 0);
  // Inserting at size + 1 appends, but position 4 would leave a gap and is refused with 0.
  EXPECT_EQ(l.InsertAt(4, 1), 0);
  EXPECT_EQ(l.InsertAt(3, 30), 1);
  EXPECT_EQ(l.RemovePosition(1), 1);
  EXPECT_EQ(l[1], 20);
}

TEST(Strings, SearchSubstringAndNumbers) {
  NUVString s("SectionResult%d.NUVPart");
  // "SectionResult" has 13 characters, so the match starts at 13.
  EXPECT_EQ(s.Search("%d"), 13);
  EXPECT_EQ(s.Search("zz"), -1);
  EXPECT_EQ(s.SubString(0, 7), "Section");
  EXPECT_EQ(s.SubString(100, 3), "");
  int i = 5;
  // Trailing text makes the conversion fail and leaves i untouched.
  EXPECT_EQ(NUVString("12x").ConvertToNum(&i), 0);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(NUVString(" 42 ").ConvertToNum(&i), 1);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(NUVString::Format("X=%d Y=%d", 1, 2), "X=1 Y=2");
}

TEST(System, EnvironmentDefinedEvenWhenEmpty) {
  setenv("NUV_TEST_EMPTY", "", 1);
  unsetenv("NUV_TEST_UNSET");
  ASSERT_NE(NUVGetEnv("NUV_TEST_EMPTY"), nullptr);
  EXPECT_STREQ(NUVGetEnv("NUV_TEST_EMPTY"), "");
  EXPECT_EQ(NUVGetEnv("NUV_TEST_UNSET"), nullptr);
}
