/*
 * Draws a small scene, writes it as a PNG and reads it back, and checks that failed writes and
 * reads come back as a false Status. Each test gets its own scratch folder, emptied before the
 * body and removed after it, so a listing of that folder shows exactly what a write left behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "nuv/raster/canvas.h"
#include "nuv/raster/image.h"
#include "raster_test_util.h"

namespace nuv::raster {
namespace {

namespace fs = std::filesystem;
using namespace nuv::raster::testing;

class RasterPng : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps tests running in parallel processes out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("nuv_raster_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left a folder under the same name; stale files would upset the listing
    // checks.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Listing order is unspecified, so compare the result directly only where at most one entry is
  // expected.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  fs::path dir_;
};

TEST_F(RasterPng, RenderedImageReadsBackIdentically) {
  Canvas c(48, 40, Rgba{0, 0, 0, 0});  // transparent background stays transparent
  ASSERT_TRUE(c.SetCamera(TopView(48)));
  ASSERT_TRUE(c.DrawTriangles(Rect(-1, -1, 1.3, 0.7).View(), FaceStyle{Rgba{30, 140, 220, 255}}));
  LineStyle ls;
  ls.color = Rgba{250, 10, 10, 255};
  ls.width = 3;
  ASSERT_TRUE(c.DrawLines(std::vector<double>{-1.8, -1.5, 0.3, 1.7, 1.2, 0.3}, ls));
  ASSERT_TRUE(c.DrawTextAt(4, 36, "Ab", TextStyle{Rgba{0, 90, 0, 255}, 12}));
  const std::string path = (dir_ / "view.png").string();
  ASSERT_TRUE(c.WritePNG(path));
  EXPECT_EQ(Entries(), std::vector<std::string>{"view.png"});  // no temporary left behind

  Image back;
  // The second read runs only on failure, to fetch the reason for the message.
  ASSERT_TRUE(ReadPNG(path, &back)) << ReadPNG(path, &back).reason();
  const Image orig = c.Snapshot();
  ASSERT_EQ(back.width, 48);
  ASSERT_EQ(back.height, 40);
  // Opaque and fully transparent pixels survive exactly; text edges are partly transparent over
  // the clear background and survive to within premultiplication rounding.
  int exact = 0;
  for (std::size_t i = 0; i < orig.pixels.size(); ++i) {
    const Rgba a = orig.pixels[i], b = back.pixels[i];
    ASSERT_EQ(a.a, b.a) << i;
    if (a.a == 255 || a.a == 0) {
      ASSERT_EQ(a, b) << i;
      ++exact;
    } else {
      // One step of a premultiplied 8-bit channel is worth 255 / alpha in straight colour: alpha
      // 100 allows 3, alpha 10 allows 26.
      const int tol = 255 / a.a + 1;
      ASSERT_NEAR(a.r, b.r, tol) << i;
      ASSERT_NEAR(a.g, b.g, tol) << i;
      ASSERT_NEAR(a.b, b.b, tol) << i;
    }
  }
  // At least 1821 of the 1920 pixels must take the exact branch, so the tolerance cannot hide a
  // general mismatch.
  EXPECT_GT(exact, 48 * 40 - 100);
  EXPECT_EQ(back.At(0, 0), (Rgba{0, 0, 0, 0}));

  // Writing again replaces the file.
  ASSERT_TRUE(c.DrawTriangles(Rect(-2, -2, 2, 2, 0.9).View(), Flat(kRed)));
  ASSERT_TRUE(c.WritePNG(path));
  ASSERT_TRUE(ReadPNG(path, &back));
  // The first drawing's line is 250, 10, 10, so pure red can only come from the second write.
  EXPECT_EQ(back.At(24, 5), kRed);
}

TEST_F(RasterPng, WriteFailuresAreReportedAndLeaveNothing) {
  Canvas c(8, 8, kWhite);
  const Status missing = c.WritePNG((dir_ / "no" / "such" / "folder" / "x.png").string());
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.reason().find("x.png"), std::string::npos) << missing.reason();

  fs::create_directory(dir_ / "taken");  // the target name is a folder
  EXPECT_FALSE(c.WritePNG((dir_ / "taken").string()));
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});

  EXPECT_FALSE(c.WritePNG(""));
  Image broken;
  broken.width = 4;
  broken.height = 4;  // no pixels
  EXPECT_FALSE(WritePNG(broken, (dir_ / "b.png").string()));
}

TEST_F(RasterPng, ReadFailuresAreReported) {
  Image img;
  EXPECT_FALSE(ReadPNG((dir_ / "absent.png").string(), &img));
  const fs::path junk = dir_ / "junk.png";
  // The correct PNG signature means the failure has to come from what follows it. The temporary
  // stream closes at the end of this statement, before the read.
  std::ofstream(junk) << "\x89PNG\r\n\x1a\n but not really";
  const Status s = ReadPNG(junk.string(), &img);
  EXPECT_FALSE(s);
  EXPECT_FALSE(s.reason().empty());
  EXPECT_EQ(img.width, 0);
}

}  // namespace
}  // namespace nuv::raster
