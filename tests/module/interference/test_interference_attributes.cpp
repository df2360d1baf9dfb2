// Attribute layouts that the factory and the interference operations write, and what the
// readers give back from them.
#include <memory>
#include <numeric>

#include "NUVClashServices.h"
#include "NUVOsmSUHandler.h"
#include "NUVPathElement.h"
#include "NUVSpecCatalog.h"
#include "interference_fixture.h"

namespace nuv_itest {
namespace {

// Ramp(6) is 1 to 6 and Ramp(9, 100) is 100 to 108, so a value read from the wrong place shows
// which one it is.
std::vector<double> Ramp(int n, double from = 1.0) {
  std::vector<double> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), from);
  return v;
}

std::vector<double> Cat(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

using InterferenceAttributes = InterferenceTest;

TEST_F(InterferenceAttributes, FactoryLayouts) {
  // value0 is the value of the single entry; nbPt and infos are the whole lists expected in
  // InterfNbPt and InterfInfos.
  struct Case {
    const char* name;
    std::vector<int> ppp;
    int polylineCount;
    int value0;
    std::vector<int> nbPt, infos;
  };
  // With one entry, InterfNbPt holds each polyline's count with a minus sign, a point set's count
  // without it, and a closing 0. InterfInfos is compact here: colour, 1, n = 1, type 7, the
  // entry's flag, its value and the state, so 7 + 2 * n = 9 integers.
  const std::vector<Case> cases = {
      {"two polylines of 5 and 4 points",
       {5, 4},
       2,
       0,
       {-5, -4, 0},
       {10, 20, 30, 1, 1, 7, 7, 0, 0}},
      {"a point set of 9 points", {9}, -1, 0, {9, 0}, {10, 20, 30, 1, 1, 7, 7, 0, 0}},
      {"a first value that is not 0 stores no colour",
       {5, 4},
       2,
       5,
       {-5, -4, 0},
       {0, 0, 0, 1, 1, 7, 7, 5, 0}},
  };
  for (const Case& c : cases) {
    std::vector<double> coords = Ramp(27);
    std::vector<int> ppp = c.ppp;
    // 27 counts doubles: 9 points, which 5 + 4 and the single 9 both use up.
    int value = c.value0, counts = 27, pc = c.polylineCount;
    double* cs[1] = {coords.data()};
    int* ps[1] = {ppp.data()};
    NUVISpecObject_var f =
        Factory()->CreateInterference("", 7, nullptr, nullptr, 1, &value, cs, &counts, ps, &pc,
                                      nullptr, nullptr, nullptr, 10, 20, 30, nullptr);
    ASSERT_TRUE(f) << c.name;
    // Two leading -1, the number of coordinates, the coordinates, then 0 for no second points and
    // 0 for no distance data.
    EXPECT_EQ(Doubles(f, Keys::GetKeyINTERFERENCEInterfCoord()),
              Cat({{-1, -1, 27}, Ramp(27), {0, 0}}))
        << c.name;
    EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfNbPt()), c.nbPt) << c.name;
    EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfInfos()), c.infos) << c.name;
    EXPECT_EQ(Interf(f)->GetVersion(), 1400) << c.name;
    EXPECT_TRUE(NUVIsSameObject(Interf(f)->GetFather().get(), result_.get())) << c.name;
  }

  // No entries: 8 integers, no colour, the first value as the whole value; distance data after
  // the empty blocks; no "InterfNbPt".
  double distance[7] = {5, 0, 0, 0, 0, 3, 0};
  int whole = 4;
  NUVISpecObject_var d = Factory()->CreateInterferenceFromProducts(
      "Distance", 9, nullptr, nullptr, 0, &whole, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, distance, 1, 2, 3, nullptr);
  ASSERT_TRUE(d);
  // The full layout with n = 0: the flags and entry values drop out and leave colour, 0, n, type
  // 9, whole value 4 and state. The colour 1, 2, 3 is not stored as the value is not 0.
  EXPECT_EQ(Ints(d, Keys::GetKeyINTERFERENCEInterfInfos()),
            (std::vector<int>{0, 0, 0, 0, 0, 9, 4, 0}));
  // Zero coordinates and zero second points, then the count 7 and the seven distance values.
  EXPECT_EQ(Doubles(d, Keys::GetKeyINTERFERENCEInterfCoord()),
            (std::vector<double>{-1, -1, 0, 0, 7, 5, 0, 0, 0, 0, 3, 0}));
  EXPECT_TRUE(Ints(d, Keys::GetKeyINTERFERENCEInterfNbPt()).empty());
  EXPECT_EQ(Interf(d)->GetState(), 0);
  EXPECT_EQ(Interf(d)->GetEntryValue(-1), 4);
  EXPECT_EQ(NUVISpecObject_var(d)->GetName(), NUVUnicodeString("Distance"));
}

TEST_F(InterferenceAttributes, CountsThatDoNotFitTheCoordinatesAreRefused) {
  // 10 points announced, 6 coordinates held: the factory must not read past the caller's array.
  const int before = int(Interferences().size());
  NUVISpecObject_var f = MakeSection(1, Ramp(6), {10}, 1);
  EXPECT_FALSE(f);
  NUVListValNUVBaseUnknown_var members;
  doc_->FindContainer("contsectionplane")->ListMembers(members, "NUVISiInterference");
  EXPECT_EQ(members.Size(), 0) << "no half-made interference stays in the container";
  EXPECT_EQ(int(Interferences().size()), before);
  // -2 + 4 gives 2 points, which is just what six coordinates hold, so a check of the sum alone
  // would let this through; a negative count is refused by itself.
  EXPECT_FALSE(MakeSection(1, Ramp(6), {-2, 4}, 2));
}

TEST_F(InterferenceAttributes, StatePositionFollowsTheLayout) {
  NUVISpecObject_var f = MakeSection(7, Ramp(12), {4}, 1);
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f);
  EXPECT_EQ(i->SetState(13), S_OK);
  // One entry in the compact layout puts the state at 7 + 2 * 1 = 9, index 8.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfInfos())[8], 13);  // position 9
  EXPECT_EQ(i->GetState(), 13);

  // Filled again with surfaces: the full layout of 10 integers; the colour stays.
  std::vector<double> pts = Ramp(9);
  double* coords[1] = {pts.data()};
  // Here count is in points, 3 for nine doubles, unlike the factory's count of coordinates.
  int count = 3;
  int* counts[1] = {&count};
  int values[1] = {6};
  ASSERT_EQ(i->InitFromSurfaces(8, 1, nullptr, nullptr, values, coords, counts, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, 8),
            S_OK);
  // The 0 in fourth place marks the full layout, which has a whole value between flags and entry
  // values. It takes 8 + 2 * n = 10 integers and moves the state from position 9 to 10.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfInfos()),
            (std::vector<int>{10, 20, 30, 0, 1, 8, 8, 0, 6, 0}));
  EXPECT_EQ(i->GetState(), 0);  // no surface stored: the state argument is not written
  EXPECT_EQ(i->GetStateCode(), 0);
  // Seven integers are too few for n = 1 in the full layout, which needs 10, so there is no state
  // position to read or write.
  SetInts(f, Keys::GetKeyINTERFERENCEInterfInfos(), {1, 2, 3, 0, 1, 8, 8});
  EXPECT_EQ(i->GetState(), -1);
  EXPECT_EQ(i->GetStateCode(), -10);
  EXPECT_EQ(i->SetState(3), E_FAIL);
}

TEST_F(InterferenceAttributes, EntryFlagsKeepTheTypeWhileSomethingIsFlagged) {
  int values[3] = {0, 0, 0};
  NUVISpecObject_var f = Factory()->CreateInterferenceFromProducts(
      "", 5, nullptr, nullptr, 3, values, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, 1, 2, 3, nullptr);
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f);
  // Compact with n = 3: colour, 1, n, type 5, flags 5, 5, 5, values 0, 0, 0 and state, 13
  // integers.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfInfos()),
            (std::vector<int>{1, 2, 3, 1, 3, 5, 5, 5, 5, 0, 0, 0, 0}));
  auto position6 = [&] { return Ints(f, Keys::GetKeyINTERFERENCEInterfInfos())[5]; };
  EXPECT_EQ(i->SetEntryFlag(1, 0), S_OK);
  EXPECT_EQ(position6(), 5) << "the type stays while entries 0 and 2 are flagged";
  EXPECT_EQ(i->SetEntryFlag(0, 0), S_OK);
  EXPECT_EQ(i->SetEntryFlag(2, 0), S_FALSE) << "the type gives way, and the caller is told";
  EXPECT_EQ(position6(), 0);
  // A flag of -1 also counts as flagged; the old type 5 is gone, so position 6 becomes 1.
  EXPECT_EQ(i->SetEntryFlag(1, -1), S_OK);
  EXPECT_EQ(position6(), 1);
  EXPECT_EQ(i->SetEntryFlag(3, 9), S_OK);  // k = n: nothing written
  EXPECT_EQ(i->GetEntryFlag(3), 0);
  EXPECT_EQ(i->GetEntryFlag(1), -1);
  // The block is n + 1 integers: position 6 first, then one flag per entry. It is written as
  // given, so type 0 beside set flags is kept.
  const int block[4] = {0, 1, 1, 1};
  EXPECT_EQ(i->SetEntryFlagBlock(block), S_OK);
  std::unique_ptr<int[]> flags(i->GetEntryFlags());
  EXPECT_EQ(std::vector<int>(flags.get(), flags.get() + 4), (std::vector<int>{0, 1, 1, 1}));
  const int two[2] = {1, 1};
  EXPECT_EQ(i->SetEntryFlags(2, two), E_FAIL);
  const int three[3] = {0, 0, 0};
  EXPECT_EQ(i->SetEntryFlags(3, three), S_OK);
  EXPECT_EQ(position6(), 0);
  // Compact layout: the whole value is entry 0's.
  EXPECT_EQ(i->SetEntryValue(11, -1), S_OK);
  EXPECT_EQ(i->GetEntryValue(0), 11);
  EXPECT_EQ(i->SetEntryValue(12, 2), S_OK);
  EXPECT_EQ(i->GetEntryValue(2), 12);
  // Entry 3 is past the last one, 2: the call succeeds, stores nothing, and reading it gives 0.
  EXPECT_EQ(i->SetEntryValue(13, 3), S_OK);
  EXPECT_EQ(i->GetEntryValue(3), 0);
  EXPECT_EQ(i->GetNbEntries(), 3);
}

TEST_F(InterferenceAttributes, DistanceDataAppendedThenOverwritten) {
  NUVISpecObject_var f = MakeSection(2, Ramp(6), {2}, 1);
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f);
  EXPECT_EQ(i->GetDistance(), nullptr);
  const double d[7] = {5, 1, 1, 1, 1, 4, 1};  // points 3 apart
  ASSERT_EQ(i->SetDistanceData(d), S_OK);
  // The closing 0 of the list turns into the count 7, followed by the data.
  EXPECT_EQ(Doubles(f, Keys::GetKeyINTERFERENCEInterfCoord()),
            Cat({{-1, -1, 6}, Ramp(6), {0, 7}, {5, 1, 1, 1, 1, 4, 1}}));
  std::unique_ptr<double[]> g(i->GetDistance());
  ASSERT_NE(g, nullptr);
  // GetDistance works the distance out from the two points (1, 1, 1) and (1, 4, 1), 4 - 1 = 3, and
  // puts it in place of the stored 5.
  EXPECT_DOUBLE_EQ(g[0], 3.0);
  EXPECT_EQ(g[4], 1.0);
  const double e[7] = {8, 0, 0, 0, 0, 0, 2};
  ASSERT_EQ(i->SetDistanceData(e), S_OK);
  // 3 leading values, 6 coordinates, the second points' 0, the count 7 and 7 values make 18, so
  // the second call replaced the block instead of adding one.
  EXPECT_EQ(Doubles(f, Keys::GetKeyINTERFERENCEInterfCoord()).size(), 6u + 12u);
  std::unique_ptr<double[]> raw(i->GetDistanceData());
  EXPECT_EQ(raw[0], 8.0);
  EXPECT_EQ(raw[6], 2.0);
  // With a whole value of 1 the distance comes back negative: the points (0, 0, 0) and (0, 0, 2)
  // give -2.
  i->SetEntryValue(1, -1);
  std::unique_ptr<double[]> neg(i->GetDistance());
  EXPECT_DOUBLE_EQ(neg[0], -2.0);
  EXPECT_EQ(i->SetDistanceData(nullptr), E_FAIL);
}

TEST_F(InterferenceAttributes, FatherLinkAndIndex) {
  NUVISpecObject_var f = MakeSection(2, Ramp(6), {2}, 1);
  NUVISiInterference_var i = Interf(f);
  EXPECT_EQ(i->GetFatherIndex(), 0);
  EXPECT_EQ(i->SetFatherIndex(4), S_OK);
  EXPECT_EQ(i->GetFatherIndex(), 4);
  EXPECT_EQ(i->SetFather(nullptr), S_OK);
  EXPECT_FALSE(i->GetFather());
  EXPECT_EQ(i->SetFather(result_), S_OK);
  EXPECT_TRUE(i->GetFather());
}

TEST_F(InterferenceAttributes, SeparatePointsAndTheirRunningTotals) {
  NUVISpecObject_var f = MakeSection(2, Ramp(6), {2}, 1);
  NUVISiInterference_var i = Interf(f);
  std::vector<double> a = Ramp(6), b = Ramp(9, 100);
  double* sets[2] = {a.data(), b.data()};
  int counts[2] = {2, 3};
  ASSERT_EQ(i->SetPoints(2, sets, counts), S_OK);
  // The first integer is the number of doubles, 15; after it come running totals in points: 2,
  // then 2 + 3 = 5. Entry k thus lies between the total before it and its own, which for entry 1
  // is points 2 to 4, doubles 6 to 14.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfNbPoint()), (std::vector<int>{15, 2, 5}));
  double* p = nullptr;
  int n = 0;
  ASSERT_EQ(i->GetPoints(p, n, 1), S_OK);
  EXPECT_EQ(std::vector<double>(p, p + n), b);
  delete[] p;
  // -1 gives the points of all entries as one array, which the caller deletes.
  ASSERT_EQ(i->GetPoints(p, n, -1), S_OK);
  EXPECT_EQ(n, 15);
  delete[] p;
  EXPECT_EQ(i->GetPoints(p, n, -2), E_FAIL);

  // Entries of 3, 0 and 2 points; then an entry whose count comes without its points counts as
  // empty, so the totals still describe the points stored.
  std::vector<double> c = Ramp(15);
  double* three[3] = {c.data(), c.data(), c.data() + 9};
  int threeCounts[3] = {3, 0, 2};
  ASSERT_EQ(i->SetPoints(3, three, threeCounts), S_OK);
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfNbPoint()), (std::vector<int>{15, 3, 3, 5}));
  ASSERT_EQ(i->GetPoints(p, n, 1), S_OK);
  EXPECT_EQ(p, nullptr);
  // Entry 1 announces 4 points with a null pointer. Counted as such, the totals would be 3, 7, 9
  // and entry 2 would be looked up behind the stored 15 doubles.
  double* gap[3] = {c.data(), nullptr, c.data() + 9};
  int gapCounts[3] = {3, 4, 2};
  ASSERT_EQ(i->SetPoints(3, gap, gapCounts), S_OK);
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfNbPoint()), (std::vector<int>{15, 3, 3, 5}));
  EXPECT_EQ(Doubles(f, Keys::GetKeyINTERFERENCEInterfCoordPoint()).size(), 15u);
  ASSERT_EQ(i->GetPoints(p, n, 2), S_OK);
  EXPECT_EQ(std::vector<double>(p, p + n), std::vector<double>(c.begin() + 9, c.end()));
  delete[] p;
  // No entries or no array of sets is an error, not a way to clear the points.
  EXPECT_EQ(i->SetPoints(0, gap, gapCounts), E_FAIL);
  EXPECT_EQ(i->SetPoints(1, nullptr, gapCounts), E_FAIL);
}

TEST_F(InterferenceAttributes, FillFromPointsKeepsTotalsAndColour) {
  NUVISpecObject_var f = MakeSection(2, Ramp(6), {2}, 1, 7, 8, 9);
  NUVISiInterference_var i = Interf(f);
  std::vector<double> a = Ramp(6), b = Ramp(3, 50), s = Ramp(3, 90);
  // cMissing is the count of an entry whose coordinates are null, so its 5 must not enter the
  // totals.
  int c0 = 2, c1 = 1, cMissing = 5;
  double* first[3] = {a.data(), nullptr, b.data()};
  int* counts[3] = {&c0, &cMissing, &c1};
  double* second[3] = {s.data(), nullptr, nullptr};
  int secondCounts[3] = {1, 0, 0};
  int values[3] = {4, 5, 6};
  ASSERT_EQ(i->InitFromPoints(3, 3, nullptr, nullptr, values, first, nullptr, counts, nullptr,
                              second, secondCounts, nullptr),
            S_OK);
  // Two runs of three totals: first points 2, 2 + 0, 2 + 1, then second points 1, 1, 1. An entry's
  // points are those between two neighbouring totals, so equal totals mean none.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfNbPt()), (std::vector<int>{2, 2, 3, 1, 1, 1}));
  EXPECT_EQ(Doubles(f, Keys::GetKeyINTERFERENCEInterfCoord()),
            Cat({{-1, -1, 9}, a, b, {3}, s, {0}}));
  // Full layout with n = 3, 8 + 2 * 3 = 14 integers: colour kept from creation, 0, n, type 3,
  // three flags, whole value 0, values 4, 5, 6 and state 12.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfInfos()),
            (std::vector<int>{7, 8, 9, 0, 3, 3, 3, 3, 3, 0, 4, 5, 6, 12}));
  double* p = nullptr;
  int n = 0, *pc = nullptr, cc = 0;
  i->GetContours(p, n, pc, cc, 2);
  EXPECT_EQ(std::vector<double>(p, p + n), b);
  EXPECT_EQ(cc, -1);
  delete[] p;
  delete[] pc;
  i->GetContours(p, n, pc, cc, 1);
  EXPECT_EQ(p, nullptr) << "the entry without points";
  // Entry points are the second points of an entry; only entry 0 was given one.
  i->GetEntryPoints(p, n, 0);
  EXPECT_EQ(std::vector<double>(p, p + n), s);
  delete[] p;
  i->GetEntryPoints(p, n, 2);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(i->InitFromPoints(3, 0, nullptr, nullptr, values, first, nullptr, counts, nullptr,
                              second, secondCounts, nullptr),
            E_FAIL);
}

// An interference of an older start-up without the separate point lists.
TEST_F(InterferenceAttributes, SeparatePointsWithoutTheirAttributesAreRefused) {
  // The static loads the text once per process, however often the test body runs. This start-up
  // has no InterfNbPoint or InterfCoordPoint, the two lists SetPoints writes.
  static const bool loaded = SUCCEEDED(NUVSpecCatalog::LoadText("NUVOrvOldInterf.feat", R"(
startup INTERFERENCE
  link Father
  int[] InterfInfos
  double[] InterfCoord
  int[] InterfNbPt
end
)"));
  ASSERT_TRUE(loaded);
  NUVISpecObject_var f;
  ASSERT_EQ(NUVOsmSUHandler("INTERFERENCE", "", "NUVOrvOldInterf.feat")
                .Instanciate(f, doc_->FindContainer("contsectionplane"), "old"),
            S_OK);
  NUVISiInterference_var i = Interf(f);
  ASSERT_TRUE(i);
  std::vector<double> a = Ramp(6);
  double* sets[1] = {a.data()};
  int counts[1] = {2};
  EXPECT_EQ(i->SetPoints(1, sets, counts), E_FAIL);
  double* p = nullptr;
  int n = 0;
  i->GetPoints(p, n, -1);
  EXPECT_EQ(p, nullptr);
}

// The factory keeps every entry's points when it makes an interference of several entries.
TEST_F(InterferenceAttributes, FactoryStoresTheGeometryOfSeveralEntries) {
  std::vector<double> e0 = Ramp(6), e1 = Ramp(9, 100), s1 = Ramp(3, 500);
  double* coords[2] = {e0.data(), e1.data()};
  int valueCounts[2] = {6, 9};
  int p0 = 2, p1 = 3;
  int* ppp[2] = {&p0, &p1};
  // Entry 0 is a point set and entry 1 a single polyline; either needs only one count, which is
  // all the layout for several entries can hold.
  int polylines[2] = {-1, 1};
  double* seconds[2] = {nullptr, s1.data()};
  int secondCounts[2] = {0, 1};
  int values[2] = {0, 0};
  NUVISpecObject_var f =
      Factory()->CreateInterference("", 3, nullptr, nullptr, 2, values, coords, valueCounts, ppp,
                                    polylines, seconds, secondCounts, nullptr, 1, 2, 3, nullptr);
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f);
  // Running totals 2 and 2 + 3 = 5 for the entries, then 0 and 1 for their second points; the
  // minus sign of the one-entry layout is not used, so entry 1's polyline is stored like a point
  // set.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfNbPt()), (std::vector<int>{2, 5, 0, 1}));
  const std::vector<double>* expected[2] = {&e0, &e1};
  for (int k = 0; k < 2; ++k) {
    double* c = nullptr;
    int valueCount = 0, contours = 0;
    int* perContour = nullptr;
    i->GetContours(c, valueCount, perContour, contours, k);
    ASSERT_NE(c, nullptr) << k;
    EXPECT_EQ(std::vector<double>(c, c + valueCount), *expected[k]) << k;
    delete[] c;
    delete[] perContour;
  }
  double* c = nullptr;
  int values2 = 0;
  i->GetEntryPoints(c, values2, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::vector<double>(c, c + values2), s1);
  delete[] c;
  // With geometry for several entries the state starts at 12, where a single entry gives 0.
  EXPECT_EQ(i->GetState(), 12);

  // Several polylines in one entry do not fit that layout: refused, nothing kept.
  int two[2] = {1, 1};
  // Entry 0 now has two polylines of one point each, and one total per entry cannot say where the
  // first ends.
  int* pppTwo[2] = {two, &p1};
  int polylinesTwo[2] = {2, 1};
  EXPECT_FALSE(Factory()->CreateInterference("", 3, nullptr, nullptr, 2, values, coords,
                                             valueCounts, pppTwo, polylinesTwo, nullptr, nullptr,
                                             nullptr, 1, 2, 3, nullptr));
}

TEST_F(InterferenceAttributes, PathsInEachDataVersion) {
  NUVIProduct_var root = NewProduct("Root");
  NUVIProduct_var a = NewProduct("A", root);
  NUVIProduct_var a1 = NewProduct("A1", a), a2 = NewProduct("A2", a);
  std::unique_ptr<NUVRepPath> toA(PathTo(a)), toA1(PathTo(a1)), toA2(PathTo(a2));

  NUVISpecObject_var f = MakeSection(3, Ramp(6), {2}, 1, 0, 0, 0, toA.get());
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f);
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfSizePath()), (std::vector<int>{0, 1}));
  EXPECT_FALSE(i->GetFirstProduct());
  EXPECT_TRUE(NUVIsSameObject(i->GetSecondProduct().get(), a.get()));
  // -1 asks for the path of the whole side, not of one entry.
  std::unique_ptr<NUVPathElement> side(i->GetSecondPathElement(-1));
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(side->GetSize(), 2);
  EXPECT_TRUE(NUVIsSameObject(side->GetElement(0), root.get()));
  EXPECT_EQ(i->GetFirstPathElement(-1), nullptr);

  // Version 1400: index paths below the side's product; a side without path stays aligned.
  NUVRepPath* paths1[2] = {nullptr, nullptr};
  // Both paths go through A, so A stays the side's product and the entries differ only below it.
  NUVRepPath* paths2[2] = {toA1.get(), toA2.get()};
  std::vector<double> pts = Ramp(6);
  int c = 1;
  double* coords[2] = {pts.data(), pts.data() + 3};
  int* counts[2] = {&c, &c};
  ASSERT_EQ(i->InitFromPoints(3, 2, paths1, paths2, nullptr, coords, nullptr, counts, nullptr,
                              nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfSizePath()),
            (std::vector<int>{0, 1, 0, 1, 0, 0, 1, 1}));
  for (int k = 0; k < 2; ++k) {
    std::unique_ptr<NUVPathElement> e(i->GetSecondPathElement(k));
    ASSERT_NE(e, nullptr) << k;
    ASSERT_EQ(e->GetSize(), 3) << k;
    EXPECT_TRUE(NUVIsSameObject(e->GetLeafElement(), (k == 0 ? a1 : a2).get())) << k;
    EXPECT_EQ(i->GetFirstPathElement(k), nullptr) << k;
  }

  // Version 0: element counts; version 702: no layout.
  i->SetVersion(0);
  // Back to the {0, 1} that the interference had at creation, without what the 1400 fill added.
  SetInts(f, Keys::GetKeyINTERFERENCEInterfSizePath(), {0, 1});
  ASSERT_EQ(i->InitFromPoints(3, 2, paths1, paths2, nullptr, coords, nullptr, counts, nullptr,
                              nullptr, nullptr, nullptr),
            S_OK);
  // Running totals, the first side's 0, 0, 0 and then the second's: 1 for the side itself, 1 + 3 =
  // 4 after A1's path and 4 + 3 = 7 after A2's.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfSizePath()),
            (std::vector<int>{0, 0, 0, 1, 4, 7}));
  EXPECT_TRUE(NUVIsSameObject(i->GetSecondProduct().get(), a.get()));
  std::unique_ptr<NUVPathElement> old(i->GetSecondPathElement(1));
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(old->GetSize(), 3);
  EXPECT_TRUE(NUVIsSameObject(old->GetLeafElement(), a2.get()));
  // Filled again with other paths: the new paths are read, not the old ones.
  NUVIProduct_var b1 = NewProduct("B1", a), b2 = NewProduct("B2", a);
  // B1 and B2 lie as deep as A1 and A2, so the sizes come out the same and only the leaf check can
  // tell new paths from old.
  std::unique_ptr<NUVRepPath> toB1(PathTo(b1)), toB2(PathTo(b2));
  NUVRepPath* pathsB[2] = {toB1.get(), toB2.get()};
  ASSERT_EQ(i->InitFromPoints(3, 2, paths1, pathsB, nullptr, coords, nullptr, counts, nullptr,
                              nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfSizePath()),
            (std::vector<int>{0, 0, 0, 1, 4, 7}));
  EXPECT_TRUE(NUVIsSameObject(i->GetSecondProduct().get(), a.get()));
  for (int k = 0; k < 2; ++k) {
    std::unique_ptr<NUVPathElement> e(i->GetSecondPathElement(k));
    ASSERT_NE(e, nullptr) << k;
    EXPECT_TRUE(NUVIsSameObject(e->GetLeafElement(), (k == 0 ? b1 : b2).get())) << k;
  }

  // Versions 1 to 702 keep no per-entry paths, but a refill keeps the first product.
  i->SetVersion(702);
  // The first side's path is written by hand, Root and A with size 2, because the fills above give
  // only second paths.
  NUVListValNUVBaseUnknown_var firstSide;
  firstSide.Append(NUVBaseUnknown_var(root->GetImpl()));
  firstSide.Append(NUVBaseUnknown_var(a->GetImpl()));
  ASSERT_EQ(NUVISpecAttrAccess_var(f->GetImpl())
                ->SetLinkList(Keys::GetKeyINTERFERENCEInterfPathElem1(), firstSide),
            S_OK);
  SetInts(f, Keys::GetKeyINTERFERENCEInterfSizePath(), {2});
  ASSERT_TRUE(NUVIsSameObject(i->GetFirstProduct().get(), a.get()));
  ASSERT_EQ(i->InitFromPoints(3, 2, paths1, paths2, nullptr, coords, nullptr, counts, nullptr,
                              nullptr, nullptr, nullptr),
            S_OK);
  // {2} is still what was written by hand: the entry paths passed to the fill were not stored.
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfSizePath()), (std::vector<int>{2}));
  EXPECT_FALSE(i->GetSecondProduct());
  EXPECT_TRUE(NUVIsSameObject(i->GetFirstProduct().get(), a.get()));
  EXPECT_EQ(i->GetFirstPathElement(0), nullptr);
}

TEST_F(InterferenceAttributes, AFillThatCannotCompleteChangesNothing) {
  NUVIProduct_var a = NewProduct("A");
  std::unique_ptr<NUVRepPath> toA(PathTo(a));
  NUVISpecObject_var f = MakeSection(3, Ramp(6), {2}, 1, 0, 0, 0, toA.get());
  ASSERT_TRUE(f);
  NUVISiInterference_var i = Interf(f);
  // Without an entry list the fill cannot complete.
  NUVISpecAttrAccess_var(f->GetImpl())->Unset(Keys::GetKeyINTERFERENCEInterfInfos());
  // Snapshots of the path data: a fill that wrote paths before noticing the missing entry list
  // would change them.
  const std::vector<int> sizes = Ints(f, Keys::GetKeyINTERFERENCEInterfSizePath());
  NUVListValNUVBaseUnknown_var before;
  NUVISpecAttrAccess_var(f->GetImpl())
      ->GetLinkList(Keys::GetKeyINTERFERENCEInterfPathElem2(), before);
  std::vector<double> pts = Ramp(6);
  int c = 1;
  double* coords[2] = {pts.data(), pts.data() + 3};
  int* counts[2] = {&c, &c};
  NUVRepPath* paths[2] = {toA.get(), toA.get()};
  EXPECT_EQ(i->InitFromPoints(3, 2, paths, paths, nullptr, coords, nullptr, counts, nullptr,
                              nullptr, nullptr, nullptr),
            E_FAIL);
  EXPECT_EQ(i->InitFromSurfaces(3, 2, paths, paths, nullptr, coords, counts, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, 8),
            E_FAIL);
  EXPECT_EQ(Ints(f, Keys::GetKeyINTERFERENCEInterfSizePath()), sizes);
  NUVListValNUVBaseUnknown_var after;
  NUVISpecAttrAccess_var(f->GetImpl())
      ->GetLinkList(Keys::GetKeyINTERFERENCEInterfPathElem2(), after);
  EXPECT_EQ(after.Size(), before.Size());
  EXPECT_TRUE(Ints(f, Keys::GetKeyINTERFERENCEInterfInfos()).empty());
}

TEST_F(InterferenceAttributes, NamesAndCreationEvents) {
  // Without a document root the interference keeps no name; with one it is named by the host.
  NUVISpecObject_var unnamed = MakeSection(1, Ramp(3), {1}, 1);
  EXPECT_EQ(unnamed->GetName(), NUVUnicodeString(""));
  // The document gets its root product here, so the order of the two creations matters.
  NewProduct("Root");
  NUVISpecObject_var named = MakeSection(1, Ramp(3), {1}, 1);
  EXPECT_FALSE(named->GetName().IsEmpty());

  // A section result is told before any attribute is written; a clash result once its father
  // link is set.
  EventRecorder events;
  // -1 is no version expected below, so it would show that no creation event came.
  int versionAtEvent = -1;
  bool fatherAtEvent = false;
  events.onEvent = [&](const Event& e) {
    if (e.kind != "NUVCreate") return;
    NUVISiInterference_var i(e.object);
    if (!i) return;
    versionAtEvent = i->GetVersion();
    fatherAtEvent = bool(i->GetFather());
  };
  ASSERT_TRUE(MakeSection(1, Ramp(3), {1}, 1));
  // Version 0 at the event against 1400 once creation is over: the attributes were still
  // unwritten.
  EXPECT_EQ(versionAtEvent, 0);
  EXPECT_FALSE(fatherAtEvent);

  NUVListValNUVBaseUnknown_var none;
  NUVISpecObject_var clash =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kClash, none, none);
  NUVISiInterferenceFactory_var clashFactory(NUVClashServices::GetResult(clash).get());
  ASSERT_TRUE(clashFactory);
  int zero = 0;
  // No entries and no geometry are needed; this creation overwrites the two values noted for the
  // section result.
  ASSERT_TRUE(clashFactory->CreateInterference("Clash 1", 1, nullptr, nullptr, 0, &zero, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               0, 0, 0, nullptr));
  EXPECT_EQ(versionAtEvent, 1400);
  EXPECT_TRUE(fatherAtEvent);
}

}  // namespace
}  // namespace nuv_itest
