// The contour fit, evaluated by Open CASCADE's B-spline curve as the independent reference.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <cmath>
#include <string>
#include <vector>

#include "NUVSiLaContourSplineFit.h"

namespace {

// Rebuilds the curve in Open CASCADE, whose arrays start at 1 where ours start at 0. Poles are
// stored as a flat x, y, z list; knots are distinct values with a multiplicity each. The
// constructor throws unless the multiplicities add up to poles + degree + 1: for three fitted
// points, 4 + 2 + 4 = 10 = 6 + 3 + 1.
Handle(Geom_BSplineCurve) Occ(const NUVBSplineCurve& c) {
  TColgp_Array1OfPnt poles(1, c.PoleCount());
  for (int i = 0; i < c.PoleCount(); ++i)
    poles(i + 1) = gp_Pnt(c.poles[3 * i], c.poles[3 * i + 1], c.poles[3 * i + 2]);
  TColStd_Array1OfReal knots(1, int(c.knots.size()));
  TColStd_Array1OfInteger mults(1, int(c.knots.size()));
  for (std::size_t i = 0; i < c.knots.size(); ++i)
    knots(int(i) + 1) = c.knots[i], mults(int(i) + 1) = c.mults[i];
  return new Geom_BSplineCurve(poles, knots, mults, c.degree);
}

// The first point is not repeated at the end, so the polyline is open; RoundLoop adds the closing
// point itself. The constant height of 5 lets a test notice a drift in z.
std::vector<double> Circle(int n, double r) {
  std::vector<double> p;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    p.insert(p.end(), {r * std::cos(a), r * std::sin(a), 5.0});
  }
  return p;
}

// Runs Init and the fit on construction and Release on destruction, so a test that stops at a
// failed ASSERT still frees the curve. The points are passed by address and must outlive the
// object.
struct Fitted {
  ContourSplineFit fit;
  explicit Fitted(const std::vector<double>& pts) {
    fit.Init(&pts, 0, 1, 2);
    FitContourSpline(fit);
  }
  ~Fitted() { fit.Release(); }
};

TEST(ContourFit, TwoPointsGiveTheSegment) {
  const std::vector<double> pts{1, 2, 3, 4, 6, 3};
  Fitted f(pts);
  ASSERT_NE(f.fit.GetCurve(), nullptr);
  const NUVBSplineCurve& c = *f.fit.GetCurve();
  EXPECT_EQ(c.degree, 1);
  ASSERT_EQ(c.PoleCount(), 2);
  Handle(Geom_BSplineCurve) occ = Occ(c);
  EXPECT_DOUBLE_EQ(occ->FirstParameter(), 0.0);
  // The two points are 5 apart, from steps of 3 and 4, yet the parameter ends at 1: it is scaled
  // to the unit range and is not a length.
  EXPECT_DOUBLE_EQ(occ->LastParameter(), 1.0);
  EXPECT_LT(occ->Value(0.0).Distance(gp_Pnt(1, 2, 3)), 1e-12);
  EXPECT_LT(occ->Value(1.0).Distance(gp_Pnt(4, 6, 3)), 1e-12);
  EXPECT_LT(occ->Value(0.5).Distance(gp_Pnt(2.5, 4, 3)), 1e-12);
}

TEST(ContourFit, ThreePointsGiveTwoC1CubicArcsThroughThem) {
  const std::vector<double> pts{0, 0, 0, 10, 5, 1, 20, 0, 2};
  Fitted f(pts);
  ASSERT_NE(f.fit.GetCurve(), nullptr);
  const NUVBSplineCurve& c = *f.fit.GetCurve();
  EXPECT_EQ(c.degree, 3);
  // Two poles per point, so 3 points give 6 here and 48 points give 96 further down.
  EXPECT_EQ(c.PoleCount(), 6);
  EXPECT_EQ(c.knots.size(), 3u);
  Handle(Geom_BSplineCurve) occ = Occ(c);
  // Each knot is the parameter at which the curve passes through the point of the same index.
  for (int i = 0; i < 3; ++i)
    EXPECT_LT(occ->Value(c.knots[i]).Distance(gp_Pnt(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2])),
              1e-9);
  EXPECT_LT(occ->Pole(1).Distance(gp_Pnt(0, 0, 0)), 1e-12);
  EXPECT_LT(occ->Pole(6).Distance(gp_Pnt(20, 0, 2)), 1e-12);
  // Tangent continuity at the middle point: derivatives from both arcs agree.
  gp_Pnt p;
  gp_Vec left, right;
  // The last two knot indices choose the span in which the derivative is taken, counted from 1:
  // span 1 to 2 lies before the middle point, span 2 to 3 after it. A plain evaluation at the knot
  // would use one side only and could not show a break.
  occ->LocalD1(c.knots[1], 1, 2, p, left);
  occ->LocalD1(c.knots[1], 2, 3, p, right);
  // The tolerance scales with the derivative, whose size depends on the parameter range.
  EXPECT_LT((left - right).Magnitude(), 1e-9 * left.Magnitude());
}

TEST(ContourFit, ManyPointsOfACircleStayOnTheCircle) {
  const double r = 50.0;
  std::vector<double> pts = Circle(48, r);
  Fitted f(pts);
  ASSERT_NE(f.fit.GetCurve(), nullptr);
  const NUVBSplineCurve& c = *f.fit.GetCurve();
  ASSERT_EQ(c.PoleCount(), 2 * 48);
  Handle(Geom_BSplineCurve) occ = Occ(c);
  for (std::size_t i = 0; i < c.knots.size(); ++i)
    EXPECT_LT(occ->Value(c.knots[i]).Distance(gp_Pnt(pts[3 * i], pts[3 * i + 1], 5.0)), 1e-9);
  // Between the points: the fit stays within a small fraction of the chord of the circle.
  double worst = 0;
  // Looks at the middle of each span from the second to the last, where the distance from the
  // circle is free to grow, unlike at the knots.
  for (std::size_t i = 1; i + 1 < c.knots.size(); ++i) {
    const gp_Pnt q = occ->Value(0.5 * (c.knots[i] + c.knots[i + 1]));
    worst = std::max(worst, std::fabs(std::hypot(q.X(), q.Y()) - r));
    EXPECT_NEAR(q.Z(), 5.0, 1e-9);
  }
  // The bound is 0.05. Straight chords would miss it: with 7.5 degrees between points, a chord's
  // middle lies 50 * (1 - cos 3.75°), about 0.107, inside the circle.
  EXPECT_LT(worst, 1e-3 * r);
  // Our own evaluation agrees with the reference everywhere.
  for (double u = c.First(); u <= c.Last(); u += (c.Last() - c.First()) / 97) {
    const auto e = c.Evaluate(u);
    EXPECT_LT(occ->Value(u).Distance(gp_Pnt(e[0], e[1], e[2])), 1e-9);
  }
}

TEST(ContourFit, CoordinateIndicesPickTheAxes) {
  const std::vector<double> pts{1, 2, 3, 4, 5, 6, 7, 9, 8};
  ContourSplineFit fit;
  fit.Init(&pts, 2, 0, 1);
  FitContourSpline(fit);
  ASSERT_NE(fit.GetCurve(), nullptr);
  // The second knot belongs to the second point (4, 5, 6). With the index order 2, 0, 1 it has to
  // come out as (6, 4, 5).
  const auto e = fit.GetCurve()->Evaluate(fit.GetCurve()->knots[1]);
  EXPECT_NEAR(e[0], 6, 1e-9);
  EXPECT_NEAR(e[1], 4, 1e-9);
  EXPECT_NEAR(e[2], 5, 1e-9);
  fit.Release();
  EXPECT_EQ(fit.GetCurve(), nullptr);
}

// A zero parameter span (two equal consecutive points) and too few points give no curve,
// never a division by zero; a second run frees the first run's buffers.
TEST(ContourFit, DegenerateInputsGiveNoCurve) {
  // In order: no point, one point, two equal points, three points of which the last two are equal,
  // and a coordinate that is not a number.
  const std::vector<std::vector<double>> cases{
      {}, {1, 1, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 1, 0, 0}, {0, 0, 0, NAN, 0, 0}};
  for (const auto& pts : cases) {
    Fitted f(pts);
    EXPECT_EQ(f.fit.GetCurve(), nullptr) << pts.size() / 3 << " points";
  }
  // Running the fit without Init must also end with no curve.
  ContourSplineFit fit;
  FitContourSpline(fit);
  EXPECT_EQ(fit.GetCurve(), nullptr);
  const std::vector<double> good{0, 0, 0, 1, 1, 0, 2, 0, 0};
  fit.Init(&good, 0, 1, 2);
  FitContourSpline(fit);
  FitContourSpline(fit);
  ASSERT_NE(fit.GetCurve(), nullptr);
  // Three points with three coordinates each. A second run that appended instead of starting over
  // would leave 18.
  EXPECT_EQ(fit.coordinates.size(), 9u);
  fit.Release();
}

TEST(ContourFit, PolesNeedAMatchingKnotVector) {
  std::vector<double> c(9, 0.0), d(9, 0.0);
  EXPECT_TRUE(ComputeInterpolationPoles(c, d, 3, nullptr, 3).empty());
  // Three points need three knots. This vector has two, as a single cubic arc would, and is
  // refused with an empty result just like a null one.
  NUVKnotVector wrong;
  wrong.knots = {0, 1};
  wrong.mults = {4, 4};
  EXPECT_TRUE(ComputeInterpolationPoles(c, d, 3, &wrong, 3).empty());
}

// A closed polyline: its points, the first repeated at the end, and its corners.
struct LoopCase {
  std::string name;
  std::vector<double> points;
  // In the order of travel, so that a side runs from one corner to the next; empty for a loop
  // without corners.
  std::vector<gp_Pnt> corners;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// case.
void PrintTo(const LoopCase& c, std::ostream* os) {
  *os << c.name;
}

// Straight side from a to b in `steps` segments (b not included).
void Side(std::vector<double>& p, gp_Pnt a, gp_Pnt b, int steps) {
  // Leaving out b lets sides be chained without double points, which would be zero-length
  // segments. From 0 to 40 in 5 steps the values are 0, 8, 16, 24 and 32.
  for (int i = 0; i < steps; ++i) {
    const double t = double(i) / steps;
    p.insert(p.end(), {a.X() + t * (b.X() - a.X()), a.Y() + t * (b.Y() - a.Y()), 3.0});
  }
}

LoopCase Square() {
  LoopCase c{
      "square", {}, {gp_Pnt(0, 0, 3), gp_Pnt(40, 0, 3), gp_Pnt(40, 40, 3), gp_Pnt(0, 40, 3)}};
  for (int i = 0; i < 4; ++i) Side(c.points, c.corners[i], c.corners[(i + 1) % 4], 5);
  // The last side stops short of its end, so the start is added here to close the loop: 4 * 5 + 1
  // = 21 points.
  c.points.insert(c.points.end(), {0, 0, 3});
  return c;
}

// An arc of radius 20 from 45 to 135 degrees, closed by three straight sides below it.
LoopCase ArcAndSides() {
  const double r = 20, s = r * std::sqrt(0.5);
  LoopCase c{"arc_and_sides",
             {},
             {gp_Pnt(s, s, 3), gp_Pnt(-s, s, 3), gp_Pnt(-s, -10, 3), gp_Pnt(s, -10, 3)}};
  // Stops one step before 135 degrees; that point is the first one of the next side. Neighbouring
  // arc segments turn by about 2.8 degrees, whereas the path turns by 45 degrees where the arc
  // meets the vertical side, so only the latter is a corner.
  for (int i = 0; i < 32; ++i) {
    const double a = M_PI / 4 + M_PI / 2 * i / 32;
    c.points.insert(c.points.end(), {r * std::cos(a), r * std::sin(a), 3.0});
  }
  // Starts at 1 because the stretch from corner 0 to corner 1 is the arc.
  for (int i = 1; i < 4; ++i) Side(c.points, c.corners[i], c.corners[(i + 1) % 4], 4);
  c.points.insert(c.points.end(), {s, s, 3});
  return c;
}

LoopCase RoundLoop() {
  LoopCase c{"circle", Circle(48, 30), {}};
  c.points.insert(c.points.end(), {30, 0, 5});
  return c;
}

class ContourWire : public testing::TestWithParam<LoopCase> {};

// One closed wire whose vertices are the loop's corners, as long as the polygon: the corners
// stay sharp; a loop without corners is one curve.
TEST_P(ContourWire, CornersBecomeVerticesOfOneClosedWire) {
  const LoopCase& c = GetParam();
  const NUVPrtWire wire = FitContourWire(c.points);
  ASSERT_FALSE(wire.edges.empty());
  BRepBuilderAPI_MakeWire make;
  for (const NUVBSplineCurve& e : wire.edges) {
    BRepBuilderAPI_MakeEdge edge(Occ(e));
    ASSERT_TRUE(edge.IsDone());
    // An edge is accepted only if it meets the wire built so far, so this also checks the order of
    // the edges and that their ends coincide.
    make.Add(edge.Edge());
    ASSERT_TRUE(make.IsDone()) << "edges do not meet";
  }
  const TopoDS_Wire w = make.Wire();
  EXPECT_TRUE(BRep_Tool::IsClosed(w));
  std::vector<gp_Pnt> vertices;
  for (TopExp_Explorer x(w, TopAbs_VERTEX); x.More(); x.Next()) {
    const gp_Pnt v = BRep_Tool::Pnt(TopoDS::Vertex(x.Current()));
    bool seen = false;
    // The explorer reaches a vertex once through each edge that uses it, so repeated positions are
    // dropped before counting.
    for (const gp_Pnt& q : vertices) seen = seen || q.Distance(v) < 1e-9;
    if (!seen) vertices.push_back(v);
  }
  if (c.corners.empty()) {
    EXPECT_EQ(wire.edges.size(), 1u);
  } else {
    EXPECT_EQ(vertices.size(), c.corners.size());
    for (const gp_Pnt& corner : c.corners) {
      double nearest = 1e300;
      // Searches for the nearest vertex, since the wire may start at a different corner from the
      // list.
      for (const gp_Pnt& v : vertices) nearest = std::min(nearest, v.Distance(corner));
      EXPECT_LT(nearest, 1e-6) << corner.X() << " " << corner.Y();
    }
  }
  double polygon = 0, length = 0;
  for (std::size_t i = 3; i < c.points.size(); i += 3)
    polygon += gp_Pnt(c.points[i - 3], c.points[i - 2], c.points[i - 1])
                   .Distance(gp_Pnt(c.points[i], c.points[i + 1], c.points[i + 2]));
  for (TopExp_Explorer x(w, TopAbs_EDGE); x.More(); x.Next()) {
    BRepAdaptor_Curve curve(TopoDS::Edge(x.Current()));
    length += GCPnts_AbscissaPoint::Length(curve);
  }
  // Catches curves that overshoot between points. The allowance of 0.001 covers the real
  // difference for the circle: its arc is about 0.0007 longer, in proportion, than the polygon of
  // 48 sides.
  EXPECT_NEAR(length, polygon, 1e-3 * polygon);
}

// The loop names become part of the test names, which is why they hold only letters and
// underscores.
INSTANTIATE_TEST_SUITE_P(Loops, ContourWire, testing::Values(Square(), ArcAndSides(), RoundLoop()),
                         [](const testing::TestParamInfo<LoopCase>& p) { return p.param.name; });

// Straight runs between corners are lines; an open polyline keeps its ends.
TEST(ContourWire, StraightRunsAreLinesAndOpenEndsStay) {
  const LoopCase square = Square();
  const NUVPrtWire closed = FitContourWire(square.points);
  ASSERT_EQ(closed.edges.size(), 4u);
  for (const NUVBSplineCurve& e : closed.edges) {
    // The five segments of a side merge into one line with just its two ends as poles.
    EXPECT_EQ(e.degree, 1);
    EXPECT_EQ(e.PoleCount(), 2);
  }
  // An L: two straight runs meeting at a right angle.
  const std::vector<double> l{0, 0, 0, 5, 0, 0, 10, 0, 0, 10, 5, 0, 10, 10, 0};
  const NUVPrtWire open = FitContourWire(l);
  // The points at (5, 0) and (10, 5) lie inside straight runs and leave no trace; only the turn at
  // (10, 0) divides the polyline.
  ASSERT_EQ(open.edges.size(), 2u);
  const auto a = open.edges[0].Evaluate(open.edges[0].First());
  const auto b = open.edges[1].Evaluate(open.edges[1].Last());
  EXPECT_LT(gp_Pnt(a[0], a[1], a[2]).Distance(gp_Pnt(0, 0, 0)), 1e-12);
  EXPECT_LT(gp_Pnt(b[0], b[1], b[2]).Distance(gp_Pnt(10, 10, 0)), 1e-12);
  EXPECT_TRUE(FitContourWire({1, 2, 3}).edges.empty());
}

}  // namespace
