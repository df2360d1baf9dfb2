/*
 * Draws small scenes on a canvas and checks the resulting pixels, mostly by exact colour and
 * count. A test sets the camera first, then any clip planes or model matrix, draws, and reads back
 * through Snapshot or Pixel. The top view used in most tests shows [-2, 2] on both axes, so a
 * canvas of 64 pixels has 16 per unit and edges at multiples of 1/16 fall between pixels; that is
 * what makes exact counts possible. Other tests cover depth, blending, shading, supersampling,
 * refused input and independence from the thread count.
 */
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <numbers>

#include "nuv/raster/canvas.h"
#include "raster_test_util.h"

namespace nuv::raster {
namespace {

using namespace nuv::raster::testing;

Canvas TopCanvas(int size = 64, CanvasOptions options = {}) {
  Canvas c(size, size, kWhite, options);
  // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
  // function that returns a Canvas.
  EXPECT_TRUE(c.SetCamera(TopView(size)));
  return c;
}

TEST(RasterCanvas, SquareCoversExactlyItsPixels) {
  Canvas c = TopCanvas();
  ASSERT_TRUE(c.DrawTriangles(Rect(-1, -1, 1, 1).View(), Flat(kRed)));
  const Image img = c.Snapshot();
  // [-1, 1]² is pixels 16..47 on both axes; the shared diagonal is drawn once, no gaps.
  EXPECT_EQ(CountColor(img, kRed), 32 * 32);
  // Walks both diagonals of the square. One of them is the edge shared by the two triangles, where
  // a fill rule with gaps would let white through.
  for (int i = 16; i < 48; ++i) {
    EXPECT_EQ(img.At(i, i), kRed);
    EXPECT_EQ(img.At(i, 63 - i), kRed);
  }
  EXPECT_EQ(img.At(15, 32), kWhite);
  EXPECT_EQ(img.At(48, 32), kWhite);
  EXPECT_EQ(img.At(32, 15), kWhite);
  EXPECT_EQ(img.At(32, 48), kWhite);
  EXPECT_EQ(c.Pixel(0, 0), kWhite);
  // Reading outside the canvas answers transparent black instead of failing, which differs from
  // the white background.
  EXPECT_EQ(c.Pixel(-1, 0), (Rgba{0, 0, 0, 0}));
}

TEST(RasterCanvas, FrameWithHoleLeavesTheHoleOpen) {
  // Outer square [-1.5, 1.5]², hole [-0.5, 0.5]², as eight triangles around the hole.
  Mesh m;
  const double o = 1.5, h = 0.5;
  const auto A = m.Add(-o, -o, 0), B = m.Add(o, -o, 0), C = m.Add(o, o, 0), D = m.Add(-o, o, 0);
  const auto a = m.Add(-h, -h, 0), b = m.Add(h, -h, 0), c = m.Add(h, h, 0), d = m.Add(-h, h, 0);
  for (auto [p, q, r, s] : {std::array{A, B, b, a}, std::array{B, C, c, b}, std::array{C, D, d, c},
                            std::array{D, A, a, d}}) {
    // A side of the ring is a four-cornered strip p, q, r, s cut along p to r. The first one, A,
    // B, b, a, gives A B b and A b a.
    m.Tri(p, q, r);
    m.Tri(p, r, s);
  }
  Canvas cv = TopCanvas();
  ASSERT_TRUE(cv.DrawTriangles(m.View(), Flat(kRed)));
  const Image img = cv.Snapshot();
  // The outer square covers columns 8 to 55 and the hole 24 to 39, so 2304 - 256 = 2048 pixels
  // remain. A pixel lost or spilled at an inner edge changes the count.
  EXPECT_EQ(CountColor(img, kRed), 48 * 48 - 16 * 16);
  for (int y = 24; y < 40; ++y)
    for (int x = 24; x < 40; ++x) ASSERT_EQ(img.At(x, y), kWhite) << x << "," << y;
  EXPECT_EQ(img.At(23, 32), kRed);
  EXPECT_EQ(img.At(40, 32), kRed);
}

struct DepthCase {
  Projection projection;
  bool near_first;
};

class RasterDepthOrder : public ::testing::TestWithParam<DepthCase> {};

TEST_P(RasterDepthOrder, NearTriangleHidesFarOne) {
  Canvas c(64, 64, kWhite);
  Camera cam = TopView();
  cam.projection = GetParam().projection;
  // The triangles at z = 0.5 and z = -0.5 are then 4.5 and 5.5 from the eye, both inside the depth
  // range of 1 to 10.
  cam.eye = {0, 0, 5};
  cam.near_distance = 1;
  cam.far_distance = 10;
  cam.fov_y_degrees = 40;
  ASSERT_TRUE(c.SetCamera(cam));
  Mesh near, far;
  near.Tri(near.Add(-1, -1, 0.5), near.Add(1, -1, 0.5), near.Add(0, 1, 0.5));
  far.Tri(far.Add(-1.5, -1.5, -0.5), far.Add(1.5, -1.5, -0.5), far.Add(0, 1.5, -0.5));
  // Both orders must leave the near triangle on top, so the depth comparison has to decide and not
  // the order of the calls.
  if (GetParam().near_first) {
    ASSERT_TRUE(c.DrawTriangles(near.View(), Flat(kBlue)));
    ASSERT_TRUE(c.DrawTriangles(far.View(), Flat(kRed)));
  } else {
    ASSERT_TRUE(c.DrawTriangles(far.View(), Flat(kRed)));
    ASSERT_TRUE(c.DrawTriangles(near.View(), Flat(kBlue)));
  }
  const Image img = c.Snapshot();
  // Asks the camera for the pixel, because the two projections scale the scene differently.
  const auto centre = c.camera().WorldToPixel({0, 0, 0.5});
  ASSERT_TRUE(centre);
  EXPECT_EQ(img.At(int(centre->x), int(centre->y)), kBlue);
  EXPECT_GT(CountColor(img, kRed), 0);  // the far one shows around the near one
}

INSTANTIATE_TEST_SUITE_P(BothOrders, RasterDepthOrder,
                         ::testing::Values(DepthCase{Projection::kOrthographic, true},
                                           DepthCase{Projection::kOrthographic, false},
                                           DepthCase{Projection::kPerspective, true},
                                           DepthCase{Projection::kPerspective, false}));

TEST(RasterCanvas, ClippingPlaneRemovesHalfOfEveryPrimitive) {
  Canvas c = TopCanvas();
  // Keeps the side the normal points to, x > 0. The plane x = 0 falls between columns 31 and 32,
  // so the cut passes through no pixel.
  const ClipPlane keep_right{{1, 0, 0}, 0};
  ASSERT_TRUE(c.SetClipPlanes(std::span(&keep_right, 1)));
  ASSERT_TRUE(c.DrawTriangles(Rect(-1, -1, 1, 1).View(), Flat(kRed)));
  const std::vector<double> line{-1.5, 1.5, 0, 1.5, 1.5, 0};
  LineStyle ls;
  ls.color = kBlue;
  ASSERT_TRUE(c.DrawLines(line, ls));
  // The two points land at columns 8 and 56 of row 56; the first is on the removed side.
  const std::vector<double> points{-1.5, -1.5, 0, 1.5, -1.5, 0};
  ASSERT_TRUE(c.DrawPoints(points, PointStyle{kBlack, 3, 1, Marker::kSquare, true}));
  const Image img = c.Snapshot();
  // Half of the 32 columns remain, at full height.
  EXPECT_EQ(CountColor(img, kRed), 16 * 32);
  for (int y = 16; y < 48; ++y) {
    EXPECT_EQ(img.At(31, y), kWhite);
    EXPECT_EQ(img.At(32, y), kRed);
  }
  // Line at y = 1.5 is image row 8: its left half is gone.
  EXPECT_EQ(img.At(16, 8), kWhite);
  EXPECT_EQ(img.At(48, 8), kBlue);
  EXPECT_EQ(img.At(8, 56), kWhite);
  EXPECT_EQ(img.At(56, 56), kBlack);

  // An empty list takes the planes away again. The Clear after it is needed because pixels already
  // drawn are not affected by the change.
  ASSERT_TRUE(c.SetClipPlanes({}));
  c.Clear();
  ASSERT_TRUE(c.DrawTriangles(Rect(-1, -1, 1, 1).View(), Flat(kRed)));
  EXPECT_EQ(CountColor(c.Snapshot(), kRed), 32 * 32);
}

TEST(RasterCanvas, ClippingPlanesFollowPerspectiveInterpolation) {
  // A long quad seen in strong perspective: the cut at y = 0 must land where the camera
  // projects the model line y = 0, not where a screen-linear guess would put it.
  Canvas c(100, 100, kWhite);
  Camera cam;
  cam.eye = {0, -10, 3};
  cam.target = {0, 5, 0};
  cam.up = {0, 0, 1};
  cam.fov_y_degrees = 60;
  cam.near_distance = 0.5;
  cam.far_distance = 100;
  ASSERT_TRUE(c.SetCamera(cam));
  // Keeps y > 0, the part farther from the eye. Farther ground is higher in the image, so red is
  // expected above the cut and white below it.
  const ClipPlane keep_far{{0, 1, 0}, 0};
  ASSERT_TRUE(c.SetClipPlanes(std::span(&keep_far, 1)));
  // Runs from y = -8 to y = 40, so depth changes strongly along the quad and screen distance is
  // far from proportional to model distance.
  ASSERT_TRUE(c.DrawTriangles(Rect(-2, -8, 2, 40).View(), Flat(kRed)));
  const auto cut = c.camera().WorldToPixel({0, 0, 0});
  ASSERT_TRUE(cut);
  const int row = int(std::floor(cut->y));
  // Two rows of slack on either side of the cut leave room for rounding at the edge itself.
  EXPECT_EQ(c.Pixel(50, row - 2), kRed);
  EXPECT_EQ(c.Pixel(50, row + 2), kWhite);
}

TEST(RasterCanvas, RejectsBadClippingPlanes) {
  Canvas c = TopCanvas();
  std::vector<ClipPlane> seven(7);
  // Seven planes at once, a normal without length and a NaN offset are each refused through the
  // returned status.
  EXPECT_FALSE(c.SetClipPlanes(seven));
  const ClipPlane zero{{0, 0, 0}, 1};
  EXPECT_FALSE(c.SetClipPlanes(std::span(&zero, 1)));
  const ClipPlane nan{{1, 0, 0}, std::nan("")};
  EXPECT_FALSE(c.SetClipPlanes(std::span(&nan, 1)));
}

TEST(RasterCanvas, BadMeshesAreRefusedWithAReason) {
  Canvas c = TopCanvas();
  const std::vector<double> pos{0, 0, 0, 1, 0, 0, 0, 1, 0};
  const std::vector<std::uint32_t> bad_index{0, 1, 3};
  const std::vector<std::uint32_t> short_index{0, 1};
  const std::vector<double> short_pos{0, 0, 0, 1};
  const std::vector<double> short_normals{0, 0, 1};
  const std::vector<Rgba> short_colors{kRed};
  // One defect per mesh on the basis of three good points: an index of 3 where 2 is the last, two
  // indices for a triangle, four coordinates that make no whole number of points, one normal for
  // three points, and one colour for three points.
  const MeshView cases[] = {
      {pos, {}, bad_index, {}},     {pos, {}, short_index, {}},  {short_pos, {}, {}, {}},
      {pos, short_normals, {}, {}}, {pos, {}, {}, short_colors},
  };
  for (const MeshView& m : cases) {
    const Status s = c.DrawTriangles(m);
    EXPECT_FALSE(s);
    EXPECT_FALSE(s.reason().empty());
  }
  // A refused mesh leaves the canvas untouched; no part of it is drawn before the defect is found.
  EXPECT_EQ(CountColor(c.Snapshot(), kWhite), 64 * 64);
}

TEST(RasterCanvas, NonFiniteAndDegenerateTrianglesDrawNothing) {
  Canvas c = TopCanvas();
  // Starts from a good square so that the count below also proves that bad triangles do not stop
  // the good ones in the same mesh.
  Mesh m = Rect(-1, -1, 1, 1);
  const auto nan = m.Add(std::nan(""), 0, 0), inf = m.Add(0, INFINITY, 0);
  m.Tri(0, nan, 1);
  m.Tri(inf, 2, 3);
  m.Tri(0, 0, 2);                                           // repeated corner
  m.Tri(m.Add(-2, -2, 0), m.Add(0, 0, 0), m.Add(2, 2, 0));  // collinear
  // Succeeds, unlike a bad index: a coordinate that is not finite costs just the triangles that
  // use it.
  ASSERT_TRUE(c.DrawTriangles(m.View(), Flat(kRed)));
  EXPECT_EQ(CountColor(c.Snapshot(), kRed), 32 * 32);
}

TEST(RasterCanvas, TrianglesCrossingTheEyePlaneAreCut) {
  // A floor reaching from far ahead to behind the eye fills the lower half of the view.
  Canvas c(80, 60, kWhite);
  Camera cam;
  cam.eye = {0, 0, 1};
  cam.target = {0, 10, 1};
  cam.up = {0, 0, 1};
  cam.near_distance = 0.1;
  cam.far_distance = 1000;
  cam.fov_y_degrees = 60;
  ASSERT_TRUE(c.SetCamera(cam));
  // The floor lies one unit below the eye and reaches 50 units behind it. Points behind the eye
  // would project upside down, so triangles have to be cut before the division by depth.
  ASSERT_TRUE(c.DrawTriangles(Rect(-500, -50, 500, 500).View(), Flat(kRed)));
  const Image img = c.Snapshot();
  for (int x = 0; x < 80; ++x) {
    EXPECT_EQ(img.At(x, 59), kRed) << x;
    EXPECT_EQ(img.At(x, 0), kWhite) << x;
  }
  // The far end, 500 units away, projects only about a tenth of a pixel below the middle of the
  // image. Row 35 is therefore floor and row 25 background.
  EXPECT_EQ(img.At(40, 35), kRed);
  EXPECT_EQ(img.At(40, 25), kWhite);
}

TEST(RasterCanvas, HugeTrianglesFillTheView) {
  Canvas c = TopCanvas();
  // At 16 pixels per unit the corners lie 1.6e8 pixels from the centre, so the edge arithmetic
  // must neither overflow nor lose the pixels inside.
  ASSERT_TRUE(c.DrawTriangles(Rect(-1e7, -1e7, 1e7, 1e7).View(), Flat(kRed)));
  EXPECT_EQ(CountColor(c.Snapshot(), kRed), 64 * 64);
}

TEST(RasterCanvas, TranslucentFacesBlendOnceOverWhatIsBehind) {
  Canvas c = TopCanvas();
  // Translucent first, opaque behind it afterwards: the blend still sees the opaque face.
  ASSERT_TRUE(c.DrawTriangles(Rect(-1, -1, 1, 1, 0.5).View(), Flat(Rgba{255, 0, 0, 128})));
  // Lies behind the translucent square at z = 0.5 yet is drawn later, so the blend cannot be
  // settled at the moment the red face is drawn.
  ASSERT_TRUE(c.DrawTriangles(Rect(-2, -2, 0, 2, 0).View(), Flat(kBlue)));
  // Opaque in front of the translucent one hides it.
  ASSERT_TRUE(c.DrawTriangles(Rect(0.5, -2, 2, 2, 0.8).View(), Flat(kBlack)));
  const Image img = c.Snapshot();
  // Column 20 is over the blue face, column 36 over bare background, and column 44 further down is
  // under the black face.
  const Rgba over_blue = img.At(20, 32), over_white = img.At(36, 32);
  // An alpha of 128 is 0.502 of full: red gives 0.502 * 255 = 128 and the blue below keeps 127.
  // Over white, green likewise keeps 127.
  EXPECT_NEAR(over_blue.r, 128, 1);
  EXPECT_EQ(over_blue.g, 0);
  EXPECT_NEAR(over_blue.b, 127, 1);
  EXPECT_EQ(over_white.r, 255);
  EXPECT_NEAR(over_white.g, 127, 1);
  EXPECT_EQ(img.At(44, 32), kBlack);
  // Every pixel of the translucent square over blue blends once: the diagonal shows no seam.
  for (int y = 16; y < 48; ++y)
    for (int x = 16; x < 32; ++x) ASSERT_EQ(img.At(x, y), over_blue) << x << "," << y;
}

TEST(RasterCanvas, HeadlightShadingFollowsTheNormal) {
  Canvas c = TopCanvas();
  const double ambient = 0.2;
  // Left square faces the eye; right square is tilted by 60 degrees about the y axis.
  Mesh m = Rect(-1.5, -1, -0.5, 1);
  // Dropping tan(60°) per unit of x turns the normal 60 degrees away from the sight, whose cosine
  // is 0.5.
  const double t = std::numbers::pi / 3;
  const auto a = m.Add(0.5, -1, 0), b = m.Add(1.5, -1, -std::tan(t)),
             cc = m.Add(1.5, 1, -std::tan(t)), d = m.Add(0.5, 1, 0);
  m.Tri(a, b, cc);
  m.Tri(a, cc, d);
  Camera cam = TopView();
  cam.far_distance = 10;  // keep the tilted face inside the depth range
  cam.eye = {0, 0, 3};
  ASSERT_TRUE(c.SetCamera(cam));
  ASSERT_TRUE(c.DrawTriangles(m.View(), FaceStyle{Rgba{200, 100, 50, 255}, true, ambient}));
  const Rgba facing = c.Pixel(16, 32), tilted = c.Pixel(48, 32);
  // A face square to the sight gets the full colour, whatever share of it is ambient.
  EXPECT_EQ(facing, (Rgba{200, 100, 50, 255}));
  // 0.2 + 0.8 * 0.5 = 0.6, so red 200 becomes 120 and green 100 becomes 60.
  const double s = ambient + (1 - ambient) * 0.5;
  EXPECT_NEAR(tilted.r, 200 * s, 1);
  EXPECT_NEAR(tilted.g, 100 * s, 1);

  // Vertex normals and colours are interpolated.
  c.Clear();
  Mesh q = Rect(-1, -1, 1, 1);
  // All normals point at the eye, so shading leaves the colours as they are and just the blend
  // between red and blue is measured.
  const std::vector<double> n{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const std::vector<Rgba> colors{kRed, kRed, kBlue, kBlue};
  ASSERT_TRUE(c.DrawTriangles(MeshView{q.positions, n, q.indices, colors}));
  // Row 46 is 1.5 pixels above the lower edge of a square 32 pixels high, so about 95 percent red
  // remains, near 243. Row 17 mirrors this at the top, and row 32 is close to an even mix.
  const Rgba bottom = c.Pixel(32, 46), top = c.Pixel(32, 17), mid = c.Pixel(32, 32);
  EXPECT_GT(bottom.r, 230);
  EXPECT_GT(top.b, 230);
  EXPECT_NEAR(mid.r, 128, 10);
  EXPECT_NEAR(mid.b, 128, 10);
}

TEST(RasterCanvas, SupersamplingAveragesPartialCoverage) {
  Canvas c = TopCanvas(64, CanvasOptions{4});
  EXPECT_EQ(c.supersample(), 4);
  // Left edge half-way through pixel column 16.
  ASSERT_TRUE(c.DrawTriangles(Rect(-1 + 1.0 / 32, -1, 1, 1).View(), Flat(kBlack)));
  // The edge is shifted by 1/32 unit, half a pixel. Two of the four sample columns in the pixel
  // are black, and black and white average to about 128.
  const Rgba edge = c.Pixel(16, 32);
  EXPECT_NEAR(edge.r, 128, 2);
  EXPECT_EQ(c.Pixel(17, 32), kBlack);
  EXPECT_EQ(c.Pixel(15, 32), kWhite);
}

// A mesh big enough to take the parallel path.
Mesh Sphere(int n) {
  Mesh m;
  // Both loops include n, which gives (n + 1) points per ring. The last point of a ring repeats
  // the first, so the index arithmetic needs no wrap-around.
  for (int i = 0; i <= n; ++i) {
    const double th = std::numbers::pi * i / n;
    for (int j = 0; j <= n; ++j) {
      const double ph = 2 * std::numbers::pi * j / n;
      m.Add(1.8 * std::sin(th) * std::cos(ph), 1.8 * std::sin(th) * std::sin(ph),
            0.9 * std::cos(th));
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Point j of ring i has index i * (n + 1) + j; b is its neighbour on the ring, and cc and d
      // lie one ring further on.
      const auto a = std::uint32_t(i * (n + 1) + j), b = a + 1, cc = a + std::uint32_t(n + 1),
                 d = cc + 1;
      m.Tri(a, cc, d);
      // On the first ring a and b are both the pole, so this triangle has no area there and draws
      // nothing.
      m.Tri(a, d, b);
    }
  return m;
}

TEST(RasterCanvas, ImageDoesNotDependOnThreadsOrBatching) {
  const Mesh s = Sphere(120);  // 28800 triangles
  const ClipPlane cut{{0.3, 1, 0.2}, 0.1};
  auto render = [&](std::size_t batch, int threads) {
    // Caps the threads TBB may use for as long as this object lives, that is, for one render.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, std::size_t(threads));
    Canvas c(96, 96, kWhite);
    Camera cam = TopView(96);
    cam.eye = {0, 0, 2};
    cam.far_distance = 4;
    EXPECT_TRUE(c.SetCamera(cam));
    EXPECT_TRUE(c.SetClipPlanes(std::span(&cut, 1)));
    for (std::size_t i = 0; i < s.indices.size(); i += batch) {
      // Counts indices, not triangles, so batch must be a multiple of 3 or a triangle would be
      // torn apart. The last batch takes what is left: 86400 indices in steps of 3000 end with
      // 2400.
      const std::size_t n = std::min(batch, s.indices.size() - i);
      // The positions are passed whole for each batch, so the indices stay valid without
      // renumbering.
      MeshView v{s.positions, {}, std::span(s.indices).subspan(i, n), {}};
      EXPECT_TRUE(c.DrawTriangles(v, FaceStyle{Rgba{90, 160, 220, 255}, true, 0.3}));
    }
    return c.Snapshot();
  };
  const Image all = render(s.indices.size(), 8);
  // Compared bit for bit and without tolerance: neither the number of threads nor the split into
  // draw calls may decide which triangle wins a pixel.
  EXPECT_EQ(all.pixels, render(s.indices.size(), 1).pixels);
  EXPECT_EQ(all.pixels, render(3 * 1000, 8).pixels);
  // Keeps the comparisons meaningful, since blank images would also be equal.
  EXPECT_GT(Count(all, [](Rgba p) { return p != kWhite; }), 1000);
}

TEST(RasterCanvas, FloatMeshesDrawLikeDoubleOnes) {
  Canvas c = TopCanvas();
  // These coordinates are exact in float, so the pixel count must match the double version
  // exactly.
  const std::vector<float> pos{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  const std::vector<std::uint32_t> idx{0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(c.DrawTriangles(MeshViewF{pos, {}, idx, {}}, Flat(kRed)));
  EXPECT_EQ(CountColor(c.Snapshot(), kRed), 32 * 32);
}

TEST(RasterCanvas, ModelMatrixPlacesTheGeometry) {
  Canvas c = TopCanvas();
  // The right factor acts first: (1, 0, 0) turns to (0, 1, 0) and then moves to (1, 1, 0). With
  // the factors swapped the square would land at [-0.5, 0.5] × [1, 2].
  ASSERT_TRUE(c.SetModelMatrix(Mat4::Translation({1, 0, 0}) *
                               Mat4::Rotation({0, 0, 1}, std::numbers::pi / 2)));
  // Rect [0, 1] × [-0.5, 0.5] rotated a quarter turn, then moved to x = 1: [0.5, 1.5] × [0, 1].
  ASSERT_TRUE(c.DrawTriangles(Rect(0, -0.5, 1, 0.5).View(), Flat(kRed)));
  const Image img = c.Snapshot();
  EXPECT_EQ(CountColor(img, kRed), 16 * 16);
  EXPECT_EQ(img.At(40, 24), kRed);  // x = 0.5 .. 1.5 -> columns 40..55, y = 0 .. 1 -> rows 16..31
  EXPECT_EQ(img.At(39, 24), kWhite);
}

TEST(RasterCanvas, SizesAreClamped) {
  // Out-of-range sizes are brought to the nearest allowed value instead of being refused: width 0
  // becomes 1, height 100000 becomes 8192 and a supersample of 9 becomes 4.
  Canvas c(0, 100000, kWhite, CanvasOptions{9});
  EXPECT_EQ(c.width(), 1);
  EXPECT_EQ(c.height(), 8192);
  EXPECT_EQ(c.supersample(), 4);
  // The last row can be read, so the storage matches the clamped height.
  EXPECT_EQ(c.Pixel(0, 8191), kWhite);
}

}  // namespace
}  // namespace nuv::raster

namespace nuv::raster {
namespace {

TEST(RasterCanvas, OneFlatFaceHasOneShadeInPerspective) {
  // A big square off to the side, seen obliquely in perspective: its two triangles are lit
  // alike, so the pixels on both sides of its diagonal are the same colour.
  Canvas c(200, 200, testing::kWhite);
  Camera cam;
  cam.eye = {-6, -9, 5};
  cam.target = {0, 0, 0};
  cam.up = {0, 0, 1};
  cam.fov_y_degrees = 60;
  cam.near_distance = 0.5;
  cam.far_distance = 100;
  ASSERT_TRUE(c.SetCamera(cam));
  FaceStyle lit;
  lit.color = {200, 200, 0, 255};
  ASSERT_TRUE(c.DrawTriangles(testing::Rect(-4, -4, 4, 4).View(), lit));
  // Points well inside each triangle (a, b, c) and (a, c, d) of the rectangle.
  const auto p1 = c.camera().WorldToPixel({2, -2, 0});
  const auto p2 = c.camera().WorldToPixel({-2, 2, 0});
  ASSERT_TRUE(p1 && p2);
  const Rgba a = c.Pixel(int(p1->x), int(p1->y)), b = c.Pixel(int(p2->x), int(p2->y));
  // If both points missed the square they would be equally white and the comparison below would
  // pass without testing anything.
  ASSERT_NE(a, testing::kWhite);
  // Exact equality: light worked out from a position within each triangle, its centre for example,
  // would give the two halves different shades.
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace nuv::raster
