/*
 * Checks the geometry that primitives hand out: filled 2D polygons, 3D faces, arcs and the surface
 * record with its inner face. Small hand-made buffers go in, and the triangles, segments or
 * samples that come out are compared with areas, orientations and positions worked out by hand.
 * Two index conventions meet here: the polygon fill returns 1-based vertex numbers, while faces
 * take 0-based offsets into the float array, three per vertex. Bad input is expected to show up as
 * a status and a reason text, with no triangles produced from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "NUV2DPrimitives.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUVSiSurfGP.h"

namespace {

// Takes 0-based vertex numbers and returns half the cross product of two edges, which is positive
// when a, b, c run counter-clockwise.
double SignedArea2D(const float* xy, int a, int b, int c) {
  const double ax = xy[2 * a], ay = xy[2 * a + 1];
  return 0.5 * ((xy[2 * b] - ax) * (xy[2 * c + 1] - ay) - (xy[2 * c] - ax) * (xy[2 * b + 1] - ay));
}

// Outer square 10 x 10 (counter-clockwise) with a 4 x 4 hole (clockwise), as the fill buffers
// hold them: closing points dropped.
const float kSquareWithHole[] = {0, 0, 10, 0, 10, 10, 0, 10, 3, 3, 3, 7, 7, 7, 7, 3};
const int kSizes[] = {4, 4};

TEST(PolyPolygon, TrianglesCoverTheSquareMinusTheHole) {
  auto* gp = new NUV2DPolyPolygonGP(kSquareWithHole, 2, kSizes, 1, 0);
  ASSERT_TRUE(gp->GetFillStatus()) << gp->GetFillError();
  ASSERT_EQ(gp->GetNbElements(), 1);
  int type = 0, n = 0;
  ASSERT_TRUE(gp->GetElement(0, type, n));
  EXPECT_EQ(type, NUV2DPolyPolygonGP::kTriangles);
  // The single element has to use up the whole index buffer, so the loop below sees every
  // triangle.
  ASSERT_EQ(n, gp->GetNbIndices());
  ASSERT_EQ(n % 3, 0);
  ASSERT_EQ(gp->GetNbVertices(), 8);

  const int* idx = gp->GetIndices();
  const float* v = gp->GetVertices();
  double area = 0;
  for (int i = 0; i < n; i += 3) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(idx[i + k], 1) << "indices are 1-based";
      ASSERT_LE(idx[i + k], gp->GetNbVertices());
    }
    const double a = SignedArea2D(v, idx[i] - 1, idx[i + 1] - 1, idx[i + 2] - 1);
    // Requiring each area to be positive keeps a flipped triangle from cancelling an overlapping
    // one in the sum.
    EXPECT_GT(a, 0) << "counter-clockwise";
    area += a;
    // No triangle lies in the hole: its centroid is outside the hole.
    const double cx = (v[2 * (idx[i] - 1)] + v[2 * (idx[i + 1] - 1)] + v[2 * (idx[i + 2] - 1)]) / 3;
    const double cy =
        (v[2 * (idx[i] - 1) + 1] + v[2 * (idx[i + 1] - 1) + 1] + v[2 * (idx[i + 2] - 1) + 1]) / 3;
    EXPECT_FALSE(cx > 3 && cx < 7 && cy > 3 && cy < 7);
  }
  // The square has area 100 and the hole 16. Together with the centroid check, this catches a
  // filled hole as well as a gap.
  EXPECT_NEAR(area, 100.0 - 16.0, 1e-9);
  gp->Release();
}

TEST(PolyPolygon, PlanarFaceFromItsElementsKeepsTheArea) {
  // How a planar face is made from the tessellation: 1-based index i becomes offset (i - 1) * 3.
  auto* gp = new NUV2DPolyPolygonGP(kSquareWithHole, 2, kSizes, 1, 4);
  std::vector<int> tri(size_t(gp->GetNbIndices()));
  // For example, vertex 5 becomes offset 12, where the x of the fifth point starts in xyz.
  for (size_t i = 0; i < tri.size(); ++i) tri[i] = (gp->GetIndices()[i] - 1) * 3;
  std::vector<float> xyz;
  for (int i = 0; i < gp->GetNbVertices(); ++i)
    xyz.insert(xyz.end(), {gp->GetVertices()[2 * i], gp->GetVertices()[2 * i + 1], 0.0f});
  const float normal[3] = {0, 0, 1};
  auto* face =
      new NUV3DPlanarFaceGP(xyz.data(), int(xyz.size()), normal, tri.data(), int(tri.size() / 3),
                            nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 3, 21);
  ASSERT_TRUE(face->IsValid()) << face->GetReason();
  NUVPrimitiveGeometry g;
  face->GetGeometry(g);
  double area = 0;
  // The face lies in z = 0 with its normal along +z, so half the z of the cross product is the
  // signed area.
  for (const auto& t : g.triangles) area += (t[1] - t[0]).Cross(t[2] - t[0]).z / 2;
  EXPECT_NEAR(area, 84.0, 1e-9);
  EXPECT_EQ(face->Get().nbNormalFloats, 3) << "one normal for a planar face";
  face->Release();
  gp->Release();
}

TEST(PolyPolygon, BowTieReportsFailureWithoutElements) {
  // The edges (0,0)-(1,1) and (1,0)-(0,1) cross at (0.5, 0.5), so the outline has no valid fill.
  const float bowTie[] = {0, 0, 1, 1, 1, 0, 0, 1};
  const int size[] = {4};
  auto* gp = new NUV2DPolyPolygonGP(bowTie, 1, size, 1, 0);
  EXPECT_FALSE(gp->GetFillStatus());
  EXPECT_NE(gp->GetFillError().find("cross"), std::string::npos) << gp->GetFillError();
  EXPECT_EQ(gp->GetNbElements(), 0);
  EXPECT_EQ(gp->GetIndices(), nullptr);
  NUVPrimitiveGeometry g;
  gp->GetGeometry(g);
  EXPECT_TRUE(g.triangles.empty());
  // Four points give four segments, so the closing edge is included.
  EXPECT_EQ(g.segments.size(), 4u) << "the outline stays drawable";
  gp->Release();
}

TEST(PolyPolygon, BadCountsGiveAnErrorNotACrash) {
  // The first contour is valid, but one negative count is enough to fail the whole fill.
  const int negative[] = {4, -2};
  auto* gp = new NUV2DPolyPolygonGP(kSquareWithHole, 2, negative);
  EXPECT_FALSE(gp->GetFillStatus());
  EXPECT_EQ(gp->GetNbElements(), 0);
  gp->Release();
  // A count of 4 with no vertex array behind it must fail in the same way.
  gp = new NUV2DPolyPolygonGP(nullptr, 1, kSizes);
  EXPECT_FALSE(gp->GetFillStatus());
  gp->Release();
}

TEST(FaceGP, IndicesAreVertexOffsetsAndBadOnesAreReported) {
  const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  const int strip[] = {0, 3, 6, 9};
  const int stripSize[] = {4};
  auto* face =
      new NUV3DFaceGP(v, 12, nullptr, 0, nullptr, 0, strip, 1, stripSize, nullptr, 0, nullptr);
  EXPECT_TRUE(face->IsValid());
  const auto tris = face->GetTriangleVertices();
  ASSERT_EQ(tris.size(), 2u);
  for (const auto& t : tris) {
    // Taken in plain order, the strip's second triangle (1, 2, 3) would have a normal of z = -1.
    // Its order must be swapped for both normals to come out as +1.
    const NUVMathVector n = (face->GetVertex(t[1]) - face->GetVertex(t[0]))
                                .Cross(face->GetVertex(t[2]) - face->GetVertex(t[0]));
    EXPECT_NEAR(n.z, 1.0, 1e-12) << "both strip triangles keep the strip's orientation";
  }
  face->Release();

  // 7 is not a multiple of 3, so it starts no vertex. 12 is one past the end of the 12 floats,
  // where the last valid offset is 9.
  const int bad[] = {0, 3, 7, 0, 3, 12};
  face = new NUV3DFaceGP(v, 12, nullptr, 0, bad, 2, nullptr, 0, nullptr, nullptr, 0, nullptr);
  EXPECT_FALSE(face->IsValid());
  EXPECT_NE(face->GetReason().find("7"), std::string::npos) << face->GetReason();
  EXPECT_TRUE(face->GetTriangleVertices().empty()) << "both triangles use a bad index";
  face->Release();
}

TEST(FaceGP, ModelPositionsRoundTripInDouble) {
  const double model[] = {1000.0001, 0, 0, 0, 2000.0003, 0, 0, 0, -3000.0007};
  // The floats start at zero, so the values read later can only come from the model positions.
  const float f[9] = {};
  const int tri[] = {0, 3, 6};
  auto* face = new NUV3DFaceGP(f, 9, nullptr, 0, tri, 1, nullptr, 0, nullptr, nullptr, 0, nullptr);
  EXPECT_FALSE(face->SetModelPositions(model, 6)) << "count must match the vertices";
  ASSERT_TRUE(face->SetModelPositions(model, 9));
  EXPECT_EQ(face->GetVertex(0).x, 1000.0001);
  EXPECT_EQ(face->GetVertex(2).z, -3000.0007);
  EXPECT_EQ(face->Get().vertices[0], 1000.0001f) << "the floats follow the model positions";
  // Floats near 1000 are about 0.00006 apart and can't hold 1000.0001 exactly, so the exact
  // matches above prove that doubles are kept.
  EXPECT_NE(double(face->Get().vertices[0]), 1000.0001);
  NUVPrimitiveGeometry g;
  face->GetGeometry(g);
  ASSERT_EQ(g.triangles.size(), 1u);
  // The geometry must use the doubles too, not the rounded floats.
  EXPECT_EQ(g.triangles[0][1].y, 2000.0003);
  face->Release();
}

TEST(ArcGP, SamplesLieOnTheCircleBetweenTheAngles) {
  // The normal has length 2 on purpose: only its direction may count, and the radius must stay 5.
  // A quarter turn from the x axis runs from (6, 2, 3) to (1, 7, 3).
  auto* arc =
      new NUV3DArcCircleGP(NUVMathPointf(1, 2, 3), NUVMathVectorf(0, 0, 2), NUVMathVectorf(1, 0, 0),
                           5.0f, 0.0f, float(std::numbers::pi / 2));
  const auto pts = arc->Sample();
  ASSERT_GE(pts.size(), 2u);
  for (const NUVMathPoint& p : pts) {
    EXPECT_NEAR(p.DistanceTo(NUVMathPoint(1, 2, 3)), 5.0, 1e-5);
    EXPECT_GE(p.x, 1 - 1e-5);
    EXPECT_GE(p.y, 2 - 1e-5);
  }
  EXPECT_NEAR(pts.front().x, 6, 1e-5);
  EXPECT_NEAR(pts.back().y, 7, 1e-5) << "counter-clockwise about the normal";
  arc->FixArcGP(1);
  NUVPrimitiveGeometry g;
  arc->GetGeometry(g);
  EXPECT_TRUE(g.segments.empty()) << "a screen-size arc has no model extent";
  arc->Release();
}

TEST(SiSurfGP, FaceRecordCentreAndRadius) {
  auto* face = new NUVIntFaceGP();
  const float v[] = {0, 0, 0, 2, 0, 0, 0, 2, 0};
  const int tri[] = {0, 3, 6};
  face->SetVertices(v, 9);
  face->SetTriangles(tri, 1);
  // The first strip uses all three entries of tri, so the second must read none; its -1 has to
  // become 0.
  const int sizes[] = {3, -1};
  face->SetStrips(tri, 2, sizes);
  EXPECT_EQ(face->GetNbStrips(), 2);
  EXPECT_EQ(face->GetStripSizes()[1], 0) << "a negative size counts as empty";
  auto* surf = new NUVSiSurfGP();
  const float hi[] = {2, 2, 0}, lo[] = {0, 0, 0};
  // The upper corner of the box comes first, then the lower one.
  surf->Set(face, hi, lo);
  face->Release();
  // The test has already released its own reference, so the face stays alive only through the one
  // surf holds.
  ASSERT_EQ(surf->GetFace(), face);
  float c[3];
  surf->GetCenter(c);
  EXPECT_FLOAT_EQ(c[0], 1);
  EXPECT_FLOAT_EQ(c[1], 1);
  // The radius is half the box diagonal: sqrt(2*2 + 2*2) / 2 = sqrt(2).
  EXPECT_FLOAT_EQ(surf->GetRadius(), float(std::sqrt(2.0)));
  NUVPrimitiveGeometry g;
  surf->GetGeometry(g);
  EXPECT_EQ(g.triangles.size(), 2u) << "the triangle and the strip's one triangle";
  surf->Release();
}

}  // namespace
