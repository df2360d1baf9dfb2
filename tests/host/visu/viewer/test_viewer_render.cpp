// Offscreen drawing of viewers: faces with holes, lines, inherited colours, clipping, masks,
// placements and PNG output, checked on the pixels.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "NUV2DPrimitives.h"
#include "NUV3DBagRep.h"
#include "NUVViewer.h"
#include "nuv/raster/canvas.h"
#include "viewer_fixture.h"

namespace {

using nuv::raster::Rgba;

// Side of the square image in pixels. Scene::At also needs it to turn a height measured from the
// bottom into a row counted from the top.
constexpr int kSize = 200;

class TextCacheEnvironment : public ::testing::Environment {
 public:
  // Runs once, after the last test of the program, so the text caches stay filled from one test to
  // the next.
  void TearDown() override { nuv::raster::ReleaseTextCaches(); }
};
// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object and deletes it; kEnv must not be deleted.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new TextCacheEnvironment);

// The checks rely on 100 model units spanning the 200 pixels, with (50, 50) at the centre. The
// order is Add, Render, At: At reads the image of the last Render and does not draw by itself.
struct Scene {
  NUV3DViewer* viewer = new NUV3DViewer("test", kSize, kSize);
  nuv::raster::Image image;
  Scene() {
    viewer->SetBackgroundColor(0, 0, 0);
    LookDown(*viewer, 50, 50, 100);
  }
  ~Scene() { viewer->Release(); }
  // Takes over the caller's reference: once the viewer has the representation, the caller's own
  // count is given back. Pass a newly created object and do not release it afterwards.
  void Add(NUVRep* rep) {
    viewer->AddRep(rep);
    rep->Release();
  }
  // ASSERT_EQ leaves only this function when it fails, and works only in a function returning
  // void. The calling test goes on to its pixel checks.
  void Render() {
    std::string why;
    ASSERT_EQ(viewer->RenderImage(image, &why, 1), S_OK) << why;
  }
  // Reads the pixel under the model point (x, y, 0). ScreenOf measures y upwards while image rows
  // run downwards, hence the subtraction. At half a unit per pixel, (20, 30) is at (40, 60) on the
  // screen and reads column 40, row 140.
  Rgba At(double x, double y) {
    const NUVMathPoint2D s = ScreenOf(*viewer, NUVMathPoint(x, y, 0));
    return image.At(int(std::floor(s.x)), int(std::floor(kSize - s.y)));
  }
};

const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};

TEST(ViewerRender, FaceWithHoleShowsBackgroundInside) {
  Scene s;
  s.Add(NewSquareFace(10, 10, 80, 0, 30, Colored(255, 0, 0)));
  s.Render();
  EXPECT_EQ(s.At(20, 50), kRed) << "material, face-on: the exact colour";
  EXPECT_EQ(s.At(80, 80), kRed);
  EXPECT_EQ(s.At(50, 50), kBlack) << "hole";
  EXPECT_EQ(s.At(5, 5), kBlack) << "outside";
}

TEST(ViewerRender, LinesOnFacesShowWithTheirWidthAndColour) {
  Scene s;
  s.Add(NewSquareFace(10, 10, 80, 0, 0, Colored(255, 0, 0)));
  s.Add(NewPolyline({10, 30, 0, 90, 30, 0}, Colored(0, 255, 0, 5)));
  s.Render();
  EXPECT_EQ(s.At(50, 30), (Rgba{0, 255, 0, 255}));
  // The line's centre is at screen height 60. This sample reads row 138, whose middle is at height
  // 61.5, so it is 1.5 pixels off and within the half width of 2.5. The sample at y = 35 is about
  // 9.5 pixels off and shows the face again.
  EXPECT_EQ(s.At(50, 31), (Rgba{0, 255, 0, 255})) << "5 pixels wide, half a unit is one pixel";
  EXPECT_EQ(s.At(50, 35), kRed);
}

TEST(ViewerRender, PrimitivesInheritTheColourAbove) {
  Scene s;
  auto* bag = new NUV3DBagRep();
  bag->SetColorRGBA(0, 0, 255, 255);
  NUVAttributeFields none;  // marker 253: no colour of its own
  auto* face = NewSquareFace(10, 10, 80, 0, 0, NUVMakeGraphicAttributeSet(none));
  bag->AddChild(face);
  // The bag holds the child from here on, so the test gives up its own reference. The bag's
  // reference goes to Scene::Add in the same way.
  face->Release();
  s.Add(bag);
  s.Render();
  EXPECT_EQ(s.At(50, 50), (Rgba{0, 0, 255, 255}));
}

TEST(ViewerRender, HiddenRepresentationsAreLeftOut) {
  Scene s;
  auto* face = NewSquareFace(10, 10, 80, 0, 0, Colored(255, 0, 0));
  // Only the show mode can turn this sample black: the face covers (50, 50) and has no hole.
  face->SetShowMode(1);
  s.Add(face);
  s.Render();
  EXPECT_EQ(s.At(50, 50), kBlack);
}

TEST(ViewerRender, NestedPlacementsComposeFromTheTop) {
  // Outer bag translates by (40, 0, 0), inner bag turns a quarter about z: a face at
  // [0, 10] x [0, 20] ends up at [20, 40] x [0, 10].
  Scene s;
  // A point (x, y) is turned to (-y, x) by the inner bag, then moved to (40 - y, x) by the outer
  // one. The first face lands on x 30 to 40 and the second on x 20 to 30. In the opposite order
  // both would land at negative x, and the red samples would fail.
  auto* outer = new NUV3DBagRep();
  outer->SetMatrix(NUV4x4Matrix::Translation(NUVMathVector(40, 0, 0)));
  auto* inner = new NUV3DBagRep();
  inner->SetMatrix(NUV4x4Matrix::Rotation(std::numbers::pi / 2, NUVMathVector(0, 0, 1)));
  auto* face = NewSquareFace(0, 0, 10, 0, 0, Colored(255, 0, 0));
  auto* face2 = NewSquareFace(0, 10, 10, 0, 0, Colored(255, 0, 0));
  inner->AddChild(face);
  inner->AddChild(face2);
  outer->AddChild(inner);
  face->Release(), face2->Release(), inner->Release();
  s.Add(outer);
  s.Render();
  EXPECT_EQ(s.At(25, 5), kRed);
  EXPECT_EQ(s.At(35, 5), kRed);
  // Red here would mean that the rotation was dropped, as translation alone puts the first face on
  // x 40 to 50. Red at (5, 15) would mean that the second face was not moved at all.
  EXPECT_EQ(s.At(45, 5), kBlack);
  EXPECT_EQ(s.At(5, 15), kBlack);
}

struct ClipCase {
  // Also the suffix of the generated test name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  // Flat x, y, z triples, one point and one normal for each plane. Both vectors must have the same
  // length, since the plane count is taken from points alone.
  std::vector<float> points, normals;
  // Nonzero keeps what lies on the positive side of all planes together, zero what lies on the
  // positive side of at least one.
  int volume;
  std::vector<std::pair<double, double>> kept, gone;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const ClipCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewerClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ViewerClip, KeepsWhatThePlanesKeep) {
  const ClipCase& c = GetParam();
  Scene s;
  // The face covers every sample point, so a black pixel can only come from the clipping.
  s.Add(NewSquareFace(0, 0, 100, 0, 0, Colored(255, 0, 0)));
  ASSERT_EQ(s.viewer->AddClippingPlane(int(c.points.size() / 3), c.points.data(), c.normals.data(),
                                       c.volume),
            S_OK);
  s.Render();
  for (auto [x, y] : c.kept) EXPECT_EQ(s.At(x, y), kRed) << x << ", " << y;
  for (auto [x, y] : c.gone) EXPECT_EQ(s.At(x, y), kBlack) << x << ", " << y;
  s.viewer->RemoveClippingPlane();
  EXPECT_EQ(s.viewer->GetClippingPlaneCount(), 0);
  s.Render();
  for (auto [x, y] : c.gone) EXPECT_EQ(s.At(x, y), kRed) << "after removal";
}

// A point is kept by a plane when (point - origin) . normal is positive: for the plane at x = 50,
// (80, 50) gives 30 and (20, 50) gives -30. The two middle cases use the same planes and differ in
// the volume flag alone: (80, 20) passes x >= 70 but not y >= 70, so the intersection drops it and
// the union keeps it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerClip,
    ::testing::Values(ClipCase{"one_plane", {50, 0, 0}, {1, 0, 0}, 0, {{80, 50}}, {{20, 50}}},
                      ClipCase{"volume_keeps_the_intersection",
                               {70, 0, 0, 0, 70, 0},
                               {1, 0, 0, 0, 1, 0},
                               1,
                               {{80, 80}},
                               {{80, 20}, {20, 80}, {20, 20}}},
                      ClipCase{"no_volume_keeps_the_union",
                               {70, 0, 0, 0, 70, 0},
                               {1, 0, 0, 0, 1, 0},
                               0,
                               {{80, 80}, {80, 20}, {20, 80}},
                               {{20, 20}}},
                      ClipCase{"slab",
                               {40, 0, 0, 60, 0, 0},
                               {1, 0, 0, -1, 0, 0},
                               1,
                               {{50, 50}},
                               {{30, 50}, {70, 50}}}),
    [](const auto& p) { return p.param.name; });

// A body opened by the clipping shows a cap where the clipping plane passes through it, lit as
// the plane; what the clipping keeps of it is drawn, what lies outside the kept part is gone.
struct CapCase {
  const char* name;
  std::vector<float> points, normals;
  std::vector<std::pair<double, double>> capped, gone;
  double capShade;  // headlight shade of the plane the caps lie on, looking down -z
};
void PrintTo(const CapCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewerCaps : public ::testing::TestWithParam<CapCase> {};

TEST_P(ViewerCaps, CutBodiesAreCapped) {
  const CapCase& c = GetParam();
  Scene s;
  s.Add(NewBox(20, 20, -30, 80, 80, 30, Colored(255, 0, 0)));
  ASSERT_EQ(
      s.viewer->AddClippingPlane(int(c.points.size() / 3), c.points.data(), c.normals.data(), 1),
      S_OK);
  s.Render();
  // The slanted plane has the shade 0.3 + 0.7 * 0.7071 = 0.795, which gives a red of 203. The
  // check allows 2 levels either way for rounding in the renderer.
  const int red = int(std::lround(255 * c.capShade));
  for (auto [x, y] : c.capped) {
    const Rgba p = s.At(x, y);
    EXPECT_NEAR(p.r, red, 2) << c.name << " cap at " << x << ", " << y;
    EXPECT_EQ(p.g, 0) << c.name;
    EXPECT_EQ(p.b, 0) << c.name;
  }
  for (auto [x, y] : c.gone) EXPECT_EQ(s.At(x, y), kBlack) << c.name << " at " << x << ", " << y;
}

// On the slanted plane the cap is at z = 20 for x = 30 and at z = -25 for x = 75, both inside the
// body's -30 to 30. The six planes of the second case keep x and y from 40 to 60 and z from -10 to
// 10. Its gone points still lie over the uncut body, so black there shows that material was
// removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerCaps,
    ::testing::Values(
        // Keeps z <= 50 - x: the top face is gone, the slanted cap shows through its opening.
        CapCase{"slanted_plane",
                {50, 50, 0},
                {-1, 0, -1},
                {{30, 50}, {50, 50}, {75, 30}},
                {{10, 50}, {90, 50}},
                0.3 + 0.7 * std::sqrt(0.5)},
        // A box inside the body: only the box's part stays, capped by the box's top face.
        CapCase{"box_inside_the_body",
                {40, 40, -10, 60, 60, 10, 40, 40, 0, 60, 60, 0, 50, 40, 0, 50, 60, 0},
                {0, 0, 1, 0, 0, -1, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0},
                {{45, 45}, {50, 50}, {55, 58}},
                {{35, 50}, {70, 50}, {50, 30}, {50, 65}},
                1.0}));

TEST(ViewerRender, ClippingRefusesBadPlanes) {
  Scene s;
  const float p[3] = {0, 0, 0}, zero[3] = {0, 0, 0};
  EXPECT_EQ(s.viewer->AddClippingPlane(1, p, zero, 1), E_FAIL);
  EXPECT_EQ(s.viewer->AddClippingPlane(1, nullptr, p, 1), E_FAIL);
  std::vector<float> pts(21, 0.0f), nrm(21, 0.0f);
  // Gives all seven planes a valid normal, which leaves their number as the reason for the
  // refusal. Six planes are accepted by the box case above.
  for (int i = 0; i < 7; ++i) nrm[3 * i] = 1;
  EXPECT_EQ(s.viewer->AddClippingPlane(7, pts.data(), nrm.data(), 1), E_FAIL);
  EXPECT_EQ(s.viewer->GetClippingPlaneCount(), 0);
}

TEST(ViewerRender, MaskGhostsOneSide) {
  Scene s;
  s.Add(NewSquareFace(0, 0, 100, 0, 0, Colored(255, 0, 0)));
  // The normal points to the side that is ghosted: (20, 50) gives (20 - 50) * -1 = 30 and turns
  // grey, (80, 50) gives -30 and keeps its colour. AddClippingPlane works the other way round and
  // keeps the positive side.
  const float p[3] = {50, 0, 0}, n[3] = {-1, 0, 0};
  ASSERT_EQ(s.viewer->SetMask(1, p, n), S_OK);
  EXPECT_EQ(s.viewer->HasMask(), 1);
  s.Render();
  EXPECT_EQ(s.At(80, 50), kRed);
  const Rgba ghost = s.At(20, 50);
  EXPECT_NE(ghost, kRed);
  EXPECT_NE(ghost, kBlack);
  EXPECT_EQ(ghost.r, ghost.g) << "grey";
}

TEST(ViewerRender, TranslucentFacesBlend) {
  Scene s;
  s.Add(NewSquareFace(0, 0, 100, 0, 0, Colored(255, 0, 0)));
  NUVAttributeFields f;
  f.colorRule = NUVColorRule::kAlways;
  f.red = 0, f.green = 0, f.blue = 255, f.alpha = 128;
  // Lies at z = 1, in front of the red face, and covers only x and y up to 50. With alpha 128 the
  // blend is 255 * 127 / 255 = 127 red and 128 blue; (75, 75) is outside it and stays red.
  s.Add(NewSquareFace(0, 0, 50, 1, 0, NUVMakeGraphicAttributeSet(f)));
  s.Render();
  const Rgba c = s.At(25, 25);
  EXPECT_NEAR(c.r, 127, 2);
  EXPECT_NEAR(c.b, 128, 2);
  EXPECT_EQ(s.At(75, 75), kRed);
}

TEST(ViewerRender, TextShowsAtItsAnchor) {
  Scene s;
  auto* gp = new NUV3DAnnotationTextGP(NUVMathPointf(20, 50, 0), "WWWW");
  auto* rep = new NUV3DCustomRep(gp, Colored(255, 255, 0));
  gp->Release();
  s.Add(rep);
  s.Render();
  int yellow = 0;
  // Each comparison adds 0 or 1. Counting yellowish pixels over the whole image avoids depending
  // on glyph shapes and on the exact shade of their edges.
  for (const Rgba& p : s.image.pixels) yellow += p.r > 128 && p.g > 128 && p.b < 100;
  EXPECT_GT(yellow, 10);
}

TEST(ViewerRender, ATextEndingItsLineDrawsTheLineOnly) {
  auto draw = [](const char* text) {
    Scene s;
    auto* gp = new NUV2DGeometricTextGP(NUVMathPoint2Df(20, 50), text, 10);
    auto* rep = new NUV3DCustomRep(gp, Colored(255, 255, 0));
    gp->Release();
    s.Add(rep);
    s.Render();
    // Returned by value, because the scene and its image are destroyed when the lambda ends.
    return s.image.pixels;
  };
  const auto plain = draw("mm");
  int yellow = 0;
  for (const Rgba& p : plain) yellow += p.r > 128 && p.g > 128 && p.b < 100;
  // Two blank images would also be equal, so the comparison below means something only once the
  // plain text is known to show.
  ASSERT_GT(yellow, 10);
  EXPECT_TRUE(draw("mm\n") == plain) << "the line end is drawn as a glyph";
}

TEST(ViewerRender, PngOnDiskMatchesTheImage) {
  Scene s;
  s.Add(NewSquareFace(10, 10, 80, 0, 30, Colored(255, 0, 0)));
  s.Render();
  const std::string path =
      (std::filesystem::temp_directory_path() / "nuv_viewer_test.png").string();
  std::string why;
  // Passes the same last argument as Scene::Render, so that the file can be compared with s.image
  // pixel for pixel.
  ASSERT_EQ(s.viewer->WritePNG(path, &why, 1), S_OK) << why;
  nuv::raster::Image back;
  ASSERT_TRUE(nuv::raster::ReadPNG(path, &back));
  EXPECT_EQ(back.width, kSize);
  EXPECT_EQ(back.pixels, s.image.pixels);
  std::filesystem::remove(path);
  EXPECT_EQ(s.viewer->WritePNG("/nonexistent-folder/x.png", &why), E_FAIL);
  EXPECT_FALSE(why.empty());
}

TEST(ViewerRender, BackgroundAndDestructionEvents) {
  auto* viewer = new NUVViewer("review", 10, 10);
  // The callbacks capture these by reference, and one fires while the viewer is being destroyed,
  // so they must outlive it.
  int background = 0, destroyed = 0;
  AddCallback(nullptr, viewer, NUVViewer::VIEWER_BACKGROUND_CHANGED(),
              [&](auto, auto, auto, auto, auto) { ++background; });
  AddCallback(nullptr, viewer, NUVViewer::VIEWER_DESTROYED(),
              [&](auto, auto, auto, auto, auto) { ++destroyed; });
  viewer->SetBackgroundColor(1, 1, 1);
  // Setting the colour it already has sends no event. The count of 1 also relies on the viewer not
  // starting out white.
  viewer->SetBackgroundColor(1, 1, 1);
  EXPECT_EQ(background, 1);
  float r, g, b;
  viewer->GetBackgroundColor(r, g, b);
  EXPECT_EQ(r + g + b, 3.0f);
  viewer->Release();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
