/*
 * Checks how graphic attributes are packed into two 32-bit words and how a rep keeps them. A table
 * of field sets goes through NUVMakeGraphicAttributeSet, and the resulting words are compared with
 * literal values and then read back through the getters. Separate tests edit single fields of a
 * default block and check that neighbouring bits stay put. The last test moves to a bag rep, where
 * setting a colour or a whole attribute set must also raise flags on the rep, and the show state
 * must survive the replacement.
 */
#include <gtest/gtest.h>

#include "NUV3DBagRep.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVRep.h"

namespace {

// One row of the table: the input fields and the two words expected from them. The name also
// becomes part of the test's name, so it must stay unique after the clean-up done at the
// instantiation.
struct Case {
  const char* name;
  NUVAttributeFields fields;
  uint32_t word0, word1;
};

// Expected words written from the field layout: display bits 4-5, priority bits 6-11 (16 in the
// base, so bit 10), thickness bits 12-17, line type bits 18-23 (1 in the base), marker bits 24-31;
// word 1 red, green, blue, alpha from the top byte down.
const Case kCases[] = {
    {"base", {}, 0xFD040400u, 255u},
    {"line display", {.display = 1}, 0xFD040410u, 255u},
    {"surface display", {.display = 2}, 0xFD040420u, 255u},
    {"white is no colour", {.colorRule = NUVColorRule::kUnlessWhite}, 0xFD040400u, 255u},
    {"almost white is a colour",
     {.colorRule = NUVColorRule::kUnlessWhite, .red = 254},
     0xFF040400u,
     0xFEFFFFFFu},
    {"colour",
     {.colorRule = NUVColorRule::kUnlessWhite, .red = 10, .green = 20, .blue = 30},
     0xFF040400u,
     0x0A141EFFu},
    {"white set on request", {.colorRule = NUVColorRule::kAlways}, 0xFF040400u, 0xFFFFFFFFu},
    {"marker without colour", {.colorRule = NUVColorRule::kMarkerOnly}, 0xFF040400u, 255u},
    {"palette 247", {.colorRule = NUVColorRule::kPalette, .paletteIndex = 247}, 0xF7040400u, 255u},
    {"thickness 3", {.thickness = 3}, 0xFD043400u, 255u},
    {"thickness 55 kept", {.thickness = 55}, 0xFD077400u, 255u},
    {"thickness 56 becomes 1", {.thickness = 56}, 0xFD041400u, 255u},
    {"negative thickness becomes 1", {.thickness = -1}, 0xFD041400u, 255u},
    {"line type 63 kept", {.lineType = 63}, 0xFDFC0400u, 255u},
    {"line type 64 becomes 1", {.lineType = 64}, 0xFD040400u, 255u},
    {"line type 0 kept", {.lineType = 0}, 0xFD000400u, 255u},
    {"fill block",
     {.display = 1,
      .colorRule = NUVColorRule::kUnlessWhite,
      .red = 200,
      .green = 0,
      .blue = 0,
      .thickness = 1},
     0xFF041410u,
     0xC80000FFu},
    {"translucent face",
     {.display = 2,
      .colorRule = NUVColorRule::kAlways,
      .red = 255,
      .green = 255,
      .blue = 0,
      .alpha = 128,
      .transparent = true},
     0xFF040422u,
     0xFFFF0080u},
    {"far face with hint bits",
     {.display = 2,
      .colorRule = NUVColorRule::kPalette,
      .paletteIndex = 247,
      .transparent = true,
      .extraBits = 5},
     0xF7040427u,
     255u},
};

class AttributeBlock : public ::testing::TestWithParam<Case> {};

TEST_P(AttributeBlock, WordsFollowTheFieldLayout) {
  const Case& c = GetParam();
  const NUVGraphicAttributeSet a = NUVMakeGraphicAttributeSet(c.fields);
  EXPECT_EQ(a.GetWord(0), c.word0) << std::hex << a.GetWord(0);
  EXPECT_EQ(a.GetWord(1), c.word1) << std::hex << a.GetWord(1);
  // Reading back gives the fields that were written.
  EXPECT_EQ(a.GetType(), (c.word0 >> 4) & 3u);
  // The expected value is cut from the word, not taken from the input, because out-of-range input
  // is replaced: thickness 56 is stored, and read back, as 1.
  EXPECT_EQ(a.GetThickness(), (c.word0 >> 12) & 63u);
  EXPECT_EQ(a.GetLineType(), (c.word0 >> 18) & 63u);
  // The whole top byte is the colour: 0xFD in the base block, 0xFF when the block has its own
  // RGBA, 0xF7 for palette index 247.
  EXPECT_EQ(a.GetColor(), c.word0 >> 24);
  // The 64-bit value has word 1 in its upper half.
  EXPECT_EQ(a.GetValue(), (uint64_t(c.word1) << 32) | c.word0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AttributeBlock, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           std::string n = p.param.name;
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "line type 63 kept" becomes "line_type_63_kept".
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The table's tests run as Cases/AttributeBlock, so these plain tests form a separate suite
// although the name is the same.
TEST(AttributeBlock, MaskedEditOfTheBaseMatchesTheHelper) {
  // Clearing bits 0x3E020 and setting 0x1010 is "display 1, thickness 1" on the base block.
  NUVGraphicAttributeSet edited;
  // The mask covers bit 5 and bits 13-17, the upper bits of display and thickness. The bits set
  // next are 4 and 12, the lowest of each field, so both fields end up as exactly 1.
  edited.ClearBits(0x3E020u);
  edited.SetBits(0x1010u);
  EXPECT_EQ(edited, NUVMakeGraphicAttributeSet({.display = 1, .thickness = 1}));
}

TEST(AttributeBlock, FieldWritesStayInTheirBits) {
  NUVGraphicAttributeSet a;
  // 70 is 64 + 6, so 6 is stored. The setter truncates, unlike the helper in the table, which
  // turns an out-of-range thickness into 1.
  a.SetThickness(70);  // only the low 6 bits are stored
  EXPECT_EQ(a.GetThickness(), 70u & 63u);
  // With the thickness bits masked out on both sides, everything else must still equal the base.
  EXPECT_EQ(a.GetWord(0) & ~(63u << 12), NUVGraphicAttributeSet::kBaseWord0 & ~(63u << 12));
  a = NUVGraphicAttributeSet();
  // 16 - 6 = 10, and 10 << 6 is 0x280. Taking a further 40 away stops at 0 and does not wrap
  // round.
  a.DecreasePriority(6);
  EXPECT_EQ(a.GetWord(0), 0xFD040280u);
  a.DecreasePriority(40);
  EXPECT_EQ(a.GetPriority(), 0u);
  a = NUVGraphicAttributeSet();
  // Hidden is bit 3, which turns 0x400 into 0x408.
  a.SetHidden(1);
  EXPECT_EQ(a.GetWord(0), 0xFD040408u);
}

TEST(RepAttribute, ColourCallsSetTheStateFlagsThatColourRulesRead) {
  auto* bag = new NUV3DBagRep();
  EXPECT_EQ(bag->GetFlags() & 0x404u, 0u);
  bag->SetColorRGBA(1, 2, 3, 255);
  // The test passes if either bit of 0x404 is set; it does not tell the two apart.
  EXPECT_NE(bag->GetFlags() & 0x404u, 0u);
  EXPECT_TRUE(bag->GetGraphicAttributeSet().HasOwnColor());
  EXPECT_EQ(bag->GetGraphicAttributeSet().GetWord(1), 0x010203FFu);

  auto* other = new NUV3DBagRep();
  other->SetShowMode(1);
  // The colour byte is still the base's 0xFD, yet the flags must rise: replacing the whole set
  // counts as a colour call whatever it holds. Bit 3 is clear in this word, so the hidden state
  // checked below can't have come from it.
  other->SetGraphicAttributeSet(NUVGraphicAttributeSet(0xFD040401u, 0xFFu));
  EXPECT_NE(other->GetFlags() & 0x404u, 0u);
  EXPECT_TRUE(other->IsHidden()) << "replacing the attribute set keeps the show state";
  other->SetShowMode(0);
  // Once shown again, the word is exactly the one passed in, so hiding left no other trace.
  EXPECT_EQ(other->GetGraphicAttributeSet().GetWord(0), 0xFD040401u);
  bag->Release();
  other->Release();
}

}  // namespace
