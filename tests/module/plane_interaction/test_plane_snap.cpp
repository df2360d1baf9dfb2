// The plane's snap: normals near the global axes and a reference axis, the turn in the plane,
// the grid of the user's length unit, the read-out's frame and the state colour.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>

#include "NUVIZEBSnap.h"
#include "NUVSiLaSectionPlane_ZEBSnap.h"
#include "NUVVisProperties.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;
using V = NUVMathVector;
using P = NUVMathPoint;

constexpr double kDeg = std::numbers::pi / 180.0;

// Rodrigues' rotation of v by degrees about the unit axis k (written here, not taken from the
// host's transformations).
V Turn(const V& v, const V& k, double degrees) {
  const double c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
  return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c));
}

NUVMathAxis Turned(const NUVMathAxis& a, const V& k, double degrees) {
  return NUVMathAxis(a.GetOrigin(), Turn(a.GetFirstDirection(), k, degrees),
                     Turn(a.GetSecondDirection(), k, degrees),
                     Turn(a.GetThirdDirection(), k, degrees));
}

void ExpectNear(const V& a, const V& b, double tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class PlaneSnapTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    unsetenv("NUV_LOOK_W6");
    plane_ = NewPlane("Snapped");
    ASSERT_TRUE(plane_);
    snap_ = NUVIZEBSnap_var(plane_->GetImpl());
    ASSERT_TRUE(snap_);
  }
  void TearDown() override {
    unsetenv("NUV_LOOK_W6");
    snap_ = nullptr;
    plane_ = nullptr;
    SectionTest::TearDown();
  }
  void SetUnit(const char* unit) {
    WriteSettings("Units", std::string("LENGTH = \"") + unit + "\"\n");
  }

  NUVISiSectionPlane_var plane_;
  NUVIZEBSnap_var snap_;
};

struct SnapCase {
  const char* name;
  V turnAxis;
  double degrees;
  P origin;
  bool snapped;
  V normal, second;  // expected directions after the snap
  P snappedOrigin;
};

TEST_F(PlaneSnapTest, NormalsNearTheGlobalAxesSnapWithTheirSecondDirectionAndTheGrid) {
  SetUnit("mm");
  const V X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  const P o(23.4, -0.5, 7.7), grid(20, -10, 7.7);
  const SnapCase cases[] = {
      {"untouched", X, 0, o, true, Z, Y, grid},
      {"0.5 deg about x", X, 0.5, o, true, Z, Y, grid},
      {"-0.5 deg about x", X, -0.5, o, true, Z, Y, grid},
      {"1 deg about y", Y, 1, o, true, Z, Y, grid},
      {"-1 deg about y", Y, -1, o, true, Z, Y, grid},
      {"1 deg about (1,1,0)", V(1, 1, 0).GetNormalized(), 1, o, true, Z, Y, grid},
      {"exactly 10 deg", X, 10, o, true, Z, Y, grid},
      {"just over 10 deg", X, 10.001, o, false, Turn(Z, X, 10.001), Turn(Y, X, 10.001), o},
      {"89.5 deg about x: onto -y", X, 89.5, o, true, V(0, -1, 0), Z, grid},
      {"90.5 deg about x: onto -y", X, 90.5, o, true, V(0, -1, 0), Z, grid},
      {"89 deg about y: onto x", Y, 89, o, true, X, Y, grid},
      {"-91 deg about y: onto -x", Y, -91, o, true, V(-1, 0, 0), Y, grid},
      {"179.5 deg about x: onto -z", X, 179.5, o, true, V(0, 0, -1), V(0, -1, 0), grid},
      {"30 deg in the plane", Z, 30, o, true, Z, Y, grid},
      {"60 deg in the plane: second onto -x", Z, 60, o, true, Z, V(-1, 0, 0), grid},
      {"negative coordinates go down", X, 0.5, P(-0.5, 19.9, 3), true, Z, Y, P(-10, 10, 3)},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const NUVMathAxis in = Turned(NUVMathAxis(c.origin), c.turnAxis, c.degrees);
    int snapped = -1;
    const NUVMathAxis out = snap_->Snap(in, snapped);
    EXPECT_EQ(snapped, c.snapped ? 1 : 0);
    EXPECT_EQ(snap_->GetSnapState(), c.snapped ? 1 : 0);
    ExpectNear(out.GetThirdDirection(), c.normal, 1e-9, "normal");
    ExpectNear(out.GetSecondDirection(), c.second, 1e-9, "second direction");
    EXPECT_TRUE(out.IsOrthonormal(1e-9));
    EXPECT_TRUE(out.IsDirect());
    ExpectNear(V(out.GetOrigin().x, out.GetOrigin().y, out.GetOrigin().z),
               V(c.snappedOrigin.x, c.snappedOrigin.y, c.snappedOrigin.z), 1e-9, "origin");
  }
}

// Tilts towards either side of every target line: a turn in the wrong sense would move the
// direction away from its target and never settle.
TEST_F(PlaneSnapTest, TiltsToEitherSideComeBackOntoTheTarget) {
  const V axes[] = {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(-1, 0, 0), V(0, -1, 0), V(0, 0, -1)};
  for (const V& target : axes)
    for (const V& k : axes) {
      if (std::abs(k.Dot(target)) > 0.5) continue;  // a turn about the target keeps the normal
      for (double degrees : {0.3, 1.0, 4.0, 9.0}) {
        // A frame whose normal lies along target, then tilted.
        const V first = std::abs(target.z) > 0.5 ? V(1, 0, 0) : V(0, 0, 1);
        const NUVMathAxis aligned(P(1, 2, 3), first, target.Cross(first), target);
        const NUVMathAxis in = Turned(aligned, k, degrees);
        int snapped = 0;
        const NUVMathAxis out = snap_->Snap(in, snapped);
        ASSERT_EQ(snapped, 1) << degrees;
        ExpectNear(out.GetThirdDirection(), target, 1e-9, "normal");
      }
    }
}

TEST(PlaneSnapGrid, StepOfOneUserUnitScaledToAtLeastTenMillimetres) {
  const struct {
    double unitMm, step;
  } rows[] = {{1, 10},      {10, 10},   {25.4, 25.4}, {304.8, 304.8},
              {1000, 1000}, {1e6, 1e6}, {0.001, 10},  {2.5, 25}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.unitMm);
    EXPECT_NEAR(NUVSiLaSectionPlane_ZEBSnap::GridStep(r.unitMm), r.step, 1e-9 * r.step);
  }
  // Units that are no length, or too small to reach 10 mm, fall back to 10 mm instead of looping.
  for (double bad :
       {0.0, -1.0, 1e-300, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(NUVSiLaSectionPlane_ZEBSnap::GridStep(bad), 10.0);
  }
}

TEST_F(PlaneSnapTest, TheGridFollowsTheUsersLengthUnit) {
  const struct {
    const char* unit;
    double step;
  } rows[] = {{"mm", 10}, {"cm", 10}, {"in", 25.4}, {"ft", 304.8}, {"m", 1000}, {"um", 10}};
  const P origin(700.3, -40.2, 12.5);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.unit);
    SetUnit(r.unit);
    int snapped = 0;
    const NUVMathAxis out = snap_->Snap(Turned(NUVMathAxis(origin), V(1, 0, 0), 2), snapped);
    ASSERT_EQ(snapped, 1);
    const double g = r.step;
    EXPECT_NEAR(out.GetOrigin().x, g * std::floor(origin.x / g), 1e-9);
    EXPECT_NEAR(out.GetOrigin().y, g * std::floor(origin.y / g), 1e-9);
    EXPECT_DOUBLE_EQ(out.GetOrigin().z, origin.z);
  }
}

// A reference axis turned 30 degrees about z at (100, 50, 0): its normal is z, so it wins the
// tie with the global z; the second direction goes onto its second direction, and the grid is
// its own.
TEST_F(PlaneSnapTest, AReferenceAxisGivesTheTargetsAndTheGrid) {
  SetUnit("mm");
  const V U = Turn(V(1, 0, 0), V(0, 0, 1), 30), Vr = Turn(V(0, 1, 0), V(0, 0, 1), 30);
  const NUVMathAxis reference(P(100, 50, 0), U, Vr, V(0, 0, 1));
  snap_->SetReferenceAxis(reference);
  ASSERT_NE(snap_->GetReferenceAxis(), nullptr);
  EXPECT_TRUE(snap_->GetReferenceAxis()->IsEqual(reference));

  const P origin(112.9, 46.3, 4.5);
  int snapped = 0;
  const NUVMathAxis out = snap_->Snap(Turned(NUVMathAxis(origin), V(1, 0, 0), 0.7), snapped);
  ASSERT_EQ(snapped, 1);
  ExpectNear(out.GetThirdDirection(), V(0, 0, 1), 1e-9, "normal");
  ExpectNear(out.GetSecondDirection(), Vr, 1e-9, "second direction along the reference's");
  // Grid coordinates in the reference frame, by projection onto its directions.
  const V d = origin - reference.GetOrigin();
  const double gx = 10 * std::floor(d.Dot(U) / 10), gy = 10 * std::floor(d.Dot(Vr) / 10);
  const P expected = reference.GetOrigin() + U * gx + Vr * gy + V(0, 0, 1) * d.z;
  ExpectNear(out.GetOrigin() - expected, V(0, 0, 0), 1e-9, "origin on the reference grid");
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(snap_->GetSnappedPoint(x, y, z), 1);
  EXPECT_NEAR(x, gx, 1e-9);
  EXPECT_NEAR(y, gy, 1e-9);
  EXPECT_NEAR(z, d.z, 1e-9);
}

// A tilted reference: a normal 3 degrees from its normal snaps onto it, though the global axes
// are far.
TEST_F(PlaneSnapTest, ANormalNearATiltedReferenceNormalSnapsOntoIt) {
  SetUnit("mm");
  const V k(1, 0, 0);
  const NUVMathAxis reference = Turned(NUVMathAxis(P(0, 0, 0)), k, 30);
  snap_->SetReferenceAxis(reference);
  const NUVMathAxis in = Turned(Turned(NUVMathAxis(P(31, 17, -4)), k, 30), V(0, 1, 0), 3);
  int snapped = 0;
  const NUVMathAxis out = snap_->Snap(in, snapped);
  ASSERT_EQ(snapped, 1);
  ExpectNear(out.GetThirdDirection(), reference.GetThirdDirection(), 1e-9, "normal");
  ExpectNear(out.GetSecondDirection(), reference.GetSecondDirection(), 1e-9, "second");
  // The third coordinate in the reference frame does not change.
  const V before = in.GetOrigin() - P(0, 0, 0), after = out.GetOrigin() - P(0, 0, 0);
  EXPECT_NEAR(after.Dot(reference.GetThirdDirection()), before.Dot(reference.GetThirdDirection()),
              1e-9);
}

// The read-out's point is in the frame of the grid, whether the plane had to turn or not: mapped
// back through the reference frame it is the snapped origin.
TEST_F(PlaneSnapTest, TheSnappedPointIsAlwaysInTheReferenceFrame) {
  SetUnit("mm");
  const NUVMathAxis reference(P(100, 200, 0));
  snap_->SetReferenceAxis(reference);
  for (double degrees : {0.0, 2.0}) {
    SCOPED_TRACE(degrees);
    int snapped = 0;
    const NUVMathAxis out =
        snap_->Snap(Turned(NUVMathAxis(P(112.9, 196.3, 4.5)), V(1, 0, 0), degrees), snapped);
    ASSERT_EQ(snapped, 1);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(snap_->GetSnappedPoint(x, y, z), 1);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, -10, 1e-9);
    EXPECT_NEAR(z, 4.5, 1e-9);
    ExpectNear(out.GetOrigin() - P(110, 190, 4.5), V(0, 0, 0), 1e-9, "origin");
  }
}

TEST_F(PlaneSnapTest, NoSnapShowsNoPointAndKeepsTheState) {
  double x = 7, y = 7, z = 7;
  EXPECT_EQ(snap_->GetSnappedPoint(x, y, z), 0) << "before any snap";
  EXPECT_EQ(x, 7);
  int snapped = 1;
  const NUVMathAxis far = Turned(NUVMathAxis(P(1, 2, 3)), V(1, 1, 0).GetNormalized(), 40);
  const NUVMathAxis out = snap_->Snap(far, snapped);
  EXPECT_EQ(snapped, 0);
  EXPECT_TRUE(out.IsEqual(far));
  EXPECT_EQ(snap_->GetSnappedPoint(x, y, z), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const NUVMathAxis broken(P(nan, 0, 0));
  snap_->Snap(broken, snapped);
  EXPECT_EQ(snapped, 0) << "a position that is not finite does not snap";
  int option = -1;
  snap_->SetSnapOption(4);
  EXPECT_EQ(snap_->GetSnapOption(option), 4);
  EXPECT_EQ(option, 4);
}

TEST_F(PlaneSnapTest, SetSnapStateAlwaysAnnouncesThePlane) {
  nuv_test::EventRecorder events;
  snap_->SetSnapState(1);
  snap_->SetSnapState(1);
  EXPECT_EQ(events.Count("NUVModify", plane_->GetImpl()), 2);
  EXPECT_EQ(snap_->GetSnapState(), 1);
}

// In snapping mode the state shows on the plane's faces; the colour stored for the plane stays
// the user's.
TEST_F(PlaneSnapTest, TheStateColourNeverOverwritesThePlanesColour) {
  setenv("NUV_LOOK_W6", "1", 1);
  NUVIVisProperties_var props(plane_->GetImpl());
  ASSERT_TRUE(props);
  NUVVisPropertiesValues green;
  green.SetColor(0, 200, 0);
  ASSERT_EQ(props->SetPropertiesAtt(green, NUVPropertyColor, NUVGeomMesh), S_OK);
  unsigned r = 0, g = 0, b = 0;
  EXPECT_FALSE(NUVSiLaSectionPlane_ZEBSnap::StateColour(plane_->GetImpl(), r, g, b))
      << "no colour before a state was set";

  int snapped = 0;
  snap_->Snap(Turned(NUVMathAxis(P(3, 4, 5)), V(1, 0, 0), 1), snapped);
  ASSERT_EQ(snapped, 1);
  ASSERT_TRUE(NUVSiLaSectionPlane_ZEBSnap::StateColour(plane_->GetImpl(), r, g, b));
  EXPECT_EQ((std::array<unsigned, 3>{r, g, b}), (std::array<unsigned, 3>{0, 0, 255}));
  snap_->Snap(Turned(NUVMathAxis(P(3, 4, 5)), V(1, 0, 0), 45), snapped);
  ASSERT_EQ(snapped, 0);
  ASSERT_TRUE(NUVSiLaSectionPlane_ZEBSnap::StateColour(plane_->GetImpl(), r, g, b));
  EXPECT_EQ((std::array<unsigned, 3>{r, g, b}), (std::array<unsigned, 3>{255, 0, 0}));

  NUVVisPropertiesValues stored;
  ASSERT_EQ(props->GetPropertiesAtt(stored, NUVPropertyColor, NUVGeomMesh), S_OK);
  ASSERT_EQ(stored.GetColor(r, g, b), S_OK);
  EXPECT_EQ((std::array<unsigned, 3>{r, g, b}), (std::array<unsigned, 3>{0, 200, 0}));
}

}  // namespace
