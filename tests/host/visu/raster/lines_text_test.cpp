#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "nuv/raster/canvas.h"
#include "raster_test_util.h"

namespace nuv::raster {
namespace {

using namespace nuv::raster::testing;

constexpr Rgba kGrey{128, 128, 128, 255};

LineStyle Style(Rgba color, double width = 1, bool depth_test = true) {
  LineStyle s;
  s.color = color;
  s.width = width;
  s.depth_test = depth_test;
  return s;
}

TEST(RasterLines, OutlineOnAFaceShowsAndHiddenLinesDoNot) {
  Canvas c(64, 64, kWhite);
  ASSERT_TRUE(c.SetCamera(TopView()));
  ASSERT_TRUE(c.DrawTriangles(Rect(-1.5, -1.5, 1.5, 1.5).View(), Flat(kGrey)));
  // Closed outline on the face itself, a line behind the face, and the same behind as overlay.
  LineStyle outline = Style(kBlack, 2);
  outline.closed = true;
  ASSERT_TRUE(c.DrawLines(std::vector<double>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, outline));
  ASSERT_TRUE(c.DrawLines(std::vector<double>{-1.2, 0.5, -0.5, 1.2, 0.5, -0.5}, Style(kRed)));
  ASSERT_TRUE(
      c.DrawLines(std::vector<double>{-0.8, -0.5, -0.5, 0.8, -0.5, -0.5}, Style(kBlue, 1, false)));
  const Image img = c.Snapshot();
  // x = ±1 are columns 16 and 48; y = ±1 rows 48 and 16. A 2-pixel line covers both neighbours.
  for (int i = 20; i < 44; ++i) {
    EXPECT_EQ(img.At(i, 16), kBlack) << i;  // top edge
    EXPECT_EQ(img.At(i, 47), kBlack) << i;  // bottom edge
    EXPECT_EQ(img.At(15, i), kBlack) << i;  // left edge
    EXPECT_EQ(img.At(48, i), kBlack) << i;  // closing edge
  }
  EXPECT_EQ(img.At(32, 32), kGrey);
  EXPECT_EQ(CountColor(img, kRed), 0);
  EXPECT_GT(CountColor(img, kBlue), 30);
}

TEST(RasterLines, LinesOnSteepFacesStillShow) {
  // Perspective view of a face seen almost edge-on: its depth changes fast from one row to the
  // next, yet every row of a 3-pixel line across it must show.
  Canvas c(120, 90, kWhite);
  Camera cam;
  cam.eye = {0, -6, 0.8};
  cam.target = {0, 0, 0};
  cam.up = {0, 0, 1};
  cam.near_distance = 1;
  cam.far_distance = 20;
  ASSERT_TRUE(c.SetCamera(cam));
  ASSERT_TRUE(c.DrawTriangles(Rect(-2, -2, 2, 2).View(), Flat(kGrey)));
  const std::vector<double> across{-1.5, 0.3, 0, 1.5, 0.3, 0};
  ASSERT_TRUE(c.DrawLines(across, Style(kBlack, 3)));
  const auto mid = c.camera().WorldToPixel({0, 0.3, 0});
  ASSERT_TRUE(mid);
  const Image img = c.Snapshot();
  for (int x = 30; x < 90; ++x) {
    int black = 0;
    for (int y = int(mid->y) - 3; y <= int(mid->y) + 3; ++y) black += img.At(x, y) == kBlack;
    EXPECT_EQ(black, 3) << x;
  }
}

TEST(RasterLines, DepthOffsetScalesWithDistance) {
  // Deep perspective range (near plane very close): a line on a face far away still shows, and
  // one 1% of the distance behind it stays hidden.
  Canvas c(100, 100, kWhite);
  Camera cam;
  cam.eye = {0, 0, 100};
  cam.near_distance = 0.01;
  cam.far_distance = 1000;
  ASSERT_TRUE(c.SetCamera(cam));
  ASSERT_TRUE(c.DrawTriangles(Rect(-20, -20, 20, 20).View(), Flat(kGrey)));
  ASSERT_TRUE(c.DrawLines(std::vector<double>{-10, 5, 0, 10, 5, 0}, Style(kBlack, 2)));
  ASSERT_TRUE(c.DrawLines(std::vector<double>{-10, -5, -1, 10, -5, -1}, Style(kRed, 2)));
  const auto on = c.camera().WorldToPixel({0, 5, 0});
  const auto behind = c.camera().WorldToPixel({0, -5, -1});
  ASSERT_TRUE(on && behind);
  EXPECT_EQ(c.Pixel(50, int(on->y)), kBlack);
  EXPECT_EQ(CountColor(c.Snapshot(), kRed), 0);
  EXPECT_EQ(c.Pixel(50, int(behind->y)), kGrey);
}

TEST(RasterLines, DashesAlternateAlongThePolyline) {
  Canvas c(64, 64, kWhite);
  ASSERT_TRUE(c.SetCamera(TopView()));
  LineStyle s = Style(kBlack);
  s.dash = {4};  // 4 on, 4 off
  // Row 32 is y = 0 - 1/32 (its centre); two segments meeting at x = 0 keep the phase.
  const double y = -1.0 / 32;
  ASSERT_TRUE(c.DrawLines(std::vector<double>{-2, y, 0, 0, y, 0, 2, y, 0}, s));
  const Image img = c.Snapshot();
  for (int x = 0; x < 64; ++x) EXPECT_EQ(img.At(x, 32) == kBlack, (x / 4) % 2 == 0) << x;
  EXPECT_EQ(CountColor(img, kBlack), 32);

  LineStyle bad = Style(kBlack);
  bad.dash = {0, 0};
  EXPECT_FALSE(c.DrawLines(std::vector<double>{0, 0, 0, 1, 1, 0}, bad));
  EXPECT_FALSE(c.DrawLines(std::vector<double>{0, 0, 0, 1, 1, 0}, Style(kBlack, -1)));
  EXPECT_FALSE(c.DrawLines(std::vector<double>{0, 0, 0, 1}, Style(kBlack)));
  EXPECT_FALSE(c.DrawSegments(std::vector<double>{0, 0, 0, 1, 1, 0, 2, 2, 0}, Style(kBlack)));
}

TEST(RasterLines, SegmentsAreSeparate) {
  Canvas c(64, 64, kWhite);
  ASSERT_TRUE(c.SetCamera(TopView()));
  const double y0 = -1.0 / 32, y1 = 1 - 1.0 / 32;  // centres of rows 32 and 16
  ASSERT_TRUE(
      c.DrawSegments(std::vector<double>{-1, y0, 0, 1, y0, 0, -1, y1, 0, 1, y1, 0}, Style(kBlack)));
  const Image img = c.Snapshot();
  EXPECT_EQ(img.At(32, 32), kBlack);
  EXPECT_EQ(img.At(32, 16), kBlack);
  EXPECT_EQ(img.At(48, 24), kWhite);  // nothing joins the end of one to the start of the next
}

struct MarkerCase {
  Marker shape;
  bool centre, on_axis, on_diagonal;
};

class RasterMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(RasterMarkers, ShapeCoversWhatItShould) {
  Canvas c(64, 64, kWhite);
  ASSERT_TRUE(c.SetCamera(TopView()));
  // Pixel centre (32.5, 31.5) is model (1/32, 1/32).
  const std::vector<double> p{1.0 / 32, 1.0 / 32, 0};
  ASSERT_TRUE(c.DrawPoints(p, PointStyle{kRed, 11, 1, GetParam().shape, true}));
  const Image img = c.Snapshot();
  EXPECT_EQ(img.At(32, 31) == kRed, GetParam().centre);
  EXPECT_EQ(img.At(36, 31) == kRed, GetParam().on_axis);
  EXPECT_EQ(img.At(36, 27) == kRed, GetParam().on_diagonal);
  EXPECT_EQ(img.At(40, 31), kWhite);
}

INSTANTIATE_TEST_SUITE_P(AllShapes, RasterMarkers,
                         ::testing::Values(MarkerCase{Marker::kDot, true, true, false},
                                           MarkerCase{Marker::kSquare, true, true, true},
                                           MarkerCase{Marker::kPlus, true, true, false},
                                           MarkerCase{Marker::kCross, true, false, true}));

TEST(RasterPoints, HiddenBehindFacesUnlessOverlay) {
  Canvas c(64, 64, kWhite);
  ASSERT_TRUE(c.SetCamera(TopView()));
  ASSERT_TRUE(c.DrawTriangles(Rect(-2, -2, 2, 2, 0.2).View(), Flat(kGrey)));
  const std::vector<double> behind{-1, 0, 0}, overlay{1, 0, 0};
  ASSERT_TRUE(c.DrawPoints(behind, PointStyle{kRed, 5, 1, Marker::kSquare, true}));
  ASSERT_TRUE(c.DrawPoints(overlay, PointStyle{kRed, 5, 1, Marker::kSquare, false}));
  const Image img = c.Snapshot();
  EXPECT_EQ(img.At(16, 32), kGrey);
  EXPECT_EQ(img.At(48, 32), kRed);
}

int ChangedPixels(const Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += img.At(x, y) != kWhite ? 1 : 0;
  return n;
}

TEST(RasterText, LabelsDrawNearTheirAnchor) {
  Canvas c(200, 100, kWhite);
  Camera cam = Camera::Planar(Frame{}, 10, 200, 100);
  ASSERT_TRUE(c.SetCamera(cam));
  TextStyle st;
  st.size = 16;
  // Model (-5, 0) is pixel (50, 50): left-aligned on the baseline, the text sits up and right.
  ASSERT_TRUE(c.DrawText({-5, 0, 0}, "Cut A-A ø", st));
  const Image img = c.Snapshot();
  EXPECT_GT(ChangedPixels(img, 50, 36, 130, 51), 40);
  EXPECT_EQ(ChangedPixels(img, 0, 0, 200, 30), 0);
  EXPECT_EQ(ChangedPixels(img, 0, 55, 200, 100), 0);
  EXPECT_EQ(ChangedPixels(img, 0, 0, 47, 100), 0);

  // Centred and middle-aligned around a pixel position.
  c.Clear();
  st.h_align = HAlign::kCenter;
  st.v_align = VAlign::kMiddle;
  ASSERT_TRUE(c.DrawTextAt(150, 50, "MMM", st));
  const Image centred = c.Snapshot();
  const int left = ChangedPixels(centred, 120, 35, 150, 65);
  const int right = ChangedPixels(centred, 150, 35, 180, 65);
  EXPECT_GT(left, 20);
  EXPECT_NEAR(left, right, 0.25 * left);
  EXPECT_EQ(ChangedPixels(centred, 0, 0, 115, 100), 0);
}

TEST(RasterText, ClippedOrBadTextIsHandled) {
  Canvas c(100, 100, kWhite);
  ASSERT_TRUE(c.SetCamera(Camera::Planar(Frame{}, 10, 100, 100)));
  const ClipPlane keep_right{{1, 0, 0}, 0};
  ASSERT_TRUE(c.SetClipPlanes(std::span(&keep_right, 1)));
  ASSERT_TRUE(c.DrawText({-3, 0, 0}, "hidden"));
  EXPECT_EQ(CountColor(c.Snapshot(), kWhite), 100 * 100);
  EXPECT_FALSE(c.DrawText({1, 0, 0}, "\xff\xfe"));
  EXPECT_FALSE(c.DrawText({1, 0, 0}, "\xe2\x82"));  // truncated sequence
  TextStyle zero;
  zero.size = 0;
  EXPECT_FALSE(c.DrawTextAt(10, 10, "x", zero));
  EXPECT_TRUE(c.DrawTextAt(10, 10, ""));
}

}  // namespace
}  // namespace nuv::raster

namespace {
// Cairo and fontconfig keep their font caches for the life of the process; release them so that
// leak checkers see only this program's own allocations.
class ReleaseFonts : public ::testing::Environment {
 public:
  void TearDown() override { nuv::raster::ReleaseTextCaches(); }
};
const auto* const kReleaseFonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);
}  // namespace
