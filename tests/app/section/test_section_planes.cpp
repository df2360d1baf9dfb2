// The section job with several planes: each --plane with its own style, one container, one
// report per plane, and a 3D picture clipped by the planes with the bodies capped.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "nuv/raster/image.h"

namespace fs = std::filesystem;

namespace {

struct JobRun {
  int code = -1;
  std::string out, err;
  fs::path dir;
};

std::string Slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

fs::path TestDir() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return fs::path(testing::TempDir()) / ("nuv_planes_" + name);
}

// A closed cube [0, 100]^3 as ASCII STL, facets counter-clockwise seen from outside.
fs::path WriteCube(const fs::path& dir) {
  const fs::path file = dir / "cube.stl";
  std::ofstream f(file);
  f << "solid cube\n";
  const double c[8][3] = {{0, 0, 0},   {100, 0, 0},   {0, 100, 0},   {100, 100, 0},
                          {0, 0, 100}, {100, 0, 100}, {0, 100, 100}, {100, 100, 100}};
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  auto facet = [&](int a, int b, int d) {
    f << " facet normal 0 0 0\n  outer loop\n";
    for (int k : {a, b, d})
      f << "   vertex " << c[k][0] << " " << c[k][1] << " " << c[k][2] << "\n";
    f << "  endloop\n endfacet\n";
  };
  for (const auto& q : quads) facet(q[0], q[1], q[2]), facet(q[0], q[2], q[3]);
  f << "endsolid cube\n";
  return file;
}

JobRun Job(const std::string& args) {
  JobRun r;
  r.dir = TestDir();
  fs::remove_all(r.dir);
  fs::create_directories(r.dir / "settings");
  const std::string cmd = "NUV_SETTINGS_DIR=" + (r.dir / "settings").string() + " " + NUV_RUNTIME +
                          " section " + args + " >" + (r.dir / "stdout").string() + " 2>" +
                          (r.dir / "stderr").string();
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(r.dir / "stdout");
  r.err = Slurp(r.dir / "stderr");
  return r;
}

double AreaOnLine(const std::string& text, const std::string& header) {
  const std::size_t at = text.find(header);
  if (at == std::string::npos) return -1;
  std::smatch m;
  const std::string rest = text.substr(at + header.size());
  if (!std::regex_search(rest, m, std::regex("area +([0-9.]+) mm2"))) return -1;
  return std::stod(m[1]);
}

}  // namespace

TEST(SectionPlanes, EachPlaneHasItsOwnStyleAndReport) {
  const fs::path dir = TestDir().string() + "_in";
  fs::create_directories(dir);
  const fs::path cube = WriteCube(dir);
  const fs::path out = dir / "out";
  const JobRun r =
      Job(cube.string() + " --plane 50,50,50,0,0,1 --plane 30,50,50,1,0,0 --style slice " +
          "--thickness 20 --plane 50,100,50,0,1,0 --style box --size 40,40 " +
          "--thickness 10 --out " + out.string());
  ASSERT_EQ(r.code, 0) << r.err;
  // The whole square face of the plane; the slice's two faces; the box astride the face y = 100
  // meets the cube along four segments of its side faces (no closed loop: area 0).
  EXPECT_NEAR(AreaOnLine(r.out, "plane 1 (plane)"), 100.0 * 100.0, 1e-6) << r.out;
  EXPECT_NEAR(AreaOnLine(r.out, "plane 2 (slice)"), 2 * 100.0 * 100.0, 1e-6) << r.out;
  EXPECT_NE(r.out.find("plane 3 (box)\ncube"), std::string::npos) << r.out;
  const std::string doc = Slurp(out / "section.nuvdoc");
  std::size_t planes = 0, results = 0;
  for (std::size_t at = doc.find("type=\"SECTIONPLANE\""); at != std::string::npos;
       at = doc.find("type=\"SECTIONPLANE\"", at + 1))
    ++planes;
  for (std::size_t at = doc.find("type=\"SECTION_RESULT\""); at != std::string::npos;
       at = doc.find("type=\"SECTION_RESULT\"", at + 1))
    ++results;
  EXPECT_EQ(planes, 3u) << "the three planes are not all in the saved container";
  EXPECT_EQ(results, 3u);
}

TEST(SectionPlanes, OptionsBelongToTheirPlaneOrToAllBeforeAny) {
  const fs::path dir = TestDir().string() + "_in";
  fs::create_directories(dir);
  const fs::path cube = WriteCube(dir);
  const JobRun r =
      Job(cube.string() + " --style slice --thickness 10 --plane 50,50,50,0,0,1 --plane " +
          "50,50,50,1,0,0 --style plane --plane 50,50,20,0,1,0");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("plane 1 (slice)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("plane 2 (plane)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("plane 3 (slice)"), std::string::npos) << r.out;
}

TEST(SectionPlanes, TheBoxPictureShowsTheCappedInsideOnly) {
  const fs::path dir = TestDir().string() + "_in";
  fs::create_directories(dir);
  const fs::path cube = WriteCube(dir);
  const fs::path out = dir / "out";
  // The box [20, 80] x [20, 80] x [70, 130] holds the top of the cube between z = 70 and 100.
  const JobRun r =
      Job(cube.string() + " --plane 50,50,70,0,0,1 --style box --size 60,60 " +
          "--thickness 60 --out " + out.string() + " --summary " + (dir / "s.json").string());
  ASSERT_EQ(r.code, 0) << r.err;
  std::smatch m;
  const std::string summary = Slurp(dir / "s.json");
  ASSERT_TRUE(
      std::regex_search(summary, m, std::regex("\"colour\": \\[([0-9]+), ([0-9]+), ([0-9]+)\\]")));
  const double colour[3] = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3])};
  nuv::raster::Image image;
  ASSERT_TRUE(nuv::raster::ReadPNG((out / "section_3d.png").string(), &image).ok());
  // The view looks along (-0.6, -0.8, 1) (the box's frame: u = x, w = z). The cube's own faces
  // x = 100 and y = 100 lie outside the box and are gone; the caps on the box's sides x = 80
  // and y = 80 show, each in the product's colour lit as its plane: 0.3 + 0.7 |cos|.
  auto count = [&](double shade) {
    int n = 0;
    for (const auto& px : image.pixels)
      n += std::abs(px.r - shade * colour[0]) <= 2 && std::abs(px.g - shade * colour[1]) <= 2 &&
           std::abs(px.b - shade * colour[2]) <= 2;
    return n;
  };
  const double side = std::sqrt(2.0);
  EXPECT_GT(count(0.3 + 0.7 * 0.6 / side), 2000) << "no cap on the box side x = 80";
  EXPECT_GT(count(0.3 + 0.7 * 0.8 / side), 2000) << "no cap on the box side y = 80";
  int background = 0;
  for (const auto& px : image.pixels) background += px.r == 255 && px.g == 255 && px.b == 255;
  EXPECT_GT(background, image.width * image.height / 2) << "the cube outside the box is drawn";
}

TEST(SectionPlanes, EveryPlaneHasItsSummaryFacePictureAndWindow) {
  const fs::path dir = TestDir().string() + "_in";
  fs::create_directories(dir);
  const fs::path out = dir / "out";
  const fs::path json = dir / "s.json";
  const std::string sample = std::string(NUV_SOURCE_DIR) + "/data/sample_assembly.step";
  // The first plane lies across the base plate; the second stands in x = 0 through the plate's
  // middle and the bushing, missing the pocket blocks and the pin.
  const JobRun r = Job(sample + " --quiet --plane 0,0,-2.5,0,0,1 --plane 0,0,-2.5,1,0,0 --out " +
                       out.string() + " --summary " + json.string());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string summary = Slurp(json);
  const std::size_t planes = summary.find("\"planes\": [");
  ASSERT_NE(planes, std::string::npos) << summary.substr(0, 2000);
  const std::size_t first = summary.find("{\"index\": 1,", planes);
  const std::size_t second = summary.find("{\"index\": 2,", planes);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(summary.find("{\"index\": 3,", planes), std::string::npos);
  auto area = [&](std::size_t from, std::size_t to, const std::string& name) {
    const std::string part = summary.substr(from, to - from);
    std::smatch m;
    if (!std::regex_search(part, m,
                           std::regex("\"name\": \"" + name + "\"[^\\n]*\"area\": ([-0-9.e+]+)")))
      return -1.0;
    return std::stod(m[1]);
  };
  // The first plane's entries stay where readers of one plane find them, and agree.
  EXPECT_NEAR(area(0, planes, "BasePlate.1"), area(first, second, "BasePlate.1"), 1e-9);
  EXPECT_GT(area(first, second, "PocketBlock.1"), 1000.0);
  EXPECT_NE(summary.find("\"normal\": [1, 0, 0]", second), std::string::npos);
  EXPECT_NEAR(area(second, summary.size(), "BasePlate.1"), 1760.0, 0.5);
  EXPECT_NEAR(area(second, summary.size(), "FlangedBushing.1"), 813.08, 0.5);
  EXPECT_LT(area(second, summary.size(), "PocketBlock.1"), 0.0) << "the second plane cuts a block";

  for (const char* f : {"section_window_2.png", "section_window_2.pdf"})
    EXPECT_GT(fs::file_size(out / f), 1000u) << f;
  auto pixels = [](const fs::path& png, int red, int green, int blue) {
    nuv::raster::Image image;
    if (!nuv::raster::ReadPNG(png.string(), &image).ok()) return -1;
    int n = 0;
    for (const auto& px : image.pixels) n += px.r == red && px.g == green && px.b == blue;
    return n;
  };
  // Filled in the products' colours: the plate and the bushing, and no block.
  const fs::path face2 = out / "section_face_2.png";
  EXPECT_GT(pixels(face2, 70, 110, 180), 5000) << "no base plate in the second face";
  EXPECT_GT(pixels(face2, 230, 140, 30), 5000) << "no bushing in the second face";
  EXPECT_EQ(pixels(face2, 60, 170, 90), 0) << "a pocket block in the second face";
  EXPECT_GT(pixels(out / "section_face.png", 60, 170, 90), 1000)
      << "the first face lost its blocks";
}

TEST(SectionPlanes, HelpTellsHowPlanesAreGiven) {
  const JobRun r = Job("--help");
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("repeat --plane"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("section_face_N.png"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"planes\""), std::string::npos) << r.out;
}
