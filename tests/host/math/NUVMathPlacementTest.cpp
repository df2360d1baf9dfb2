/*
 * Checks how placements move points and frames, as 4x4 matrices and as twelve-coefficient
 * transformations. Products apply the right factor first, so a path of nested placements is
 * multiplied from the top down and takes leaf coordinates to the top. Inverses are tested by
 * multiplying back, and failures by a nonzero return with the output kept. The later tests tie the
 * two forms together by converting before or after composing and expecting the same placement. Two
 * helper placements, one rigid and one skewed, feed several of the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "NUVMath.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Comparing coordinate by coordinate with EXPECT reports each one that is off, instead of stopping
// at the first.
void ExpectPointNear(const NUVMathPoint& actual, const NUVMathPoint& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A rigid placement: rotation about an oblique axis and a translation.
NUV4x4Matrix RigidPlacement() {
  // The axis has length sqrt(5.25), so the result is a pure rotation only if Rotation uses the
  // direction of the axis and ignores its length. The transposed inverse test relies on that.
  NUV4x4Matrix m = NUV4x4Matrix::Rotation(0.7, NUVMathVector(1.0, 2.0, -0.5));
  m.SetTranslation(NUVMathVector(120.0, -35.5, 8.25));
  return m;
}

// Skewed, non-uniformly scaled and translated.
NUV4x4Matrix AffinePlacement() {
  // The arguments are the images of x, y and z, then the origin. None of the three is unit or
  // perpendicular to the others, so a transpose cannot pass for the inverse here.
  return NUV4x4Matrix(NUVMathVector(2.0, 0.3, -0.1), NUVMathVector(0.5, 1.5, 0.2),
                      NUVMathVector(-0.4, 0.1, 0.8), NUVMathPoint(-7.0, 3.0, 11.0));
}

TEST(NUV4x4MatrixTest, RotatedBagUnderTranslatedBagMapsChildPointsIntoTheParent) {
  // Parent bag moved 10 along x; child bag turned a quarter turn about z inside it.
  const NUV4x4Matrix parent = NUV4x4Matrix::Translation(NUVMathVector(10.0, 0.0, 0.0));
  const NUV4x4Matrix child = NUV4x4Matrix::Rotation(kPi / 2.0, NUVMathK);
  const NUV4x4Matrix world = parent * child;

  // The child's x axis is the parent's y axis, and the child sits at the parent's origin.
  ExpectPointNear(world * NUVMathPoint(1.0, 0.0, 0.0), NUVMathPoint(10.0, 1.0, 0.0), 1e-12);
  // The turn takes (0, 2, 5) to (-2, 0, 5), then the parent adds 10 along x.
  ExpectPointNear(world * NUVMathPoint(0.0, 2.0, 5.0), NUVMathPoint(8.0, 0.0, 5.0), 1e-12);
  ExpectPointNear(world * NUVMathO, NUVMathPoint(10.0, 0.0, 0.0), 1e-12);
  // Directions turn but do not move.
  const NUVMathVector d = world * NUVMathVector(1.0, 0.0, 0.0);
  EXPECT_NEAR(d.x, 0.0, 1e-12);
  EXPECT_NEAR(d.y, 1.0, 1e-12);
  EXPECT_NEAR(d.z, 0.0, 1e-12);
  // The other order would turn the parent's offset as well: it is a different placement.
  const NUVMathPoint wrongOrder = (child * parent) * NUVMathPoint(1.0, 0.0, 0.0);
  // In the swapped order (1, 0, 0) first moves to (11, 0, 0) and then turns to (0, 11, 0), about
  // 14 away from the right place.
  EXPECT_GT(wrongOrder.DistanceTo(NUVMathPoint(10.0, 1.0, 0.0)), 1.0);
}

TEST(NUV4x4MatrixTest, PathFromTheTopComposesTopFirst) {
  const NUV4x4Matrix top = NUV4x4Matrix::Translation(NUVMathVector(0.0, 0.0, 100.0));
  const NUV4x4Matrix middle = NUV4x4Matrix::Rotation(kPi / 2.0, NUVMathI);
  const NUV4x4Matrix leaf = NUV4x4Matrix::Translation(NUVMathVector(0.0, 5.0, 0.0));
  // A default matrix is the identity, so the loop can start from it. Each deeper matrix goes on
  // the right, which makes it act on a point before those above it.
  NUV4x4Matrix path;
  for (const NUV4x4Matrix* m : {&top, &middle, &leaf}) path = path * *m;
  // Leaf origin: 5 along the middle's y, which the middle turned onto world z, then lifted 100.
  ExpectPointNear(path * NUVMathO, NUVMathPoint(0.0, 0.0, 105.0), 1e-12);
}

struct InverseCase {
  const char* name;
  NUV4x4Matrix matrix;
};

TEST(NUV4x4MatrixTest, InverseTimesMatrixIsIdentity) {
  // This matrix is not affine, so inverting the 3x3 part and the translation alone would not be
  // enough; it takes the full 4x4 inverse.
  const double projective[16] = {1.0, 0.2, 0.0, 3.0, 0.0,  2.0,  0.1, -1.0,
                                 0.3, 0.0, 1.0, 0.5, 0.01, 0.02, 0.0, 1.0};
  const InverseCase cases[] = {
      {"identity", NUV4x4Matrix()},
      {"rigid", RigidPlacement()},
      {"general affine", AffinePlacement()},
      {"projective", NUV4x4Matrix(projective)},
  };
  for (const InverseCase& c : cases) {
    SCOPED_TRACE(c.name);
    NUV4x4Matrix inverse;
    ASSERT_EQ(c.matrix.GetInvertedMatrix(inverse), 0);
    EXPECT_TRUE((inverse * c.matrix).IsIdentity(1e-12));
    // Both orders are checked, since rounding can differ between a left and a right inverse.
    EXPECT_TRUE((c.matrix * inverse).IsIdentity(1e-12));
  }
}

TEST(NUV4x4MatrixTest, RigidInverseIsTheTransposedRotation) {
  const NUV4x4Matrix m = RigidPlacement();
  const NUV4x4Matrix inverse = m.GetInvertedMatrix();
  // Only the 3x3 rotation part is compared; the inverse's translation is not simply a transposed
  // entry.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(inverse.Get(r, c), m.Get(c, r), 1e-15);
}

TEST(NUV4x4MatrixTest, SingularMatricesAreReportedAndLeaveTheOutputAlone) {
  // NaN makes ordinary comparisons false, so a singularity check written as "smaller than a limit"
  // would let it pass; this case pins that it is reported.
  const double nan = std::nan("");
  const InverseCase cases[] = {
      {"zero column", NUV4x4Matrix(NUVMathVector(1, 0, 0), NUVMathVector(0, 0, 0),
                                   NUVMathVector(0, 0, 1), NUVMathPoint(1, 2, 3))},
      {"flat frame", NUV4x4Matrix(NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0),
                                  NUVMathVector(1, 1, 1e-15), NUVMathPoint())},
      {"not finite", NUV4x4Matrix(NUVMathVector(1, 0, 0), NUVMathVector(0, nan, 0),
                                  NUVMathVector(0, 0, 1), NUVMathPoint())},
      {"all zero", NUV4x4Matrix(NUVMathVector(), NUVMathVector(), NUVMathVector(), NUVMathPoint())},
  };
  // A recognizable output value shows that a failed inversion writes nothing.
  const NUV4x4Matrix sentinel = AffinePlacement();
  for (const InverseCase& c : cases) {
    SCOPED_TRACE(c.name);
    NUV4x4Matrix out = sentinel;
    EXPECT_NE(c.matrix.GetInvertedMatrix(out), 0);
    EXPECT_TRUE(out.IsEqual(sentinel));
    // The form without an output argument cannot report failure; it returns the identity instead.
    EXPECT_TRUE(c.matrix.GetInvertedMatrix().IsIdentity());
  }
}

TEST(NUV4x4MatrixTest, SmallButSoundFrameStillInverts) {
  // Micrometre-sized directions far from the origin: conditioning, not size, decides.
  const NUV4x4Matrix m(NUVMathVector(1e-6, 0, 0), NUVMathVector(0, 1e-6, 0),
                       NUVMathVector(0, 0, 1e-6), NUVMathPoint(0.5, 0.5, 0.5));
  NUV4x4Matrix inverse;
  ASSERT_EQ(m.GetInvertedMatrix(inverse), 0);
  // Inverting scales by 1e6, so rounding of about 1e-16 near 0.5 grows to about 1e-10; hence the
  // wider tolerance.
  ExpectPointNear(inverse * (m * NUVMathPoint(3, -4, 5)), NUVMathPoint(3, -4, 5), 1e-9);
}

TEST(NUV4x4MatrixTest, AxisRoundTripKeepsEveryValue) {
  const NUVMathAxis axis(NUVMathPoint(12.5, -3.0, 40.0), NUVMathVector(0.6, 0.8, 0.0),
                         NUVMathVector(-0.8, 0.6, 0.0), NUVMathVector(0.0, 0.0, 1.0));
  const NUV4x4Matrix m(axis);
  EXPECT_TRUE(m.GetAxis().IsEqual(axis));

  // Columns are first, second, third direction and origin.
  NUVMathVectorf u, v, w;
  NUVMathPointf o;
  m.GetComponents(u, v, w, o);
  // Exact comparison works because narrowing 0.6 and 0.8 gives the same floats as the literals,
  // and the origin's values are exact in float.
  EXPECT_EQ(u, NUVMathVectorf(0.6f, 0.8f, 0.0f));
  EXPECT_EQ(v, NUVMathVectorf(-0.8f, 0.6f, 0.0f));
  EXPECT_EQ(o, NUVMathPointf(12.5f, -3.0f, 40.0f));
  // A local point maps to origin + x first + y second + z third.
  ExpectPointNear(m * NUVMathPoint(2.0, 1.0, 3.0),
                  NUVMathPoint(12.5 + 1.2 - 0.8, -3.0 + 1.6 + 0.6, 43.0), 1e-12);

  // Through the twelve values and back.
  double values[12];
  axis.GetValues(values);
  EXPECT_TRUE(NUVMathAxis(values).IsEqual(axis));
  // SetComponents of the read components rebuilds the same matrix.
  NUV4x4Matrix copy;
  NUVMathVector du, dv, dw;
  NUVMathPoint dO;
  m.GetComponents(du, dv, dw, dO);
  copy.SetComponents(du, dv, dw, dO);
  EXPECT_TRUE(copy.IsEqual(m));
}

TEST(NUVMathTransformationTest, FromDefaultAxisHasTheAxisValuesAsCoefficients) {
  // The directions are the world y, z and x axes, a cyclic order that stays right-handed. The
  // twelve values are the three directions, then the origin: 0,1,0, 0,0,1, 1,0,0, 1,2,3. A
  // transposed or shifted layout would show.
  const NUVMathAxis target(NUVMathPoint(1.0, 2.0, 3.0), NUVMathVector(0, 1, 0),
                           NUVMathVector(0, 0, 1), NUVMathVector(1, 0, 0));
  NUVMathTransformation t;
  ASSERT_EQ(NUVMathTransformation::AxisToAxis(NUVMathAxis(), target, t), 0);
  double coef[12], values[12];
  t.GetCoef(coef);
  target.GetValues(values);
  for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(coef[i], values[i]) << i;
  EXPECT_TRUE((t * NUVMathAxis()).IsEqual(target));
  EXPECT_EQ(t.GetVector(), NUVMathVector(1.0, 2.0, 3.0));
}

TEST(NUVMathTransformationTest, AxisToAxisTakesOneFrameOntoTheOther) {
  const NUVMathAxis from(NUVMathPoint(5, 5, 5), NUVMathVector(0, 0, 1), NUVMathVector(1, 0, 0),
                         NUVMathVector(0, 1, 0));
  const NUVMathAxis to = RigidPlacement().GetAxis();
  NUVMathTransformation t;
  ASSERT_EQ(NUVMathTransformation::AxisToAxis(from, to, t), 0);
  const NUVMathAxis moved = t * from;
  EXPECT_TRUE(moved.IsEqual(to, 1e-12));

  // Two equal directions span only a plane, and no transformation can carry that onto a full
  // frame, so the call must fail and keep the translation already in the output.
  const NUVMathAxis flat(NUVMathPoint(), NUVMathI, NUVMathI, NUVMathK);
  NUVMathTransformation untouched(NUVMathVector(1, 1, 1));
  EXPECT_NE(NUVMathTransformation::AxisToAxis(flat, to, untouched), 0);
  EXPECT_EQ(untouched.GetVector(), NUVMathVector(1, 1, 1));
}

TEST(NUVMathTransformationTest, CompositionAgreesWithMatrixProduct) {
  // The line misses the world origin, so this rotation also has a translation part, which the
  // composition must carry through correctly.
  const NUVMathTransformation a(0.9, NUVMathLine(NUVMathPoint(1, 2, 3), NUVMathVector(0, 1, 1)));
  const NUVMathTransformation b = AffinePlacement().GetTransformation();
  const NUV4x4Matrix viaTransformations(a * b);
  const NUV4x4Matrix viaMatrices = NUV4x4Matrix(a) * NUV4x4Matrix(b);
  EXPECT_TRUE(viaTransformations.IsEqual(viaMatrices, 1e-12));

  const NUVMathPoint p(-2.0, 7.0, 0.5);
  ExpectPointNear((a * b) * p, a * (b * p), 1e-12);
  ExpectPointNear((a * b) * p, viaMatrices * p, 1e-12);

  NUVMathTransformation inverse;
  ASSERT_EQ((a * b).GetInverse(inverse), 0);
  EXPECT_TRUE((inverse * a * b).IsIdentity(1e-12));
  EXPECT_TRUE(NUV4x4Matrix(inverse).IsEqual(viaMatrices.GetInvertedMatrix(), 1e-12));
}

TEST(NUVMathTransformationTest, RotationAboutALineKeepsTheLineFixed) {
  const NUVMathLine line(NUVMathPoint(1, 1, 0), NUVMathVector(0, 0, 3));
  const NUVMathTransformation quarter(kPi / 2.0, line);
  // Relative to the line the point is (0, -1, 0); a quarter turn makes it (1, 0, 0), and adding
  // (1, 1, 0) back gives (2, 1, 0). The direction's length of 3 must not scale anything.
  ExpectPointNear(quarter * NUVMathPoint(1, 0, 0), NUVMathPoint(2, 1, 0), 1e-12);
  ExpectPointNear(quarter * NUVMathPoint(1, 1, 7), NUVMathPoint(1, 1, 7), 1e-12);
  EXPECT_NEAR(quarter.GetDeterminant(), 1.0, 1e-12);
  // A line without direction gives no rotation.
  EXPECT_TRUE(
      NUVMathTransformation(1.0, NUVMathLine(NUVMathPoint(1, 2, 3), NUVMathVector())).IsIdentity());
}

TEST(NUVMathTransformationTest, TwelveCoefficientsRoundTrip) {
  // The third triple ends in 10, not 9, which makes the determinant -3 instead of 0.
  const double coef[12] = {1, 2, 3, 4, 5, 6, 7, 8, 10, -1, -2, -3};
  const NUVMathTransformation t(coef);
  double back[12];
  t.GetCoef(back);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back[i], coef[i]);
  // Columns: the image of (0, 1, 0) is the second triple plus the translation.
  EXPECT_EQ(t * NUVMathPoint(0, 1, 0), NUVMathPoint(4 - 1, 5 - 2, 6 - 3));
  // The indices are row, then column, although the flat array runs column by column: row 0 of
  // column 1 is coef[3].
  EXPECT_EQ(t.GetCoef(0, 1), 4.0);
}

}  // namespace
