// Keys by name, and the product list control's keys.
#include <gtest/gtest.h>

#include <string>

#include "NUVCallbackManager.h"
#include "NUVDlgDialog.h"
#include "NUVKeybdEvent.h"
#include "NUVSiLaFillList.h"

namespace {

// One row pairs a name with what FromName must read from it. Any key of 0 or more means the name
// is accepted; kNoKey counts among those, because modifiers alone are a readable name.
struct NameCase {
  const char* name;
  int key, modifiers;  // key -1: not a key
};
// The rows sit at the borders of the grammar: "Shift+down" shows that case does not matter, F12 is
// kF1 + 11 while F13 and F01 are refused, and "Ctrl" reads but "Ctrl+" does not, since a plus must
// be followed by a key.
const NameCase kNames[] = {
    {"Escape", NUVKeybdEvent::kEscape, 0},
    {"Return", NUVKeybdEvent::kReturn, 0},
    {"Enter", NUVKeybdEvent::kReturn, 0},
    {"Shift+down", NUVKeybdEvent::kDown, NUVKeybdEvent::kShift},
    {"Ctrl+Alt+Delete", NUVKeybdEvent::kDelete, NUVKeybdEvent::kControl | NUVKeybdEvent::kAlt},
    {"F1", NUVKeybdEvent::kF1, 0},
    {"F12", NUVKeybdEvent::kF1 + 11, 0},
    {"a", 'a', 0},
    {"Ctrl+7", '7', NUVKeybdEvent::kControl},
    {"Ctrl", NUVKeybdEvent::kNoKey, NUVKeybdEvent::kControl},
    {"Ctrl+Shift", NUVKeybdEvent::kNoKey, NUVKeybdEvent::kControl | NUVKeybdEvent::kShift},
    {"F13", -1, 0},
    {"F01", -1, 0},
    {"Hyper+Q", -1, 0},
    {"Ctrl+", -1, 0},
    {"", -1, 0},
    {"ab", -1, 0},
};

class KeyName : public testing::TestWithParam<NameCase> {};

TEST_P(KeyName, ReadsAsTheKeyAndItsModifiers) {
  const NameCase& c = GetParam();
  // -7 is neither a key nor the -1 mark, so a write made on the failing path shows up.
  int key = -7, modifiers = -7;
  const bool known = NUVKeybdEvent::FromName(c.name, key, modifiers);
  EXPECT_EQ(known, c.key >= 0) << c.name;
  if (c.key < 0) {
    EXPECT_EQ(key, -7) << "outputs touched for a bad name";
    return;
  }
  EXPECT_EQ(key, c.key) << c.name;
  EXPECT_EQ(modifiers, c.modifiers) << c.name;
}

// Tests are named by row index because key names hold plus signs, which gtest does not allow in a
// test name.
INSTANTIATE_TEST_SUITE_P(Names, KeyName, testing::ValuesIn(kNames),
                         [](const auto& p) { return "case" + std::to_string(p.index); });

TEST(KeybdEvent, MatchesEveryFieldOfThePattern) {
  NUVVar<NUVKeybdEvent> letGo = NUVVar<NUVKeybdEvent>::Adopt(
      new NUVKeybdEvent(NUVKeybdEvent::kNoKey, NUVKeybdEvent::kControl, NUVKeybdEvent::kRelease));
  // The first call matches in full; each later one changes a single argument, so a field left out
  // of the comparison would make one of them fail.
  EXPECT_TRUE(letGo->Matches(0, NUVKeybdEvent::kControl, NUVKeybdEvent::kRelease, 0));
  EXPECT_FALSE(letGo->Matches(0, NUVKeybdEvent::kControl, NUVKeybdEvent::kPress, 0));
  EXPECT_FALSE(letGo->Matches(0, NUVKeybdEvent::kShift, NUVKeybdEvent::kRelease, 0));
  EXPECT_FALSE(letGo->Matches('a', NUVKeybdEvent::kControl, NUVKeybdEvent::kRelease, 0));
  EXPECT_FALSE(letGo->Matches(0, NUVKeybdEvent::kControl, NUVKeybdEvent::kRelease, 1));
}

// Return going down activates the list as a press does; other keys and Return going up are not
// the list's.
TEST(FillListKeys, ReturnActivatesTheList) {
  auto* box = new NUVDlgDialog(nullptr, "Box");
  auto* list = new NUVSiLaFillList(box, "FillList", nullptr);
  int activated = 0;
  // The counter is raised from the box's callback, so it proves that the notification travelled
  // from the list, not just that KeyboardEvent answered 1.
  box->AddAnalyseNotificationCB(list, list->GetActivateNotification(),
                                [&](NUVBaseUnknown*, NUVNotification*, void*) { ++activated; });
  struct Stroke {
    int key, modifiers, type, taken;
  };
  const Stroke strokes[] = {
      {NUVKeybdEvent::kReturn, 0, NUVKeybdEvent::kPress, 1},
      {NUVKeybdEvent::kReturn, 0, NUVKeybdEvent::kRelease, 0},
      {NUVKeybdEvent::kReturn, NUVKeybdEvent::kShift, NUVKeybdEvent::kPress, 0},
      {NUVKeybdEvent::kDelete, 0, NUVKeybdEvent::kPress, 0},
      {'a', 0, NUVKeybdEvent::kPress, 0},
  };
  // Running total of activations: it becomes 1 at the first stroke and must stay 1 through the
  // other four.
  int expected = 0;
  for (const Stroke& s : strokes) {
    NUVVar<NUVKeybdEvent> e =
        NUVVar<NUVKeybdEvent>::Adopt(new NUVKeybdEvent(s.key, s.modifiers, s.type));
    EXPECT_EQ(list->KeyboardEvent(e.get()), s.taken) << s.key << " " << s.type;
    expected += s.taken;
    EXPECT_EQ(activated, expected) << s.key << " " << s.type;
  }
  EXPECT_EQ(list->KeyboardEvent(nullptr), 0);
  // The list was created inside the box, so only the box is released here.
  box->Release();
}

}  // namespace
