// Camera maths of the viewpoints: screen and model conversions, framing and modification events.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "NUVViewpoint.h"
#include "viewer_fixture.h"

namespace {

// With kP the support measures 100 by 75 units, and the 3D conversions take and return screen
// points in those units, not in pixels.
constexpr int kW = 400, kH = 300;
constexpr float kP = 0.25f;  // support units per pixel

struct ProjCase {
  const char* name;
  int projection;
  NUVMathPoint eye, target;
  // Need not be perpendicular to the line from eye to target; the test reads the corrected
  // direction back with GetUpDirection.
  NUVMathVector up;
};
void PrintTo(const ProjCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewpointConversion : public ::testing::TestWithParam<ProjCase> {};

// A model point projected to the screen and cast back lies on the returned line of sight, and the
// target projects to the centre of the support.
TEST_P(ViewpointConversion, ScreenAndModelAgree) {
  const ProjCase& c = GetParam();
  NUV3DViewpoint vp;
  vp.SetProjectionType(c.projection);
  vp.SetOrigin(c.eye);
  vp.SetTarget(c.target);
  vp.SetUpDirection(c.up);
  // Offsets and tolerances are multiples of the eye-target distance, so cases of different size
  // are held to the same relative precision.
  const double scale = (c.target - c.eye).Norm();

  NUVMathPoint2D centre;
  ASSERT_EQ(vp.ComputePixelFromModel(c.target, kW, kH, kP, 1.0f, centre), 1);
  EXPECT_NEAR(centre.x, 0.5 * kW * kP, 1e-9 * kW);
  EXPECT_NEAR(centre.y, 0.5 * kH * kP, 1e-9 * kH);

  // For a sight of (0, 0, -1) and an up of (0, 1, 0) the product is (1, 0, 0), the right-hand side
  // of the screen.
  const NUVMathVector right = vp.GetSightDirection().Cross(vp.GetUpDirection());
  for (double a : {-0.3, 0.0, 0.2})
    for (double b : {-0.25, 0.1}) {
      // The last term moves the point behind the target plane. Without it a conversion that
      // ignored depth could still pass.
      const NUVMathPoint m = c.target + right * (a * scale) + vp.GetUpDirection() * (b * scale) +
                             vp.GetSightDirection() * (0.1 * scale);
      NUVMathPoint2D s;
      ASSERT_EQ(vp.ComputePixelFromModel(m, kW, kH, kP, 1.0f, s), 1);
      NUVMathPoint nearP, farP;
      ASSERT_EQ(vp.ComputeModelFromPixel(s, kW, kH, kP, 1.0f, nearP, farP), 1);
      // m lies on the line nearP-farP.
      const NUVMathVector d = (farP - nearP).GetNormalized();
      // Removes the part of m - nearP that runs along the line; the length of the rest is the
      // distance of m from the line.
      const NUVMathVector off = (m - nearP) - d * (m - nearP).Dot(d);
      EXPECT_LT(off.Norm(), 1e-9 * scale) << a << " " << b;
      // Right of the centre is right on the screen, up is up.
      if (a > 0) {
        EXPECT_GT(s.x, centre.x);
      }
      if (b > 0) {
        EXPECT_GT(s.y, centre.y);
      }
    }
}

// The last case puts an eye-target distance of about 94 at coordinates in the millions. Doubles
// near 3e6 are about 5e-10 apart, so a tolerance of roughly 9e-8 can still be met, provided that
// the conversions do not magnify the rounding much.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewpointConversion,
    ::testing::Values(
        ProjCase{"parallel_down", NUV3DViewpoint::kParallel, {0, 0, 500}, {0, 0, 0}, {0, 1, 0}},
        ProjCase{"parallel_oblique",
                 NUV3DViewpoint::kParallel,
                 {300, -200, 400},
                 {10, 20, -30},
                 {0, 0, 1}},
        ProjCase{
            "conic_oblique", NUV3DViewpoint::kConic, {300, -200, 400}, {10, 20, -30}, {0, 0, 1}},
        ProjCase{"conic_far_from_origin",
                 NUV3DViewpoint::kConic,
                 {1e6 + 50, 2e6, 3e6},
                 {1e6, 2e6, 3e6 - 80},
                 {1, 0, 0}}),
    [](const auto& p) { return p.param.name; });

TEST(Viewpoint, ConicPointBehindTheEyeDoesNotProject) {
  NUV3DViewpoint vp;
  vp.SetProjectionType(NUV3DViewpoint::kConic);
  // The 7 is a marker: a failed projection returns 0 and must leave the caller's point as it was.
  NUVMathPoint2D s(7, 7);
  EXPECT_EQ(vp.ComputePixelFromModel(NUVMathPoint(0, 0, 2000), kW, kH, kP, 1.0f, s), 0);
  EXPECT_EQ(s.x, 7);
}

TEST(Viewpoint, DirectionsStayOrthonormal) {
  NUV3DViewpoint vp;
  // The old up has no part perpendicular to this sight, so the viewpoint has to find another one.
  // The length of 3 also checks that the sight is normalised.
  vp.SetSightDirection(NUVMathVector(0, 3, 0));  // along the old up
  EXPECT_NEAR(vp.GetSightDirection().Norm(), 1, 1e-12);
  EXPECT_NEAR(vp.GetUpDirection().Norm(), 1, 1e-12);
  EXPECT_NEAR(vp.GetUpDirection().Dot(vp.GetSightDirection()), 0, 1e-12);
  vp.SetUpDirection(NUVMathVector(0, 1, 0));  // parallel to the sight: refused
  EXPECT_NEAR(vp.GetUpDirection().Dot(vp.GetSightDirection()), 0, 1e-12);
  // This up is neither a unit vector nor perpendicular to the sight (0, 1, 0), so it cannot be
  // stored as given.
  vp.SetUpDirection(NUVMathVector(1, 1, 1));
  EXPECT_NEAR(vp.GetUpDirection().Dot(vp.GetSightDirection()), 0, 1e-12);
  EXPECT_NEAR(vp.GetUpDirection().Norm(), 1, 1e-12);
  vp.SetSightDirection(NUVMathVector(0, 0, 0));  // refused
  // The sight is still the one from (0, 3, 0): a zero vector has no direction and changes nothing.
  EXPECT_NEAR(vp.GetSightDirection().y, 1, 1e-12);
}

TEST(Viewpoint, ModificationBracketSendsOneEvent) {
  NUV3DViewpoint vp;
  int events = 0;
  AddCallback(nullptr, &vp, NUVViewpoint::VIEWPOINT_MODIFIED(),
              [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData,
                  NUVCallback) { ++events; });
  // Outside a bracket a setter sends its event at once.
  vp.SetFocusDistance(10);
  EXPECT_EQ(events, 1);
  vp.BeginModification();
  vp.SetOrigin(NUVMathPoint(1, 2, 3));
  vp.BeginModification();
  vp.SetSightDirection(NUVMathVector(1, 0, 0));
  // Brackets nest, and only the outermost end can send. The two changes made since the first
  // BeginModification therefore give a single event at the next call.
  vp.EndModification(1);
  EXPECT_EQ(events, 1) << "inner bracket";
  vp.EndModification(1);
  EXPECT_EQ(events, 2);
  vp.BeginModification();
  vp.SetFocusDistance(3);
  // An argument of 0 closes the bracket without an event, although the focus distance has changed.
  vp.EndModification(0);
  EXPECT_EQ(events, 2);
}

TEST(Viewpoint, CopyTakesTheCameraOnly) {
  NUV3DViewpoint a;
  a.SetProjectionType(NUV3DViewpoint::kConic);
  a.SetOrigin(NUVMathPoint(5, 6, 7));
  a.SetTarget(NUVMathPoint(0, 0, 0));
  auto* rep = NewPolyline({0, 0, 0, 1, 1, 1}, Colored(1, 2, 3));
  // Gives the source something to show, so that the empty lists of both copies prove that
  // representations are left behind, by the copy constructor and by assignment alike.
  a.AddRep(rep);
  NUV3DViewpoint b(a);
  EXPECT_EQ(b.GetProjectionType(), NUV3DViewpoint::kConic);
  EXPECT_TRUE(b.GetTarget().IsEqual(NUVMathPoint(0, 0, 0), 1e-12));
  EXPECT_TRUE(b.GetReps().empty());
  NUV3DViewpoint c;
  c = a;
  EXPECT_TRUE(c.GetOrigin().IsEqual(NUVMathPoint(5, 6, 7), 0));
  EXPECT_TRUE(c.GetReps().empty());
  rep->Release();
}

TEST(Viewpoint, ReframeShowsTheWholeSphere) {
  for (int projection : {NUV3DViewpoint::kParallel, NUV3DViewpoint::kConic}) {
    NUV3DViewpoint vp;
    vp.SetProjectionType(projection);
    vp.SetSightDirection(NUVMathVector(1, 1, -1));
    const NUV3DBoundingSphere sphere(NUVMathPointf(100, 200, 300), 50);
    vp.Reframe(sphere);
    EXPECT_TRUE(vp.GetTarget().IsEqual(NUVMathPoint(100, 200, 300), 1e-9));
    const NUVMathVector right = vp.GetSightDirection().Cross(vp.GetUpDirection());
    // Four points at the sphere's radius around its centre, in the plane perpendicular to the
    // sight. One support unit per pixel is used here, so the limits are simply kW and kH.
    for (const NUVMathVector& d : {vp.GetUpDirection(), -vp.GetUpDirection(), right, -right}) {
      NUVMathPoint2D s;
      ASSERT_EQ(vp.ComputePixelFromModel(NUVMathPoint(100, 200, 300) + d * 50.0, kW, kH, 1, 1, s),
                1);
      EXPECT_GE(s.x, 0);
      EXPECT_LE(s.x, kW);
      EXPECT_GE(s.y, 0);
      EXPECT_LE(s.y, kH);
    }
  }
}

TEST(Viewpoint, FlatViewpointRoundTrip) {
  // The second argument is a scale in pixels per model unit. The right edge is 200 pixels from the
  // centre, so x = 10 + 200 / 4 = 60, and the bottom edge gives y = -20 - 150 / 4 = -57.5.
  NUV2DViewpoint vp(NUVMathPoint2D(10, -20), 4.0);
  NUVMathPoint2D m;
  // Unlike the 3D conversions, this one takes the position in pixels, so the centre is (200, 150)
  // whatever kP is.
  vp.ComputeModelFromPixel(NUVMathPoint2D(kW / 2.0, kH / 2.0), kW, kH, kP, 1, m);
  EXPECT_DOUBLE_EQ(m.x, 10);
  EXPECT_DOUBLE_EQ(m.y, -20);
  vp.ComputeModelFromPixel(NUVMathPoint2D(kW, 0), kW, kH, kP, 1, m);
  EXPECT_DOUBLE_EQ(m.x, 10 + kW / 2.0 / 4.0);
  EXPECT_DOUBLE_EQ(m.y, -20 - kH / 2.0 / 4.0);
  // Takes the corner's model point back through the inverse conversion and must return to pixel
  // (400, 0).
  NUVMathPoint2D px;
  vp.ComputePixelFromModel(m, kW, kH, kP, 1, px);
  EXPECT_DOUBLE_EQ(px.x, kW);
  EXPECT_DOUBLE_EQ(px.y, 0);
}

}  // namespace
