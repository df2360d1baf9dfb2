// The compass laid on a scene is drawn in the viewer's picture, over the scene, from its origin
// along its directions, and moves with it; taken off, it is not drawn.
#include <gtest/gtest.h>

#include <string>

#include "NUVViewer.h"
#include "viewer_fixture.h"

namespace {

struct Blob {
  int count = 0;
  double x = 0, y = 0;  // centroid, image pixels (rows from the top)
};

// Pixels of one compass colour (one channel saturated, the others low).
Blob Colour(const nuv::raster::Image& image, int channel) {
  Blob b;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const nuv::raster::Rgba p = image.At(x, y);
      const int c[3] = {p.r, p.g, p.b};
      bool hit = c[channel] > 220;
      for (int k = 0; k < 3; ++k) hit = hit && (k == channel || c[k] < 40);
      if (hit) ++b.count, b.x += x, b.y += y;
    }
  if (b.count) b.x /= b.count, b.y /= b.count;
  return b;
}

TEST(ViewerCompass, IsDrawnOverTheSceneAndMovesWithIt) {
  auto* viewer = new NUV3DViewer("compass", 200, 200);
  LookDown(*viewer, 50, 50, 100);  // two pixels a model unit
  auto* face = NewSquareFace(0, 0, 100, 0, 0, Colored(128, 128, 128));
  viewer->AddRep(face);
  nuv::raster::Image image;
  std::string why;
  ASSERT_EQ(viewer->RenderImage(image, &why), S_OK) << why;
  EXPECT_EQ(Colour(image, 0).count, 0) << "no compass laid";
  EXPECT_EQ(Colour(image, 1).count, 0);

  // Laid at (30, 40) with the world's directions: x to the right, y up the picture, z towards
  // the eye (along the sight: not drawn).
  viewer->SetCompass(NUVMathAxis(NUVMathPoint(30, 40, 0), NUVMathVector(1, 0, 0),
                                 NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1)));
  NUVMathAxis laid;
  ASSERT_TRUE(viewer->GetCompass(laid));
  ASSERT_EQ(viewer->RenderImage(image, &why), S_OK) << why;
  const NUVMathPoint2D at = ScreenOf(*viewer, NUVMathPoint(30, 40, 0));
  const double row = image.height - at.y;
  const Blob red = Colour(image, 0), green = Colour(image, 1);
  EXPECT_GT(red.count, NUVViewer::kCompassPixels) << "a line 60 pixels long, 3 wide";
  EXPECT_GT(green.count, NUVViewer::kCompassPixels);
  EXPECT_NEAR(red.x, at.x + NUVViewer::kCompassPixels / 2.0, 3);
  EXPECT_NEAR(red.y, row, 3);
  EXPECT_NEAR(green.x, at.x, 3);
  EXPECT_NEAR(green.y, row - NUVViewer::kCompassPixels / 2.0, 3);
  EXPECT_EQ(Colour(image, 2).count, 0) << "z along the sight";

  // Moved by (10, -20) and turned a quarter about z: 20 pixels right, 40 down; x now up.
  viewer->SetCompass(NUVMathAxis(NUVMathPoint(40, 20, 0), NUVMathVector(0, 1, 0),
                                 NUVMathVector(-1, 0, 0), NUVMathVector(0, 0, 1)));
  ASSERT_EQ(viewer->RenderImage(image, &why), S_OK) << why;
  const Blob moved = Colour(image, 0), left = Colour(image, 1);
  EXPECT_NEAR(moved.x, at.x + 20, 3);
  EXPECT_NEAR(moved.y, row + 40 - NUVViewer::kCompassPixels / 2.0, 3);
  EXPECT_NEAR(left.x, at.x + 20 - NUVViewer::kCompassPixels / 2.0, 3);
  EXPECT_NEAR(left.y, row + 40, 3);

  viewer->RemoveCompass();
  EXPECT_FALSE(viewer->GetCompass(laid));
  ASSERT_EQ(viewer->RenderImage(image, &why), S_OK) << why;
  EXPECT_EQ(Colour(image, 0).count, 0) << "taken off";
  face->Release();
  viewer->Release();
}

}  // namespace
