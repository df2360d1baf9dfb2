// The section job on real files of other makers, as a new user meets them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "nuv/raster/image.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = "/usr/share/opencascade/data/";

struct JobRun {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the runtime with args (already quoted) in a folder of the test's own, which it returns.
JobRun Job(const std::string& args, fs::path* folder = nullptr) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const fs::path dir = fs::path(testing::TempDir()) / ("nuv_real_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir / "settings");
  const std::string cmd = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " " + NUV_RUNTIME +
                          " section " + args + " >" + (dir / "stdout").string() + " 2>" +
                          (dir / "stderr").string();
  JobRun r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(dir / "stdout");
  r.err = Slurp(dir / "stderr");
  if (folder) *folder = dir;
  return r;
}

struct Line {
  std::string name;
  int polylines = 0, closed = 0, open = 0;
  double length = 0, area = 0;
};

Line Parse(const std::string& l) {
  Line p;
  char name[128] = "";
  if (std::sscanf(l.c_str(), "%127s polylines %d closed %d length %lf mm area %lf mm2", name,
                  &p.polylines, &p.closed, &p.length, &p.area) != 5)
    ADD_FAILURE() << "not a product line: " << l;
  p.name = name;
  if (const auto at = l.find("  open "); at != std::string::npos)
    std::sscanf(l.c_str() + at, "  open %d", &p.open);
  return p;
}

struct LoopCase {
  const char* file;
  int closed, open;
  double area;  // CGAL's slicer at the same plane, its pieces chained end to end
};

void PrintTo(const LoopCase& c, std::ostream* os) {
  *os << c.file;
}

class SectionOnRealFiles : public testing::TestWithParam<LoopCase> {};

// Loops made of pieces that meet close, and open pieces reported, at the default plane.
TEST_P(SectionOnRealFiles, LoopsCloseAndOpenPiecesAreReported) {
  const LoopCase& c = GetParam();
  const JobRun r = Job(kData + c.file);
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string l;
  ASSERT_TRUE(std::getline(lines, l));
  const Line p = Parse(l);
  EXPECT_EQ(p.closed, c.closed) << l;
  EXPECT_EQ(p.open, c.open) << l;
  EXPECT_EQ(p.polylines, c.closed + c.open) << l;
  EXPECT_NEAR(p.area, c.area, std::max(1e-4 * c.area, 0.0005)) << l;  // printed to 0.001
}

INSTANTIATE_TEST_SUITE_P(OcctMisc, SectionOnRealFiles,
                         testing::Values(LoopCase{"stl/bearing.stl", 3, 0, 2030.058186},
                                         LoopCase{"occ/wing.brep", 1, 1, 0.519875},
                                         LoopCase{"stl/head.stl", 25, 7, 40619.706316}),
                         [](const testing::TestParamInfo<LoopCase>& p) {
                           std::string n = fs::path(p.param.file).stem().string();
                           std::erase_if(n, [](char ch) { return !std::isalnum(ch); });
                           return n;
                         });

TEST(SectionOnRealFile, SummaryGivesEachOpenPolylineItsGap) {
  fs::path dir;
  const JobRun r = Job(kData + "occ/wing.brep --summary " +
                           (fs::path(testing::TempDir()) / "nuv_real_wing.json").string(),
                       &dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string json = Slurp(fs::path(testing::TempDir()) / "nuv_real_wing.json");
  EXPECT_NE(json.find("\"open\": 1"), std::string::npos) << json.substr(0, 400);
  const auto at = json.find("{\"closed\": false, \"gap\": ");
  ASSERT_NE(at, std::string::npos);
  const double gap = std::strtod(json.c_str() + at + 26, nullptr);
  EXPECT_GT(gap, 0.1);  // a real opening of the wing's surface, far above the joining tolerance
  EXPECT_NE(json.find("{\"closed\": true, \"points\""), std::string::npos);
}

}  // namespace

namespace {

// Pixels clearly coloured: neither white, grey nor black.
int ColouredPixels(const fs::path& png) {
  nuv::raster::Image image;
  if (!nuv::raster::ReadPNG(png.string(), &image).ok()) {
    ADD_FAILURE() << "cannot read " << png;
    return 0;
  }
  int n = 0;
  for (const auto& px : image.pixels) {
    const int hi = std::max({int(px.r), int(px.g), int(px.b)});
    const int lo = std::min({int(px.r), int(px.g), int(px.b)});
    n += hi - lo > 40;
  }
  return n;
}

TEST(SectionOnRealFile, ColourlessProductsAreFilledInAPaletteColour) {
  // Nothing in an STL gives a colour: the fill must still stand out from the white background.
  fs::path dir;
  const JobRun r = Job(kData + "stl/bearing.stl --out " +
                           (fs::path(testing::TempDir()) / "nuv_real_colour").string(),
                       &dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_GT(ColouredPixels(fs::path(testing::TempDir()) / "nuv_real_colour" / "section_face.png"),
            1024 * 768 / 20);
}

TEST(SectionOnRealFile, CrossingContoursAreFilledByTheEvenOddRuleAndReported) {
  // At this height two of the bearing's contours cross where its mesh is defective.
  const fs::path out = fs::path(testing::TempDir()) / "nuv_real_crossing";
  const fs::path json = fs::path(testing::TempDir()) / "nuv_real_crossing.json";
  const JobRun r = Job(kData + "stl/bearing.stl --plane 0,0,12,0,0,1 --out " + out.string() +
                       " --summary " + json.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("filled by the even-odd rule"), std::string::npos) << r.err;
  EXPECT_NE(Slurp(json).find("\"fill\": \"the contours are defective"), std::string::npos);
  EXPECT_GT(ColouredPixels(out / "section_face.png"), 1024 * 768 / 10);
  // The filled area is the even-odd area of the contours, which CGAL's slicer gives too.
  const Line p = Parse(r.out.substr(0, r.out.find('\n')));
  EXPECT_EQ(p.closed, 6);
  EXPECT_NEAR(p.area, 3809.46, 0.01);
}

}  // namespace

namespace {

TEST(SectionOnRealFile, PlaneIsDrawnWholeAtAHeightFarFromTheOrigin) {
  // head.stl's default plane lies where float resolution exceeds a fixed clipping margin.
  const fs::path out = fs::path(testing::TempDir()) / "nuv_real_head_plane";
  const JobRun r = Job(kData + "stl/head.stl --out " + out.string());
  ASSERT_EQ(r.code, 0) << r.err;
  nuv::raster::Image image;
  ASSERT_TRUE(nuv::raster::ReadPNG((out / "section_3d.png").string(), &image).ok());
  int plane = 0;
  for (const auto& px : image.pixels) plane += px.r > 200 && px.g > 200 && px.b < 170;
  // The translucent yellow plane covers a good part of the picture around the products.
  EXPECT_GT(plane, image.width * image.height / 5);
}

}  // namespace

namespace {

TEST(SectionOnRealFile, ProductsThePlaneMissesAreCounted) {
  // The bearing and the head, cut at a height only the bearing reaches.
  const JobRun r = Job(kData + "stl/bearing.stl " + kData + "stl/head.stl --plane 0,0,15.6,0,0,1");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("the plane misses 1 of the 2 products"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(SectionOnRealFile, EachFaceOfASliceIsMeasuredAndFilledOnItsOwn) {
  const fs::path out = fs::path(testing::TempDir()) / "nuv_real_slice";
  const JobRun r = Job(kData + "stl/bearing.stl --style slice --thickness 4 --out " + out.string());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string line = r.out.substr(0, r.out.find('\n'));
  // The first face is the plane's own cut (CGAL's area there, as above), the other 4 mm on.
  double a0 = 0, a1 = 0;
  const auto at = line.find("faces: w@0.000 ");
  ASSERT_NE(at, std::string::npos) << line;
  ASSERT_EQ(std::sscanf(line.c_str() + at, "faces: w@0.000 %lf mm2, w@4.000 %lf mm2", &a0, &a1), 2)
      << line;
  EXPECT_NEAR(a0, 2030.058186, 0.001);
  EXPECT_GT(a1, 0.0);
  EXPECT_NEAR(Parse(line).area, a0 + a1, 0.01);
  // Face on, the two faces overlap: filled, not cancelled.
  EXPECT_GT(ColouredPixels(out / "section_face.png"), 1024 * 768 / 10);
}

}  // namespace

namespace {

TEST(SectionOnRealFile, ThreeDPictureShowsTheSectionFilledOnTheCut) {
  const fs::path out = fs::path(testing::TempDir()) / "nuv_real_caps";
  const JobRun r = Job(kData + "stl/bearing.stl --out " + out.string());
  ASSERT_EQ(r.code, 0) << r.err;
  nuv::raster::Image image;
  ASSERT_TRUE(nuv::raster::ReadPNG((out / "section_3d.png").string(), &image).ok());
  // The fill is the product's blue, not under the yellow plane; the product's walls under the
  // translucent plane look green, and the plane alone yellow.
  int fill = 0, plane = 0;
  for (const auto& px : image.pixels) {
    fill += px.b > px.r + 40 && px.b > px.g + 20;
    plane += px.r > 200 && px.g > 200 && px.b < 170;
  }
  EXPECT_GT(fill, image.width * image.height / 50) << "the section is not filled on the cut";
  EXPECT_GT(plane, image.width * image.height / 5) << "the plane is missing";
}

}  // namespace
