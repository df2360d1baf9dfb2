// "section --open" draws a saved document's kept sections as the saving run drew them; "clash"
// keeps clashes and distances as interferences and draws them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "nuv/raster/image.h"

namespace {

namespace fs = std::filesystem;

// Runs section and clash jobs in a child process and judges them by exit code, report text and the
// pictures and documents they write. Runtime and the test bodies rebuild the same path from
// Folder, so a test can put files there before a run and read the results after it. The fixture
// deletes that folder when the test body ends. Pictures are loaded back and counted pixel by
// pixel.
struct JobRun {
  int code = -1;
  std::string out, err;
};

// Per test and per process: several suites may run at once on one machine.
fs::path Folder() {
  // The name is the same on every call within one test, which lets the callers agree on the folder
  // without passing it around. It needs a running test, as there is no current test info outside
  // one.
  return fs::path(testing::TempDir()) /
         (std::string("nuv_interference_jobs_") +
          testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
          std::to_string(getpid()));
}

// env is pasted in front of the program as a shell assignment, such as NAME=VALUE, so it holds for
// that one run. A later call in the same test overwrites stdout and stderr, but the returned
// JobRun keeps its own copies.
JobRun Runtime(const std::string& args, const std::string& env = "") {
  const fs::path dir = Folder();
  fs::create_directories(dir / "settings");
  const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
  const std::string cmd = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " " + env + " " +
                          NUV_RUNTIME + " " + args + " >" + out + " 2>" + err;
  JobRun r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const std::string& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// Counts the pixels that are not pure white; one channel off by one is enough, so (255,255,254)
// counts.
int Coloured(const nuv::raster::Image& image) {
  int n = 0;
  for (const auto& p : image.pixels) n += (p.r != 255 || p.g != 255 || p.b != 255) ? 1 : 0;
  return n;
}

class InterferenceJobs : public testing::Test {
 protected:
  void TearDown() override {
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(Folder(), ec);
  }
};

TEST_F(InterferenceJobs, ReopenedKeptSectionDrawsTheSamePicture) {
  const fs::path dir = Folder();
  fs::remove_all(dir / "saved");
  fs::remove_all(dir / "reopened");
  const JobRun saved = Runtime("section --out " + (dir / "saved").string());
  ASSERT_EQ(saved.code, 0) << saved.err;
  const JobRun reopened = Runtime("section --open " + (dir / "saved" / "section.nuvdoc").string() +
                                  " --out " + (dir / "reopened").string());
  ASSERT_EQ(reopened.code, 0) << reopened.err;
  // The products come back from their file: every picture is the saving run's, pixel for pixel.
  for (const char* picture : {"section_face.png", "section_3d.png", "section_window.png"}) {
    SCOPED_TRACE(picture);
    nuv::raster::Image before, after;
    ASSERT_TRUE(nuv::raster::ReadPNG((dir / "saved" / picture).string(), &before).ok());
    ASSERT_TRUE(nuv::raster::ReadPNG((dir / "reopened" / picture).string(), &after).ok());
    // The sizes are asserted before the loop below, which uses one index for both pixel lists.
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    // Two blank pictures would also match, so more than a twentieth must be drawn: above 24000
    // pixels for 800 by 600.
    EXPECT_GT(Coloured(before), before.width * before.height / 20) << "a section shows";
    int differ = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i)
      differ += before.pixels[i] == after.pixels[i] ? 0 : 1;
    EXPECT_EQ(differ, 0) << "pixels that differ after save and load";
  }
  EXPECT_TRUE(fs::exists(dir / "reopened" / "section_window.pdf"));
}

TEST_F(InterferenceJobs, OpenRefusesWhatItCannotDraw) {
  const fs::path dir = Folder();
  fs::create_directories(dir);
  std::ofstream(dir / "broken.nuvdoc") << "<not a document";
  const JobRun broken = Runtime("section --open " + (dir / "broken.nuvdoc").string() + " --out " +
                                (dir / "out").string());
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("broken.nuvdoc"), std::string::npos) << broken.err;
  EXPECT_FALSE(fs::exists(dir / "out"));
  // The document is broken here too, but the missing --out decides the code: 2, not 1.
  const JobRun noOut = Runtime("section --open " + (dir / "broken.nuvdoc").string());
  EXPECT_EQ(noOut.code, 2);
}

TEST_F(InterferenceJobs, ClashOfTheSampleKeepsClashesAndDistances) {
  const fs::path dir = Folder();
  fs::remove_all(dir / "clash");
  // The settings folder is made here because a stream does not create folders and Runtime has not
  // run yet; Runtime leaves an existing one as it is.
  fs::create_directories(dir / "settings");
  std::ofstream(dir / "settings" / "Clash.toml") << "ModeOfSubInterf = 1\n";
  const JobRun r = Runtime("clash " + std::string(NUV_DATA_DIR) + "/sample_assembly.step --out " +
                               (dir / "clash").string(),
                           "ORV_KORM_SUBINTERF=TRUE");
  ASSERT_EQ(r.code, 0) << r.err;
  // The plate holds the bushing (its contact loops) and both pocket blocks; the pin stands
  // clear of the plate.
  auto lineOf = [&](const std::string& pair) {
    // Matches the pair at the start of a line only. The added space keeps "Pin.1" from matching
    // "Pin.10", and a pair that is not found gives an empty string, on which the searches below
    // fail.
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(pair + " ", 0) == 0) return line;
    return std::string();
  };
  const std::string block = lineOf("BasePlate.1 / PocketBlock.1");
  EXPECT_NE(block.find("clash "), std::string::npos) << r.out;
  EXPECT_NE(block.find("loops 1 "), std::string::npos) << block;
  EXPECT_NE(block.find("sub-interferences 1 "), std::string::npos) << block;
  EXPECT_NE(block.find("distance 0 mm"), std::string::npos) << block;
  const std::string pin = lineOf("BasePlate.1 / Pin.1");
  EXPECT_NE(pin.find("distance  loops 0 "), std::string::npos) << r.out;
  EXPECT_NE(pin.find(" mm"), std::string::npos) << pin;
  int lines = 0;
  for (char c : r.out) lines += c == '\n' ? 1 : 0;
  // Five products give 5 * 4 / 2 = 10 pairs, so the report may hold no heading or summary line.
  EXPECT_EQ(lines, 10) << "one line per pair of the five products";
  EXPECT_TRUE(fs::exists(dir / "clash" / "clash.nuvdoc"));
  nuv::raster::Image image;
  ASSERT_TRUE(nuv::raster::ReadPNG((dir / "clash" / "clash_3d.png").string(), &image).ok());
  EXPECT_GT(Coloured(image), image.width * image.height / 10);
}

TEST_F(InterferenceJobs, ClashNeedsTwoProducts) {
  const JobRun none = Runtime("clash");
  EXPECT_EQ(none.code, 2);
  // A file is named this time, so the command line is accepted and the job itself fails.
  const JobRun bad = Runtime("clash /nonexistent/file.stl");
  EXPECT_EQ(bad.code, 1);
}

}  // namespace
