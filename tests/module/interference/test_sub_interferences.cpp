// Sub-interferences: one per contact loop of an interference's points, made only when the
// environment and the "Clash" settings ask for them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "LifeCycleObject.h"
#include "NUVCheckContact.h"
#include "NUVIContainer.h"
#include "NUVISiSubInterference.h"
#include "NUVISiSubInterferenceFactory.h"
#include "clash_shapes.h"
#include "interference_fixture.h"

namespace nuv_itest {
namespace {

// Checks when an interference's contact points are split into sub-interferences, what each of
// those holds and how they disappear. The split happens while the points are filled in, so a test
// that wants it sets the ORV_KORM_SUBINTERF variable and the "Clash" settings before calling
// Filled, which creates the interference and hands the segments to Fill. TouchingBoxes and Ring
// supply geometry with one and two loops, from which the expected counts follow. Results are read
// from the interference's own list and from the document's container, so an object dropped from
// the list but left in the document would be noticed.
class SubInterferences : public InterferenceTest {
 protected:
  // An interference filled with surfaces whose entry 0 holds contact segments.
  NUVISpecObject_var Filled(std::vector<double> segments, const char* name = "Contact") {
    int zero = 0;
    NUVISpecObject_var f = Factory()->CreateInterference(
        name, 1, nullptr, nullptr, 1, &zero, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, 0, 0, 0, nullptr);
    if (!f || !Fill(f, segments)) return nullptr;
    return f;
  }
  // The vector holds flat x, y, z values with two points per segment: 18 values are 6 points, or 3
  // segments. InitFromSurfaces gets a pointer into the caller's vector, so that vector must stay
  // alive and keep its size during the call. Filling the same interference again replaces what it
  // held.
  static bool Fill(NUVBaseUnknown* f, std::vector<double>& segments) {
    double* coords[1] = {segments.data()};
    int count = int(segments.size() / 3);
    int* counts[1] = {&count};
    return SUCCEEDED(NUVISiInterference_var(f)->InitFromSurfaces(
        1, 1, nullptr, nullptr, nullptr, coords, counts, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, 8));
  }
  int CountInContainer(const char* interfaceName) {
    NUVListValNUVBaseUnknown_var members;
    doc_->FindContainer("contsectionplane")->ListMembers(members, interfaceName);
    return members.Size();
  }
  // The second box starts at x = 10, where the first one ends, and its face (2.5 to 7.5 in y and
  // z) lies wholly inside the first one's face (0 to 10). The contact is therefore a single square
  // outline, which is one loop.
  static std::vector<double> TouchingBoxes() {
    return NUVClashContactSegments(clash_shapes::Box(0, 0, 0, 10, 10, 10),
                                   clash_shapes::Box(10, 2.5, 2.5, 20, 7.5, 7.5));
  }
  // The slab's top is at z = 0 and the ring runs from z = -5 to 20, so its inner and outer walls
  // both cross that top. This gives two separate polygons, at radii 30 and 50, well inside the
  // slab's half-width of 100.
  static std::vector<double> Ring(int sides) {
    return NUVClashContactSegments(clash_shapes::Box(-100, -100, -10, 100, 100, 0),
                                   clash_shapes::Ring(0, 0, 30, 50, -5, 20, sides));
  }
};

TEST_F(SubInterferences, OnlyWhenTheSwitchAndTheSettingAskForThem) {
  struct Case {
    const char* env;       // null: not set
    const char* settings;  // null: no "Clash" file
    int expected;
  };
  // The variable must read exactly TRUE: lower case, a trailing space or an extra letter all count
  // as off. With it on, a missing file, a missing key and the value 0 still give none, while 2
  // works just as 1 does in the other tests.
  const Case cases[] = {
      {nullptr, "ModeOfSubInterf = 1\n", 0},
      {"true", "ModeOfSubInterf = 1\n", 0},
      {"TRUE ", "ModeOfSubInterf = 1\n", 0},
      {"TRUEX", "ModeOfSubInterf = 1\n", 0},
      {"TRUE", nullptr, 0},
      {"TRUE", "# no mode\n", 0},
      {"TRUE", "ModeOfSubInterf = 0\n", 0},
      {"TRUE", "ModeOfSubInterf = 2\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + " / " +
                 (c.settings ? c.settings : "(no file)"));
    if (c.env)
      setenv("ORV_KORM_SUBINTERF", c.env, 1);
    else
      unsetenv("ORV_KORM_SUBINTERF");
    std::error_code ec;
    // A file written by the previous case would otherwise still be there for a case that wants
    // none. The error_code overload reports a failure without throwing.
    fs::remove(root_ / "settings" / "Clash.toml", ec);
    if (c.settings) WriteSettings("Clash", c.settings);
    NUVISpecObject_var f = Filled(TouchingBoxes());
    ASSERT_TRUE(f);
    EXPECT_EQ(Interf(f)->GetNbSubInterferences(), c.expected);
    EXPECT_EQ(int(Interf(f)->GetSubInterferences().Size()), c.expected);
  }
}

TEST_F(SubInterferences, OneNamedSubInterferencePerLoopWithItsSphere) {
  setenv("ORV_KORM_SUBINTERF", "TRUE", 1);
  WriteSettings("Clash", "ModeOfSubInterf = 1\n");
  const int sides = 64;
  NUVISpecObject_var f = Filled(Ring(sides), "Ring");
  ASSERT_TRUE(f);
  const NUVListValNUVISpecObject_var subs = Interf(f)->GetSubInterferences();
  ASSERT_EQ(subs.Size(), 2);
  std::vector<double> radii;
  for (int i = 1; i <= 2; ++i) {
    // Names are numbered from 1 in list order, matching the list's own 1-based index.
    EXPECT_EQ(subs[i]->GetName(), NUVUnicodeString("Ring SubInterference " + std::to_string(i)));
    NUVISiSubInterference_var s(subs[i].get());
    ASSERT_TRUE(s);
    EXPECT_TRUE(NUVIsSameObject(s->GetFather().get(), f.get()));
    EXPECT_EQ(s->GetRelevant(), -1);
    NUVListValNUVUnicodeString comment;
    s->GetComment(comment);
    ASSERT_EQ(comment.Size(), 1);
    EXPECT_TRUE(comment[1].IsEmpty());
    NUVMathPointf centre;
    s->GetCenter(centre);
    // The polygons are centred on the origin, but the centre is returned in single precision,
    // hence a tolerance and not an exact comparison.
    EXPECT_LT(std::hypot(centre.x, centre.y, centre.z), 1e-3);
    // Each side of the ring contributes at least one point to a loop. The test allows more, so it
    // does not depend on how the slab's top face is divided.
    EXPECT_GE(s->GetNbPoints(), sides);
    radii.push_back(s->GetRadius());
  }
  // Which loop comes first is not part of what is checked, so the radii are sorted before they are
  // compared.
  std::sort(radii.begin(), radii.end());
  // The loops are the ring's two polygons: their farthest points lie at the radii.
  EXPECT_NEAR(radii[0], 30.0, 1e-4);
  EXPECT_NEAR(radii[1], 50.0, 1e-4);
}

TEST_F(SubInterferences, SphereOfATriangularLoopAndAfterReload) {
  setenv("ORV_KORM_SUBINTERF", "TRUE", 1);
  WriteSettings("Clash", "ModeOfSubInterf = 1\n");
  // Three segments around the triangle (0, 0, 0), (2, 0, 0), (1, 3, 0), with each corner given
  // twice. The centre is the mean of the distinct corners, (1, 1, 0), and the radius reaches the
  // farthest one: from (1, 1) to (1, 3) is 2, the other two being about 1.41 away. The middle of
  // the bounding box would be at y = 1.5, so the two ways of finding a centre cannot be confused
  // here.
  std::vector<double> loop = {0, 0, 0, 2, 0, 0, 2, 0, 0, 1, 3, 0, 1, 3, 0, 0, 0, 0};
  NUVISpecObject_var f = Filled(loop);
  ASSERT_TRUE(f);
  ASSERT_EQ(Interf(f)->GetNbSubInterferences(), 1);
  {
    NUVISiSubInterference_var s(Interf(f)->GetSubInterferences()[1].get());
    NUVMathPointf c;
    s->GetCenter(c);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);
    EXPECT_DOUBLE_EQ(s->GetRadius(), 2.0);
  }
  // The handles are dropped before the reload, so the sub-interference has to be found again
  // through the container.
  f = nullptr;
  SaveAndReload();
  std::vector<NUVISpecObject_var> subs;
  NUVListValNUVBaseUnknown_var members;
  doc_->FindContainer("contsectionplane")->ListMembers(members, "NUVISiSubInterference");
  ASSERT_EQ(members.Size(), 1);
  NUVISiSubInterference_var s(members[1].get());
  EXPECT_EQ(s->GetNbPoints(), 3) << "the loop's points are known before the sphere is asked for";
  NUVMathPointf c;
  s->GetCenter(c);
  EXPECT_FLOAT_EQ(c.y, 1.0f);
  EXPECT_EQ(s->GetNbPoints(), 3);
  EXPECT_DOUBLE_EQ(s->GetRadius(), 2.0);
}

TEST_F(SubInterferences, IndicesOutsideThePointsAreSkipped) {
  setenv("ORV_KORM_SUBINTERF", "TRUE", 1);
  WriteSettings("Clash", "ModeOfSubInterf = 1\n");
  std::vector<double> loop = {0, 0, 0, 2, 0, 0, 2, 0, 0, 1, 3, 0, 1, 3, 0, 0, 0, 0};
  NUVISpecObject_var f = Filled(loop);
  NUVBaseUnknown* sub = Interf(f)->GetSubInterferences()[1].get();
  // Indices 0 and 1 are valid. 2000000000 is far past the end, and three times that no longer fits
  // in a 32-bit int; -4 lies before the start.
  SetInts(sub, Keys::GetKeySUBINTERFERENCEListOfIndicesOfPts(), {0, 2000000000, -4, 1});
  f = nullptr;
  SaveAndReload();
  NUVListValNUVBaseUnknown_var members;
  doc_->FindContainer("contsectionplane")->ListMembers(members, "NUVISiSubInterference");
  NUVISiSubInterference_var s(members[1].get());
  // The centre of the two remaining points is (1, 0, 0), one unit from each.
  EXPECT_DOUBLE_EQ(s->GetRadius(), 1.0);  // from (0, 0, 0) and (2, 0, 0) only
  SetInts(members[1].get(), Keys::GetKeySUBINTERFERENCEListOfIndicesOfPts(), {99});
}

TEST_F(SubInterferences, FillingAgainReplacesThem) {
  setenv("ORV_KORM_SUBINTERF", "TRUE", 1);
  WriteSettings("Clash", "ModeOfSubInterf = 1\n");
  NUVISpecObject_var f = Filled(Ring(16));
  ASSERT_EQ(Interf(f)->GetNbSubInterferences(), 2);
  std::vector<double> boxes = TouchingBoxes();
  ASSERT_TRUE(Fill(f, boxes));
  EXPECT_EQ(Interf(f)->GetNbSubInterferences(), 1);
  EXPECT_EQ(CountInContainer("NUVISiSubInterference"), 1) << "the old ones are gone";
  // Filling with the switch off leaves none that would describe the old points.
  unsetenv("ORV_KORM_SUBINTERF");
  ASSERT_TRUE(Fill(f, boxes));
  EXPECT_EQ(Interf(f)->GetNbSubInterferences(), 0);
  EXPECT_EQ(CountInContainer("NUVISiSubInterference"), 0);
}

TEST_F(SubInterferences, RemovalOrderAndEvents) {
  setenv("ORV_KORM_SUBINTERF", "TRUE", 1);
  WriteSettings("Clash", "ModeOfSubInterf = 1\n");
  NUVISpecObject_var f = Filled(Ring(16));
  NUVListValNUVISpecObject_var subs = Interf(f)->GetSubInterferences();
  ASSERT_EQ(subs.Size(), 2);

  // A sub-interference removed alone leaves its interference's list.
  {
    EventRecorder events;
    // The subs list keeps its own handles, so subs[2] still names the second one after the first
    // has left the interference.
    LifeCycleObject_var(subs[1].get())->remove(0);
    EXPECT_EQ(events.Count("NUVDelete", subs[1].get()), 1);
  }
  EXPECT_EQ(Interf(f)->GetNbSubInterferences(), 1);

  // The interference goes with what is left of them, they first.
  EventRecorder events;
  LifeCycleObject_var(f.get())->remove(0);
  ASSERT_EQ(events.Count("NUVDelete"), 2);
  // The recorder's events count from 0, whereas the subs list counts from 1.
  EXPECT_EQ(events.events[0].object, subs[2]->GetImpl());
  EXPECT_EQ(events.events[1].object, f->GetImpl());
  EXPECT_EQ(events.events[1].second, result_->GetImpl());
  EXPECT_EQ(CountInContainer("NUVISiSubInterference"), 0);
  EXPECT_EQ(CountInContainer("NUVISiInterference"), 0);
}

TEST_F(SubInterferences, NoDeleteEventInModeOneOrFromAClipboard) {
  setenv("ORV_KORM_SUBINTERF", "TRUE", 1);
  WriteSettings("Clash", "ModeOfSubInterf = 1\n");
  NUVISpecObject_var f = Filled(TouchingBoxes());
  {
    EventRecorder events;
    // Mode 1 suppresses the interference's deletion event, yet its sub-interferences still go with
    // it.
    LifeCycleObject_var(f.get())->remove(1);
    EXPECT_EQ(events.Count("NUVDelete", f.get()), 0);
    EXPECT_EQ(CountInContainer("NUVISiSubInterference"), 0);
  }
  doc_->SetClipSource(1);
  NUVISpecObject_var g = Filled(TouchingBoxes());
  EventRecorder events;
  LifeCycleObject_var(g.get())->remove(0);
  EXPECT_EQ(events.Count("NUVDelete"), 0);
  EXPECT_EQ(CountInContainer("NUVISiInterference"), 0);
}

TEST_F(SubInterferences, BadPointsMakeNothing) {
  NUVISpecObject_var f = Filled(TouchingBoxes());
  NUVISiSubInterferenceFactory_var factory(f.get());
  ASSERT_TRUE(factory);
  NUVListValNUVISpecObject_var out;
  // A null array with a positive count and a negative count with a valid array are both refused,
  // and the output list stays empty.
  EXPECT_EQ(factory->CreateSubInterferences(out, 5, nullptr), E_FAIL);
  const double p[3] = {0, 0, 0};
  EXPECT_EQ(factory->CreateSubInterferences(out, -1, p), E_FAIL);
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(CountInContainer("NUVISiSubInterference"), 0);
  // The filling above made no sub-interference, yet this direct call makes one: the switch and the
  // setting govern the filling, not the factory.
  EXPECT_EQ(factory->CreateSubInterferences(out, 1, p), S_OK);
  ASSERT_EQ(out.Size(), 1) << "a contact at one point is one loop";
  EXPECT_EQ(NUVISiSubInterference_var(out[1].get())->GetRadius(), 0.0);
}

}  // namespace
}  // namespace nuv_itest
