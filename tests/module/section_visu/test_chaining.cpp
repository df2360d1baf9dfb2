// Chaining of a record's polylines into contours, and the pick of a contour at a point.
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "visu_fixture.h"

namespace nuv_visu_test {
namespace {

using Poly = std::vector<double>;

// Outputs of one chaining call. The -1 values mark what the call left unwritten, so a test can
// tell "no output" from a chain of zero points.
struct Chained {
  HRESULT hr = E_FAIL;
  int pointCount = -1;
  std::vector<double> points;
  int red = -1, green = -1, blue = -1;
  int nextStart = -1, total = -1;
};

// Runs one chaining call and takes charge of the array it returns: the points are copied, then the
// array is freed. With keep at 1, polylines used by earlier calls stay flagged, so passing
// nextStart back as start walks through a record loop by loop.
Chained Chain(NUVISiSectionResult* r, int keep, int record, int start) {
  Chained c;
  double* pts = nullptr;
  c.hr = r->GetChainedContour(keep, record, start, c.pointCount, pts, c.red, c.green, c.blue,
                              c.nextStart, c.total);
  // Three coordinates per point. A call that fails early leaves pts null, and the vector then
  // stays empty.
  if (pts) c.points.assign(pts, pts + 3 * c.pointCount);
  delete[] pts;
  return c;
}

// One row of the table below. An empty expected list means that the coordinates are not compared,
// which the tolerance cases use.
struct ChainCase {
  std::string name;
  std::vector<Poly> polylines;
  int start;
  HRESULT hr;
  int pointCount;
  int nextStart;
  std::vector<double> expected;  // the chain's points when given
};
// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the struct.
void PrintTo(const ChainCase& c, std::ostream* os) {
  *os << c.name;
}

class Chaining : public VisuTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chaining, GrowsTheChainFromItsStart) {
  const ChainCase& c = GetParam();
  NUVISiSectionResult_var r = NewResult();
  ASSERT_TRUE(r);
  Record rec;
  rec.polylines = c.polylines;
  SetRecords(r, {rec});
  const Chained out = Chain(r, 0, 0, c.start);
  EXPECT_EQ(out.hr, c.hr);
  EXPECT_EQ(out.pointCount, c.pointCount);
  EXPECT_EQ(out.nextStart, c.nextStart);
  int total = 0;
  // The total counts the points of all input polylines, not those of the chain. Two halves of
  // three points give 6, while their chain has 5 because the shared corner is kept once.
  for (const Poly& p : c.polylines) total += int(p.size() / 3);
  EXPECT_EQ(out.total, total);
  if (!c.expected.empty()) {
    ASSERT_EQ(out.points.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(out.points[i], c.expected[i], 1e-12) << i;
  }
  // No colour is set here, so 10 comes with the fixture's record. An empty chain leaves red at -1.
  EXPECT_EQ(out.red, out.pointCount > 0 ? 10 : -1) << "the record's colour with a chain";
  EXPECT_EQ(r->GetNbContours(), 1) << "the records stay";
}

// Corners of a 10 by 10 square at z = 0, in order around it.
const Poly A{0, 0, 0}, B{10, 0, 0}, C{10, 10, 0}, D{0, 10, 0};
// Strings point lists together as they are. A corner shared by two arguments appears twice unless
// the caller leaves it out.
Poly Cat(std::initializer_list<Poly> ps) {
  Poly out;
  for (const Poly& p : ps) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// S_OK stands for a closed chain; an open one returns E_FAIL but still delivers its points.
// nextStart is an unused polyline, or 0 when none is left: "nothing_fits" uses polyline 0 and
// reports 1. Ends join when each coordinate differs by less than 0.001. In
// "joined_within_tolerance" the last point is off by 0.0009 on all three axes, about 0.00156 in
// distance, and still closes the chain, so the test goes by axis and not by distance. A gap of
// exactly 0.001 does not join.
INSTANTIATE_TEST_SUITE_P(
    Cases, Chaining,
    ::testing::Values(
        ChainCase{"closed_on_its_own", {Cat({A, B, C, D, A})}, 0, S_OK, 5, 0, Cat({A, B, C, D, A})},
        ChainCase{
            "two_halves", {Cat({A, B, C}), Cat({C, D, A})}, 0, S_OK, 5, 0, Cat({A, B, C, D, A})},
        ChainCase{"second_half_reversed",
                  {Cat({A, B, C}), Cat({A, D, C})},
                  0,
                  S_OK,
                  5,
                  0,
                  Cat({A, B, C, D, A})},
        ChainCase{
            "prepended", {Cat({C, D, A}), Cat({A, B, C})}, 1, S_OK, 5, 0, Cat({A, B, C, D, A})},
        ChainCase{"nothing_fits", {Cat({A, B}), Cat({C, D})}, 0, E_FAIL, 2, 1, Cat({A, B})},
        ChainCase{"open_chain", {Cat({A, B}), Cat({B, C})}, 0, E_FAIL, 3, 0, Cat({A, B, C})},
        ChainCase{"joined_within_tolerance",
                  {Cat({A, B, C}), Cat({{10.0009, 10, 0}, D, {0.0009, -0.0009, 0.0009}})},
                  0,
                  S_OK,
                  5,
                  0,
                  {}},
        ChainCase{"not_joined_at_tolerance",
                  {Cat({A, B, C}), Cat({C, D, {0.001, 0, 0}})},
                  0,
                  E_FAIL,
                  5,
                  0,
                  {}},
        ChainCase{"triangle_of_four_points", {Cat({A, B, C, A})}, 0, S_OK, 4, 0, {}},
        ChainCase{"fits_both_ends_goes_to_the_end",
                  {Cat({A, B}), Cat({D, A}), Cat({B, C})},
                  0,
                  E_FAIL,
                  4,
                  0,
                  Cat({D, A, B, C})},
        ChainCase{"empty_start_polyline", {Poly{}, Cat({A, B, C, A})}, 0, E_FAIL, 0, 1, {}}),
    [](const auto& p) { return p.param.name; });

TEST_F(VisuTest, TwoLoopsComeOutOneAfterTheOther) {
  NUVISiSectionResult_var r = NewResult();
  Record rec;
  rec.polylines = {Cat({A, B, C}), Square(50, 50, 5), Cat({C, D, A})};
  SetRecords(r, {rec});
  // Polylines 0 and 2 make the first loop, and the square between them is skipped, so it is
  // reported as the next start.
  const Chained first = Chain(r, 1, 0, 0);
  EXPECT_EQ(first.hr, S_OK);
  EXPECT_EQ(first.pointCount, 5);
  EXPECT_EQ(first.nextStart, 1);
  // keep stays 1 so that the flags of the first loop hold. The 0 returned here means that nothing
  // is left, not that polyline 0 should be chained again.
  const Chained second = Chain(r, 1, 0, first.nextStart);
  EXPECT_EQ(second.hr, S_OK);
  EXPECT_EQ(second.pointCount, 5);
  EXPECT_EQ(second.nextStart, 0);
  // A tolerance of 0 requires the coordinate to be passed through unchanged.
  EXPECT_NEAR(second.points[0], 50, 0);
  // The flags went with the last call: the same sequence gives the same first loop again.
  EXPECT_EQ(Chain(r, 1, 0, 0).nextStart, 1);
}

TEST_F(VisuTest, StaleFlagsDoNotHideAContour) {
  // A sequence left unfinished on one record, then a new sequence on another record with the
  // same polyline count: the second must see all its polylines.
  NUVISiSectionResult_var r = NewResult();
  Record a, b;
  a.polylines = {Cat({A, B, C}), Square(50, 50, 5), Cat({C, D, A})};
  // This loop needs all three pieces. If the flags of polylines 0 and 2 survived from record 0,
  // only B-C would be left and the chain could not close.
  b.polylines = {Cat({A, B}), Cat({B, C}), Cat({C, D, A})};
  SetRecords(r, {a, b});
  EXPECT_EQ(Chain(r, 1, 0, 0).nextStart, 1);  // polylines 0 and 2 of record 0 now flagged
  const Chained other = Chain(r, 1, 1, 0);
  EXPECT_EQ(other.hr, S_OK);
  EXPECT_EQ(other.pointCount, 5);
}

TEST_F(VisuTest, ShuffledPiecesChainIntoTheLoop) {
  // 400 pieces of a 2000-point circle, shuffled and partly reversed.
  Poly circle;
  const int n = 2000;
  for (int i = 0; i <= n; ++i) {
    // i % n makes the last point identical to the first, bit for bit, so the circle closes without
    // help from the tolerance.
    const double a = 2 * M_PI * (i % n) / n;
    circle.insert(circle.end(), {100 + 40 * std::cos(a), -20 + 40 * std::sin(a), 5});
  }
  NUVISiSectionResult_var r = NewResult();
  Record rec;
  rec.polylines = Pieces(circle, 400, 7);
  SetRecords(r, {rec});
  const Chained c = Chain(r, 1, 0, 0);
  EXPECT_EQ(c.hr, S_OK);
  // Each join drops one of two equal end points, so 400 pieces come back to 2000 points plus the
  // closing one.
  EXPECT_EQ(c.pointCount, n + 1);
  EXPECT_EQ(c.nextStart, 0);
  // The sign is dropped because the chain may run either way round, depending on how its first
  // piece was turned. The closing point is left out of both areas.
  EXPECT_NEAR(std::fabs(SignedArea(c.points.data(), c.pointCount - 1)),
              std::fabs(SignedArea(circle.data(), n)), 1e-9 * 40 * 40);
  // Consecutive chain points are neighbours on the circle.
  for (int i = 0; i + 1 < c.pointCount; ++i) {
    const double d = std::hypot(c.points[3 * i] - c.points[3 * i + 3],
                                c.points[3 * i + 1] - c.points[3 * i + 4]);
    // One step is about 0.1257 long and the limit about 0.1269. A skipped point would give about
    // 0.251, so a wrong join is caught even where the area hardly changes.
    ASSERT_LT(d, 2 * M_PI * 40 / n * 1.01) << i;
  }
}

TEST_F(VisuTest, RecordsThatCannotBeChained) {
  NUVISiSectionResult_var r = NewResult();
  Record run;
  run.polylines = {Cat({A, B, C, A})};
  run.asOneRun = true;  // polyline count -1
  Record normal;
  normal.polylines = {Cat({A, B, C, A})};
  SetRecords(r, {run, normal});
  // This failure comes before the outputs are written, unlike an open chain, which fails with
  // points.
  Chained c = Chain(r, 0, 0, 0);
  EXPECT_EQ(c.hr, E_FAIL);
  EXPECT_EQ(c.pointCount, -1) << "no output";
  // The record has one polyline, so 0 is the only valid start.
  c = Chain(r, 0, 1, 3);
  EXPECT_EQ(c.hr, E_FAIL) << "start beyond the polylines";
  EXPECT_EQ(c.pointCount, -1);
  c = Chain(r, 0, 5, 0);
  EXPECT_EQ(c.hr, E_FAIL);
  EXPECT_EQ(r->GetNbContours(), 2) << "an index out of range leaves the records alone";
  c = Chain(r, 0, -1, 0);
  EXPECT_EQ(c.hr, E_FAIL);
  EXPECT_EQ(r->GetNbContours(), 2);
}

TEST_F(VisuTest, NoRecordsAndNoInterferences) {
  NUVISiSectionResult_var r = NewResult();
  const Chained c = Chain(r, 0, 0, 0);
  EXPECT_EQ(c.hr, E_FAIL);
  EXPECT_EQ(c.pointCount, -1);
  EXPECT_EQ(c.nextStart, -1);
  // Starting at 7 proves that the pick itself writes the 0 when there is nothing to search.
  int count = 7;
  double* pts = nullptr;
  const float p[3] = {0, 0, 0};
  r->PickContour(p, count, pts);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pts, nullptr);
}

TEST_F(VisuTest, ArraysChainAsRecordsDo) {
  NUVISiSectionResult_var r = NewResult();
  // C appears twice because each polyline lists its own end points. The counts 3 and 3 divide the
  // array.
  const Poly xyz = Cat({A, B, C, C, D, A});
  const int counts[2] = {3, 3};
  int pc = 0, next = -1, total = 0;
  double* pts = nullptr;
  EXPECT_EQ(r->ChainPolylineArrays(2, counts, 0, xyz.data(), 1, pc, pts, next, total), S_OK);
  EXPECT_EQ(pc, 5);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(total, 6);
  delete[] pts;
  // Four points close a triangle: enough for a record, not for the arrays.
  const Poly tri = Cat({A, B, C, A});
  const int one[1] = {4};
  // The call fails and still reports four points, so the returned array is freed after a failure
  // as well.
  EXPECT_EQ(r->ChainPolylineArrays(1, one, 0, tri.data(), 1, pc, pts, next, total), E_FAIL);
  EXPECT_EQ(pc, 4);
  delete[] pts;
  EXPECT_EQ(r->ChainPolylineArrays(0, one, 0, tri.data(), 1, pc, pts, next, total), E_FAIL);
  const int negative[1] = {-4};
  EXPECT_EQ(r->ChainPolylineArrays(1, negative, 0, tri.data(), 1, pc, pts, next, total), E_FAIL);
}

TEST_F(VisuTest, PickReturnsTheContourNearThePoint) {
  NUVISiSectionResult_var r = NewResult();
  Record empty;  // a product cut into points only: no coordinates
  empty.points = {1, 1, 1};
  Record left, right;
  left.polylines = Pieces(Square(0, 0, 10), 3, 1);
  right.polylines = Pieces(Square(20, 0, 10), 4, 2);
  SetRecords(r, {empty, left, right});
  int count = -1;
  double* pts = nullptr;
  // The right square spans x from 20 to 30, so this point lies 0.2 outside its edge and about 20
  // from the left square.
  const float near[3] = {30.2f, 5, 0};
  r->PickContour(near, count, pts);
  ASSERT_EQ(count, 5) << "the record without coordinates does not stop the search";
  double minX = 1e9;
  for (int i = 0; i < count; ++i) minX = std::min(minX, pts[3 * i]);
  // A smallest x of 20 identifies the right square; the left one would give 0.
  EXPECT_NEAR(minX, 20, 1e-12);
  EXPECT_NEAR(std::fabs(SignedArea(pts, count - 1)), 100, 1e-9);
  delete[] pts;

  count = -1;
  pts = nullptr;
  // With records present but none near enough, count keeps its -1. That differs from a result
  // without records, where it becomes 0.
  const float far[3] = {500, 500, 0};
  r->PickContour(far, count, pts);
  EXPECT_EQ(count, -1) << "no sphere holds the point: outputs untouched";
  EXPECT_EQ(r->GetNbContours(), 3);
}

// Picks score by distance, within a reach that follows the section's size.
TEST_F(VisuTest, PickTakesTheNearestContourWithinAReachScaledToTheSection) {
  // The large square ends at x = 2000 and the small one spans 2004 to 2014 in x and 500 to 510 in
  // y. The point (2001, 505) is 1 from the large and 3 from the small; (2005, 499) is 5 from the
  // large and 1 from the small. A point 5 away is still picked at this size, one 300 away is not.
  struct Case {
    const char* name;
    float point[3];
    double expectedMinX;  // NAN: nothing is picked
  };
  // A 2 m square and a 10 mm square 4 mm outside its right edge.
  const Case cases[] = {
      {"5 mm beside a 2 m edge", {2005.0f, 1000.0f, 0}, 0.0},
      {"near the large one, farther from the small one", {2001.0f, 505.0f, 0}, 0.0},
      {"nearest the small one", {2005.0f, 499.0f, 0}, 2004.0},
      {"beyond the reach", {2300.0f, 1000.0f, 0}, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NUVISiSectionResult_var r = NewResult();
    Record large, small;
    large.polylines = Pieces(Square(0, 0, 2000), 4, 3);
    small.polylines = Pieces(Square(2004, 500, 10), 2, 5);
    SetRecords(r, {large, small});
    int count = -1;
    double* pts = nullptr;
    r->PickContour(c.point, count, pts);
    // NAN compares unequal to everything, itself included, so this needs isnan.
    if (std::isnan(c.expectedMinX)) {
      EXPECT_EQ(count, -1);
      EXPECT_EQ(pts, nullptr);
      continue;
    }
    EXPECT_EQ(count, 5);
    double minX = 1e9;
    // The count check above does not stop the test, so a null array has to be guarded against
    // here.
    for (int i = 0; pts && i < count; ++i) minX = std::min(minX, pts[3 * i]);
    EXPECT_NEAR(minX, c.expectedMinX, 1e-9);
    delete[] pts;
  }
}

}  // namespace
}  // namespace nuv_visu_test
