/*
 * Checks the setting repositories against real files: exact round trips, absent or unfit values,
 * edits made from outside, failed writes, damaged files, the choice of folder and the system
 * defaults under the user's values. Repository objects are kept and handed out again for the same
 * folder and name, so a test that wants to see what is really on disk goes through
 * FreshRepository. Reads return the number of values, or -1 when there is nothing usable, and then
 * leave the caller's variable as it was.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "NUVResources.h"
#include "NUVSettingRepository.h"
#include "settings_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Comparing with == would take -0.0 for 0.0, so the bytes are compared.
bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same folder under another spelling gives other repository objects, which read the file
// from scratch.
NUVSettingRepository* FreshRepository(const fs::path& folder, const char* name) {
  // Counts over the whole process, so a spelling is never used twice: the first call appends "/."
  // once, the second call twice, and so on.
  static int n = 0;
  std::string spelled = folder.string();
  for (int i = 0; i <= n; ++i) spelled += "/.";
  ++n;
  // The environment names the odd spelling just for the lookup and is set back to the plain one
  // after it. Callers therefore pass the folder that is in use at the moment.
  setenv("NUV_SETTINGS_DIR", spelled.c_str(), 1);
  NUVSettingRepository* r = NUVSettingRepository::GetRepository(name);
  setenv("NUV_SETTINGS_DIR", folder.c_str(), 1);
  return r;
}

}  // namespace

TEST_F(SettingsTest, EveryTypeRoundTripsExactlyThroughTheFile) {
  // The last argument asks for the repository to be created when it does not exist. Without it the
  // result would be null.
  NUVSettingRepository* w = NUVSettingRepository::GetRepository("SectioningRepository", 0, 1);
  ASSERT_NE(w, nullptr);

  const int ints[] = {0, -1, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  const unsigned uints[] = {0u, 255u, std::numeric_limits<unsigned>::max()};
  // These values lose bits when printed with too few digits: nextafter gives the first double
  // above 1, which differs from 1 in its last bit only.
  const double doubles[] = {0.1,
                            1.0 / 3.0,
                            -0.0,
                            100.0,
                            M_PI,
                            4.9406564584124654e-324,  // smallest subnormal
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::nextafter(1.0, 2.0)};
  // Texts that would break a careless writer: quotes, backslashes, line breaks, a comment sign,
  // characters of two, three and four bytes, and control characters. The last one is 7 bytes long:
  // four letters and three control bytes.
  const NUVString texts[] = {"",
                             "/home/me/sections",
                             "  leading and trailing  ",
                             "comma, \"quotes\" and \\backslash\\",
                             "line\nbreak\ttab\rreturn",
                             "# not a comment = not a key",
                             "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                             std::string("ctrl\x01\x1F\x7F", 7)};

  for (size_t i = 0; i < std::size(ints); ++i)
    ASSERT_EQ(w->WriteSetting(("Int" + std::to_string(i)).c_str(), ints[i]), S_OK);
  for (size_t i = 0; i < std::size(uints); ++i)
    ASSERT_EQ(w->WriteSetting(("Uint" + std::to_string(i)).c_str(), uints[i]), S_OK);
  for (size_t i = 0; i < std::size(doubles); ++i)
    ASSERT_EQ(w->WriteSetting(("Double" + std::to_string(i)).c_str(), doubles[i]), S_OK);
  // NaN is kept apart because it equals nothing, itself included; it is checked with isnan.
  ASSERT_EQ(w->WriteSetting("NaN", std::numeric_limits<double>::quiet_NaN()), S_OK);
  for (size_t i = 0; i < std::size(texts); ++i)
    ASSERT_EQ(w->WriteSetting(("Text" + std::to_string(i)).c_str(), texts[i]), S_OK);
  const unsigned yellow[] = {255, 255, 0};
  ASSERT_EQ(w->WriteSetting("PlaneDefaultsColor", yellow, 3), S_OK);
  ASSERT_EQ(w->WriteSetting("Doubles", doubles, int(std::size(doubles))), S_OK);
  ASSERT_EQ(w->WriteSetting("Texts", texts, int(std::size(texts))), S_OK);
  NUVListVal<int> intList(ints, int(std::size(ints)));
  ASSERT_EQ(w->WriteSetting("IntList", intList), S_OK);
  ASSERT_EQ(w->WriteSetting("EmptyList", NUVListVal<int>()), S_OK);
  // TOML holds UTF-8 text only: other bytes are refused, not changed.
  std::string before = ReadFile(w->GetPath());
  CaptureStderr();
  // The byte FF cannot occur in UTF-8. The length of 16 is 8 bytes before the two bad ones and 6
  // after them.
  EXPECT_EQ(w->WriteSetting("Invalid", NUVString(std::string("invalid \xFF\xC3 bytes", 16))),
            E_INVALIDARG);
  EXPECT_NE(GetCapturedStderr().find("UTF-8"), std::string::npos);
  // A refused value must not touch the file, not even to rewrite it.
  EXPECT_EQ(ReadFile(w->GetPath()), before);

  NUVSettingRepository* r = FreshRepository(user_, "SectioningRepository");
  ASSERT_NE(r, nullptr);
  // If the same object came back, the reads below could be answered from memory and would prove
  // nothing about the file.
  ASSERT_NE(r, w);
  for (size_t i = 0; i < std::size(ints); ++i) {
    // The start value is none of those written, so a read that stores nothing is noticed.
    int v = 12345;
    EXPECT_EQ(r->ReadSetting(("Int" + std::to_string(i)).c_str(), &v), 1);
    EXPECT_EQ(v, ints[i]);
  }
  for (size_t i = 0; i < std::size(uints); ++i) {
    unsigned v = 12345;
    EXPECT_EQ(r->ReadSetting(("Uint" + std::to_string(i)).c_str(), &v), 1);
    EXPECT_EQ(v, uints[i]);
  }
  for (size_t i = 0; i < std::size(doubles); ++i) {
    double v = 12345;
    EXPECT_EQ(r->ReadSetting(("Double" + std::to_string(i)).c_str(), &v), 1);
    EXPECT_TRUE(SameBits(v, doubles[i])) << i << ": " << v << " != " << doubles[i];
  }
  double nan = 0;
  EXPECT_EQ(r->ReadSetting("NaN", &nan), 1);
  EXPECT_TRUE(std::isnan(nan));
  for (size_t i = 0; i < std::size(texts); ++i) {
    // The first text is empty, so the variable starts with content to show that an empty value is
    // really stored.
    NUVString v("untouched");
    EXPECT_EQ(r->ReadSetting(("Text" + std::to_string(i)).c_str(), &v), 1);
    EXPECT_EQ(v.str(), texts[i].str()) << i;
    // The same entry must also read into the other string type with the same bytes.
    NUVUnicodeString u;
    EXPECT_EQ(r->ReadSetting(("Text" + std::to_string(i)).c_str(), &u), 1);
    EXPECT_EQ(u.str(), texts[i].str()) << i;
  }
  unsigned rgb[3] = {};
  EXPECT_EQ(r->ReadSetting("PlaneDefaultsColor", rgb, 3), 3);
  EXPECT_EQ(rgb[0], 255u);
  EXPECT_EQ(rgb[1], 255u);
  EXPECT_EQ(rgb[2], 0u);
  NUVListVal<double> dl;
  ASSERT_EQ(r->ReadSetting("Doubles", dl), int(std::size(doubles)));
  // The lists count from 1 and the arrays from 0, hence the shift by one.
  for (size_t i = 0; i < std::size(doubles); ++i)
    EXPECT_TRUE(SameBits(dl[int(i) + 1], doubles[i])) << i;
  NUVListValNUVString tl;
  ASSERT_EQ(r->ReadSetting("Texts", tl), int(std::size(texts)));
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(tl[int(i) + 1], texts[i]) << i;
  NUVRawCollint il;
  EXPECT_EQ(r->ReadSetting("IntList", il), int(std::size(ints)));
  EXPECT_EQ(il, intList);
  NUVListVal<int> el;
  // The list starts with an element to show that reading an empty list clears it. The result is 0,
  // while a missing key gives -1.
  el.Append(7);
  EXPECT_EQ(r->ReadSetting("EmptyList", el), 0);
  EXPECT_EQ(el.Size(), 0);
}

TEST_F(SettingsTest, MissingRepositoryOrKeyReadsAsAbsent) {
  EXPECT_EQ(NUVSettingRepository::GetRepository("Quorlet"), nullptr);
  // Creation is asked for, but names that are null or empty, hold a slash or a space, or are ".."
  // are refused.
  for (const char* bad : {static_cast<const char*>(nullptr), "", "..", "a/b", "../x", "sp ace"})
    EXPECT_EQ(NUVSettingRepository::GetRepository(bad, 0, 1), nullptr) << (bad ? bad : "null");

  NUVSettingRepository* q = NUVSettingRepository::GetRepository("Quorlet", 0, 1);
  ASSERT_NE(q, nullptr);
  EXPECT_FALSE(fs::exists(q->GetPath()));  // created empty, written at the first write
  // Once created, the repository is found without the create argument, although it has no file
  // yet.
  EXPECT_EQ(NUVSettingRepository::GetRepository("Quorlet"), q);
  int marker = 0;
  EXPECT_EQ(q->ReadSetting("MarkerAutoUpdate", &marker), -1);
  EXPECT_EQ(marker, 0);
  EXPECT_EQ(q->HasSetting("MarkerAutoUpdate"), 0);
  NUVListValNUVString list;
  EXPECT_EQ(q->ReadSetting("MarkerAutoUpdate", list), -1);

  // Values that exist but do not read as the requested type leave the caller's default.
  WriteFile(user_ / "SectioningRepository.toml",
            "Fraction = 1.5\nNegative = -1\nHuge = 4294967296\nWord = \"abc\"\nThree = [1, 2, 3]\n"
            "Quoted = \"12\"\nWhole = 7\nEmpty = []\n");
  NUVSettingRepository* s = NUVSettingRepository::GetRepository("SectioningRepository");
  ASSERT_NE(s, nullptr);
  // One read attempt: the key, the number of values asked for, the signed or unsigned form, and
  // the expected result.
  struct Case {
    const char* key;
    int count;
    bool asUnsigned;
    int expect;  // result of the read
  };
  // Huge is 4294967296, one more than the largest 32-bit unsigned number, so both forms fail. A
  // list of three is refused when one or four values are asked for. A quoted "12" still reads as a
  // number, and -1 reads only as signed.
  const Case cases[] = {
      {"Fraction", 1, false, -1}, {"Negative", 1, true, -1}, {"Huge", 1, false, -1},
      {"Huge", 1, true, -1},      {"Word", 1, false, -1},    {"Three", 1, false, -1},
      {"Three", 4, false, -1},    {"Three", 3, false, 3},    {"Quoted", 1, false, 1},
      {"Empty", 1, false, -1},    {"Negative", 1, false, 1}, {"Missing", 1, false, -1}};
  for (const Case& c : cases) {
    // Both arrays are filled with 99, so the check after a failed read works for either form.
    int iv[4] = {99, 99, 99, 99};
    unsigned uv[4] = {99, 99, 99, 99};
    int got =
        c.asUnsigned ? s->ReadSetting(c.key, uv, c.count) : s->ReadSetting(c.key, iv, c.count);
    EXPECT_EQ(got, c.expect) << c.key << " x" << c.count;
    if (got < 0) {
      EXPECT_TRUE(iv[0] == 99 && uv[0] == 99) << c.key;
    }
  }
  double d = 0;
  // A whole number in the file may be read as a double, while the fraction above could not be read
  // as an int.
  EXPECT_EQ(s->ReadSetting("Whole", &d), 1);
  EXPECT_EQ(d, 7.0);
  NUVString word;
  EXPECT_EQ(s->ReadSetting("Word", &word), 1);
  EXPECT_EQ(word, "abc");
}

TEST_F(SettingsTest, WritesKeepOtherKeysCommentsAndChangesMadeMeanwhile) {
  const fs::path file = user_ / "SectioningRepository.toml";
  WriteFile(file, "# my own notes\nViewerReframe = 0\n\nGridStepLarg = 250\n");
  NUVSettingRepository* r = NUVSettingRepository::GetRepository("SectioningRepository");
  ASSERT_NE(r, nullptr);

  // With 0 as the last argument the value goes to the file at once.
  ASSERT_EQ(r->WriteSetting("LastPathUsed", NUVString("/tmp/out"), 0), S_OK);
  ASSERT_EQ(r->WriteSetting("ViewerReframe", 1), S_OK);
  // A changed value stays on its line, and a new key is added at the end. The comment and the
  // blank line are kept.
  EXPECT_EQ(
      ReadFile(file),
      "# my own notes\nViewerReframe = 1\n\nGridStepLarg = 250\nLastPathUsed = \"/tmp/out\"\n");
  // A value over several lines is replaced whole.
  WriteFile(file, ReadFile(file) + "Colour = [\n  1,\n  2, # two\n]\n");
  // The old value runs over four lines with a comment inside, and the single new line takes the
  // place of them all.
  ASSERT_EQ(r->WriteSetting("Colour", 5), S_OK);
  EXPECT_EQ(ReadFile(file),
            "# my own notes\nViewerReframe = 1\n\nGridStepLarg = 250\nLastPathUsed = \"/tmp/out\"\n"
            "Colour = 5\n");
  ASSERT_EQ(r->RemoveSetting("Colour"), S_OK);

  // Someone edits the file while the repository is in use; the next write keeps that edit.
  WriteFile(file, ReadFile(file) + "TileVertically = 1\n");
  int tile = 0;
  // The object read the file earlier and must notice that it has changed since.
  EXPECT_EQ(r->ReadSetting("TileVertically", &tile), 1);
  EXPECT_EQ(tile, 1);
  // Writing from an outdated copy would lose the line added by hand. The fresh repository below
  // proves that old and new keys are all on disk.
  ASSERT_EQ(r->WriteSetting("ViewerLock2D", 0), S_OK);
  NUVSettingRepository* fresh = FreshRepository(user_, "SectioningRepository");
  for (const char* key : {"ViewerReframe", "GridStepLarg", "TileVertically", "ViewerLock2D"})
    EXPECT_EQ(fresh->HasSetting(key), 1) << key;

  // Deferred writes are read back at once but reach the file only with SaveRepository.
  std::string before = ReadFile(file);
  ASSERT_EQ(r->WriteSetting("WindowWidth", 640, 1), S_OK);
  // Removal can be deferred as well: the key is gone for this object while the file still has it.
  ASSERT_EQ(r->RemoveSetting("GridStepLarg", 1), S_OK);
  int width = 0;
  EXPECT_EQ(r->ReadSetting("WindowWidth", &width), 1);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(r->HasSetting("GridStepLarg"), 0);
  EXPECT_EQ(ReadFile(file), before);
  ASSERT_EQ(r->SaveRepository(), S_OK);
  std::string after = ReadFile(file);
  EXPECT_NE(after.find("WindowWidth = 640\n"), std::string::npos);
  EXPECT_EQ(after.find("GridStepLarg"), std::string::npos);

  // No temporary file may be left beside the settings after this many writes.
  EXPECT_EQ(Entries(user_), std::vector<std::string>{"SectioningRepository.toml"});
}

TEST_F(SettingsTest, FailedWriteLeavesTheFileAndNoTemporaryFile) {
  NUVSettingRepository* r = NUVSettingRepository::GetRepository("Clash", 0, 1);
  ASSERT_NE(r, nullptr);
  // The first write makes the file, which is then replaced by a folder of the same name.
  ASSERT_EQ(r->WriteSetting("ModeOfSubInterf", 1), S_OK);
  // A folder where the file should be: the final rename cannot succeed.
  fs::path file = r->GetPath();
  fs::remove(file);
  fs::create_directory(file);
  CaptureStderr();
  // The write has to report the failure instead of claiming success.
  EXPECT_EQ(r->WriteSetting("ModeOfSubInterf", 2), E_FAIL);
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("Clash"), std::string::npos) << err;
  // The folder is still there and stands alone in the user folder, so the failed attempt cleaned
  // up after itself.
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(Entries(user_), std::vector<std::string>{"Clash.toml"});

  // The second argument asks for read-only access. That gives an object of its own, so the
  // writable one is not affected.
  NUVSettingRepository* ro = NUVSettingRepository::GetRepository("Clash", 1);
  ASSERT_NE(ro, nullptr);
  EXPECT_NE(ro, r);
  CaptureStderr();
  EXPECT_EQ(ro->WriteSetting("ModeOfSubInterf", 3), E_FAIL);
  EXPECT_NE(GetCapturedStderr().find("read-only"), std::string::npos);
  // A key with a space is an invalid argument and is told apart from a write that fails.
  EXPECT_EQ(r->WriteSetting("Bad Key", 3), E_INVALIDARG);
  // A null array with a count of 2 is refused before anything is read from it.
  EXPECT_EQ(r->WriteSetting("K", static_cast<const int*>(nullptr), 2), E_INVALIDARG);
}

TEST_F(SettingsTest, DamagedFileIsReportedOnceReadsAsAbsentAndIsKeptAsBad) {
  struct Case {
    const char* what;
    std::string content;
    const char* line;  // the line the report names
  };
  // Each content breaks one rule, and the report must name the line where it happens. For the
  // duplicate that is the second entry; for the unclosed array, the line that opens it. The binary
  // content gives its length, 18 bytes of text and 4 more, because a zero byte would otherwise end
  // it.
  const Case cases[] = {
      {"no '='", "ViewerReframe = 1\nGridStepLarg 100\n", "line 2"},
      {"open quote", "LastPathUsed = \"/tmp\n", "line 1"},
      {"two bare words", "ViewerReframe = 1 2\n", "line 1"},
      {"bad key", "# c\n\nViewer Reframe = 1\n", "line 3"},
      {"duplicate key", "ViewerReframe = 1\nViewerReframe = 0\n", "line 2"},
      {"unknown escape", "LastPathUsed = \"a\\qb\"\n", "line 1"},
      {"list without brackets", "PlaneDefaultsColor = 255, 255, 0\n", "line 1"},
      {"unclosed array", "A = 1\nPlaneDefaultsColor = [255, 255,\n", "line 2"},
      {"bare word", "# c\nLastPathUsed = abc\n", "line 2"},
      {"table", "ViewerReframe = 1\n\n[Grid]\nStep = 2\n", "line 3"},
      {"dotted key", "ViewerReframe = 1\nGrid.Step = 2\n", "line 2"},
      {"binary", std::string("ViewerReframe = 1\n\x00\x01\xFF\xFE", 22), "line 2"},
      {"not UTF-8", "LastPathUsed = \"\xC3\x28\"\n", "line 1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A name of its own for each case keeps the repository objects, and their memory of what was
    // reported, apart.
    std::string name = "Damaged" + std::to_string(n++);
    fs::path file = user_ / (name + ".toml");
    WriteFile(file, c.content);

    CaptureStderr();
    NUVSettingRepository* r = NUVSettingRepository::GetRepository(name.c_str());
    ASSERT_NE(r, nullptr);  // the repository exists, its values do not
    int v = -7;
    // Several contents start with a good line for this very key. It still reads as absent, because
    // one bad line makes the whole file count as damaged.
    EXPECT_EQ(r->ReadSetting("ViewerReframe", &v), -1);
    EXPECT_EQ(v, -7);
    EXPECT_EQ(r->IsDamaged(), 1);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << err;

    // A second read of the same damaged file must stay silent.
    CaptureStderr();
    EXPECT_EQ(r->ReadSetting("ViewerReframe", &v), -1);
    EXPECT_EQ(GetCapturedStderr(), "");  // once

    // The next write sets the damaged file aside under the added ending .bad, byte for byte, and
    // starts a good one. After that the object is no longer damaged.
    ASSERT_EQ(r->WriteSetting("ViewerReframe", 0), S_OK);
    EXPECT_EQ(ReadFile(fs::path(file.string() + ".bad")), c.content);
    EXPECT_EQ(r->IsDamaged(), 0);
    EXPECT_EQ(r->ReadSetting("ViewerReframe", &v), 1);
    EXPECT_EQ(v, 0);
    // Reads from disk, so the value is known to be in the new file and not just in memory.
    EXPECT_EQ(FreshRepository(user_, name.c_str())->ReadSetting("ViewerReframe", &v), 1);
  }

  // A second damage keeps the first copy and adds another.
  fs::path file = user_ / "Damaged0.toml";
  // The loop left this file repaired, with its first bad copy beside it.
  WriteFile(file, "again damaged\n");
  NUVSettingRepository* r = NUVSettingRepository::GetRepository("Damaged0");
  CaptureStderr();
  ASSERT_EQ(r->WriteSetting("ViewerReframe", 1), S_OK);
  // Ends the capture; the text of the report does not matter here.
  GetCapturedStderr();
  EXPECT_EQ(ReadFile(fs::path(file.string() + ".bad")), cases[0].content);
  // The name .bad is taken, so the second copy gets a number.
  EXPECT_EQ(ReadFile(fs::path(file.string() + ".bad.2")), "again damaged\n");
}

TEST_F(SettingsTest, SettingsFolderFollowsTheEnvironment) {
  fs::path a = root_ / "a", b = root_ / "b";
  setenv("NUV_SETTINGS_DIR", a.c_str(), 1);
  ASSERT_EQ(NUVSettingRepository::GetRepository("SectioningRepository", 0, 1)
                ->WriteSetting("WindowHeight", 300),
            S_OK);
  EXPECT_TRUE(fs::exists(a / "SectioningRepository.toml"));

  setenv("NUV_SETTINGS_DIR", b.c_str(), 1);
  // The environment is looked at on each call. The repository made in the first folder is
  // therefore not found in the second one.
  EXPECT_EQ(NUVSettingRepository::GetRepository("SectioningRepository"), nullptr);
  NUVSettingRepository* inB = NUVSettingRepository::GetRepository("SectioningRepository", 0, 1);
  int h = 0;
  // The height was written in the first folder and must not leak into this one.
  EXPECT_EQ(inB->ReadSetting("WindowHeight", &h), -1);

  setenv("NUV_SETTINGS_DIR", a.c_str(), 1);
  // Going back to the first folder finds its repository and the value again.
  EXPECT_EQ(
      NUVSettingRepository::GetRepository("SectioningRepository")->ReadSetting("WindowHeight", &h),
      1);
  EXPECT_EQ(h, 300);

  struct Case {
    const char* settingsDir;
    const char* xdg;
    const char* home;
    std::string expect;
  };
  // The settings variable wins and is used as it stands. Next comes the XDG folder and last the
  // home folder, both with the program's own subfolder. An empty settings variable counts as not
  // set, and a relative XDG path is passed over.
  const Case cases[] = {
      {"/s", "/x", "/h", "/s"},
      {nullptr, "/x", "/h", "/x/nuvreview"},
      {"", "/x", "/h", "/x/nuvreview"},
      {nullptr, "relative", "/h", "/h/.config/nuvreview"},
      {nullptr, nullptr, "/h", "/h/.config/nuvreview"},
  };
  for (const Case& c : cases) {
    // Null means that the variable is unset, which is a different case from an empty text.
    auto set = [](const char* n, const char* v) { v ? setenv(n, v, 1) : unsetenv(n); };
    set("NUV_SETTINGS_DIR", c.settingsDir);
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(NUVGetUserSettingsFolder().str(), c.expect);
  }
}

TEST_F(SettingsTest, SystemDefaultsLieUnderTheUsersValues) {
  // With neither a system file nor a user file there is no repository.
  EXPECT_EQ(NUVSysSettingRepository::GetRepository("Clash"), nullptr);
  WriteFile(system_ / "Clash.toml",
            "ModeOfSubInterf = 1\nOnlySystem = 5\nTyped = 8\nColour = [1, 2, 3]\n");
  NUVSysSettingRepository* sys = NUVSysSettingRepository::GetRepository("Clash", 0);
  ASSERT_NE(sys, nullptr);  // the system file alone makes it exist
  // The plain repository looks at the user's folder only, so it still does not exist.
  EXPECT_EQ(NUVSettingRepository::GetRepository("Clash"), nullptr);
  int mode = 0;
  EXPECT_EQ(sys->ReadAttr("ModeOfSubInterf", &mode, 1), 1);
  EXPECT_EQ(mode, 1);

  // Written after the system repository has been used, so the later reads must take notice of a
  // user file that has just appeared.
  WriteFile(user_ / "Clash.toml",
            "ModeOfSubInterf = 0\nTyped = \"not a number\"\nColour = [9, 9]\n");
  EXPECT_EQ(sys->ReadAttr("ModeOfSubInterf", &mode), 1);
  // Both files have the key, and the user's 0 wins over the system's 1.
  EXPECT_EQ(mode, 0);
  int v = 0;
  EXPECT_EQ(sys->ReadAttr("OnlySystem", &v), 1);
  EXPECT_EQ(v, 5);
  // The user's text does not read as a number, so the search goes on to the system file and finds
  // 8. The same key read as text below gives the user's value, because there it fits.
  EXPECT_EQ(sys->ReadAttr("Typed", &v), 1);
  EXPECT_EQ(v, 8);
  unsigned rgb[3] = {};
  // Three values are asked for and the user has two, so the system's list answers. A read into a
  // list takes any length and gets the user's two.
  EXPECT_EQ(sys->ReadAttr("Colour", rgb, 3), 3);
  EXPECT_EQ(rgb[2], 3u);
  NUVListVal<int> two;
  EXPECT_EQ(sys->ReadAttr("Colour", two), 2);
  NUVString t;
  EXPECT_EQ(sys->ReadAttr("Typed", &t), 1);
  EXPECT_EQ(t, "not a number");

  NUVSettingRepository* user = NUVSettingRepository::GetRepository("Clash");
  ASSERT_NE(user, nullptr);
  // System values show only through the system repository, not through the user's own.
  EXPECT_EQ(user->ReadSetting("OnlySystem", &v), -1);

  std::string systemBefore = ReadFile(system_ / "Clash.toml");
  // A write goes to the user's file, even for a key that so far stood only in the system file. The
  // system file must stay as it was.
  ASSERT_EQ(sys->WriteSetting("OnlySystem", 6), S_OK);
  EXPECT_EQ(ReadFile(system_ / "Clash.toml"), systemBefore);
  EXPECT_EQ(user->ReadSetting("OnlySystem", &v), 1);  // the two objects share the user's file
  EXPECT_EQ(v, 6);
}
