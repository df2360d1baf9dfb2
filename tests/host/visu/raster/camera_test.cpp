/*
 * Checks that the raster camera's mappings agree with one another. World points are sent to pixels
 * and brought back by depth, by ray and by plane, for a perspective and an orthographic camera.
 * Further tests fix the image axes, the framing of a box, the view onto a planar frame and the
 * refusal of unusable settings. Results that may not exist are tested before they are read.
 */
#include <gtest/gtest.h>

#include "nuv/raster/camera.h"

namespace nuv::raster {
namespace {

// The sight runs oblique to all three axes, so a swapped or negated axis cannot cancel out. The
// eye is about 57.5 units from the target, well within the depth range of 1 to 200.
Camera Perspective() {
  Camera c;
  c.eye = {30, -40, 25};
  c.target = {2, 3, -1};
  c.up = {0, 0, 1};
  c.fov_y_degrees = 40;
  c.near_distance = 1;
  c.far_distance = 200;
  c.width = 800;
  c.height = 600;
  return c;
}

Camera Orthographic() {
  Camera c = Perspective();
  c.projection = Projection::kOrthographic;
  // World height of the image: 30 units over 600 pixels make 20 pixels per unit.
  c.ortho_height = 30;
  // A negative near distance is valid here because parallel rays need no division by depth; the
  // perspective camera refuses even 0.
  c.near_distance = -50;
  return c;
}

class RasterCameraRoundTrip : public ::testing::TestWithParam<Camera> {};

TEST_P(RasterCameraRoundTrip, PixelAndWorldAgree) {
  const Camera cam = GetParam();
  ASSERT_TRUE(cam.Validate()) << cam.Validate().reason();
  // Rounding grows with the size of the coordinates, so the tolerances follow the eye distance:
  // about 5.8e-8 here.
  const double scale = Length(cam.eye - cam.target);
  const Vec3 points[] = {{2, 3, -1}, {10, -5, 4}, {-7, 8, 0.5}, {0, 0, 12}};
  for (const Vec3& p : points) {
    const auto px = cam.WorldToPixel(p);
    ASSERT_TRUE(px);
    EXPECT_GT(px->z, 0);
    EXPECT_LT(px->z, 1);
    // The depth from WorldToPixel is what makes this reversible; x and y alone fix just a ray.
    const auto back = cam.PixelToWorld(px->x, px->y, px->z);
    ASSERT_TRUE(back);
    EXPECT_LT(Length(*back - p), 1e-9 * scale);

    // The ray through the pixel passes through the point and leaves the eye side.
    const auto ray = cam.PixelToRay(px->x, px->y);
    ASSERT_TRUE(ray);
    EXPECT_NEAR(Length(ray->direction), 1, 1e-12);
    EXPECT_GT(Dot(ray->direction, cam.Sight()), 0);
    const Vec3 v = p - ray->origin;
    // Subtracting the part of v along the ray leaves its distance from the ray. This needs a unit
    // direction, checked above.
    EXPECT_LT(Length(v - ray->direction * Dot(v, ray->direction)), 1e-9 * scale);

    // The plane passes through p, so the pixel's ray must meet it at p again. Its normal need not
    // have length 1.
    const auto on_plane = cam.PixelOnPlane(px->x, px->y, p, {0.3, -0.2, 1});
    ASSERT_TRUE(on_plane);
    EXPECT_LT(Length(*on_plane - p), 1e-9 * scale);
  }
  // The target is at the image centre.
  const auto centre = cam.WorldToPixel(cam.target);
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, cam.width / 2.0, 1e-9);
  EXPECT_NEAR(centre->y, cam.height / 2.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Projections, RasterCameraRoundTrip,
                         ::testing::Values(Perspective(), Orthographic()));

TEST(RasterCamera, ImageAxesFollowRightAndUp) {
  for (const Camera& cam : {Perspective(), Orthographic()}) {
    const auto c = cam.WorldToPixel(cam.target);
    const auto r = cam.WorldToPixel(cam.target + cam.Right());
    const auto u = cam.WorldToPixel(cam.target + cam.TrueUp());
    ASSERT_TRUE(c && r && u);
    EXPECT_GT(r->x, c->x);
    // Right is parallel to the image plane, so the step keeps its depth and the row stays the same
    // even in perspective.
    EXPECT_NEAR(r->y, c->y, 1e-9);
    EXPECT_LT(u->y, c->y);  // image y grows downwards
    EXPECT_NEAR(u->x, c->x, 1e-9);
    // Right, up and -sight form a right-handed frame.
    EXPECT_NEAR(Dot(Cross(cam.Right(), cam.TrueUp()), -cam.Sight()), 1, 1e-12);
  }
}

TEST(RasterCamera, PerspectiveHidesPointsBehindTheEye) {
  const Camera cam = Perspective();
  EXPECT_FALSE(cam.WorldToPixel(cam.eye - cam.Sight() * 5));
  // At the eye the depth is zero and the perspective division has no result, so the answer is
  // empty.
  EXPECT_FALSE(cam.WorldToPixel(cam.eye));
}

TEST(RasterCamera, LookAtBoxFramesEveryCorner) {
  Box3 box;
  // The box is 200 by 55 by 57, far larger than the orthographic height of 30, so the old settings
  // could not frame it.
  box.Add({-120, 40, 3});
  box.Add({80, 95, 60});
  // Taken by value because LookAtBox changes the camera.
  for (Camera cam : {Perspective(), Orthographic()}) {
    const Vec3 direction{1, 2, -0.5};
    ASSERT_TRUE(cam.LookAtBox(box, direction));
    ASSERT_TRUE(cam.Validate()) << cam.Validate().reason();
    EXPECT_NEAR(Dot(cam.Sight(), Normalized(direction)), 1, 1e-12);
    EXPECT_LT(Length(cam.target - box.Center()), 1e-9 * box.Diagonal());
    for (int i = 0; i < 8; ++i) {
      // The bits of i choose min or max per axis: i = 5 takes max x, min y and max z.
      const Vec3 p{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                   (i & 4) ? box.max.z : box.min.z};
      const auto px = cam.WorldToPixel(p);
      ASSERT_TRUE(px);
      EXPECT_GE(px->x, 0);
      EXPECT_LE(px->x, cam.width);
      EXPECT_GE(px->y, 0);
      EXPECT_LE(px->y, cam.height);
      EXPECT_GT(px->z, 0);
      EXPECT_LT(px->z, 1);
    }
  }
}

TEST(RasterCamera, LookAtBoxReplacesAnUpParallelToTheSight) {
  Camera cam = Perspective();
  Box3 box;
  box.Add({0, 0, 0});
  box.Add({1, 1, 1});
  // With up and sight on one line their cross product is zero and there is no right axis, a state
  // Validate refuses. LookAtBox therefore has to choose another up.
  ASSERT_TRUE(cam.LookAtBox(box, {0, 0, -1}));  // looking down the old up
  EXPECT_TRUE(cam.Validate()) << cam.Validate().reason();
  // An empty box has no centre to look at, and a zero vector gives no direction; both are reported
  // by the result.
  EXPECT_FALSE(cam.LookAtBox(Box3{}, {1, 0, 0}));
  EXPECT_FALSE(cam.LookAtBox(box, {0, 0, 0}));
}

TEST(RasterCamera, PlanarLooksDownTheFrameNormal) {
  // Frame in the plane x = 5, axes Y and Z: the normal is +X, so the eye sits on the +X side.
  const Frame frame{{5, 1, 2}, {0, 1, 0}, {0, 0.2, 1}};  // skewed y axis is orthogonalised
  const Camera cam = Camera::Planar(frame, 10, 200, 100, 3);
  ASSERT_TRUE(cam.Validate()) << cam.Validate().reason();
  EXPECT_EQ(cam.projection, Projection::kOrthographic);
  EXPECT_NEAR(Dot(cam.Sight(), {-1, 0, 0}), 1, 1e-12);
  const auto o = cam.WorldToPixel(frame.origin);
  const auto xp = cam.WorldToPixel(frame.origin + Vec3{0, 1, 0});
  const auto yp = cam.WorldToPixel(frame.origin + Vec3{0, 0, 1});
  ASSERT_TRUE(o && xp && yp);
  EXPECT_NEAR(o->x, 100, 1e-9);
  EXPECT_NEAR(o->y, 50, 1e-9);
  EXPECT_NEAR(xp->x - o->x, 10, 1e-9);  // 100 pixels for 10 units
  EXPECT_NEAR(yp->y - o->y, -10, 1e-9);
  EXPECT_NEAR(o->z, 0.5, 1e-12);  // the plane is mid-depth
  // 10 units over 100 rows.
  EXPECT_DOUBLE_EQ(cam.PixelSize(frame.origin), 0.1);

  // Parallel axes span no plane. The call still returns a camera, so callers must validate it
  // before use.
  EXPECT_FALSE(Camera::Planar({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 10, 10, 10).Validate());
}

TEST(RasterCamera, ValidateExplainsBadCameras) {
  struct Case {
    const char* what;
    void (*edit)(Camera&);
  };
  const Case cases[] = {
      {"eye on target", [](Camera& c) { c.eye = c.target; }},
      {"up along sight", [](Camera& c) { c.up = c.target - c.eye; }},
      {"zero fov", [](Camera& c) { c.fov_y_degrees = 0; }},
      {"near behind eye", [](Camera& c) { c.near_distance = 0; }},
      {"far before near", [](Camera& c) { c.far_distance = 0.5; }},
      {"no pixels", [](Camera& c) { c.width = 0; }},
      {"nan", [](Camera& c) { c.eye.x = std::nan(""); }},
  };
  for (const Case& k : cases) {
    // A fresh valid camera per case, so the one edit is the sole cause of the failure.
    Camera c = Perspective();
    k.edit(c);
    const Status s = c.Validate();
    EXPECT_FALSE(s) << k.what;
    EXPECT_FALSE(s.reason().empty()) << k.what;
    // An invalid camera gives no pixel at all instead of a number that merely looks usable.
    EXPECT_FALSE(c.WorldToPixel({0, 0, 0})) << k.what;
  }
}

}  // namespace
}  // namespace nuv::raster
