// The section made interactively carries the colours of the products it cuts, the same the
// `section` job gives for the same cut: the section window of a journal fills each cut
// product's contours with that product's colour.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "nuv/raster/image.h"

#include "journal_snapshot.h"

namespace fs = std::filesystem;

namespace {

using nuv_test::Slurp;

int RunRuntime(const fs::path& settings, const std::string& args) {
  const std::string cmd =
      "NUV_SETTINGS_DIR=" + settings.string() + " " + NUV_RUNTIME + " " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The string value of key in the first plane of a journal snapshot.
std::string PlaneValue(const std::string& state, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": \"([^\"]*)\"");
  return std::regex_search(state, m, re) ? m[1].str() : std::string();
}

TEST(JournalColours, SectionWindowFillsEachProductInTheColourTheJobGives) {
  const fs::path scratch = fs::path(testing::TempDir()) / "nuv_journal_colours";
  fs::remove_all(scratch);
  fs::create_directories(scratch / "journal_settings");
  fs::create_directories(scratch / "job_settings");
  const fs::path journal =
      fs::path(NUV_SOURCE_DIR) / "data" / "journals" / "section_window_snapshot.journal";
  ASSERT_EQ(RunRuntime(scratch / "journal_settings",
                       "run '" + journal.string() + "' --out '" + (scratch / "out").string() + "'"),
            0);
  const std::string state = Slurp(scratch / "out" / "opened.json");
  const std::string origin = PlaneValue(state, "origin"), normal = PlaneValue(state, "normal");
  const std::string height = PlaneValue(state, "height"), width = PlaneValue(state, "width");
  ASSERT_FALSE(origin.empty() || normal.empty() || height.empty() || width.empty()) << state;

  // The job cuts the same file with the journal's plane: its report gives each cut product's
  // colour.
  const fs::path summary = scratch / "job.json";
  ASSERT_EQ(
      RunRuntime(scratch / "job_settings", std::string("section '") + NUV_SOURCE_DIR +
                                               "/data/sample_assembly.step' --quiet" + " --plane " +
                                               origin + "," + normal + " --size " + height + "," +
                                               width + " --summary '" + summary.string() + "'"),
      0);
  const std::string report = Slurp(summary);
  const std::regex colourRe("\"colour\": \\[(\\d+), (\\d+), (\\d+)\\]");
  std::set<std::tuple<int, int, int>> colours;
  for (auto it = std::sregex_iterator(report.begin(), report.end(), colourRe);
       it != std::sregex_iterator(); ++it)
    colours.emplace(std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]));
  ASSERT_GE(colours.size(), 3u) << report;

  nuv::raster::Image window;
  ASSERT_TRUE(nuv::raster::ReadPNG((scratch / "out" / "opened_window_SectionResult.1.png").string(),
                                   &window)
                  .ok());
  for (const auto& [r, g, b] : colours) {
    int found = 0;
    for (const auto& px : window.pixels) found += px.r == r && px.g == g && px.b == b;
    EXPECT_GE(found, 8) << "no fill in the colour (" << r << ", " << g << ", " << b
                        << ") of a cut product";
  }
}

// The section opened as a part and as a drawing comes up in windows of its own that show the
// cut in its products' colours.
TEST(JournalColours, OpenedSectionWindowsShowTheCutInItsProductsColours) {
  const fs::path scratch = fs::path(testing::TempDir()) / "nuv_journal_opened";
  fs::remove_all(scratch);
  fs::create_directories(scratch / "settings");
  const fs::path journal =
      fs::path(NUV_SOURCE_DIR) / "data" / "journals" / "open_exported_section.journal";
  ASSERT_EQ(RunRuntime(scratch / "settings",
                       "run '" + journal.string() + "' --out '" + (scratch / "out").string() + "'"),
            0);
  // The plane of the journal (normal X through the centre) cuts the plate and the bushing.
  const std::set<std::tuple<int, int, int>> colours = {{70, 110, 180}, {230, 140, 30}};
  int pictures = 0;
  for (const char* kind : {".NUVPart.png", ".NUVDrawing.png"}) {
    for (const auto& e : fs::directory_iterator(scratch / "out")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("opened_window_", 0) != 0 || !name.ends_with(kind)) continue;
      ++pictures;
      nuv::raster::Image window;
      ASSERT_TRUE(nuv::raster::ReadPNG(e.path().string(), &window).ok()) << name;
      for (const auto& [r, g, b] : colours) {
        int found = 0;
        for (const auto& px : window.pixels) found += px.r == r && px.g == g && px.b == b;
        EXPECT_GE(found, 20) << name << ": no line in (" << r << ", " << g << ", " << b << ")";
      }
    }
  }
  EXPECT_EQ(pictures, 2) << "a window of the part and one of the drawing";
}

}  // namespace
