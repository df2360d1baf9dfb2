#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include <cmath>

#include "NUVIMeasurable.h"
#include "NUVMeasureShapes.h"
#include "nuv/import/OcctShape.h"

namespace {

using Kind = NUVMeasureGeometry::Kind;

// A 10 x 20 x 30 box at the origin: six planar faces with outward normals along the axes, each
// face's middle on the box; twelve straight edges of the three lengths.
TEST(Measure, BoxFacesAndEdges) {
  const auto box = nuv::import::MakeShapeHandle(BRepPrimAPI_MakeBox(10, 20, 30).Shape());
  ASSERT_EQ(NUVCountSubShapes(box, NUVSubShapeKind::kFace), 6);
  int outward = 0;
  for (int i = 1; i <= 6; ++i) {
    const NUVMeasureGeometry g = NUVMeasureSubShape(box, NUVSubShapeKind::kFace, i);
    ASSERT_EQ(g.kind, Kind::kPlane);
    const NUVMathVector n = g.direction;
    EXPECT_NEAR(g.first.Cross(g.second).Dot(n), 1.0, 1e-12);
    // Outward: from the box's centre to the face's middle.
    const NUVMathVector out = g.origin - NUVMathPoint(5, 10, 15);
    if (out.Dot(n) > 0 && std::fabs(std::fabs(out.Dot(n)) - out.Norm()) < 1e-9) ++outward;
  }
  EXPECT_EQ(outward, 6);
  ASSERT_EQ(NUVCountSubShapes(box, NUVSubShapeKind::kEdge), 12);
  double total = 0;
  for (int i = 1; i <= 12; ++i) {
    const NUVMeasureGeometry g = NUVMeasureSubShape(box, NUVSubShapeKind::kEdge, i);
    ASSERT_EQ(g.kind, Kind::kLine);
    EXPECT_NEAR(g.direction.Norm(), 1.0, 1e-12);
    total += g.length;
  }
  EXPECT_NEAR(total, 4 * (10 + 20 + 30), 1e-9);
  EXPECT_EQ(NUVCountSubShapes(box, NUVSubShapeKind::kVertex), 8);
  EXPECT_EQ(NUVMeasureSubShape(box, NUVSubShapeKind::kVertex, 9).kind, Kind::kNone);
  EXPECT_EQ(NUVMeasureSubShape(box, NUVSubShapeKind::kFace, 0).kind, Kind::kNone);
}

// A cylinder of radius 4 along (0, 1, 0) through (1, 2, 3): its side face is a cylinder of that
// axis and radius, its caps are planes, their rims circles.
TEST(Measure, CylinderFaceAndRims) {
  const gp_Ax2 axis(gp_Pnt(1, 2, 3), gp_Dir(0, 1, 0));
  const auto cyl = nuv::import::MakeShapeHandle(BRepPrimAPI_MakeCylinder(axis, 4, 12).Shape());
  int cylinders = 0, planes = 0, circles = 0;
  for (int i = 1; i <= NUVCountSubShapes(cyl, NUVSubShapeKind::kFace); ++i) {
    const NUVMeasureGeometry g = NUVMeasureSubShape(cyl, NUVSubShapeKind::kFace, i);
    if (g.kind == Kind::kCylinder) {
      ++cylinders;
      EXPECT_NEAR(g.radius, 4.0, 1e-12);
      EXPECT_NEAR(std::fabs(g.direction.y), 1.0, 1e-12);
      EXPECT_NEAR(g.origin.x, 1.0, 1e-12);
      EXPECT_NEAR(g.origin.z, 3.0, 1e-12);
    } else if (g.kind == Kind::kPlane) {
      ++planes;
    }
  }
  for (int i = 1; i <= NUVCountSubShapes(cyl, NUVSubShapeKind::kEdge); ++i) {
    const NUVMeasureGeometry g = NUVMeasureSubShape(cyl, NUVSubShapeKind::kEdge, i);
    if (g.kind != Kind::kCircle) continue;
    ++circles;
    EXPECT_NEAR(g.radius, 4.0, 1e-12);
    EXPECT_NEAR(g.origin.x, 1.0, 1e-12);
  }
  EXPECT_EQ(cylinders, 1);
  EXPECT_EQ(planes, 2);
  EXPECT_EQ(circles, 2);
}

// An element's geometry in a context is its own mapped by the context's axis; a measurable needs
// the values its kind's queries give.
TEST(Measure, ElementInContext) {
  NUVMeasureGeometry line;
  line.kind = Kind::kLine;
  line.origin = NUVMathPoint(1, 0, 0);
  line.direction = NUVMathVector(1, 0, 0);
  line.length = 4;
  NUVIMeasurableInContext_var e = NUVMakeMeasurableElement(line, nullptr);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetMeasurableType().str(), "NUVIMeasurableLine");
  EXPECT_TRUE(NUVIMeasurableLine_var(e.get()));
  EXPECT_FALSE(NUVIMeasurablePoint_var(e.get()));
  // A quarter turn about z, then 10 along z.
  const NUVMathAxis context(NUVMathPoint(0, 0, 10), NUVMathVector(0, 1, 0), NUVMathVector(-1, 0, 0),
                            NUVMathVector(0, 0, 1));
  NUVIMeasurable_var placed;
  ASSERT_EQ(e->GetGeometryInContext(context, placed), S_OK);
  NUVIMeasurableLine_var l(placed.get());
  ASSERT_TRUE(l);
  double a[3], b[3], c[3];
  ASSERT_EQ(l->GetPoints(a, b, c), S_OK);
  EXPECT_NEAR(a[1], 1.0, 1e-12);
  EXPECT_NEAR(a[2], 10.0, 1e-12);
  EXPECT_NEAR(c[1], 5.0, 1e-12);
  EXPECT_NEAR(b[1], 3.0, 1e-12);
  // A flat context is no frame.
  const NUVMathAxis flat(NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(1, 0, 0),
                         NUVMathVector(0, 0, 1));
  EXPECT_EQ(e->GetGeometryInContext(flat, placed), E_FAIL);
  EXPECT_FALSE(placed);
  NUVMeasureGeometry noDirection = line;
  noDirection.direction = NUVMathVector(0, 0, 0);
  EXPECT_FALSE(NUVMakeMeasurable(noDirection));
  NUVMeasureGeometry circle;
  circle.kind = Kind::kCircle;
  circle.direction = NUVMathVector(0, 0, 1);
  NUVIMeasurableCircle_var unmeasured(NUVMakeMeasurable(circle).get());
  ASSERT_TRUE(unmeasured);
  double r = 7;
  EXPECT_EQ(unmeasured->GetRadius(r), E_FAIL);
  EXPECT_EQ(r, 7);
}

}  // namespace
