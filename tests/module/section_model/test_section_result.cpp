// Section results through NUVISiSectionResult: attributes, fallbacks and contour records.
#include <cmath>
#include <memory>
#include <ostream>

#include "NUVISiInterference.h"
#include "NUVIZEBController.h"
#include "NUVSiLaSectionResult_SectionResult.h"
#include "section_fixture.h"

using namespace nuv_test;

namespace {

// Gives a result on a feature whose start-up the test picks, which is how results with missing
// keys or short lists are reached.
NUVISiSectionResult_var ResultFrom(const NUVISpecObject_var& f) {
  return NUVISiSectionResult_var(f.get());
}

// A record's arrays as the build step hands them over (new[]: the record takes them).
struct RecordArrays {
  // Flat coordinates, three numbers for each point, with the polylines one after the other.
  double* xyz;
  // The number of points in each polyline, which tells where one ends and the next begins in the
  // flat array.
  int* perPolyline;
  // Single points beside the polylines, also three numbers each; null when there are none.
  double* points;
};

// The lengths are not kept, so each caller passes them to SetContour itself. Ownership moves to
// the record only when SetContour succeeds; after a failure the test has to delete the arrays.
RecordArrays MakeArrays(std::initializer_list<double> xyz, std::initializer_list<int> counts,
                        std::initializer_list<double> points) {
  RecordArrays r{new double[xyz.size()], new int[counts.size()],
                 points.size() ? new double[points.size()] : nullptr};
  std::copy(xyz.begin(), xyz.end(), r.xyz);
  std::copy(counts.begin(), counts.end(), r.perPolyline);
  if (r.points) std::copy(points.begin(), points.end(), r.points);
  return r;
}

}  // namespace

struct VisuModeCase {
  bool set;
  int stored;
  int fillMode, fillStyle;  // as the editor splits the stored value
};

inline void PrintTo(const VisuModeCase& c, std::ostream* os) {
  *os << (c.set ? "stored " : "unreadable ") << c.stored;
}

class ResultVisuMode : public SectionTest, public testing::WithParamInterface<VisuModeCase> {};

// One stored number holds two settings: the ones digit is the fill mode and the tens digit the
// fill style. So 11 gives mode 1 and style 1, and 10 gives mode 0 and style 1.
TEST_P(ResultVisuMode, SplitsIntoFillModeAndStyle) {
  NUVISiSectionResult_var r =
      GetParam().set ? NewResult(nullptr) : ResultFrom(NewFeature("ResultNoKeys"));
  ASSERT_TRUE(r);
  if (GetParam().set) {
    EXPECT_EQ(r->SetResultVisuMode(GetParam().stored), S_OK);
  } else {
    EXPECT_EQ(r->SetResultVisuMode(GetParam().stored), E_FAIL);
  }
  const int v = r->GetResultVisuMode();
  EXPECT_EQ(v % 10, GetParam().fillMode);
  EXPECT_EQ(v / 10, GetParam().fillStyle);
}

// In the last case the write of 10 is refused, and the getter falls back to 1, which splits into
// mode 1 and style 0.
INSTANTIATE_TEST_SUITE_P(Stored, ResultVisuMode,
                         testing::Values(VisuModeCase{true, 11, 1, 1}, VisuModeCase{true, 10, 0, 1},
                                         VisuModeCase{true, 0, 0, 0},
                                         VisuModeCase{false, 10, 1, 0}));

// A result without its keys counts as frozen, and its array getters return null. Most setters
// report E_FAIL, but SetGridValues reports S_OK, so its return value does not prove that anything
// was stored.
TEST_F(SectionTest, UnreadableResultAttributesGiveTheirFallbacks) {
  NUVISiSectionResult_var r = ResultFrom(NewFeature("ResultNoKeys"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetFreezeMode(), 1);
  EXPECT_EQ(r->SetFreezeMode(0), E_FAIL);
  EXPECT_EQ(r->GetResultMode1(), 0);
  EXPECT_EQ(r->GetResultModes(), nullptr);
  EXPECT_EQ(r->GetGridValues(), nullptr);
  EXPECT_EQ(r->GetFatherPosition(), nullptr);
  EXPECT_FALSE(r->GetFather());
  const double grid[5] = {1, 1, 1, 50, 50};
  EXPECT_EQ(r->SetGridValues(grid), S_OK);  // reachable, the key is missing
  NUVRawCollint kinds;
  EXPECT_EQ(r->SetRepType(kinds), E_FAIL);
  EXPECT_EQ(r->SetInterfModifiedColor(kinds), E_FAIL);
  EXPECT_EQ(r->SetPartColorFor2DFill(kinds), E_FAIL);
  // A leftover entry goes in first, so that an empty list afterwards shows that the getter clears
  // its argument even when there is nothing to read.
  kinds.Append(7);
  EXPECT_EQ(r->GetRepType(kinds), S_OK);
  EXPECT_EQ(kinds.Size(), 0);
}

// A new result is made after each change of the setting, because the value is taken over at
// creation. A missing setting and 0 both give fill mode 1, while 2 gives mode 0.
TEST_F(SectionTest, FillModeFromTheSettingAtCreation) {
  EXPECT_EQ(NewResult(nullptr)->GetFillMode(), 1);  // no repository
  WriteSettings("SectioningRepository", "SectionFilled = 0\n");
  EXPECT_EQ(NewResult(nullptr)->GetFillMode(), 1);
  WriteSettings("SectioningRepository", "SectionFilled = 2\n");
  NUVISiSectionResult_var r = NewResult(nullptr);
  EXPECT_EQ(r->GetFillMode(), 0);
  EXPECT_EQ(r->GetFillStyle(), 0);
  r->SetFillStyle(1);
  // Read through a second handle, to show that the style belongs to the feature and not to the
  // handle that set it.
  EXPECT_EQ(NUVISiSectionResult_var(r->GetImpl())->GetFillStyle(), 1);
}

// The copy stops at the shorter of the two arrays. The source for the full list is exactly three
// ints, so a read beyond it would show, and the other source is longer than the two entries stored
// in the short list.
TEST_F(SectionTest, ResultModesNeverWritePastEitherArray) {
  NUVISiSectionResult_var full = NewResult(nullptr);
  NUVISiSectionResult_var shortList = ResultFrom(NewFeature("ResultModes2"));
  UpdateCounter updates(shortList);
  auto five = std::make_unique<int[]>(5);
  for (int i = 0; i < 5; ++i) five[size_t(i)] = 10 + i;
  auto three = std::make_unique<int[]>(3);
  for (int i = 0; i < 3; ++i) three[size_t(i)] = 20 + i;
  full->SetResultModes(three.get(), 0);
  std::unique_ptr<int[]> m(full->GetResultModes());
  EXPECT_EQ(std::vector<int>(m.get(), m.get() + 3), (std::vector<int>{20, 21, 22}));

  shortList->SetResultModes(five.get(), 0);
  shortList->SetResultMode3(5, 0);
  m.reset(shortList->GetResultModes());
  // Two values fit, and the getter pads the third with 0. SetResultMode3 finds no third entry to
  // write, so its 5 is dropped.
  EXPECT_EQ(std::vector<int>(m.get(), m.get() + 3), (std::vector<int>{10, 11, 0}));
  EXPECT_EQ(shortList->GetResultMode3(), 0);
  EXPECT_EQ(updates.count, 0);
  // Null writes nothing, but the flag of 1 still causes an update, just as a rejected plane height
  // is still announced.
  shortList->SetResultModes(nullptr, 1);
  EXPECT_EQ(updates.count, 1);
}

// The grid is always read as five values. A shorter stored list keeps its length when written and
// is padded with zeros when read: of 0.5 to 4.5 only 0.5 and 1.5 are stored in a list of two.
TEST_F(SectionTest, GridValuesKeepTheirLength) {
  NUVISiSectionResult_var r = NewResult(nullptr);
  auto values = std::make_unique<double[]>(5);
  for (int i = 0; i < 5; ++i) values[size_t(i)] = i + 0.5;
  EXPECT_EQ(r->SetGridValues(values.get()), S_OK);
  std::unique_ptr<double[]> g(r->GetGridValues());
  EXPECT_EQ(std::vector<double>(g.get(), g.get() + 5),
            (std::vector<double>{0.5, 1.5, 2.5, 3.5, 4.5}));
  EXPECT_EQ(r->SetGridValues(nullptr), S_OK);

  NUVISiSectionResult_var shortList = ResultFrom(NewFeature("ResultModes2"));
  shortList->SetGridValues(values.get());
  NUVRawColldouble stored;
  Attr(shortList)->GetDoubleList(Keys::GetKeySECTION_RESULTGridValues(), stored);
  EXPECT_EQ(stored.Values(), (std::vector<double>{0.5, 1.5}));
  g.reset(shortList->GetGridValues());
  EXPECT_EQ(std::vector<double>(g.get(), g.get() + 5),
            (std::vector<double>{0.5, 1.5, 0.0, 0.0, 0.0}));
}

TEST_F(SectionTest, FatherPositionIsNormalisedOrNull) {
  NUVISiSectionResult_var r = NewResult(nullptr);
  EXPECT_EQ(r->GetFatherPosition(), nullptr);  // the start-up list is empty
  // Eleven values are no valid position, and the answer is null. This differs from the plane's own
  // GetPosition, which gives the default axis for a wrong length.
  NUVRawColldouble eleven(std::vector<double>(11, 1.0).data(), 11);
  Attr(r)->SetDoubleList(Keys::GetKeySECTION_RESULTSectionResultFatherPos(), eleven);
  EXPECT_EQ(r->GetFatherPosition(), nullptr);
  NUVMathAxis stored(NUVMathPoint(4, 5, 6), NUVMathVector(0, 0, 0), NUVMathVector(0, 0, 2),
                     NUVMathVector(0, 1, 0));
  r->SetFatherPosition(stored);
  std::unique_ptr<NUVMathAxis> a(r->GetFatherPosition());
  ASSERT_NE(a, nullptr);
  // The zero first direction is replaced by the x axis, and {0,0,2} is scaled to unit length, as
  // for a plane position.
  EXPECT_TRUE(a->GetFirstDirection().IsEqual(NUVMathVector(1, 0, 0)));
  EXPECT_TRUE(a->GetSecondDirection().IsEqual(NUVMathVector(0, 0, 1)));
  EXPECT_TRUE(a->GetOrigin().IsEqual(NUVMathPoint(4, 5, 6)));
}

// AddObject refuses a duplicate, but AddObjects does not check for one, so the list goes from one
// entry to three. Each call sends at most one event, however many objects it carries.
TEST_F(SectionTest, AttachedObjectsAndTheirEvents) {
  NUVISiSectionResult_var r = NewResult(nullptr);
  NUVISpecObject_var marker = NewFeature("OtherT");
  NUVISpecObject_var measure = NewFeature("MeasureT");
  EventRecorder events;
  r->AddObject(NUVBaseUnknown_var(marker.get()), 1);
  r->AddObject(NUVBaseUnknown_var(marker.get()), 1);
  NUVListValNUVBaseUnknown_var list;
  Attr(r)->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), list);
  EXPECT_EQ(list.Size(), 1);
  // The second call added nothing and was still announced: the event follows the flag, not the
  // change.
  EXPECT_EQ(events.Count("NUVModify", r), 2);

  NUVListValNUVISpecObject_var twice;
  twice.Append(measure);
  twice.Append(measure);
  r->AddObjects(twice, 1);
  Attr(r)->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), list);
  EXPECT_EQ(list.Size(), 3);
  EXPECT_EQ(events.Count("NUVModify", r), 3);

  // Removes every occurrence: both entries of the measure go in one call, taking the list from
  // three to one. With the flag at 0 no event is sent.
  r->RemoveObject(NUVBaseUnknown_var(measure.get()), 0);
  Attr(r)->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), list);
  EXPECT_EQ(list.Size(), 1);
  EXPECT_EQ(events.Count("NUVModify", r), 3);

  // None of them is an interference.
  NUVISiInterference_var none;
  EXPECT_EQ(r->GetInterference(1, none), E_FAIL);
  EXPECT_EQ(r->GetInterference(0, none), E_FAIL);
  EXPECT_EQ(r->GetNbInterferences(), 0);
  NUVListValNUVISpecObject_var interferences;
  // Starts at -1, so that the 0 below must have been written by the call.
  int count = -1;
  EXPECT_EQ(r->GetInterferences(interferences, count), S_OK);
  EXPECT_EQ(count, 0);
}

// A record takes over the arrays given to it and frees them when it is refilled, cleared, replaced
// by a new allocation or destroyed with the result. GetContour lends the same pointers, so a
// caller must not delete them or use them after any of these.
TEST_F(SectionTest, RecordsOwnTheirArrays) {
  NUVISiSectionResult_var r = NewResult(nullptr);
  EXPECT_EQ(r->AllocateContours(0), E_FAIL);
  EXPECT_EQ(r->GetNbContours(), 0);
  EXPECT_EQ(r->HasContours(), 0);
  ASSERT_EQ(r->AllocateContours(3), S_OK);
  EXPECT_EQ(r->GetNbContours(), 3);

  auto a = MakeArrays({0, 0, 0, 1, 0, 0, 1, 1, 0}, {3}, {5, 5, 5});
  // The counts use different units: 9 is the number of coordinates, so three points, while the 1
  // after the polyline array counts polylines and the last 1 counts single points.
  EXPECT_EQ(r->SetContour(1, 7, nullptr, a.xyz, 9, a.perPolyline, 1, 10, 20, 30, 2, a.points, 1),
            S_OK);
  // Refilling a record frees what it held.
  auto b = MakeArrays({2, 2, 2}, {1}, {});
  EXPECT_EQ(r->SetContour(1, 8, nullptr, b.xyz, 3, b.perPolyline, 1, 1, 2, 3, 0, nullptr, 0), S_OK);

  // Out of range: nothing stored, the caller keeps its arrays.
  for (int index : {-1, 3, 1000}) {
    auto c = MakeArrays({9, 9, 9}, {1}, {});
    EXPECT_EQ(r->SetContour(index, 1, nullptr, c.xyz, 3, c.perPolyline, 1, 0, 0, 0, 0, nullptr, 0),
              E_FAIL);
    delete[] c.xyz;
    delete[] c.perPolyline;
    int id = 0, n = 0, pc = 0, rr = 0, g = 0, bl = 0, kind = 0, points = 0;
    // A non-null value that is never followed. It only has to be overwritten, which shows that a
    // failed GetContour resets the path.
    NUVRepPath* path = reinterpret_cast<NUVRepPath*>(&id);
    double *xyz = nullptr, *pts = nullptr;
    int* per = nullptr;
    EXPECT_EQ(r->GetContour(index, id, path, xyz, n, per, pc, rr, g, bl, kind, points, pts),
              E_FAIL);
    EXPECT_EQ(path, nullptr);
  }

  int id = 0, n = 0, pc = 0, rr = 0, g = 0, bl = 0, kind = 0, points = 0;
  NUVRepPath* path = nullptr;
  double *xyz = nullptr, *pts = nullptr;
  int* per = nullptr;
  ASSERT_EQ(r->GetContour(1, id, path, xyz, n, per, pc, rr, g, bl, kind, points, pts), S_OK);
  EXPECT_EQ(id, 8);
  EXPECT_EQ(xyz, b.xyz);  // not copied
  EXPECT_EQ(n, 3);
  EXPECT_EQ(rr, 1);
  ASSERT_EQ(r->GetContour(0, id, path, xyz, n, per, pc, rr, g, bl, kind, points, pts), S_OK);
  // A record that was allocated but never filled has the id -2 and no arrays, so readers must
  // expect null here although the call succeeds.
  EXPECT_EQ(id, -2);
  EXPECT_EQ(xyz, nullptr);

  // While records exist the section is not stored as interferences.
  NUVListValNUVISpecObject_var list;
  int count = 0;
  EXPECT_EQ(r->GetInterferences(list, count), E_FAIL);
  // The count is set even though the call fails: it gives the number of records, and the list is
  // not to be used.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(r->GetNbInterferences(), 3);

  // A new allocation releases the old records; the result's end releases the rest (the
  // sanitizer checks both).
  auto d = MakeArrays({1, 2, 3, 4, 5, 6}, {2}, {1, 1, 1, 2, 2, 2});
  ASSERT_EQ(r->AllocateContours(1), S_OK);
  r->SetContour(0, -2, nullptr, d.xyz, 6, d.perPolyline, 1, 0, 0, 0, 0, d.points, 2);
  EXPECT_EQ(r->ClearContours(), S_OK);
  EXPECT_EQ(r->GetNbContours(), 0);
  auto e = MakeArrays({1, 2, 3}, {1}, {});
  r->AllocateContours(2);
  // Record 0 stays unfilled, so the clean-up at the end of the result also meets a record without
  // arrays.
  r->SetContour(1, 3, nullptr, e.xyz, 3, e.perPolyline, 1, 0, 0, 0, 0, nullptr, 0);
}

TEST_F(SectionTest, BoundingBoxOfTheRecords) {
  NUVISiSectionResult_var r = NewResult(nullptr);
  NUVMathPoint lo, hi;
  r->ComputeContoursBoundingBox();  // no array: the box stays as it was
  r->GetBoundingBox(lo, hi);
  // The start box is inside out, with the low corner at 1e30 and the high one at -1e30, so that
  // the first point replaces both. A caller can tell an empty box by low being greater than high.
  EXPECT_EQ(lo.x, 1e30);  // no interference either: the start box
  EXPECT_EQ(hi.x, -1e30);

  r->AllocateContours(2);
  auto a = MakeArrays({-1, 2, 3, 4, -5, 6}, {2}, {10, 0, 0});
  r->SetContour(0, 1, nullptr, a.xyz, 6, a.perPolyline, 1, 0, 0, 0, 0, a.points, 1);
  r->ComputeContoursBoundingBox();
  r->GetBoundingBox(lo, hi);
  // The box covers polylines and single points alike. The x values -1, 4 and 10 give -1 to 10, y
  // runs from -5 to 2, and z from 0, which comes from the single point, to 6. Record 1 is unfilled
  // and skipped.
  EXPECT_TRUE(lo.IsEqual(NUVMathPoint(-1, -5, 0)));
  EXPECT_TRUE(hi.IsEqual(NUVMathPoint(10, 2, 6)));

  // The cache answers while records exist, whatever changed since.
  auto b = MakeArrays({100, 100, 100}, {1}, {});
  r->SetContour(1, 1, nullptr, b.xyz, 3, b.perPolyline, 1, 0, 0, 0, 0, nullptr, 0);
  r->GetBoundingBox(lo, hi);
  EXPECT_EQ(hi.x, 10.0);

  // Every record skipped: the start box.
  r->AllocateContours(1);
  r->ComputeContoursBoundingBox();
  r->GetBoundingBox(lo, hi);
  EXPECT_EQ(lo.z, 1e30);
  EXPECT_EQ(hi.z, -1e30);
}

// Sizes come first and positions second, in the setter as in the getter. Both are int lists of the
// same length, so a swap would not be caught by the compiler.
TEST_F(SectionTest, ViewerPositionListsInTheirOrder) {
  NUVISiSectionResult_var r = NewResult(nullptr);
  NUVRawCollint dims, pos;
  r->GetViewerPosition(dims, pos);
  EXPECT_EQ(dims.Values(), (std::vector<int>{200, 200}));
  EXPECT_EQ(pos.Values(), (std::vector<int>{0, 0}));
  NUVRawCollint d2, p2;
  d2.Append(640), d2.Append(480), p2.Append(10), p2.Append(20);
  r->SetViewerPosition(d2, p2);
  r->GetViewerPosition(dims, pos);
  EXPECT_EQ(dims.Values(), (std::vector<int>{640, 480}));
  EXPECT_EQ(pos.Values(), (std::vector<int>{10, 20}));
  NUVRawCollint colour;
  colour.Append(1), colour.Append(2), colour.Append(3);
  EXPECT_EQ(r->SetInterfModifiedColor(colour), S_OK);
  NUVRawCollint got;
  // The leftover 99 must be gone afterwards: the getter replaces the contents and does not append.
  got.Append(99);
  r->GetInterfModifiedColor(got);
  EXPECT_EQ(got.Values(), colour.Values());
}

TEST_F(SectionTest, FatherLinkAndFreezeRedeclaresThePlane) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var r = NewResult(plane);
  EXPECT_TRUE(NUVIsSameObject(r->GetFather(), plane));
  NUVIZEBController_var controller(static_cast<NUVBaseUnknown*>(doc_));
  ASSERT_TRUE(controller);
  // Not declared at first, so the flags read below must come from SetFreezeMode.
  EXPECT_FALSE(controller->IsDeclared(r));
  EXPECT_EQ(r->SetFreezeMode(1), S_OK);
  EXPECT_EQ(r->GetFreezeMode(), 1);
  EXPECT_EQ(controller->GetDeclarationFlags(r), 0x4FD);
  r->SetFather(nullptr);
  EXPECT_FALSE(r->GetFather());
  // A father that is no plane reads as none.
  Attr(r)->SetLink(Keys::GetKeySECTION_RESULTFather(), NewFeature("OtherT")->GetImpl());
  EXPECT_FALSE(r->GetFather());
}

struct SphereCase {
  // Double precision, while centre and radius are floats, so the check mixes both.
  std::vector<double> point;
  float radius;
  int inside;
};

inline void PrintTo(const SphereCase& c, std::ostream* os) {
  *os << c.point[0] << "," << c.point[1] << "," << c.point[2];
}

class PointInSphere : public SectionTest, public testing::WithParamInterface<SphereCase> {};

TEST_P(PointInSphere, UsesTheFloatTolerances) {
  NUVISiSectionResult_var r = NewResult(nullptr);
  const float centre[3] = {0, 0, 0};
  EXPECT_EQ(r->IsPointInSphere(GetParam().point.data(), centre, GetParam().radius),
            GetParam().inside);
}

// For {0.8,0.8,0} each coordinate is below the radius, but the distance is about 1.13, so a test
// of single coordinates would wrongly accept it. {0.5,0.5,0.5} lies at about 0.87 and is inside.
INSTANTIATE_TEST_SUITE_P(Points, PointInSphere,
                         testing::Values(SphereCase{{0.9999, 0, 0}, 1.0f, 1},
                                         SphereCase{{0.8, 0.8, 0}, 1.0f, 0},
                                         SphereCase{{0, 0, 1.5}, 1.0f, 0},
                                         SphereCase{{0.5, 0.5, 0.5}, 1.0f, 1}));

TEST_F(SectionTest, PointEqualityIsStrictlyBelowOneMicron) {
  NUVISiSectionResult_var r = NewResult(nullptr);
  const double p[3] = {0, 0, 0}, near[3] = {0.0009, 0, -0.0009}, far[3] = {0, 0.001, 0};
  EXPECT_EQ(r->ArePointsEqual(p, near), 1);
  EXPECT_EQ(r->ArePointsEqual(p, far), 0);
  const double u[3] = {1, 2, 3}, v[3] = {-1, 0.5, 2};
  // -1 + 1 + 6 = 6. All terms are exact in binary, so no tolerance is needed.
  EXPECT_EQ(r->DotProduct(u, v), 6.0);
}
