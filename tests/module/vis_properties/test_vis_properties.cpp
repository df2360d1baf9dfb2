// Visual-property rules of planes, results and interferences: accepted property types and
// geometry kinds, and the changes carried between a result, its plane and its interferences.
#include <gtest/gtest.h>

#include <vector>

#include "NUVClashServices.h"
#include "NUVISiInterference.h"
#include "NUVISiSectionResultFactory.h"
#include "NUVITrackable.h"
#include "NUVSiLaSectionPlane_VisProperties.h"
#include "NUVSiLaSectionResult_SectionResult.h"
#include "NUVVisProperties.h"
#include "compute_fixture.h"

using namespace compute_test;

namespace {

// Preloaded into int outputs, so a call that writes nothing can be told from one that writes. It
// must differ from -1, which marks an expected E_FAIL in the table of kinds below.
constexpr int kUntouched = -7;

// The -1 defaults match no colour the tests set, so a default Colour is the expected value where
// no colour may have been written.
struct Colour {
  int r = -1, g = -1, b = -1;
  // Compares all three components; EXPECT_NE relies on it too, because C++20 derives != from it.
  bool operator==(const Colour&) const = default;
};

// Each test starts from a new plane with one section result and three interferences of that
// result. The helpers read and build property values, so a test can write on one object and look
// for the effect on the others.
class VisProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSettings("");
    plane_ = w_.MakePlane(1, Horizontal(0), 10, 10, 1);
    ASSERT_TRUE(plane_);
    NUVISiSectionResultFactory_var factory(plane_.get());
    ASSERT_TRUE(factory);
    resultFeature_ = factory->CreateSectionResult("R", NUVBaseUnknown_var(plane_.get()), nullptr);
    result_ = NUVISiSectionResult_var(resultFeature_.get());
    ASSERT_TRUE(result_);
    // Three contours turned into interferences of the result.
    auto* impl = NUVSiLaSectionResult_SectionResult::From(result_.get());
    ASSERT_TRUE(impl);
    ASSERT_EQ(impl->AllocateContours(3), S_OK);
    // Contour k is a single segment from (0, 0, k) to (1, 0, k): six doubles, and one polyline of
    // two points. The identifiers are 10, 11 and 12.
    for (int k = 0; k < 3; ++k) {
      double* xyz = new double[6]{0, 0, double(k), 1, 0, double(k)};
      int* ppp = new int[1]{2};
      ASSERT_EQ(impl->SetContour(k, 10 + k, nullptr, xyz, 6, ppp, 1, 50 * k, 1, 2, 0, nullptr, 0),
                S_OK);
    }
    // Has to follow the last SetContour, since the conversion works on the contours stored in the
    // result. The list read next then holds one entry per contour, which the size check confirms.
    ASSERT_EQ(result_->CreateInterferencesFromContours(), S_OK);
    NUVListValNUVISpecObject_var list;
    int n = 0;
    ASSERT_EQ(result_->GetInterferences(list, n), S_OK);
    for (const auto& i : list) interferences_.push_back(NUVBaseUnknown_var(i.get()));
    ASSERT_EQ(interferences_.size(), 3u);
  }

  static NUVIVisProperties_var Props(NUVBaseUnknown* o) { return NUVIVisProperties_var(o); }
  // Gives the concrete rules object behind the property interface, so its checks can be called
  // directly. Null means that some other class answers for the object.
  static NUVSiLaSectionPlane_VisProperties* Rules(NUVBaseUnknown* o) {
    return dynamic_cast<NUVSiLaSectionPlane_VisProperties*>(NUVIVisProperties_var(o).get());
  }
  // Each call reads into a fresh value set and ignores the HRESULT; if no colour comes back, the
  // components stay at -1.
  static Colour ColourOf(NUVBaseUnknown* o, int kind) {
    NUVVisPropertiesValues v;
    Colour c;
    Props(o)->GetPropertiesAtt(v, NUVPropertyColor, kind);
    v.GetColor(c.r, c.g, c.b);
    return c;
  }
  // Returns kUntouched when GetValue writes nothing for this type.
  static int Get(NUVBaseUnknown* o, NUVVisPropertyType type, int kind) {
    NUVVisPropertiesValues v;
    int value = kUntouched;
    Props(o)->GetPropertiesAtt(v, type, kind);
    v.GetValue(type, value);
    return value;
  }
  // Reads the colour the result has recorded for its interferences. The list counts from 1, and
  // fewer than three entries means nothing is recorded, which gives the default Colour.
  Colour ModifiedColour() {
    NUVRawCollint c;
    result_->GetInterfModifiedColor(c);
    if (c.Size() < 3) return {};
    return {c.Get(1), c.Get(2), c.Get(3)};
  }
  // The final 0 leaves the inheritance flag of the colour off; the type 5 test passes 1 there
  // instead.
  static NUVVisPropertiesValues ColourValues(int r, int g, int b) {
    NUVVisPropertiesValues v;
    v.SetColor(unsigned(r), unsigned(g), unsigned(b), 0);
    return v;
  }
  static NUVVisPropertiesValues ShowValues(int show) {
    NUVVisPropertiesValues v;
    v.SetShow(show);
    return v;
  }

  // Declared first and therefore destroyed last, after the handles to the objects that were made
  // from it.
  World w_;
  NUVISiSectionPlane_var plane_;
  NUVISpecObject_var resultFeature_;
  NUVISiSectionResult_var result_;
  std::vector<NUVBaseUnknown_var> interferences_;
};

// Calls the rules directly instead of going through SetPropertiesAtt, so each type and kind is
// checked without changing an object.
TEST_F(VisProperties, EachLateTypeAcceptsItsTypesAndKinds) {
  NUVISpecObject_var clash = NUVClashServices::CreateComputation(w_.doc(), NUVClashServices::kClash,
                                                                 w_.Leaves(), w_.Leaves());
  ASSERT_TRUE(clash);
  NUVISpecObject_var clashResult = NUVClashServices::GetResult(clash.get());
  ASSERT_TRUE(clashResult);
  struct Object {
    const char* name;
    NUVBaseUnknown* object;
    // kind written for property types 0 .. 7 (E_FAIL: -1, S_OK without a write: kUntouched)
    int kindFor[8];
    // Indexed by geometry kind 0 to 4; the value below that range, -1, is checked separately for
    // each object.
    bool kindAccepted[5];
  };
  // In the plane's row, type 0 must give kind 3, type 1 must fail and type 5 must give kind 0. The
  // interference differs from the result only at type 0, where it gives kind 0. The plane accepts
  // geometry kind 0 alone, while results and interferences also accept 1 and 3. Both clash types
  // fail for types 0 to 6 and succeed at 7 without writing a kind.
  const Object objects[] = {
      {"SECTIONPLANE", plane_.get(), {3, -1, -1, 3, 3, 0, -1, -1}, {1, 0, 0, 0, 0}},
      {"SECTION_RESULT", result_.get(), {3, -1, -1, 3, 3, 0, -1, -1}, {1, 1, 0, 1, 0}},
      {"INTERFERENCE", interferences_[0].get(), {0, -1, -1, 3, 3, 0, -1, -1}, {1, 1, 0, 1, 0}},
      {"ITFCLASH", clash.get(), {-1, -1, -1, -1, -1, -1, -1, kUntouched}, {1, 0, 0, 0, 0}},
      {"ITFCLASH_RESULT",
       clashResult.get(),
       {-1, -1, -1, -1, -1, -1, -1, kUntouched},
       {1, 0, 0, 0, 0}},
  };
  for (const auto& o : objects) {
    SCOPED_TRACE(o.name);
    NUVSiLaSectionPlane_VisProperties* rules = Rules(o.object);
    ASSERT_TRUE(rules) << "the section rules answer for this late type";
    for (int type = 0; type < 8; ++type) {
      SCOPED_TRACE(type);
      int kind = kUntouched;
      const HRESULT hr = rules->GetPropertyGeomType(nullptr, type, kind);
      if (o.kindFor[type] == -1) {
        EXPECT_EQ(hr, E_FAIL);
        // A refused type must also leave the caller's variable as it was, not just return E_FAIL.
        EXPECT_EQ(kind, kUntouched);
      } else {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(kind, o.kindFor[type]);
      }
    }
    for (int kind = 0; kind < 5; ++kind)
      EXPECT_EQ(rules->IsGeomTypeSupported(kind), o.kindAccepted[kind] ? S_OK : E_FAIL) << kind;
    EXPECT_EQ(rules->IsGeomTypeSupported(-1), E_FAIL);
    // Only the pair (1, 1) is refused here. The accepted pairs show that neither a single 1 nor
    // two equal arguments are enough for a refusal.
    EXPECT_EQ(rules->CheckPropertyArgs(1, 1), E_FAIL);
    for (auto [a, b] : {std::pair{1, 0}, {0, 1}, {2, 2}})
      EXPECT_EQ(rules->CheckPropertyArgs(a, b), S_OK);
  }
}

// The steps share one plane and one result, so each begins in the state the previous one left;
// reordering them changes what is tested.
TEST_F(VisProperties, ResultShowReachesItsPlane) {
  struct Step {
    const char* name;
    // hideShowState is the plane's remembered state: with 1 a shown result brings the plane back,
    // with 0 the plane stays hidden.
    int show, hideShowState;
    // The expected mode is 0 after hiding, 1 when the plane is shown again and 4 when the result
    // is shown but the plane stays hidden.
    int planeShow, planeModeVisu;
  };
  const Step steps[] = {
      {"hidden result hides the plane", NUVNoShow, 1, NUVNoShow, 0},
      {"shown result shows a plane that was shown", NUVShow, 1, NUVShow, 1},
      {"hidden again", NUVNoShow, 0, NUVNoShow, 0},
      {"shown result keeps a hidden plane hidden", NUVShow, 0, NUVNoShow, 4},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Set before the request, because showing the result consults this state to decide whether the
    // plane follows.
    plane_->SetHideShowState(s.hideShowState);
    NUVVisPropertiesValues v = ShowValues(s.show);
    ASSERT_EQ(Props(result_.get())->SetPropertiesAtt(v, NUVPropertyShow, NUVGeomObject, 0, 0),
              S_OK);
    EXPECT_EQ(Get(result_.get(), NUVPropertyShow, NUVGeomObject), s.show);
    EXPECT_EQ(Get(plane_.get(), NUVPropertyShow, NUVGeomObject), s.planeShow);
    EXPECT_EQ(plane_->GetPlaneModeVisu(), s.planeModeVisu);
  }
  // The plane hidden through its own properties touches nothing else.
  plane_->SetPlaneModeVisu(1);
  NUVVisPropertiesValues v = ShowValues(NUVNoShow);
  ASSERT_EQ(Props(plane_.get())->SetPropertiesAtt(v, NUVPropertyShow, NUVGeomObject, 0, 0), S_OK);
  EXPECT_EQ(Get(plane_.get(), NUVPropertyShow, NUVGeomObject), NUVNoShow);
  // The loop ended with mode 4, so 1 was set just before. Hiding through the result would have
  // turned it into 0, as in the first step; hiding the plane itself must leave it alone.
  EXPECT_EQ(plane_->GetPlaneModeVisu(), 1);
}

// A colour set on the result's lines must reach the result, its recorded colour and each existing
// interference, and must also apply to contours converted afterwards.
TEST_F(VisProperties, ResultColourReachesEveryInterferenceOnce) {
  NUVVisPropertiesValues v = ColourValues(10, 20, 30);
  ASSERT_EQ(Props(result_.get())->SetPropertiesAtt(v, NUVPropertyColor, NUVGeomLine, 0, 0), S_OK);
  const Colour c{10, 20, 30};
  EXPECT_EQ(ColourOf(result_.get(), NUVGeomLine), c);
  // The request carries no opacity; the value 20 comes along with the colour change, here and on
  // the interferences below.
  EXPECT_EQ(Get(result_.get(), NUVPropertyOpacity, NUVGeomLine), 20);
  EXPECT_EQ(ModifiedColour(), c);
  for (const auto& i : interferences_) {
    EXPECT_EQ(ColourOf(i.get(), NUVGeomLine), c);
    EXPECT_EQ(Get(i.get(), NUVPropertyOpacity, NUVGeomLine), 20);
  }
  // Contours converted later take the recorded colour (marker 666 from the conversion).
  auto* impl = NUVSiLaSectionResult_SectionResult::From(result_.get());
  ASSERT_EQ(impl->AllocateContours(1), S_OK);
  // The contour is given 200, 100, 0, unlike the recorded 10, 20, 30, so values taken over from
  // the contour could not pass for the recorded colour.
  ASSERT_EQ(impl->SetContour(0, 20, nullptr, new double[6]{0, 0, 5, 1, 0, 5}, 6, new int[1]{2}, 1,
                             200, 100, 0, 0, nullptr, 0),
            S_OK);
  ASSERT_EQ(result_->CreateInterferencesFromContours(), S_OK);
  NUVListValNUVISpecObject_var list;
  int n = 0;
  ASSERT_EQ(result_->GetInterferences(list, n), S_OK);
  for (const auto& i : list) EXPECT_EQ(ColourOf(i.get(), NUVGeomLine), c);
}

// The last argument of SetPropertiesAtt is the marker. With 0 a change travels on between result
// and interferences; 666 and 333 keep it on the object that was addressed.
TEST_F(VisProperties, MarkersStopTheChange) {
  const Colour none;
  // 666 on an interference: set on that interference only.
  NUVVisPropertiesValues down = ColourValues(1, 2, 3);
  Props(interferences_[1].get())->SetPropertiesAtt(down, NUVPropertyColor, NUVGeomLine, 0, 666);
  EXPECT_EQ(ColourOf(interferences_[1].get(), NUVGeomLine), (Colour{1, 2, 3}));
  EXPECT_EQ(ColourOf(result_.get(), NUVGeomLine), none);
  // The sibling may have some colour of its own, so the check only rules out the one just set.
  EXPECT_NE(ColourOf(interferences_[0].get(), NUVGeomLine), (Colour{1, 2, 3}));
  // 333 on a result: set on the result only.
  NUVVisPropertiesValues up = ColourValues(4, 5, 6);
  Props(result_.get())->SetPropertiesAtt(up, NUVPropertyColor, NUVGeomLine, 0, 333);
  EXPECT_EQ(ColourOf(result_.get(), NUVGeomLine), (Colour{4, 5, 6}));
  // With 333 the colour is not recorded either, so later conversions have nothing to pick up from
  // this call.
  EXPECT_EQ(ModifiedColour(), none);
  // Still the colour from the first half of the test: the change on the result did not overwrite
  // it.
  EXPECT_EQ(ColourOf(interferences_[1].get(), NUVGeomLine), (Colour{1, 2, 3}));
}

// The change starts at the third interference, goes up to the result, and from there reaches the
// other two. It is requested for the whole object but must arrive on the lines.
TEST_F(VisProperties, InterferenceColourReachesItsFatherAndItsSiblings) {
  NUVVisPropertiesValues v = ColourValues(7, 8, 9);
  ASSERT_EQ(
      Props(interferences_[2].get())->SetPropertiesAtt(v, NUVPropertyColor, NUVGeomObject, 0, 0),
      S_OK);
  const Colour c{7, 8, 9};
  EXPECT_EQ(ColourOf(result_.get(), NUVGeomLine), c);
  EXPECT_EQ(Get(result_.get(), NUVPropertyOpacity, NUVGeomLine), 20);
  EXPECT_EQ(ModifiedColour(), c);
  for (const auto& i : interferences_) {
    EXPECT_EQ(ColourOf(i.get(), NUVGeomLine), c);
    EXPECT_EQ(Get(i.get(), NUVPropertyOpacity, NUVGeomLine), 20);
  }
  EXPECT_EQ(ColourOf(interferences_[2].get(), NUVGeomObject), Colour{})
      << "the change lands on the curves";
}

// The colour must be set first, so that there is a recorded value which the width request could
// damage.
TEST_F(VisProperties, WidthChangeKeepsTheRecordedColour) {
  NUVVisPropertiesValues colour = ColourValues(10, 20, 30);
  Props(result_.get())->SetPropertiesAtt(colour, NUVPropertyColor, NUVGeomLine, 0, 0);
  NUVVisPropertiesValues width;
  width.SetWidth(4);
  ASSERT_EQ(Props(result_.get())->SetPropertiesAtt(width, NUVPropertyWidth, NUVGeomLine, 0, 0),
            S_OK);
  for (const auto& i : interferences_) EXPECT_EQ(Get(i.get(), NUVPropertyWidth, NUVGeomLine), 4);
  EXPECT_EQ(ModifiedColour(), (Colour{10, 20, 30}))
      << "a request without colour must not record black for later interferences";
}

// With type 5 and the inheritance flag set, the colour lands on the result alone: it is neither
// recorded nor passed to the interferences.
TEST_F(VisProperties, InheritedColourWithType5OnlyClearsTheFlag) {
  NUVVisPropertiesValues v;
  v.SetColor(1, 2, 3, 1);
  ASSERT_EQ(Props(result_.get())->SetPropertiesAtt(v, 5, NUVGeomLine, 0, 0), S_OK);
  // SetPropertiesAtt changes the caller's value set in place, so v must not be reused as if it
  // still held the flag.
  EXPECT_EQ(v.GetInheritance(NUVPropertyColor), 0);
  EXPECT_EQ(ColourOf(result_.get(), NUVGeomLine), (Colour{1, 2, 3}));
  EXPECT_EQ(ModifiedColour(), Colour{});
  for (const auto& i : interferences_) EXPECT_NE(ColourOf(i.get(), NUVGeomLine), (Colour{1, 2, 3}));
}

// Unhighlight does not undo Highlight: it hides the plane and leaves lines and points red, so a
// caller that needs the earlier look has to restore it.
TEST(Trackable, HighlightShowsThePlaneInRedAndUnhighlightOnlyHidesIt) {
  UseSettings("");
  World w;
  NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0), 10, 10, 1);
  NUVITrackable_var track(plane.get());
  ASSERT_TRUE(track);
  NUVIVisProperties_var props(plane.get());
  ASSERT_TRUE(props);
  auto colour = [&](int kind) {
    NUVVisPropertiesValues v;
    Colour c;
    props->GetPropertiesAtt(v, NUVPropertyColor, kind);
    v.GetColor(c.r, c.g, c.b);
    return c;
  };
  auto show = [&] {
    NUVVisPropertiesValues v;
    int s = kUntouched;
    props->GetPropertiesAtt(v, NUVPropertyShow, NUVGeomObject);
    v.GetShow(s);
    return s;
  };
  const Colour red{255, 0, 0};
  ASSERT_EQ(track->Highlight(), S_OK);
  EXPECT_EQ(colour(NUVGeomLine), red);
  EXPECT_EQ(colour(NUVGeomPoint), red);
  EXPECT_EQ(show(), NUVShow);
  ASSERT_EQ(track->Unhighlight(), S_OK);
  EXPECT_EQ(show(), NUVNoShow);
  EXPECT_EQ(colour(NUVGeomLine), red) << "the colour is not restored";
  EXPECT_EQ(track->ApplySample(0.5), E_FAIL);
  // The sample stays with the host base.
  NUVBaseUnknown_var sample;
  // Fails because no sample has been set yet, so this check must stay ahead of SetSample.
  EXPECT_EQ(track->GetSample(sample), E_FAIL);
  ASSERT_EQ(track->SetSample(plane.get()), S_OK);
  ASSERT_EQ(track->GetSample(sample), S_OK);
  // Compares object identity rather than raw pointers, since two interface pointers to one object
  // need not be equal.
  EXPECT_TRUE(NUVIsSameObject(sample.get(), plane.get()));
  ASSERT_EQ(track->SetSample(nullptr), S_OK);
}

// The cube reaches from -10 to 10 and the plane cuts it at height 0, which gives exactly one
// contour. Refresh is called before the build, after it, and once more, to show that it converts
// each contour once.
TEST(Trackable, RefreshTurnsTheContoursIntoInterferences) {
  UseSettings("");
  World w;
  w.AddMesh("cube", Box({-10, -10, -10}, {10, 10, 10}));
  NUVISiSectionPlane_var plane = w.MakePlane(1, Horizontal(0), 100, 100, 10);
  NUVITrackable_var track(plane.get());
  ASSERT_TRUE(track);
  EXPECT_EQ(track->Refresh(), S_OK) << "no result yet";
  w.Build(plane);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->GetNbContours(), 1);
  // Counts only the list entries that answer to the interference interface.
  auto interferences = [&] {
    NUVListValNUVISpecObject_var list;
    int n = 0;
    result->GetInterferences(list, n);
    int count = 0;
    for (const auto& o : list) count += NUVISiInterference_var(o.get()) ? 1 : 0;
    return count;
  };
  // Building alone leaves the contour unconverted; the interference appears only with the next
  // Refresh.
  ASSERT_EQ(interferences(), 0);
  ASSERT_EQ(track->Refresh(), S_OK);
  // Conversion uses up the contours, which is why a further Refresh adds no duplicate.
  EXPECT_EQ(result->GetNbContours(), 0);
  EXPECT_EQ(interferences(), 1);
  EXPECT_EQ(track->Refresh(), S_OK) << "nothing left to convert";
  EXPECT_EQ(interferences(), 1);
}

}  // namespace
