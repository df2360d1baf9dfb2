// The runtime's section job, run as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <sys/wait.h>
#include "nuv/raster/image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVSession.h"

namespace fs = std::filesystem;

namespace {

struct JobRun {
  int code = -1;
  std::string out, err;
};

// Runs the runtime with args (already quoted), with a settings folder of its own. CTest runs the
// cases in parallel, so each keeps its output in a folder named after it.
JobRun Job(const std::string& args) {
  // Per process: other checkouts run the same tests at the same time in the same temp folder.
  const fs::path dir = fs::path(testing::TempDir()) /
                       (std::string("nuv_section_job_") +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(getpid()));
  fs::create_directories(dir / "settings");
  const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
  const std::string cmd = "NUV_SETTINGS_DIR=" + (dir / "settings").string() + " " + NUV_RUNTIME +
                          " section " + args + " >" + out + " 2>" + err;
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

fs::path Fresh(const char* name) {
  const fs::path p = fs::path(testing::TempDir()) / ("pid" + std::to_string(getpid())) / name;
  fs::create_directories(p.parent_path());
  fs::remove_all(p);
  return p;
}

TEST(SectionJob, SampleGivesOneLinePerPartAndADocumentThatLoadsAgain) {
  const fs::path out = Fresh("nuv_job_out");
  const fs::path summary = Fresh("nuv_job_summary.json");
  const JobRun r = Job("--out " + out.string() + " --summary " + summary.string());
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> names;
  for (std::string l; std::getline(lines, l);) {
    char name[128];
    int polylines = 0, closed = 0;
    double length = 0, area = 0;
    char tail[8] = "";
    ASSERT_EQ(std::sscanf(l.c_str(), "%127s polylines %d closed %d length %lf mm area %lf %7s",
                          name, &polylines, &closed, &length, &area, tail),
              6)
        << l;
    EXPECT_STREQ(tail, "mm2");
    names.push_back(name);
    EXPECT_EQ(polylines, closed) << l;  // every polyline of the sample's cut is a closed loop
    EXPECT_GT(length, 0.0);
    EXPECT_GT(area, 0.0);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"BasePlate.1", "FlangedBushing.1", "PocketBlock.1",
                                             "PocketBlock.2", "Pin.1"}));
  // The summary carries the same products with their points.
  std::ifstream s(summary);
  std::stringstream text;
  text << s.rdbuf();
  EXPECT_NE(text.str().find("\"name\": \"FlangedBushing.1\""), std::string::npos);
  EXPECT_NE(text.str().find("\"polyline_points\""), std::string::npos);
  // The folder holds the document and the two pictures, and the document opens with its plane
  // and result.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(out)) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files, (std::vector<fs::path>{"section.nuvdoc", "section_3d.png", "section_face.png",
                                          "section_window.pdf", "section_window.png"}));
  // Face on, the section is centred: the bushing's bore in the middle is open (background),
  // the plate around it is filled in its own colour, and the 3D picture is not empty.
  nuv::raster::Image face, scene;
  ASSERT_TRUE(nuv::raster::ReadPNG((out / "section_face.png").string(), &face).ok());
  ASSERT_TRUE(nuv::raster::ReadPNG((out / "section_3d.png").string(), &scene).ok());
  const auto bore = face.At(face.width / 2, face.height / 2);
  EXPECT_GT(int(bore.r) + bore.g + bore.b, 3 * 240) << "the bore is not open";
  const auto plate = face.At(face.width / 2, face.height / 2 - face.height / 5);
  EXPECT_GT(int(plate.b), int(plate.r) + 40) << "the plate is not filled in its blue";
  int drawn = 0;
  for (const auto& px : scene.pixels) drawn += (int(px.r) + px.g + px.b < 3 * 240);
  EXPECT_GT(drawn, scene.width * scene.height / 10);
  std::string error;
  ASSERT_TRUE(NUVSession::Get().LoadModule(NUV_MODULE, error)) << error;
  NUVDocument* doc = nullptr;
  ASSERT_EQ(NUVDocumentServices::Open((out / "section.nuvdoc").c_str(), doc), S_OK)
      << NUVDocumentServices::GetLastError().str();
  NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(doc));
  ASSERT_TRUE(factory);
  NUVListValNUVBaseUnknown_var planes, results;
  factory->ListSectionPlanes(planes);
  factory->ListSectionResults(results);
  EXPECT_EQ(planes.Size(), 1);
  ASSERT_EQ(results.Size(), 1);
  NUVISiSectionResult_var result(results[1].get());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetNbInterferences(), 5);
  result = nullptr;
  factory = nullptr;
  planes.RemoveAll();
  results.RemoveAll();
  NUVDocumentServices::Remove(doc);
  NUVSession::Get().UnloadAll();
}

TEST(SectionJob, BadInputFailsAndLeavesNothing) {
  struct Case {
    std::string args;
    int code;
    const char* message;
  };
  const std::string data = std::string(NUV_SOURCE_DIR) + "/tests/host/product/import/data/";
  const Case cases[] = {
      {data + "missing.step", 1, "not found"},
      {data + "broken.step", 1, "broken.step"},
      {data + "truncated_binary.stl", 1, "truncated_binary.stl"},
      {"--plane 0,0,900,0,0,1", 1, "cuts nothing"},
      {"--style cube", 2, "--style"},
      {"--plane 1,2,3", 2, "--plane"},
      {"--size 0,10", 2, "--size"},
      {"--frobnicate", 2, "unknown option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path out = Fresh("nuv_job_bad");
    const JobRun r = Job(c.args + " --out " + out.string());
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(out));
    // No temporary folder stays beside it either.
    for (const auto& e : fs::directory_iterator(out.parent_path()))
      EXPECT_EQ(e.path().filename().string().find("nuv_job_bad.tmp"), std::string::npos);
  }
}

TEST(SectionJob, SliceAndBoxStylesCutEveryPartTwice) {
  for (const char* style : {"slice", "box"}) {
    SCOPED_TRACE(style);
    const JobRun plane = Job("");
    const JobRun r = Job(std::string("--style ") + style + " --thickness 2");
    ASSERT_EQ(r.code, 0) << r.err;
    // Two faces 2 mm apart through parts that are prisms across them: twice the loops.
    std::istringstream a(plane.out), b(r.out);
    std::string la, lb;
    int lines = 0;
    while (std::getline(a, la) && std::getline(b, lb)) {
      char name[128];
      int pa = 0, pb = 0;
      ASSERT_EQ(std::sscanf(la.c_str(), "%127s polylines %d", name, &pa), 2);
      ASSERT_EQ(std::sscanf(lb.c_str(), "%127s polylines %d", name, &pb), 2);
      EXPECT_EQ(2 * pa, pb) << lb;
      ++lines;
    }
    EXPECT_EQ(lines, 5);
  }
}

}  // namespace

namespace {
// Bounding box, in pixels, of the pixels within 40 of a colour.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box ColourBox(const nuv::raster::Image& img, int r, int g, int b) {
  Box box;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const auto p = img.At(x, y);
      if (std::abs(p.r - r) < 40 && std::abs(p.g - g) < 40 && std::abs(p.b - b) < 40)
        box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y), box.x1 = std::max(box.x1, x),
        box.y1 = std::max(box.y1, y);
    }
  return box;
}
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}
}  // namespace

// The base plate of the sample is 200 x 120 mm (made so by the sample's maker): printed at 1:2 it
// measures 100 x 60 mm on the PDF's paper, read back with poppler at 0.1 mm per pixel.
TEST(SectionJob, SectionWindowPrintsAtTheGivenScale) {
  const fs::path out = Fresh("nuv_section_window_print");
  const JobRun r = Job("--out " + out.string() + " --print-scale 0.5");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string pdf = (out / "section_window.pdf").string();
  const std::string info = Shell("pdfinfo " + pdf);
  double ptW = 0, ptH = 0;
  const auto at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &ptW, &ptH), 2);
  // The page is what the window shows (1024 x 768 pixels) at half size: its sides keep the
  // window's proportions.
  EXPECT_NEAR(ptW / ptH, 1024.0 / 768.0, 1e-3);
  const fs::path stem = out.parent_path() / "nuv_section_window_page";
  Shell("pdftoppm -r 254 -png -singlefile " + pdf + " " + stem.string());
  nuv::raster::Image page;
  ASSERT_TRUE(nuv::raster::ReadPNG(stem.string() + ".png", &page).ok());
  const Box plate = ColourBox(page, 70, 110, 180);
  ASSERT_GE(plate.x1, 0) << "no plate on the page";
  EXPECT_NEAR((plate.x1 - plate.x0 + 1) * 0.1, 100.0, 0.6);
  EXPECT_NEAR((plate.y1 - plate.y0 + 1) * 0.1, 60.0, 0.6);
  // The window's picture shows the same section with the grid around it.
  nuv::raster::Image window;
  ASSERT_TRUE(nuv::raster::ReadPNG((out / "section_window.png").string(), &window).ok());
  EXPECT_EQ(window.width, 1024);
  EXPECT_GE(ColourBox(window, 70, 110, 180).x1, 0);
}

// A plane across X: the window locked in 2D faces that plane, so the plate's cut shows as a filled
// band, not as the edge-on line of a window still looking along Z.
TEST(SectionJob, SectionWindowFacesAPlaneThatIsNotAlongZ) {
  const fs::path out = Fresh("nuv_section_window_x");
  const JobRun r = Job("--plane 0,0,0,1,0,0 --out " + out.string());
  ASSERT_EQ(r.code, 0) << r.err;
  nuv::raster::Image window;
  ASSERT_TRUE(nuv::raster::ReadPNG((out / "section_window.png").string(), &window).ok());
  const Box plate = ColourBox(window, 70, 110, 180);
  ASSERT_GE(plate.x1, 0) << "no plate in the window";
  EXPECT_GT(plate.x1 - plate.x0, 10);
  EXPECT_GT(plate.y1 - plate.y0, 10);
}

TEST(SectionJob, PrintScaleMustBePositive) {
  for (const char* bad : {"0", "-1", "nan", "abc"}) {
    const fs::path out = Fresh("nuv_section_window_bad_scale");
    const JobRun r = Job("--out " + out.string() + " --print-scale " + bad);
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_FALSE(fs::exists(out)) << bad;
  }
}
