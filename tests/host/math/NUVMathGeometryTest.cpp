/*
 * Checks the vectors, planes, lines, axes and directions of NUVMath.h against values worked out by
 * hand. The tests share no state: they build small inputs, call an operation and compare exactly
 * or within a tolerance near rounding error. Operations that can fail return nonzero, and the
 * tests also pin what such a call leaves in its operand or outputs. Types check one another: a
 * plane's directions are loaded into an axis, whose own tests then judge the plane's frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "NUVMath.h"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(NUVMathVectorTest, NormalizeOfAZeroOrNonFiniteVectorFailsAndLeavesIt) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const NUVMathVector& given :
       {NUVMathVector(), NUVMathVector(inf, 0, 0), NUVMathVector(std::nan(""), 1, 1)}) {
    NUVMathVector v = given;
    EXPECT_NE(v.Normalize(), 0);
    // The bytes are compared because NaN never equals itself, so EXPECT_EQ would fail on the third
    // vector even when it was left untouched.
    EXPECT_EQ(std::memcmp(&v, &given, sizeof v), 0);
  }
  NUVMathVectorf f;
  EXPECT_NE(f.Normalize(), 0);
  EXPECT_EQ(f, NUVMathVectorf());

  NUVMathVector v(3.0, -4.0, 12.0);
  ASSERT_EQ(v.Normalize(), 0);
  EXPECT_NEAR(v.Norm(), 1.0, 1e-15);
  // The length is sqrt(9 + 16 + 144) = 13, so x becomes 3/13.
  EXPECT_NEAR(v.x * 13.0, 3.0, 1e-14);
}

TEST(NUVMathVectorTest, PointsAndVectorsCombineAffinely) {
  const NUVMathPoint a(1, 2, 3), b(4, 6, 3);
  const NUVMathVector ab = b - a;
  EXPECT_EQ(ab, NUVMathVector(3, 4, 0));
  EXPECT_EQ(a + ab, b);
  EXPECT_DOUBLE_EQ(a.DistanceTo(b), 5.0);
  // Summing points makes sense here because the division completes a centroid: (6, 9, 6) / 3 = (2,
  // 3, 2).
  EXPECT_EQ((a + b + NUVMathPoint(1, 1, 0)) / 3.0, NUVMathPoint(2, 3, 2));
  // Cross product is right-handed and orthogonal to both.
  const NUVMathVector c = NUVMathI ^ NUVMathJ;
  EXPECT_EQ(c, NUVMathK);
  const NUVMathVector u(1, 2, 3), w(-2, 0.5, 4);
  EXPECT_NEAR(u.Cross(w) * u, 0.0, 1e-14);
  EXPECT_NEAR(u.Cross(w) * w, 0.0, 1e-14);
  // Floats widen on mixing.
  const NUVMathVector mixed = u + NUVMathVectorf(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(mixed, NUVMathVector(2, 2, 3));
}

struct ParallelCase {
  NUVMathVector a, b;
  double tolerance;
  bool parallel;
};

TEST(NUVMathVectorTest, IsParallel) {
  // The tolerance bounds the angle, not the raw cross product. (1, 0, 0) and (1, 1e-6, 0) are
  // about 1e-6 apart, so 1e-10 rejects them and 1e-5 accepts them. In the scale-free row the angle
  // is 1e-12 / 0.001 = 1e-9, within 1e-8.
  const ParallelCase cases[] = {
      {{1, 2, 3}, {2, 4, 6}, 1e-10, true},
      {{1, 2, 3}, {-0.5, -1, -1.5}, 1e-10, true},  // opposite counts
      {{1, 0, 0}, {1, 1e-6, 0}, 1e-10, false},
      {{1, 0, 0}, {1, 1e-6, 0}, 1e-5, true},
      {{1000, 0, 0}, {0.001, 1e-12, 0}, 1e-8, true},  // scale-free
      {{1, 0, 0}, {0, 1, 0}, 0.5, false},
      {{0, 0, 0}, {0, 1, 0}, 1e-10, true},  // zero: parallel to everything
  };
  for (const ParallelCase& c : cases) {
    EXPECT_EQ(c.a.IsParallel(c.b, c.tolerance), c.parallel)
        << c.a.x << "," << c.a.y << "," << c.a.z << " / " << c.b.x << "," << c.b.y << "," << c.b.z;
    // The answer must not depend on which vector is the receiver.
    EXPECT_EQ(c.b.IsParallel(c.a, c.tolerance), c.parallel);
  }
}

TEST(NUVMathVectorTest, AngleToWithReferenceRunsCounterClockwise) {
  EXPECT_NEAR(NUVMathI.GetAngleTo(NUVMathJ, NUVMathK), kPi / 2.0, 1e-15);
  EXPECT_NEAR(NUVMathJ.GetAngleTo(NUVMathI, NUVMathK), 1.5 * kPi, 1e-15);
  EXPECT_NEAR(NUVMathI.GetAngleTo(-NUVMathI, NUVMathK), kPi, 1e-15);
  EXPECT_NEAR(NUVMathI.GetAngleTo(NUVMathVector(5, 0, 0), NUVMathK), 0.0, 1e-15);
  EXPECT_NEAR(NUVMathVector(1, 1, 0).GetAngleTo(NUVMathI), kPi / 4.0, 1e-15);
}

TEST(NUVMathPlaneTest, ProjectionRecoversParametersOnASkewedPlane) {
  // The directions are neither unit nor perpendicular (their dot product is 2), so separate dot
  // products with each would give wrong parameters; both must be solved for together.
  const NUVMathPlane plane(NUVMathPoint(10, -5, 2), NUVMathVector(2, 0, 0.5),
                           NUVMathVector(1, 3, 0));
  const NUVMathVector normal = plane.GetNormal();
  EXPECT_NEAR(normal.Norm(), 1.0, 1e-15);
  const double u = 1.75, v = -0.4, offset = 6.5;
  const NUVMathPoint onPlane = plane.EvalPoint(u, v);
  // The normal is unit, so the offset is itself the signed distance and must vanish from the
  // projection.
  const NUVMathPoint p = onPlane + normal * offset;

  double pu = 0.0, pv = 0.0;
  ASSERT_EQ(plane.Project(p, pu, pv), 0);
  EXPECT_NEAR(pu, u, 1e-12);
  EXPECT_NEAR(pv, v, 1e-12);
  EXPECT_LT(plane.Project(p).DistanceTo(onPlane), 1e-12);
  EXPECT_NEAR(plane.SignedDistanceTo(p), offset, 1e-12);
  EXPECT_NEAR(plane.SignedDistanceTo(onPlane - normal), -1.0, 1e-12);
}

TEST(NUVMathPlaneTest, DegeneratePlaneFailsToProject) {
  const NUVMathPlane zeros{NUVMathPoint(), NUVMathVector(), NUVMathVector()};
  // The second direction is -2 times the first, so their cross product is zero, just as for the
  // plane without directions.
  const NUVMathPlane flat(NUVMathPoint(), NUVMathVector(1, 1, 0), NUVMathVector(-2, -2, 0));
  for (const NUVMathPlane& plane : {zeros, flat}) {
    // Starting from 9 shows that a failed projection writes zeros, unlike Normalize, which leaves
    // its operand alone.
    double u = 9.0, v = 9.0;
    EXPECT_FALSE(plane.IsValid());
    EXPECT_NE(plane.Project(NUVMathPoint(1, 2, 3), u, v), 0);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(plane.GetNormal(), NUVMathVector());
  }
}

TEST(NUVMathPlaneTest, PlaneFromNormalIsARightHandedOrthonormalFrame) {
  for (const NUVMathVector& n :
       {NUVMathVector(0, 0, 1), NUVMathVector(1, 0, 0), NUVMathVector(0, -2, 0),
        NUVMathVector(1, 1, 1), NUVMathVector(-0.2, 5, 0.1)}) {
    const NUVMathPlane plane(NUVMathPoint(1, 2, 3), n);
    NUVMathVector d1, d2;
    plane.GetDirections(d1, d2);
    // With the given normal as third direction, IsDirect holds only if the first cross the second
    // points along that normal and not against it.
    const NUVMathAxis frame(plane.GetOrigin(), d1, d2, n.GetNormalized());
    EXPECT_TRUE(frame.IsOrthonormal(1e-14));
    EXPECT_TRUE(frame.IsDirect());
    EXPECT_TRUE(plane.GetNormal().IsEqual(n.GetNormalized(), 1e-14));
  }
  // Normal along z keeps the world directions.
  const NUVMathPlane xy(NUVMathPoint(), NUVMathK);
  EXPECT_EQ(xy.GetFirstDirection(), NUVMathI);
  EXPECT_EQ(xy.GetSecondDirection(), NUVMathJ);
}

struct LineCase {
  const char* name;
  NUVMathLine line;
  NUVMathPoint point;
  double distance;
};

TEST(NUVMathLineTest, DistanceTo) {
  // The line is infinite both ways: (3, 4, -50) lies behind the origin, yet its distance is sqrt(9
  // + 16) = 5. In the last row doubles near 1e6 are about 1e-10 apart, so an offset of 1e-5
  // survives within the 1e-9 allowed.
  const LineCase cases[] = {
      {"on the line", NUVMathLine(NUVMathPoint(1, 1, 1), NUVMathVector(1, 2, 3)),
       NUVMathPoint(3, 5, 7), 0.0},
      {"beyond the origin", NUVMathLine(NUVMathPoint(), NUVMathVector(0, 0, 10)),
       NUVMathPoint(3, 4, -50), 5.0},
      {"through two points", NUVMathLine(NUVMathPoint(0, 0, 0), NUVMathPoint(2, 2, 0)),
       NUVMathPoint(0, 2, 0), std::sqrt(2.0)},
      {"degenerate: distance to the origin", NUVMathLine(NUVMathPoint(1, 0, 0), NUVMathVector()),
       NUVMathPoint(1, 3, 4), 5.0},
      {"far from the origin", NUVMathLine(NUVMathPoint(1e6, 1e6, 0), NUVMathVector(1, 0, 0)),
       NUVMathPoint(-1e6, 1e6 + 1e-5, 0), 1e-5},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.line.DistanceTo(c.point), c.distance, 1e-9);
  }
}

TEST(NUVMathAxisTest, OrthonormalizeBuildsTheSoundFrameOfThreePicks) {
  // Directions from three picked points: skewed, not unit.
  const NUVMathPoint s1(4, 0, 0), s2(0, 0, 0), s3(1, 3, 0);
  NUVMathAxis axis((s1 + s2 + s3) / 3.0, s1 - s2, s3 - s2, (s1 - s2).Cross(s3 - s2));
  ASSERT_FALSE(axis.IsOrthonormal());
  ASSERT_EQ(axis.Orthonormalize(), 0);
  EXPECT_TRUE(axis.IsOrthonormal(1e-15));
  EXPECT_TRUE(axis.IsDirect());
  EXPECT_TRUE(axis.GetFirstDirection().IsEqual(NUVMathI, 1e-15));
  EXPECT_TRUE(axis.GetThirdDirection().IsEqual(NUVMathK, 1e-15));

  NUVMathAxis parallel(NUVMathPoint(), NUVMathVector(1, 1, 0), NUVMathVector(2, 2, 0), NUVMathK);
  // The first two directions are parallel and span no plane; the copy proves that the failed call
  // changes nothing.
  const NUVMathAxis before = parallel;
  EXPECT_NE(parallel.Orthonormalize(), 0);
  EXPECT_TRUE(parallel.IsEqual(before));
}

TEST(NUVMathDirectionTest, UnitWhenBuiltAndInvalidFromZero) {
  const NUVMathDirection d(0.0, 3.0, 4.0);
  EXPECT_TRUE(d.IsValid());
  EXPECT_NEAR(d.y, 0.6, 1e-15);
  EXPECT_FALSE(NUVMathDirection(NUVMathVector()).IsValid());
}

}  // namespace
