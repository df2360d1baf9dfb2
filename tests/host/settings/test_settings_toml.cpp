/*
 * Writes settings files in TOML to disk and checks what repositories make of them: the values
 * read, the messages on stderr and the bytes written back. Each test takes a fresh name and opens
 * a repository for it. Tests that start from given content put the file in the user folder before
 * opening, because parse errors are reported at opening. Stderr is captured around the calls that
 * may report, and a capture has to be ended before the next one starts. The last test follows a
 * damaged file through a refused write and then an accepted one.
 */
#include <thread>

#include "NUVSettingRepository.h"
#include "settings_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A file name per case: repositories are process-wide, so each case reads a file of its own.
std::string NextName() {
  // Static, so the count runs on across the tests of the process: the first call gives Toml0, the
  // next Toml1, and no name comes twice.
  static int n = 0;
  return "Toml" + std::to_string(n++);
}

}  // namespace

// Runs one table of contents through the same steps: write the file, open it, read one key, then
// compare the count, the printed values and stderr. A refused read must name both the file and the
// line.
TEST_F(SettingsTest, TomlFilesReadAsValuesOrNameTheFileAndLine) {
  struct Case {
    const char* what;
    std::string content;
    const char* key;
    // Picks the list type handed to ReadSetting, and so the overload under test. The same number
    // can be asked for as a whole number or as a double.
    enum { kInts, kDoubles, kTexts } as;
    // The number of values read. An empty array gives 0, which is a success, while -1 means the
    // read was refused.
    int expect;                       // result of the read
    std::vector<std::string> values;  // as read, printed
    const char* message;              // a part of stderr, empty for none
  };
  const Case cases[] = {
      {"one number", "# mine\nViewerReframe = 1\n", "ViewerReframe", Case::kInts, 1, {"1"}, ""},
      {"array",
       "PlaneDefaultsColor = [255, 255, 0]\n",
       "PlaneDefaultsColor",
       Case::kInts,
       3,
       {"255", "255", "0"},
       ""},
      {"array over lines",
       "PlaneDefaultsColor = [\n  255,\n  0, # blue\n]\n",
       "PlaneDefaultsColor",
       Case::kInts,
       2,
       {"255", "0"},
       ""},
      {"float", "GridStepLarg = 2.5e1\n", "GridStepLarg", Case::kDoubles, 1, {"25"}, ""},
      {"integer as double", "GridStepLarg = 100\n", "GridStepLarg", Case::kDoubles, 1, {"100"}, ""},
      {"texts with quotes and unicode",
       "Names = [\"a \\\"b\\\"\", 'lit\\eral', \"caf\\u00E9 \xE2\x82\xAC\"]\n",
       "Names",
       Case::kTexts,
       3,
       {"a \"b\"", "lit\\eral", "caf\xC3\xA9 \xE2\x82\xAC"},
       ""},
      {"multi-line text", "Note = \"\"\"\nx\ny\"\"\"\n", "Note", Case::kTexts, 1, {"x\ny"}, ""},
      {"quoted key with a dot", "\"Grid.Step\" = 3\n", "Grid.Step", Case::kInts, 1, {"3"}, ""},
      {"empty array", "Empty = []\n", "Empty", Case::kInts, 0, {}, ""},
      {"fraction for a whole number",
       "A = 1\nViewerReframe = 1.5\n",
       "ViewerReframe",
       Case::kInts,
       -1,
       {},
       "line 2: ViewerReframe does not read as 1 whole number"},
      {"text for a number",
       "\n\nViewerReframe = \"yes\"\n",
       "ViewerReframe",
       Case::kInts,
       -1,
       {},
       "line 3: ViewerReframe does not read as"},
      {"boolean",
       "ViewerReframe = true\n",
       "ViewerReframe",
       Case::kInts,
       -1,
       {},
       "line 1: ViewerReframe is true or false"},
      {"date",
       "A = 1\nWhen = 2024-01-02\n",
       "When",
       Case::kTexts,
       -1,
       {},
       "line 2: When is a date"},
      {"nested array",
       "M = [[1, 2], [3]]\n",
       "M",
       Case::kInts,
       -1,
       {},
       "line 1: M is an array holding an array"},
      {"parse error", "A = 1\nB = 2\nC = [1,\nD = 4\n", "A", Case::kInts, -1, {}, "line 4"},
      {"table", "A = 1\n[T]\nB = 2\n", "A", Case::kInts, -1, {}, "line 2: tables are not used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = NextName();
    fs::path file = user_ / (name + ".toml");
    WriteFile(file, c.content);
    CaptureStderr();  // a damaged file is reported as soon as it is opened
    NUVSettingRepository* r = NUVSettingRepository::GetRepository(name.c_str());
    // The assertion below returns from the test when it fails, so the capture is ended first.
    // Otherwise it would stay open and the next CaptureStderr in the process would abort.
    if (!r) GetCapturedStderr();
    ASSERT_NE(r, nullptr);
    std::vector<std::string> got;
    int n = -1;
    if (c.as == Case::kInts) {
      NUVListVal<int> v;
      n = r->ReadSetting(c.key, v);
      // These lists are indexed from 1. The n > 0 test keeps the values out of got after a refused
      // read, whatever the list then holds.
      for (int i = 1; n > 0 && i <= v.Size(); ++i) got.push_back(std::to_string(v[i]));
    } else if (c.as == Case::kDoubles) {
      NUVListVal<double> v;
      n = r->ReadSetting(c.key, v);
      for (int i = 1; n > 0 && i <= v.Size(); ++i) {
        // A stream prints 2.5e1 as 25, as the table expects; std::to_string would give 25.000000.
        std::ostringstream s;
        s << v[i];
        got.push_back(s.str());
      }
    } else {
      NUVListValNUVString v;
      n = r->ReadSetting(c.key, v);
      for (int i = 1; n > 0 && i <= v.Size(); ++i) got.push_back(v[i].str());
    }
    // Ended only after the read, so err holds what opening and reading reported together.
    std::string err = GetCapturedStderr();
    EXPECT_EQ(n, c.expect);
    EXPECT_EQ(got, c.values);
    // An empty message also means silence: a good file must leave stderr empty.
    if (*c.message) {
      EXPECT_NE(err.find(file.string()), std::string::npos) << err;
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// Pins the exact text of a written file, then reads each value and writes it back to show that the
// round trip changes no byte.
TEST_F(SettingsTest, TomlWriteThenReadIsByteStable) {
  std::string name = NextName();
  NUVSettingRepository* w = NUVSettingRepository::GetRepository(name.c_str(), 0, 1);
  ASSERT_NE(w, nullptr);
  const unsigned yellow[] = {255, 255, 0};
  ASSERT_EQ(w->WriteSetting("PlaneDefaultsColor", yellow, 3), S_OK);
  ASSERT_EQ(w->WriteSetting("GridStepLarg", 100.0), S_OK);
  ASSERT_EQ(w->WriteSetting("Ratio", 0.1), S_OK);
  ASSERT_EQ(w->WriteSetting("LastPathUsed", NUVString("/home/me/\"q\" caf\xC3\xA9\t\x01")), S_OK);
  ASSERT_EQ(w->WriteSetting("Grid.Step", 3), S_OK);
  // Keys stand in the order of their first write. 100.0 keeps its fraction so that it stays a
  // float in TOML, and Grid.Step is quoted because a bare dot would make it a nested key.
  const std::string expected =
      "# nuvreview settings \"" + name +
      "\" in TOML: Key = 1, Key = 2.5, Key = \"text\", Key = [255, 255, 0]\n"
      "PlaneDefaultsColor = [255, 255, 0]\n"
      "GridStepLarg = 100.0\n"
      "Ratio = 0.1\n"
      "LastPathUsed = \"/home/me/\\\"q\\\" caf\xC3\xA9\\t\\u0001\"\n"
      "\"Grid.Step\" = 3\n";
  const std::string first = ReadFile(w->GetPath());
  EXPECT_EQ(first, expected);

  // Everything read back and written again gives the same bytes.
  NUVSettingRepository* r = NUVSettingRepository::GetRepository(name.c_str());
  unsigned rgb[3] = {};
  ASSERT_EQ(r->ReadSetting("PlaneDefaultsColor", rgb, 3), 3);
  double step = 0, ratio = 0;
  ASSERT_EQ(r->ReadSetting("GridStepLarg", &step), 1);
  ASSERT_EQ(r->ReadSetting("Ratio", &ratio), 1);
  NUVString path;
  ASSERT_EQ(r->ReadSetting("LastPathUsed", &path), 1);
  int gridStep = 0;
  ASSERT_EQ(r->ReadSetting("Grid.Step", &gridStep), 1);
  // Each key already exists, so these writes must replace the lines where they stand. An appended
  // duplicate or a changed order would break the comparison below.
  ASSERT_EQ(r->WriteSetting("PlaneDefaultsColor", rgb, 3), S_OK);
  ASSERT_EQ(r->WriteSetting("GridStepLarg", step), S_OK);
  ASSERT_EQ(r->WriteSetting("Ratio", ratio), S_OK);
  ASSERT_EQ(r->WriteSetting("LastPathUsed", path), S_OK);
  ASSERT_EQ(r->WriteSetting("Grid.Step", gridStep), S_OK);
  EXPECT_EQ(ReadFile(w->GetPath()), first);
}

TEST_F(SettingsTest, TomlFileChangedOnDiskIsReadAgain) {
  std::string name = NextName();
  fs::path file = user_ / (name + ".toml");
  WriteFile(file, "ViewerReframe = 1\n");
  NUVSettingRepository* r = NUVSettingRepository::GetRepository(name.c_str());
  ASSERT_NE(r, nullptr);
  int v = 0;
  // This read comes before the change on purpose: the repository has then already delivered the
  // old value and must notice the new file by itself.
  ASSERT_EQ(r->ReadSetting("ViewerReframe", &v), 1);
  EXPECT_EQ(v, 1);
  // Another size, so that the change shows even where times are coarse.
  WriteFile(file, "ViewerReframe = 20\nPlaneDefaultsColor = [1, 2, 3]\n");
  ASSERT_EQ(r->ReadSetting("ViewerReframe", &v), 1);
  EXPECT_EQ(v, 20);
  // This key was not in the file when the repository was opened, so finding it shows that the
  // whole file was read again, not just the known key.
  unsigned rgb[3] = {};
  EXPECT_EQ(r->ReadSetting("PlaneDefaultsColor", rgb, 3), 3);
}

// A write to a damaged file must first save its bytes under another name. The test takes away
// every such name, then frees them, and checks the file both times.
TEST_F(SettingsTest, DamagedTomlFileIsNeverOverwrittenUnkept) {
  std::string name = NextName();
  fs::path file = user_ / (name + ".toml");
  const std::string damaged = "ViewerReframe = 1\nPlaneDefaultsColor = [255, 255\n";
  WriteFile(file, damaged);
  CaptureStderr();
  NUVSettingRepository* r = NUVSettingRepository::GetRepository(name.c_str());
  std::string err = GetCapturedStderr();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->IsDamaged(), 1);
  EXPECT_NE(err.find(file.string() + " is damaged (line 2"), std::string::npos) << err;

  // No copy can be kept (every name for one is taken): the write is refused and the file stays.
  auto copy = [&](int n) {
    // The first copy has no number: 1 gives ".bad", 2 gives ".bad.2", and so on up to ".bad.100".
    return fs::path(file.string() + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n)));
  };
  for (int n = 1; n <= 100; ++n) WriteFile(copy(n), "older copy\n");
  CaptureStderr();
  EXPECT_EQ(r->WriteSetting("ViewerReframe", 0), E_FAIL);
  err = GetCapturedStderr();
  EXPECT_NE(err.find("too many damaged copies"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(file), damaged);
  // Frees the names again, so that the next write can keep its copy under the first one, ".bad".
  for (int n = 1; n <= 100; ++n) fs::remove(copy(n));

  // With a copy kept, the file is written again; the damaged bytes stay in the copy.
  CaptureStderr();
  ASSERT_EQ(r->WriteSetting("ViewerReframe", 0), S_OK);
  err = GetCapturedStderr();
  EXPECT_NE(err.find("kept as " + file.string() + ".bad"), std::string::npos) << err;
  // The message test above would also match ".bad.2"; reading ".bad" itself settles which name was
  // used and that the bytes are unchanged.
  EXPECT_EQ(ReadFile(fs::path(file.string() + ".bad")), damaged);
  EXPECT_NE(ReadFile(file).find("ViewerReframe = 0\n"), std::string::npos);
}
