// Damaged attribute lists (a stored document is outside input): every reader answers empty or
// its fallback, and nothing reads outside a list (the sanitizer build checks the latter).
#include <cmath>
#include <functional>
#include <memory>

#include "NUVPathElement.h"
#include "NUVSiSurfGP.h"
#include "interference_fixture.h"

namespace nuv_itest {
namespace {

using InterferenceDamaged = InterferenceTest;

// Everything a reader can be asked, with what it gave.
struct Probe {
  int entries = 0, state = 0, stateCode = 0;
  bool flags = false, distance = false, pointCoordinates = false, firstProduct = false,
       secondProduct = false;
  int contourValues[3] = {0, 0, 0};                   // k = -1, 0, 1
  int entryPointValues = 0, pointValues[2] = {0, 0};  // GetPoints k = -1, 1
  bool surfaces = false, paths = false;
};

// Calls the readers one after another and boils each answer down to a flag or a count, freeing
// what it was handed on the way. The cases then compare plain values, and readers that a case does
// not check are still run against its damaged lists.
Probe Read(NUVISiInterference* i) {
  Probe p;
  p.entries = i->GetNbEntries();
  p.state = i->GetState();
  p.stateCode = i->GetStateCode();
  // The caller owns the returned array, which must go back through delete[]; hence unique_ptr of
  // int[] rather than of int.
  std::unique_ptr<int[]> flags(i->GetEntryFlags());
  p.flags = flags != nullptr;
  // The second array is never checked. It is fetched so that GetDistanceData also meets the
  // damaged list, and held so that it is freed.
  std::unique_ptr<double[]> d(i->GetDistance()), dd(i->GetDistanceData());
  p.distance = d != nullptr;
  p.pointCoordinates = i->GetPointCoordinates() != nullptr;
  p.firstProduct = bool(i->GetFirstProduct());
  p.secondProduct = bool(i->GetSecondProduct());
  for (int k = -1; k <= 1; ++k) {
    double* c = nullptr;
    int n = 0, *pc = nullptr, cc = 0;
    i->GetContours(c, n, pc, cc, k);
    // A count is recorded only when an array came with it, so a number left in n beside a null
    // pointer reads as 0. Slot k + 1 maps k = -1, 0, 1 to 0, 1, 2.
    p.contourValues[k + 1] = c ? n : 0;
    delete[] c;
    delete[] pc;
  }
  double* e = nullptr;
  i->GetEntryPoints(e, p.entryPointValues, 0);
  if (!e) p.entryPointValues = 0;
  delete[] e;
  for (int k : {-1, 1}) {
    double* q = nullptr;
    int n = 0;
    i->GetPoints(q, n, k);
    p.pointValues[k == -1 ? 0 : 1] = q ? n : 0;
    delete[] q;
  }
  // Eight calls in all, four values of k for two sides, starting below zero on purpose. One
  // element returned by any of them is enough to set paths.
  for (int k = -1; k <= 2; ++k)
    for (int side = 0; side < 2; ++side) {
      std::unique_ptr<NUVPathElement> path(side ? i->GetSecondPathElement(k)
                                                : i->GetFirstPathElement(k));
      p.paths |= path != nullptr;
    }
  // The pointers start null so that a reader which refuses and writes nothing leaves them null for
  // the test below.
  NUVSiSurfGP* s[4] = {nullptr, nullptr, nullptr, nullptr};
  i->GetSurfaces(&s[0], &s[1], &s[2], &s[3], 0, 1);
  NUVSiSurfGP* set = nullptr;
  i->GetSurfaceSet(set, 0, 1);
  // A surface that is handed out carries a reference the caller must release. The comma keeps both
  // actions under the one if.
  for (NUVSiSurfGP* x : s)
    if (x) p.surfaces = true, x->Release();
  if (set) p.surfaces = true, set->Release();
  return p;
}

// Runs a table of cases. Each one overwrites one or two stored lists of a newly made section,
// reads everything through Read, checks the answers that matter for that damage, then calls the
// writers and reads once more.
TEST_F(InterferenceDamaged, EveryReaderStaysInsideItsLists) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::function<void(NUVBaseUnknown*)> damage;
    std::function<void(const Probe&)> check;
  };
  const std::vector<Case> cases = {
      {"short infos",
       [](NUVBaseUnknown* f) {
         // Two values are too few for the state or the entry count, so the readers must give their
         // fallbacks: -1 for the state, -10 for the state code and 0 entries.
         SetInts(f, Keys::GetKeyINTERFERENCEInterfInfos(), {1, 2});
       },
       [](const Probe& p) {
         EXPECT_EQ(p.entries, 0);
         EXPECT_EQ(p.state, -1);
         EXPECT_EQ(p.stateCode, -10);
         EXPECT_FALSE(p.flags);
       }},
      {"huge entry count",
       [](NUVBaseUnknown* f) {
         // The fifth value claims 2000000000 entries while only four values follow it. The
         // expected answer is 0 entries, not a count cut down to what fits.
         SetInts(f, Keys::GetKeyINTERFERENCEInterfInfos(), {0, 0, 0, 1, 2000000000, 1, 1, 0, 0});
       },
       [](const Probe& p) {
         EXPECT_EQ(p.entries, 0);
         EXPECT_FALSE(p.flags);
         EXPECT_EQ(p.state, -1);
       }},
      {"negative entry count",
       [](NUVBaseUnknown* f) {
         // Here the fifth value is -5. A negative count passes a check that only compares it with
         // an upper limit, so it needs its own refusal.
         SetInts(f, Keys::GetKeyINTERFERENCEInterfInfos(), {0, 0, 0, 0, -5, 1, 2, 3});
       },
       [](const Probe& p) {
         EXPECT_EQ(p.entries, 0);
         EXPECT_EQ(p.stateCode, -10);
         EXPECT_FALSE(p.flags);
       }},
      {"first block longer than the list",
       [](NUVBaseUnknown* f) {
         // The third value announces a block of 1000 values and three follow. Both the whole block
         // (k = -1) and the first contour (k = 0) must come back empty.
         SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoord(), {-1, -1, 1000, 1, 2, 3});
       },
       [](const Probe& p) {
         EXPECT_FALSE(p.pointCoordinates);
         EXPECT_EQ(p.contourValues[0], 0);
         EXPECT_EQ(p.contourValues[1], 0);
       }},
      {"block count not a whole number",
       [nan](NUVBaseUnknown* f) {
         // Comparisons such as n < 0 or n > size are false for NaN, so range checks written that
         // way let it through, and converting it to an integer is undefined.
         SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoord(), {-1, -1, nan, 1, 2, 3, 0});
       },
       [](const Probe& p) { EXPECT_FALSE(p.pointCoordinates); }},
      {"negative second block",
       [](NUVBaseUnknown* f) {
         // The first block is sound: count 3, then 1, 2, 3. The next count is -9, and following it
         // would step backwards through the list, so no entry points may be returned.
         SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoord(), {-1, -1, 3, 1, 2, 3, -9, 0});
       },
       [](const Probe& p) { EXPECT_EQ(p.entryPointValues, 0); }},
      {"polylines longer than the block",
       [](NUVBaseUnknown* f) {
         // The block still holds the six coordinates given to MakeSection, but the polyline claims
         // 100 points. Asking for that contour gives nothing, while k = -1 does not depend on the
         // polyline lengths and still gives 6.
         SetInts(f, Keys::GetKeyINTERFERENCEInterfNbPt(), {-100, 0});
       },
       [](const Probe& p) {
         EXPECT_EQ(p.contourValues[1], 0);
         EXPECT_EQ(p.contourValues[0], 6) << "the whole block is still there";
       }},
      {"a point set among polylines",
       [](NUVBaseUnknown* f) {
         SetInts(f, Keys::GetKeyINTERFERENCEInterfNbPt(), {-1, 3, 0});
       },
       [](const Probe& p) { EXPECT_EQ(p.contourValues[1], 0); }},
      {"distance marker without its values",
       [](NUVBaseUnknown* f) {
         // Two empty blocks come first, then a 7 that announces the distance values, with only two
         // numbers behind it.
         SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoord(), {-1, -1, 0, 0, 7, 1, 2});
       },
       [](const Probe& p) { EXPECT_FALSE(p.distance); }},
      {"point totals past the points",
       [](NUVBaseUnknown* f) {
         // Three coordinates make one point, against a claimed total of 999.
         SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoordPoint(), {1, 2, 3});
         SetInts(f, Keys::GetKeyINTERFERENCEInterfNbPoint(), {999, 1, 2});
       },
       [](const Probe& p) {
         EXPECT_EQ(p.pointValues[0], 0);
         EXPECT_EQ(p.pointValues[1], 0);
       }},
      {"negative point totals",
       [](NUVBaseUnknown* f) {
         SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoordPoint(), {1, 2, 3});
         SetInts(f, Keys::GetKeyINTERFERENCEInterfNbPoint(), {3, -4, 1});
       },
       [](const Probe& p) { EXPECT_EQ(p.pointValues[1], 0); }},
      {"path lengths past the element lists",
       [](NUVBaseUnknown* f) {
         SetInts(f, Keys::GetKeyINTERFERENCEInterfSizePath(), {50, 50});
       },
       [](const Probe& p) {
         EXPECT_FALSE(p.firstProduct);
         EXPECT_FALSE(p.secondProduct);
         EXPECT_FALSE(p.paths);
       }},
      {"index arrays running off the list",
       [](NUVBaseUnknown* f) {
         // The damage sits behind the path lengths, in the index part, so the second product must
         // still be found; only a failure to stay inside the list would be wrong here.
         SetInts(f, Keys::GetKeyINTERFERENCEInterfSizePath(), {0, 1, 5, 1});
       },
       [](const Probe& p) { EXPECT_TRUE(p.secondProduct); }},
      {"an index with no child behind it",
       [](NUVBaseUnknown* f) {
         SetInts(f, Keys::GetKeyINTERFERENCEInterfSizePath(), {0, 1, 0, 1, 9});
       },
       [](const Probe& p) { EXPECT_TRUE(p.secondProduct); }},
      {"version 0 counts past the lists",
       [](NUVBaseUnknown* f) {
         NUVISiInterference_var(f)->SetVersion(0);
         SetInts(f, Keys::GetKeyINTERFERENCEInterfSizePath(), {3, -7, 99, 1, 40, -2});
       },
       [](const Probe& p) { EXPECT_FALSE(p.firstProduct); }},
      {"surface offsets out of the lists",
       [](NUVBaseUnknown* f) {
         SetInts(f, Keys::GetKeyINTERFERENCEInterfIndice(), {7, 7, 3, 0, 0, 0, 0, 0});
         SetInts(f, Keys::GetKeyINTERFERENCEInterfNbPt(), {2, 500, 1, -3, 9});
       },
       [](const Probe& p) { EXPECT_FALSE(p.surfaces); }},
      {"a surface record whose counts lie",
       [](NUVBaseUnknown* f) {
         // D = 8 (3 vertex values, 0 normals) but the integer part claims 30 vertex values.
         SetDoubles(f, Keys::GetKeyINTERFERENCEInterfCoord(),
                    {-1, -1, 0, 8, 8, 1, 2, 3, 0.5, 0, 0, 0, 0});
         // The whole coordinate list has 13 numbers, so 30 vertex values cannot fit. The count has
         // to be checked against the record's own length before anything is copied.
         SetInts(f, Keys::GetKeyINTERFERENCEInterfIndice(), {6, 6, 30, 0, 0, 0, 0});
         SetInts(f, Keys::GetKeyINTERFERENCEInterfNbPt(), {0, 4, 1});
       },
       [](const Probe& p) { EXPECT_FALSE(p.surfaces); }},
  };
  // The products and the path are built once and shared by the cases. The path is passed on as a
  // raw pointer, so it has to live until the loop ends.
  NUVIProduct_var root = NewProduct("Root");
  NUVIProduct_var part = NewProduct("Part", root);
  std::unique_ptr<NUVRepPath> path(PathTo(part));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new section for each case keeps one case's damage from reaching the next. The contour is
    // two points, (0,0,0) and (1,0,0), which is where the expected six values come from.
    NUVISpecObject_var f = MakeSection(1, {0, 0, 0, 1, 0, 0}, {2}, 1, 10, 20, 30, path.get());
    ASSERT_TRUE(f);
    c.damage(f);
    NUVISiInterference_var i = Interf(f);
    c.check(Read(i));
    // Writers refuse or rewrite, but never write out of bounds either.
    i->SetState(1);
    // The return values are not checked, since whether a writer refuses depends on which list is
    // damaged.
    i->SetEntryFlag(0, 1);
    i->SetEntryValue(2, 0);
    const int block[2] = {1, 1};
    i->SetEntryFlagBlock(block);
    const double d[7] = {1, 0, 0, 0, 0, 0, 1};
    i->SetDistanceData(d);
    // Reads the lists again as the writers left them. The answers are dropped because they differ
    // from case to case.
    Read(i);
  }
}

}  // namespace
}  // namespace nuv_itest
