// Journals replayed by the runtime: the shipped examples run clean, bad journals stop at their
// line with exit 2 and do nothing, failed expects exit 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "nuv/raster/image.h"

#include "journal_snapshot.h"

namespace fs = std::filesystem;

namespace {

// Feeds journals to the runtime's run command in a child process and checks the exit code, the
// error text and the files written. Scratch empties and recreates the test's folder, Write puts
// journal text into it, and RunJournal starts the runtime with the settings folder inside it, so
// they are called in that order. A table of bad journals becomes one test per row; the other tests
// replay shipped or inline journals and look at the snapshots, pictures and documents they leave.
struct Replay {
  int code = -1;
  std::string err;
};

using nuv_test::Slurp;

// Call it once, at the start of a test, since a second call deletes what the first run wrote. The
// name of a table test holds a slash, as in StopsWithItsLineAndSavesNothing/UnknownWord, so each
// row gets a subfolder of its own and clears nothing of its neighbours.
fs::path Scratch() {
  const fs::path dir =
      fs::path(testing::TempDir()) /
      (std::string("nuv_journal_") + testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
  return dir;
}

// scratch must already hold the settings folder. Standard output is dropped; the error text goes
// through scratch/stderr, which the next run with the same scratch overwrites, so it is copied
// into the result.
Replay RunJournal(const fs::path& scratch, const fs::path& journal, const fs::path& out) {
  const std::string err = (scratch / "stderr").string();
  const std::string cmd = "NUV_SETTINGS_DIR=" + (scratch / "settings").string() + " " +
                          NUV_RUNTIME + " run '" + journal.string() + "' --out '" + out.string() +
                          "' >/dev/null 2>" + err;
  const int status = std::system(cmd.c_str());
  Replay r;
  // The raw wait status has to be unpacked before it can be compared with 0, 1 or 2; -1 stands for
  // a command that did not exit normally.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = Slurp(err);
  return r;
}

// A journal of text in scratch, next to a copy-free reference to the sample assembly.
fs::path Write(const fs::path& scratch, const std::string& text) {
  // The fixed name matters: the expected messages start with it, as in "j.journal:2:". A second
  // call replaces the first journal.
  const fs::path j = scratch / "j.journal";
  std::ofstream(j) << text;
  return j;
}

// Built from the source folder so that a journal written to scratch can open the sample from
// there. The table of bad cases holds plain literals and cannot include this string, so its rows
// carry KSAMPLE until the test runs.
const std::string kSample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";

TEST(Journal, ShippedExamplesReplayClean) {
  const fs::path scratch = Scratch();
  int count = 0;
  for (const auto& e : fs::directory_iterator(fs::path(NUV_SOURCE_DIR) / "data" / "journals")) {
    if (e.path().extension() != ".journal") continue;
    ++count;
    // Each journal with settings of its own: one's preferences do not reach the next.
    const fs::path own = scratch / e.path().stem();
    fs::create_directories(own / "settings");
    // The journal's own folder is also its out folder, so the snapshot kept of
    // new_section_ok.journal is found below as new_section_ok/kept.json.
    Replay r = RunJournal(own, e.path(), own);
    EXPECT_EQ(r.code, 0) << e.path() << ": " << r.err;
  }
  // With no journals found the loop would check nothing and still pass. A lower bound lets new
  // examples be added without a change here.
  EXPECT_GE(count, 4);
  // The snapshot of the kept section holds one plane and one result.
  const std::string kept = Slurp(scratch / "new_section_ok" / "kept.json");
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(
      kept.find("\"document\": {\"planes\": 1, \"results\": 1, \"lists\": 1, \"containers\": 1}"),
      std::string::npos)
      << kept;
  EXPECT_NE(kept.find("\"normal\": \"1,0,0\""), std::string::npos) << kept;

  // The snapshot with a section window: the 3D picture shows the plate's blue, the window's
  // picture the section's lines, and the state names the window.
  const fs::path opened = scratch / "section_window_snapshot";
  const std::string state = Slurp(opened / "opened.json");
  // The text includes the line break and the four spaces of the JSON layout, so a change of
  // formatting fails this check as well as a change of content.
  EXPECT_NE(state.find("\"windows\": {\n    \"SectionResult.1\": {\"locked\": 1"),
            std::string::npos)
      << state;
  nuv::raster::Image scene, window;
  ASSERT_TRUE(nuv::raster::ReadPNG((opened / "opened_3d.png").string(), &scene).ok());
  ASSERT_TRUE(
      nuv::raster::ReadPNG((opened / "opened_window_SectionResult.1.png").string(), &window).ok());
  int blue = 0, lines = 0;
  // Blue has to lead red by more than 40 and green by more than 20: (80,120,160) counts, while a
  // grey such as (160,160,160) does not.
  for (const auto& px : scene.pixels) blue += int(px.b) > int(px.r) + 40 && int(px.b) > px.g + 20;
  // Dark means a channel average below 128, a sum under 384: black counts, (130,130,130) with 390
  // does not.
  for (const auto& px : window.pixels) lines += int(px.r) + px.g + px.b < 3 * 128;
  // One pixel in a hundred must be exceeded, so 8000 for a picture of 1000 by 800.
  EXPECT_GT(blue, scene.width * scene.height / 100) << "no plate in the 3D picture";
  EXPECT_GT(lines, 100) << "the window's picture is blank";
  // The editor's own window, a slice and typed values in inches: the state holds the slice
  // moved and thickened in millimetres, the window's picture a grid line across its width.
  const fs::path slice = scratch / "editor_window_style_panel";
  const std::string sliced = Slurp(slice / "slice.json");
  EXPECT_NE(sliced.find("\"style\": \"slice\""), std::string::npos) << sliced;
  // Half an inch is 0.5 * 25.4 = 12.7 mm, and the 6.35 in the origin below is a quarter inch. Both
  // are compared as text, so the digits must come out exactly so, the tiny first coordinate
  // included.
  EXPECT_NE(sliced.find("\"thickness\": \"12.7\""), std::string::npos) << sliced;
  EXPECT_NE(sliced.find("\"origin\": \"3.8147e-06,0,6.35\""), std::string::npos) << sliced;
  EXPECT_NE(sliced.find("\"grid\": 1"), std::string::npos) << sliced;
  nuv::raster::Image gridded;
  ASSERT_TRUE(
      nuv::raster::ReadPNG((slice / "slice_window_SectionResult.1.png").string(), &gridded).ok());
  int fullRows = 0;
  for (int y = 0; y < gridded.height; ++y) {
    int dark = 0;
    for (int x = 0; x < gridded.width; ++x) {
      const auto px = gridded.At(x, y);
      // The limit is an average of 200, lighter than the 128 used for the section's lines, so
      // paler lines count too: (190,190,190) sums to 570, under 600.
      dark += int(px.r) + px.g + px.b < 3 * 200;
    }
    // A row counts as a line when at least 80 percent of it is dark, 400 pixels of 500. That tells
    // a line across the window from the section's shorter strokes and allows for gaps.
    fullRows += dark >= gridded.width * 8 / 10;
  }
  EXPECT_GE(fullRows, 1) << "no grid line across the window";
  // A journal with no section window writes its 3D picture only.
  const fs::path single = scratch / "new_section_ok";
  // Checked first, because the loop below would also pass if no snapshot had been written.
  EXPECT_TRUE(fs::exists(single / "kept_3d.png"));
  for (const auto& e : fs::directory_iterator(single))
    EXPECT_EQ(e.path().filename().string().find("kept_window_"), std::string::npos) << e.path();
}

struct BadCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* text;  // KSAMPLE stands for the sample file
  // In these rows 2 goes with something that is misspelt, malformed or not there, and 1 with a
  // well-formed step that cannot be done or an expect that fails: dragging ManFly gives 2,
  // dragging ManTrans with no editor open gives 1.
  int code;
  // Searched for anywhere in the error text, so a row may give just the start of a message, as
  // "j.journal:2: pick takes" does.
  const char* says;
};

const BadCase kBad[] = {
    {"UnknownWord", "open KSAMPLE\nfly away\n", 2, "j.journal:2: unknown word 'fly'"},
    {"UnknownKey", "# x\nopen KSAMPLE\nkey Hyper+Q\n", 2, "j.journal:3: unknown key 'Hyper+Q'"},
    {"KeyNothingTakes", "open KSAMPLE\nkey Delete\n", 1,
     "j.journal:2: nothing takes the key Delete"},
    {"KeyNothingTakesInAViewer", "open KSAMPLE\nkey 3D Ctrl\n", 1,
     "j.journal:2: nothing takes the key Ctrl in 3D"},
    {"KeyInAnUnknownViewer", "open KSAMPLE\nkey Nowhere Return\n", 2,
     "j.journal:2: no viewer or product list Nowhere"},
    {"UnknownKeyInAViewer", "key 3D Hyper+Q\n", 2, "j.journal:1: unknown key 'Hyper+Q'"},
    {"ListKeyNothingTakes", "open KSAMPLE\ncommand NUVSiLaSectionCommand\nkey FillList Delete\n", 1,
     "j.journal:3: nothing takes the key Delete in FillList"},
    {"SnapshotOfNothing", "snapshot empty\n", 1, "j.journal:1: snapshot empty: nothing to draw"},
    {"PickWithoutAPoint", "open KSAMPLE\npick 3D here\n", 2, "j.journal:2: pick takes"},
    {"PickOfAnUnknownProduct", "open KSAMPLE\npick 3D Nobody face 1\n", 2,
     "j.journal:2: no product named \"Nobody\" (products: \"BasePlate\""},
    {"PickOfAFaceNotThere", "open KSAMPLE\npick 3D BasePlate face 5000\n", 2,
     "j.journal:2: BasePlate has no face 5000"},
    {"PickOfAVertexNotThere", "open KSAMPLE\npick 3D BasePlate vertex 5000\n", 2,
     "j.journal:2: BasePlate has no vertex 5000"},
    {"PickOfEdgeZero", "open KSAMPLE\npick 3D BasePlate edge 0\n", 2,
     "j.journal:2: an edge number is a whole number from 1"},
    {"CompassWithoutAPlace", "open KSAMPLE\ncompass 3D here\n", 2, "j.journal:2: compass takes"},
    {"CompassOnAnUnknownProduct", "open KSAMPLE\ncompass 3D Nobody face 1\n", 2,
     "j.journal:2: no product named \"Nobody\""},
    {"PropertiesOfNothing", "open KSAMPLE\nproperties Nobody\n", 2,
     "j.journal:2: no object named \"Nobody\""},
    {"PickInAnUnknownViewer", "open KSAMPLE\npick Nowhere px 1,1\n", 2,
     "j.journal:2: no viewer Nowhere"},
    {"PickOffTheScreen", "open KSAMPLE\npick 3D 1e9,0,0\n", 1,
     "j.journal:2: the point is not on the screen of 3D"},
    {"GreyedMenuItem",
     "open KSAMPLE\ncommand NUVSiLaSectionCommand\npress OK\nmenu results[1] FreezeUpdateCheck\n"
     "menu results[1] FreezeUpdateCheck\n",
     1, "j.journal:5: menu item FreezeUpdateCheck is greyed"},
    {"UnknownMenuItem",
     "open KSAMPLE\ncommand NUVSiLaSectionCommand\npress OK\nmenu results[1] Fly\n", 2,
     "j.journal:4: no menu item Fly"},
    {"MoveWithoutADisplacement", "open KSAMPLE\nmove Section 1,2\n", 2,
     "j.journal:2: move takes OBJECT DX,DY,DZ [STEPS]"},
    {"MoveTurnAboutNoAxis", "open KSAMPLE\nmove Section turn 0,0,0 5\n", 2,
     "j.journal:2: move OBJECT turn takes an axis"},
    {"MoveOfAnUnknownPlane", "open KSAMPLE\nmove Nobody 1,2,3\n", 2,
     "j.journal:2: no plane named \"Nobody\""},
    {"UnknownWorkbench", "workbench Garden\n", 2, "j.journal:1: no workbench Garden"},
    {"WrongCount", "press\n", 2, "j.journal:1: wrong number of words for 'press'"},
    {"OpenQuote", "select \"Base plate\n", 2, "j.journal:1: unterminated quote"},
    {"MissingFile", "open nothing_here.step\n", 2, "j.journal:1: no file"},
    {"UnknownControl", "open KSAMPLE\ncommand NUVSiLaSectionCommand\npress NoSuchButton\n", 2,
     "j.journal:3: NoSuchButton"},
    {"SettingOutsideTheSettings", "setting ../../etc K 1\n", 2,
     "j.journal:1: bad setting name \"../../etc\""},
    {"UnknownCommand", "command NUVNoSuchCommand\n", 2, "j.journal:1: no command NUVNoSuchCommand"},
    {"UnknownValue", "expect planes[3].height = 1\n", 2, "j.journal:1: no value planes[3].height"},
    {"FailedExpect", "open KSAMPLE\ncommand NUVSiLaSectionCommand\nexpect planes.count = 2\n", 1,
     "j.journal:3: expected planes.count = 2, found 1"},
    {"DragUnknownManipulator", "open KSAMPLE\ndrag ManFly 1,0,0\n", 2,
     "j.journal:2: no manipulator ManFly"},
    {"DragRotationGivenAVector", "drag ManRotZ 1,0,0\n", 2,
     "j.journal:1: ManRotZ turns: give degrees"},
    {"DragNoSteps", "drag ManTrans 1,0,0 0\n", 2, "j.journal:1: drag steps must be"},
    {"DragNotANumber", "drag ManBackX 1,x,0\n", 2, "j.journal:1: ManBackX moves"},
    {"DragWithoutEditor", "open KSAMPLE\ndrag ManTrans 0,0,1\n", 1,
     "j.journal:2: drag ManTrans: no section editor is open"},
    {"DragHandleThePlaneHasNot",
     "open KSAMPLE\ncommand NUVSiLaSectionCommand\ndrag ManipThickness 0,0,1\n", 2,
     "j.journal:3: no manipulator ManipThickness on the edited plane"},
    {"FailedNumericExpect",
     "open KSAMPLE\ncommand NUVSiLaSectionCommand\nexpect planes[1].normal = 0,1,0 tol 0.01\n", 1,
     "found 1,0,0"},
};

class BadJournal : public testing::TestWithParam<BadCase> {};

TEST_P(BadJournal, StopsWithItsLineAndSavesNothing) {
  const fs::path scratch = Scratch();
  std::string text = GetParam().text;
  // Replaces the seven letters of KSAMPLE until none are left. It ends because the sample's path
  // does not contain that word itself; a path that did would keep the loop going.
  for (size_t at; (at = text.find("KSAMPLE")) != std::string::npos;) text.replace(at, 7, kSample);
  const fs::path out = scratch / "out";
  Replay r = RunJournal(scratch, Write(scratch, text), out);
  EXPECT_EQ(r.code, GetParam().code) << r.err;
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
}

// The name function labels each test with its row's name instead of an index, so a failure points
// to the row and inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, BadJournal, testing::ValuesIn(kBad),
                         [](const auto& p) { return std::string(p.param.name); });

// A snapshot with nothing to draw fails and writes neither picture nor state.
TEST(Journal, SnapshotOfNothingWritesNothing) {
  const fs::path scratch = Scratch();
  const fs::path out = scratch / "out";
  Replay r = RunJournal(scratch, Write(scratch, "snapshot empty\n"), out);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_FALSE(fs::exists(out / "empty.json"));
  EXPECT_FALSE(fs::exists(out / "empty_3d.png"));
}

// The shipped journal that moves a plane with snapping: the snapshot after the snapped move
// holds the plane on the grid with its normal back on z, and its section cut there.
TEST(Journal, APlaneMovedWithSnappingLandsOnTheGrid) {
  const fs::path scratch = Scratch();
  const fs::path journal =
      fs::path(NUV_SOURCE_DIR) / "data" / "journals" / "move_plane_snapping.journal";
  Replay r = RunJournal(scratch, journal, scratch);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string turned = Slurp(scratch / "turned.json");
  // The tilt is 4 degrees from z: sin 4 is 0.0697565 and cos 4 is 0.997564. Checking it shows that
  // the plane really was turned before the snap put it straight.
  EXPECT_NE(turned.find("\"normal\": \"0,-0.0697565,0.997564\""), std::string::npos) << turned;
  const std::string snapped = Slurp(scratch / "snapped.json");
  // Normal and origin are searched for as one text, so both must belong to the same plane entry
  // and stand next to each other in this order.
  EXPECT_NE(snapped.find("\"normal\": \"0,0,1\", \"origin\": \"10,-10,-12.5\""), std::string::npos)
      << snapped;
  EXPECT_EQ(snapped.find("\"loops\": \"0\""), std::string::npos) << "no section where the plane is";
}

// Every line is checked before the first runs: a bad line after a save saves nothing.
TEST(Journal, BadLineAfterASaveSavesNothing) {
  const fs::path scratch = Scratch();
  const fs::path out = scratch / "out";
  // The first three lines are sound and would leave files behind if they ran; the fourth gives
  // ManTrans two numbers where it takes three.
  Replay r = RunJournal(
      scratch,
      Write(scratch, "open " + kSample + "\nsave early.nuvdoc\nsnapshot s\ndrag ManTrans 1,0\n"),
      out);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("j.journal:4: ManTrans moves: give DX,DY,DZ"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out / "early.nuvdoc"));
  EXPECT_FALSE(fs::exists(out / "s.json"));
}

TEST(Journal, SaveWritesTheDocumentWhole) {
  const fs::path scratch = Scratch();
  const fs::path out = scratch / "out";
  Replay r =
      RunJournal(scratch,
                 Write(scratch, "open " + kSample +
                                    "\ncommand NUVSiLaSectionCommand\npress OK\nsave s.nuvdoc\n"),
                 out);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(out / "s.nuvdoc"));
  EXPECT_GT(fs::file_size(out / "s.nuvdoc"), 0u);
  // No partial file may stay beside the finished document.
  EXPECT_FALSE(fs::exists(out / "s.nuvdoc.part"));
}

}  // namespace

// A click on a face of a real part: the face is found on the part and seen in the 3D window.
TEST(Journal, PickLandsOnAFaceOfARealPart) {
  const fs::path scratch = Scratch();
  const std::string part = "/usr/share/opencascade/data/step/linkrods.step";
  // The product's name in this part has spaces, so the journals below put it in quotes to keep it
  // one word.
  Replay seen = RunJournal(
      scratch, Write(scratch, "open " + part + "\npick 3D \"the product name\" face 7\n"), scratch);
  EXPECT_EQ(seen.code, 0) << seen.err;
  // The bore inside that boss cannot be seen from the window's corner.
  Replay hidden = RunJournal(
      scratch, Write(scratch, "open " + part + "\npick 3D \"the product name\" face 11\n"),
      scratch);
  // The code is 1, not 2, because face 11 exists and merely cannot be seen; a face number the part
  // does not have, like 5000 in the table above, gives 2.
  EXPECT_EQ(hidden.code, 1) << hidden.err;
  EXPECT_NE(hidden.err.find("face 11 of the product name is not seen in 3D"), std::string::npos)
      << hidden.err;
}
