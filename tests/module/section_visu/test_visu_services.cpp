// Result representations: fills checked by area, outlines and polylines, colours, overlay and
// the plane's frame.
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVCallbackManager.h"
#include "NUVISiInterference.h"
#include "NUVMathAxis.h"
#include "NUVSceneTraversal.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"
#include "NUVVisProperties.h"
#include "visu_fixture.h"

namespace nuv_visu_test {
namespace {

using Poly = std::vector<double>;

struct Color {
  int r, g, b;
  bool operator==(const Color&) const = default;
};

// What a representation draws, read back by a traversal.
struct Drawn {
  double fillArea = 0;  // signed, in the frame of each face's bag (the plane's frame)
  int faces = 0;
  int outlines = 0;   // closed polylines of display field 1
  int openLines = 0;  // other polylines
  int lines = 0;      // line primitives (one run of points)
  int points = 0;     // point representations
  std::vector<Color> faceColours, outlineColours, openColours;
  std::vector<unsigned> openMarkers;  // colour marker of open polylines
  std::vector<unsigned> thickness;    // of open polylines

  explicit Drawn(NUVRep* rep) {
    NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
      int r, g, b, a;
      item.attributes.GetColorRGBA(r, g, b, a);
      if (auto* face = dynamic_cast<NUV3DPlanarFaceGP*>(item.primitive)) {
        ++faces;
        faceColours.push_back({r, g, b});
        for (const auto& t : face->GetTriangleVertices()) {
          // Vertices are taken as stored, with no bag matrix applied, so a tilted plane still
          // gives its true flat area. Counter-clockwise triangles add and clockwise ones subtract.
          const NUVMathPoint p = face->GetVertex(t[0]), q = face->GetVertex(t[1]),
                             s = face->GetVertex(t[2]);
          fillArea += 0.5 * ((q.x - p.x) * (s.y - p.y) - (q.y - p.y) * (s.x - p.x));
        }
      } else if (dynamic_cast<NUV3DPolylineGP*>(item.primitive)) {
        // Display field 1 alone decides what counts as an outline here. A closed polyline drawn
        // with another field is counted among the open lines, which some tests below rely on.
        if (item.attributes.GetType() == 1) {
          ++outlines;
          outlineColours.push_back({r, g, b});
        } else {
          ++openLines;
          // The three lists grow together, so one index gives the colour, marker and thickness of
          // the same open polyline.
          openColours.push_back({r, g, b});
          openMarkers.push_back(item.attributes.GetColor());
          thickness.push_back(item.attributes.GetThickness());
        }
      } else if (dynamic_cast<NUV3DLineGP*>(item.primitive)) {
        ++lines;
      } else if (dynamic_cast<NUV3DMarkerGP*>(item.primitive)) {
        ++points;
      }
    });
  }
};

// Counter-clockwise from the left corner, with the first point repeated to close it. The area is 2
// h², so h = 2 gives 8.
Poly Diamond(double cx, double cy, double h) {
  return {cx - h, cy, 0, cx, cy - h, 0, cx + h, cy, 0, cx, cy + h, 0, cx - h, cy, 0};
}

// Works on its own copy and leaves z alone.
Poly Shifted(Poly p, double dx, double dy) {
  for (std::size_t i = 0; i < p.size(); i += 3) p[i] += dx, p[i + 1] += dy;
  return p;
}

std::vector<Poly> Join(std::initializer_list<std::vector<Poly>> parts) {
  std::vector<Poly> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class VisuServices : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    // The plane comes first, because the result is looked up from it.
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    result_ = ResultOf(plane_);
    ASSERT_TRUE(result_);
    // Puts the plane on world XY with its origin at zero, so contour coordinates can be read
    // directly as coordinates in the plane's frame. Tests that need another frame place it again.
    Place(plane_, NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0));
  }
  // A fill style of 1 adds the overlay bag after the records' own bags; with the default 0 there
  // is one child per record.
  NUVVar<NUV3DBagRep> Filled(int fillStyle = 0) {
    return NUVVar<NUV3DBagRep>::Adopt(
        NUVSiLaSectionVisuServices::BuildSurfacicResult(result_, 1, fillStyle, 0, 255, 255, 255));
  }
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
};

// The cases are filled in by position, so the order of these members matters: the five counts at
// the end are all int, and swapping two of them would still compile.
struct FillCase {
  std::string name;
  std::vector<Poly> polylines;
  bool oneRun = false;
  double area;  // the region's exact area: outers minus holes
  int faces, outlines, open, lines, problems;
};
// Makes the test framework print the case's name in its messages instead of the raw bytes of the
// struct.
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.name;
}

class FillCoverage : public VisuServices, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillCoverage, FillsExactlyTheClosedRegion) {
  const FillCase& c = GetParam();
  Record r;
  r.polylines = c.polylines;
  r.asOneRun = c.oneRun;
  SetRecords(result_, {r});
  NUVVar<NUV3DBagRep> bag = Filled();
  ASSERT_TRUE(bag);
  const Drawn d(bag);
  // The tolerance grows with the area but never falls below 1e-12. The sign is kept, so a face
  // made of clockwise triangles fails even if it covers the right region.
  EXPECT_NEAR(d.fillArea, c.area, 1e-12 * std::max(1.0, c.area));
  EXPECT_EQ(d.faces, c.faces);
  EXPECT_EQ(d.outlines, c.outlines);
  EXPECT_EQ(d.openLines, c.open);
  EXPECT_EQ(d.lines, c.lines);
  // This call takes no argument and reports on the latest fill, so it has to come before another
  // one is built.
  EXPECT_EQ(int(NUVSiLaSectionVisuServices::GetLastFillProblems().size()), c.problems);
}

// The triangle's lowest corner is (10, 0), and the unit square beside it spans y from -0.5 to 0.5.
// A horizontal ray from the square's middle thus hits that corner exactly. Counting the corner as
// a single crossing would take the square for a hole and give 25 - 1 = 24 instead of 25 + 1 = 26.
const double kGrazeY = 0.0;  // see ray_grazes_a_vertex

// How the less plain areas come about: the nested rings give 100 - 16 + 4 = 88, whichever way each
// ring runs. The diamond touching the outer square takes away 8 and leaves 92. The crossing
// squares lose their 5 by 5 overlap twice, 200 - 50 = 150. The ends within tolerance give 100.005,
// the area with one corner at (10.0005, 10.0005) and the other three exact, so at that joint the
// second piece's point is the one kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillCoverage,
    ::testing::Values(
        FillCase{"single_square", {Square(0, 0, 10)}, false, 100, 1, 1, 0, 0, 0},
        FillCase{"nested_rings_in_pieces",
                 Join({Pieces(Square(0, 0, 10), 3, 1), Pieces(Square(3, 3, 4, 0, true), 2, 2),
                       Pieces(Square(4, 4, 2), 4, 3)}),
                 false, 100 - 16 + 4, 1, 3, 0, 0, 0},
        FillCase{"nested_rings_any_orientation",
                 {Square(0, 0, 10, 0, true), Square(3, 3, 4), Square(4, 4, 2, 0, true)},
                 false,
                 88,
                 1,
                 3,
                 0,
                 0,
                 0},
        FillCase{
            "touching_at_a_corner", {Square(0, 0, 4), Square(4, 4, 4)}, false, 32, 1, 2, 0, 0, 0},
        FillCase{"hole_touching_the_outer",
                 {Square(0, 0, 10), Diamond(2, 5, 2)},
                 false,
                 92,
                 1,
                 2,
                 0,
                 0,
                 0},
        FillCase{"ray_grazes_a_vertex",
                 {Poly{10, kGrazeY, 0, 15, kGrazeY + 5, 0, 5, kGrazeY + 5, 0, 10, kGrazeY, 0},
                  Shifted(Square(0, 0, 1), -3, -0.5)},
                 false,
                 26,
                 1,
                 2,
                 0,
                 0,
                 0},
        FillCase{
            "ends_within_tolerance",
            {Poly{0, 0, 0, 10, 0, 0, 10, 10, 0}, Poly{10.0005, 10.0005, 0, 0, 10, 0, 0.0005, 0, 0}},
            false,
            100.005,
            1,
            1,
            0,
            0,
            0},
        FillCase{"open_chain_beside_a_closed_one",
                 {Square(0, 0, 10), Poly{20, 0, 0, 25, 0, 0, 25, 5, 0}},
                 false,
                 100,
                 1,
                 1,
                 1,
                 0,
                 0},
        // Even-odd: the overlap of the two squares is open, the rest filled.
        FillCase{"crossing_contours_are_filled_even_odd",
                 {Square(0, 0, 10), Square(5, 5, 10)},
                 false,
                 150,
                 1,
                 2,
                 0,
                 0,
                 0},
        FillCase{
            "one_run_of_points_is_drawn_directly", {Square(0, 0, 10)}, true, 0, 0, 0, 0, 1, 0}),
    [](const auto& p) { return p.param.name; });

TEST_F(VisuServices, FillColourComesFromThePartColoursWhenTheListHoldsThem) {
  Record a, b;
  a.polylines = {Square(0, 0, 10)};
  a.red = 1, a.green = 2, a.blue = 3;
  b.polylines = {Square(20, 0, 10)};
  b.red = 4, b.green = 5, b.blue = 6;
  SetRecords(result_, {a, b});
  NUVRawCollint colours;
  // Three values per record, in record order.
  for (int v : {100, 110, 120}) colours.Append(v);  // record 0 only: record 1 is missing
  ASSERT_EQ(result_->SetPartColorFor2DFill(colours), S_OK);
  NUVVar<NUV3DBagRep> bag = Filled();
  ASSERT_EQ(bag->GetChildCount(), 2);
  // Each child is read on its own, which ties a colour to its record: child k belongs to record k.
  const Drawn first(bag->GetChild(0)), second(bag->GetChild(1));
  ASSERT_EQ(first.faceColours.size(), 1u);
  EXPECT_EQ(first.faceColours[0], (Color{100, 110, 120}));
  ASSERT_EQ(second.faceColours.size(), 1u);
  EXPECT_EQ(second.faceColours[0], (Color{4, 5, 6})) << "a short list is not read past its end";
  EXPECT_EQ(first.outlineColours[0], (Color{0, 0, 0})) << "outlines black unless opacity 20";
}

struct OverlayCase {
  std::string name;
  // The colours of the records, one record each. The member after it is the green and blue
  // expected in the overlay, whose red is 255 in each case.
  std::vector<Color> colours;
  int g;
};
void PrintTo(const OverlayCase& c, std::ostream* os) {
  *os << c.name;
}

class Overlay : public VisuServices, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(Overlay, ReddishOverlayAndItsCircle) {
  const OverlayCase& c = GetParam();
  std::vector<Record> records;
  for (std::size_t k = 0; k < c.colours.size(); ++k) {
    Record r;
    // Squares of side 10 set 20 apart, each with a 2 by 2 hole, so a record contributes 100 - 4 =
    // 96 to the overlay's area.
    r.polylines = {Square(20.0 * double(k), 0, 10), Square(20.0 * double(k) + 2, 2, 2, 0, true)};
    r.red = c.colours[k].r, r.green = c.colours[k].g, r.blue = c.colours[k].b;
    records.push_back(r);
  }
  SetRecords(result_, records);
  NUVVar<NUV3DBagRep> bag = Filled(1);
  // One bag per record, then the overlay as the last child.
  ASSERT_EQ(bag->GetChildCount(), int(records.size()) + 1);
  auto* overlay = dynamic_cast<NUV3DBagRep*>(bag->GetChild(bag->GetChildCount() - 1));
  ASSERT_NE(overlay, nullptr);
  // The circle and the fill are made in the plane's frame, so the overlay needs a matrix of its
  // own to be placed.
  ASSERT_NE(overlay->GetMatrix(), nullptr);
  ASSERT_EQ(overlay->GetChildCount(), 2);
  auto* circle = dynamic_cast<NUV3DArcCircleRep*>(overlay->GetChild(0));
  ASSERT_NE(circle, nullptr);
  const Drawn fill(overlay->GetChild(1));
  // A single face covers the regions of all records together.
  ASSERT_EQ(fill.faceColours.size(), 1u);
  EXPECT_EQ(fill.faceColours[0], (Color{255, c.g, c.g}));
  EXPECT_NEAR(fill.fillArea, double(records.size()) * (100 - 4), 1e-3);
  // The box of all contours: x from 0 to 20 (n - 1) + 10, y from 0 to 10.
  const double dx = 20.0 * double(records.size() - 1) + 10;
  // Half the diagonal would just reach the corners of the box; 0.55 leaves a tenth more. One
  // record gives a 10 by 10 box and a radius of about 7.78, two give 30 by 10 and about 17.39.
  EXPECT_NEAR(circle->GetArc()->GetRadius(), 0.55 * std::hypot(dx, 10.0), 1e-3);
}

// A pure red part moves the overlay's green and blue from 0 to 100 and a near red one to 150. With
// both present the near red decides, although it comes second in the list. The last case, (220,
// 50, 50), is reddish but still counts as plain.
INSTANTIATE_TEST_SUITE_P(Cases, Overlay,
                         ::testing::Values(OverlayCase{"plain", {{10, 20, 30}}, 0},
                                           OverlayCase{"pure_red", {{255, 0, 0}, {1, 2, 3}}, 100},
                                           OverlayCase{
                                               "near_red_wins", {{255, 0, 0}, {240, 60, 40}}, 150},
                                           OverlayCase{"not_near_enough", {{220, 50, 50}}, 0}),
                         [](const auto& p) { return p.param.name; });

TEST_F(VisuServices, FillLiesInThePlanesFrame) {
  // A plane turned and moved: the contours lie in it, the fill is made in its frame and placed
  // back by its matrix.
  const NUVMathPoint o(100, -50, 30);
  // The two directions are perpendicular, as (1, 1, 0) · (-1, 1, 1) = 0, and have unit length. The
  // 8 by 5 rectangle built on them therefore keeps its area of 40.
  const NUVMathVector u = NUVMathVector(1, 1, 0).GetNormalized(),
                      v = NUVMathVector(-1, 1, 1).GetNormalized();
  Place(plane_, o, u, v);
  Poly square;
  for (auto [a, b] : {std::pair{0, 0}, {8, 0}, {8, 5}, {0, 5}, {0, 0}}) {
    const NUVMathPoint p = o + u * double(a) + v * double(b);
    square.insert(square.end(), {p.x, p.y, p.z});
  }
  Record r;
  r.polylines = {square};
  SetRecords(result_, {r});
  NUVVar<NUV3DBagRep> bag = Filled();
  const Drawn d(bag);
  EXPECT_NEAR(d.fillArea, 40, 1e-9);
  // The world position of the face's vertices is the contour's.
  NUVWorldGeometry g = NUVCollectWorldGeometry(bag);
  // Without triangles the loop below would check nothing and still pass.
  ASSERT_FALSE(g.triangles.empty());
  // A cross product of two perpendicular unit vectors is a unit normal, so the dot product below
  // is the distance from the plane.
  const NUVMathVector w = u.Cross(v);
  for (const auto& t : g.triangles)
    for (const NUVMathPoint& p : t) EXPECT_NEAR((p - o).Dot(w), 0, 1e-4);
}

TEST_F(VisuServices, WithoutPlaneClosedContoursAreDrawnUnfilled) {
  NUVISiSectionResult_var lone = NewResult();
  Record r;
  r.polylines = {Square(0, 0, 10)};
  SetRecords(lone, {r});
  NUVVar<NUV3DBagRep> bag = NUVVar<NUV3DBagRep>::Adopt(
      NUVSiLaSectionVisuServices::BuildSurfacicResult(lone, 1, 1, 0, 0, 0, 0));
  const Drawn d(bag);
  EXPECT_EQ(d.faces, 0);
  // The closed square is counted here because it is not drawn with display field 1.
  EXPECT_EQ(d.openLines, 1);
}

TEST_F(VisuServices, PolylineRepsFollowIdentifiersAndColours) {
  // The four records differ in one respect each, and their bags are read back by position below.
  Record drawn, empty, white, withPoints;
  drawn.polylines = {Square(0, 0, 1)};
  empty.identifier = -2;
  empty.polylines = {Square(0, 0, 1)};
  white.identifier = -1;
  white.polylines = {Square(0, 0, 1)};
  white.red = white.green = white.blue = 255;
  withPoints.polylines = {Square(0, 0, 1)};
  withPoints.points = {1, 2, 3, 4, 5, 6};
  SetRecords(result_, {drawn, empty, white, withPoints});
  NUVVar<NUV3DBagRep> bag = NUVVar<NUV3DBagRep>::Adopt(
      NUVSiLaSectionVisuServices::BuildPolylineRep(result_, 55, 63, 0, 0, 0, 0));
  // The record with identifier -2 keeps its bag, though an empty one, so that child k still
  // belongs to record k.
  ASSERT_EQ(bag->GetChildCount(), 4);
  const Drawn d0(bag->GetChild(0)), d1(bag->GetChild(1)), d3(bag->GetChild(3));
  EXPECT_EQ(d0.openLines, 1);
  // The record sets no colour itself; this is the default of the fixture's records.
  EXPECT_EQ(d0.openColours[0], (Color{10, 20, 30}));
  EXPECT_EQ(d0.thickness[0], 55u);
  EXPECT_EQ(d1.openLines + d1.outlines, 0) << "identifier -2";
  // Six coordinates make two points, drawn next to the record's polyline.
  EXPECT_EQ(d3.points, 2);

  // White is never set as a colour: the marker stays 253.
  auto* whiteBag = dynamic_cast<NUV3DBagRep*>(bag->GetChild(2));
  ASSERT_NE(whiteBag, nullptr);
  auto* custom = dynamic_cast<NUV3DCustomRep*>(whiteBag->GetChild(0));
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetAttribut(0)->GetColor(), 253u);
  EXPECT_EQ(custom->GetAttribut(0)->GetType(), 1u) << "identifier -1: display field 1";

  // With the flag at 1 the colour passed in replaces each record's own. Thickness and line type
  // are both one above the values of the first call, and both come out as 1.
  NUVVar<NUV3DBagRep> flagged = NUVVar<NUV3DBagRep>::Adopt(
      NUVSiLaSectionVisuServices::BuildPolylineRep(result_, 56, 64, 1, 7, 8, 9));
  const Drawn f(flagged->GetChild(0));
  EXPECT_EQ(f.openColours[0], (Color{7, 8, 9}));
  EXPECT_EQ(f.thickness[0], 1u) << "56 is out of the field";
  auto* c0 =
      dynamic_cast<NUV3DCustomRep*>(dynamic_cast<NUV3DBagRep*>(flagged->GetChild(0))->GetChild(0));
  EXPECT_EQ(c0->GetAttribut(0)->GetLineType(), 1u);
  EXPECT_EQ(NUVSiLaSectionVisuServices::BuildPolylineRep(nullptr, 1, 1, 0, 0, 0, 0), nullptr);
}

TEST_F(VisuServices, OpenChainsKeepTheRecordsWhiteUnset) {
  Record r;
  r.polylines = {Poly{0, 0, 0, 5, 0, 0}};
  r.red = r.green = r.blue = 255;
  SetRecords(result_, {r});
  NUVVar<NUV3DBagRep> bag = Filled();
  const Drawn d(bag);
  ASSERT_EQ(d.openLines, 1);
  // The marker is checked and not the colour values, since it is the marker that shows the colour
  // was left unset.
  EXPECT_EQ(d.openMarkers[0], 253u);
}

TEST_F(VisuServices, CloudAndProjectionHelpers) {
  double xyz[6] = {0, 0, 0, 3, 4, 0};
  NUVVar<NUV3DBagRep> cloud = NUVVar<NUV3DBagRep>::Adopt(
      NUVSiLaSectionVisuServices::GenerateCloudFromPoints(2, xyz, 1, 2, 3));
  ASSERT_TRUE(cloud);
  EXPECT_EQ(cloud->GetChildCount(), 2);
  // The points are 5 apart and the declared radius is that whole distance, not half of it.
  EXPECT_NEAR(cloud->GetDeclaredBoundingElement().GetRadius(), 5, 1e-6);
  EXPECT_EQ(NUVSiLaSectionVisuServices::GenerateCloudFromPoints(0, xyz, 1, 2, 3), nullptr);

  // A quarter turn about z with the origin moved to x = 10: the frame's x axis points along world
  // y, and its y axis along world -x.
  NUV4x4Matrix m(NUVMathVector(0, 1, 0), NUVMathVector(-1, 0, 0), NUVMathVector(0, 0, 1),
                 NUVMathPoint(10, 0, 0));
  float centre[2] = {0, 0};
  float* c = centre;
  float radius = 0;
  // The array holds two floats per point, x then y in the matrix's frame, and is the caller's to
  // free with delete[].
  std::unique_ptr<float[]> p(NUVSiLaSectionVisuServices::GetProjectedPoints(xyz, 2, m, c, radius));
  ASSERT_TRUE(p);
  // m^-1 (0,0,0) = (0, 10); m^-1 (3,4,0) = (4, 7).
  EXPECT_NEAR(p[0], 0, 1e-6);
  EXPECT_NEAR(p[1], 10, 1e-6);
  EXPECT_NEAR(p[2], 4, 1e-6);
  EXPECT_NEAR(p[3], 7, 1e-6);
  // The radius is the full diagonal of the projected points' box, here 4 by 3, while the centre is
  // its middle: (0 + 4) / 2 = 2.
  EXPECT_NEAR(radius, 5, 1e-6);
  EXPECT_NEAR(centre[0], 2, 1e-6);

  int sizes[1] = {2};
  float pts[4] = {0, 0, 6, 8};
  // The same rule on points that are already flat: the box from (0, 0) to (6, 8) has its centre at
  // (3, 4) and a diagonal of 10.
  NUVSiLaSectionVisuServices::GetBBFromGP(pts, 1, sizes, c, radius);
  EXPECT_NEAR(radius, 10, 1e-6);
  EXPECT_NEAR(centre[1], 4, 1e-6);
}

TEST_F(VisuServices, LineRepsOfAnExportLeaveFillsOut) {
  Record r;
  r.polylines = {Square(0, 0, 10), Poly{20, 0, 0, 25, 0, 0}};
  r.points = {1, 1, 1};
  SetRecords(result_, {r});
  NUVVar<NUV3DBagRep> bag = Filled();
  NUVListPtr<NUVRep> reps;
  EXPECT_EQ(NUVSiLaSectionVisuServices::ListeLineRep(bag, &reps), 0);
  // The outline's and the open chain's custom reps and the cloud's point; the fill (its rep's
  // display field 2) stays out.
  ASSERT_EQ(reps.Size(), 3);
  // The list counts from 1, which is why the loop below runs up to and including its size.
  EXPECT_NE(dynamic_cast<NUV3DCustomRep*>(reps[1]), nullptr);
  EXPECT_NE(dynamic_cast<NUV3DCustomRep*>(reps[2]), nullptr);
  EXPECT_NE(dynamic_cast<NUV3DPointRep*>(reps[3]), nullptr);
  for (int i = 1; i <= reps.Size(); ++i) EXPECT_EQ(reps[i]->GetGraphicAttributeSet().GetType(), 0u);
  // The list is not emptied between the calls, so the count shows that entries already in it are
  // not added again.
  NUVSiLaSectionVisuServices::ListeLineRep(bag, &reps);
  EXPECT_EQ(reps.Size(), 3) << "no duplicates";
  // The return value tells the two missing arguments apart: 1 for the representation, 2 for the
  // list.
  EXPECT_EQ(NUVSiLaSectionVisuServices::ListeLineRep(nullptr, &reps), 1);
  EXPECT_EQ(NUVSiLaSectionVisuServices::ListeLineRep(bag, nullptr), 2);
}

TEST_F(VisuServices, InterferencesOfAKeptSectionDrawThemselves) {
  Record a, b;
  a.polylines = {Square(0, 0, 10)};
  b.polylines = Pieces(Square(20, 0, 10, 0, true), 3, 4);
  b.points = {25, 5, 0};
  SetRecords(result_, {a, b});
  // Makes one interference per record. They are numbered from 1, so number 2 below belongs to
  // record b.
  ASSERT_EQ(result_->CreateInterferencesFromContours(), S_OK);
  NUVISiInterference_var second;
  ASSERT_EQ(result_->GetInterference(2, second), S_OK);

  plane_->SetSectionStyle(1);
  plane_->SetVolumeCutMode(0);
  plane_->Set3DCutMode(1);
  result_->SetFillMode(0);
  // The fill mode is 0 here, so the 3D answer comes from the plane's three settings alone, and the
  // section window's from the fill mode.
  EXPECT_EQ(NUVSiLaSectionVisuServices::IsFillModeActivated(second, "3D"), 1);
  EXPECT_EQ(NUVSiLaSectionVisuServices::IsFillModeActivated(second, "ZEB"), 0);
  plane_->SetSectionStyle(2);
  EXPECT_EQ(NUVSiLaSectionVisuServices::IsFillModeActivated(second, "3D"), 0) << "a slice";
  // Turning the fill mode on is enough for the section window, even though the plane still has the
  // slice style that rules out the 3D fill.
  result_->SetFillMode(1);
  EXPECT_EQ(NUVSiLaSectionVisuServices::IsFillModeActivated(second, "ZEB"), 1);

  // An unknown father index: the interference is found among the result's interferences, and
  // drawing writes nothing into the document.
  second->SetFatherIndex(-1);
  NUVVar<NUVRep> filled =
      NUVVar<NUVRep>::Adopt(NUVSiLaSectionVisuServices::BuildSurfacicResult(second, "ZEB"));
  ASSERT_TRUE(filled);
  EXPECT_EQ(second->GetFatherIndex(), -1);
  const Drawn f(filled);
  EXPECT_EQ(f.faces, 1);
  // The contour was given in reverse, and this test leaves the sign open and checks the size only.
  EXPECT_NEAR(std::fabs(f.fillArea), 100, 1e-9);
  EXPECT_EQ(f.points, 1) << "the interference's points";

  // The same call now yields lines, as the fill mode is read each time a representation is built.
  result_->SetFillMode(0);
  NUVVar<NUVRep> lines =
      NUVVar<NUVRep>::Adopt(NUVSiLaSectionVisuServices::BuildSurfacicResult(second, "ZEB"));
  const Drawn l(lines);
  EXPECT_EQ(l.faces, 0);
  // Its three pieces are drawn one by one and are not joined into a single closed outline.
  EXPECT_EQ(l.openLines, 3) << "the interference's own polylines, its result holds no record";
  NUVISiInterference_var none;
  EXPECT_EQ(NUVSiLaSectionVisuServices::BuildSurfacicResult(none, "ZEB"), nullptr);
}

TEST_F(VisuServices, CountsBeyondTheCoordinatesAreNotRead) {
  // A record whose point counts promise more points than its coordinates hold (damaged data):
  // nothing is read past the array, nothing is drawn from it.
  ASSERT_EQ(result_->AllocateContours(1), S_OK);
  // Twelve values hold four points, while the counts ask for 4 + 1000. The first polyline alone is
  // a complete closed triangle.
  auto* xyz = new double[12]{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0};
  auto* counts = new int[2]{4, 1000};
  ASSERT_EQ(result_->SetContour(0, 1, nullptr, xyz, 12, counts, 2, 1, 2, 3, 0, nullptr, 0), S_OK);
  NUVVar<NUV3DBagRep> filled = Filled();
  const Drawn d(filled);
  // The fill gives up the whole record, including the triangle that fits. The polyline
  // representation below instead keeps each polyline up to the first that does not fit.
  EXPECT_EQ(d.faces + d.outlines + d.openLines, 0);
  NUVVar<NUV3DBagRep> lines = NUVVar<NUV3DBagRep>::Adopt(
      NUVSiLaSectionVisuServices::BuildPolylineRep(result_, 1, 1, 0, 0, 0, 0));
  const Drawn l(lines);
  EXPECT_EQ(l.openLines, 1) << "the first polyline fits, the second does not";
}

TEST_F(VisuServices, PrimitiveAccessOfRepresentations) {
  Record r;
  r.polylines = {Square(0, 0, 10)};
  SetRecords(result_, {r});
  NUVVar<NUV3DBagRep> bag = Filled();
  NUVListPtr<NUVRep> reps;
  NUVSiLaSectionVisuServices::ListeLineRep(bag, &reps);
  ASSERT_GE(reps.Size(), 1);
  int count = -1;
  EXPECT_EQ(NUVSiLaSectionVisuServices::GetNbGP(reps[1], count), 0);
  EXPECT_EQ(count, 1);
  int kind = -1;
  // The list counts from 1 but the primitive index from 0, so this is the first primitive of the
  // first representation.
  EXPECT_NE(NUVSiLaSectionVisuServices::GetFaceFromLineRep(reps[1], 0, kind), nullptr);
  EXPECT_EQ(kind, 1) << "a polyline";
  EXPECT_EQ(NUVSiLaSectionVisuServices::GetFaceFromLineRep(reps[1], 5, kind), nullptr);
  EXPECT_EQ(NUVSiLaSectionVisuServices::GetNbGP(nullptr, count), 1);
  // The count is set to 0 on failure, so the 1 from the call above does not linger.
  EXPECT_EQ(count, 0);
}

TEST_F(VisuServices, PlaneShowStateAndItsEvents) {
  int events = 0;
  // The callback holds a reference to the local counter, so it has to be removed before the test
  // returns, as the last line does.
  const NUVCallback id = NUVGetModelEventsPublisher()->GetCallbackManager()->AddCallback(
      nullptr, "NUVModifyRep",
      [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData, NUVCallback) {
        ++events;
      });
  // A value that is no real mode, so an untouched output can be told from one that was written.
  NUVSiLaPlaneVisuMode mode = -7;
  NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane_, 1, 0);
  NUVSiLaSectionVisuServices::GetPlaneVisualizationMode(plane_, mode);
  EXPECT_EQ(events, 0) << "notify 0: no representation event";
  // Whether the plane offers visual properties depends on the setup, so both outcomes are
  // accepted. Each branch makes exactly one call with notify 1, which is why the event count after
  // them is 1 either way.
  if (NUVIVisProperties_var(plane_->GetImpl())) {
    EXPECT_EQ(mode, 1);
    NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane_, 0, 1);
    NUVSiLaSectionVisuServices::GetPlaneVisualizationMode(plane_, mode);
    EXPECT_EQ(mode, 0);
  } else {
    EXPECT_EQ(mode, -7) << "no visual properties: unchanged";
    NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane_, 0, 1);
  }
  EXPECT_EQ(events, 1);
  // Only the second of these two calls asks for a notification, so the count rises by one, to 2.
  NUVSiLaSectionVisuServices::Modify3DRepEvent(NUVBaseUnknown_var(plane_.get()), 0);
  NUVSiLaSectionVisuServices::Modify3DRepEvent(NUVBaseUnknown_var(plane_.get()), 1);
  EXPECT_EQ(events, 2);
  RemoveCallback(id);
}

}  // namespace
}  // namespace nuv_visu_test
