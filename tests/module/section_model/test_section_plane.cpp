// Section planes through NUVISiSectionPlane, on features of real documents.
#include <cmath>
#include <memory>
#include <ostream>

#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVPrdWorkModeServices.h"
#include "NUVSiLaSectionPlane_SectionPlane.h"
#include "NUVSiSimServices.h"
#include "NUVViewer.h"
#include "section_fixture.h"

using namespace nuv_test;

namespace {

// Writes the raw list straight to the plane's position attribute instead of going through
// SetPosition, so that lists of a wrong length or with NaN in them reach GetPosition. The ASSERT
// only leaves this helper when it fails; the calling test goes on.
void StorePosition(NUVISiSectionPlane* plane, std::vector<double> values) {
  auto a = NUVISpecAttrAccess_var(plane->GetImpl());
  ASSERT_EQ(a->SetDoubleList(Keys::GetKeySECTIONPLANESectionPlanePos(),
                             NUVRawColldouble(values.data(), int(values.size()))),
            S_OK);
}

// Reads the stored list itself and not GetModes, because GetModes pads a short list with zeros and
// would hide its true length.
std::vector<int> StoredModes(NUVISiSectionPlane* plane) {
  NUVRawCollint v;
  NUVISpecAttrAccess_var(plane->GetImpl())
      ->GetIntegerList(Keys::GetKeySECTIONPLANESectionPlaneModes(), v);
  return v.Values();
}

// Compares the twelve values in stored order: first, second and third direction, then the origin.
// The expected list must hold at least twelve entries, since each index up to 11 is read.
void ExpectAxis(const NUVMathAxis& a, std::vector<double> expected) {
  double v[12];
  a.GetValues(v);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(v[i], expected[size_t(i)], 1e-12) << "value " << i;
}

}  // namespace

// ---- Position ---------------------------------------------------------------------------------

struct PositionCase {
  const char* what;
  std::vector<double> stored;
  std::vector<double> expected;
};

inline void PrintTo(const PositionCase& c, std::ostream* os) {
  *os << c.what;
}

// Joins the document fixture with a test parameter, so every stored list is tried on a plane made
// within its own test.
class PlanePosition : public SectionTest, public testing::WithParamInterface<PositionCase> {};

TEST_P(PlanePosition, ReadsNormalisedOrDefault) {
  NUVISiSectionPlane_var plane = NewPlane();
  ASSERT_TRUE(plane);
  StorePosition(plane, GetParam().stored);
  // GetPosition hands over a new axis that the caller must delete, hence the unique_ptr here and
  // in the other tests.
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  ASSERT_NE(axis, nullptr);
  ExpectAxis(*axis, GetParam().expected);
  // A unit direction stays exactly as stored.
  if (GetParam().stored.size() == 12 && GetParam().stored[0] == 1.0) {
    EXPECT_EQ(axis->GetFirstDirection().x, 1.0);
  }
}

// The unit axes at the origin. The getter answers with this when the stored list does not have
// exactly twelve entries; it does not keep the part that could be read.
const std::vector<double> kDefault = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Each direction is normalised on its own, and the three are not made orthogonal afterwards. In
// "mixed", {2,0,0} becomes {1,0,0}, {0,3,4} has length 5 and becomes {0,0.6,0.8}, and the zero
// second direction becomes {1,0,0}, the same as the first. A NaN direction is replaced in the same
// way. The origin is passed through unscaled.
INSTANTIATE_TEST_SUITE_P(
    Stored, PlanePosition,
    testing::Values(PositionCase{"mixed",
                                 {2, 0, 0, 0, 0, 0, 0, 3, 4, 1, 2, 3},
                                 {1, 0, 0, 1, 0, 0, 0, 0.6, 0.8, 1, 2, 3}},
                    PositionCase{"eleven", {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5}, kDefault},
                    PositionCase{"thirteen", {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5, 5}, kDefault},
                    PositionCase{"empty", {}, kDefault},
                    PositionCase{"not finite",
                                 {NAN, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9},
                                 {1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9}},
                    PositionCase{"scaled",
                                 {0, 0, 2, 3, 0, 0, 0, -5, 0, -1, -2, -3},
                                 {0, 0, 1, 1, 0, 0, 0, -1, 0, -1, -2, -3}}));

// Uses a feature that has no section plane attributes, to pin down what each call does then. The
// position setter still reports S_OK although nothing can be read back, while the mode setters
// report E_FAIL, so a caller cannot rely on S_OK to mean that a position was stored.
TEST_F(SectionTest, PositionWithoutKeyIsNullAndSetterWritesNothing) {
  NUVISpecObject_var f = NewFeature("PlaneNoKeys");
  NUVISiSectionPlane_var plane(f.get());
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->GetPosition(), nullptr);
  EXPECT_EQ(plane->SetPosition(NUVMathAxis(), 0), S_OK);
  EXPECT_EQ(plane->GetPosition(), nullptr);
  EXPECT_EQ(plane->GetHeight(), 0.0);
  EXPECT_EQ(plane->GetThickness(), 0.0);
  // Style and plane visualisation fall back to 1, not 0. Height and thickness fall back to 0.
  EXPECT_EQ(plane->GetSectionStyle(), 1);
  EXPECT_EQ(plane->GetModes(), nullptr);
  EXPECT_EQ(plane->SetPlaneModeVisu(0), E_FAIL);
  EXPECT_EQ(plane->GetPlaneModeVisu(), 1);
  const int values[2] = {1, 2};
  EXPECT_EQ(plane->SetInterfMode(values, 2), E_FAIL);
  EXPECT_EQ(plane->GetInterfMode(), nullptr);
}

// The second argument of SetPosition asks for notification. With 0 the list is written but neither
// the event nor the recompute happens; with 1 the event is sent, and the recompute depends on the
// dynamic update mode as well.
TEST_F(SectionTest, SetPositionNotifiesOnlyWhenAskedAndUpdatesUnderDynamicUpdate) {
  NUVISiSectionPlane_var plane = NewPlane();
  UpdateCounter updates(plane);
  // Recording starts after NewPlane, so nothing sent while the plane was created enters the
  // counts.
  EventRecorder events;
  // Stored as given, not normalised.
  NUVMathAxis axis(NUVMathPoint(10, 20, 30), NUVMathVector(0, 2, 0), NUVMathVector(0, 0, 1),
                   NUVMathVector(1, 0, 0));
  plane->SetPosition(axis, 0);
  EXPECT_EQ(events.Count("NUVModifyMatrix", plane), 0);
  EXPECT_EQ(updates.count, 0);
  NUVRawColldouble stored;
  Attr(plane)->GetDoubleList(Keys::GetKeySECTIONPLANESectionPlanePos(), stored);
  // The first direction keeps its length of 2. Normalising belongs to GetPosition, so the
  // attribute has to be read directly to see this.
  EXPECT_EQ(stored.Values(), (std::vector<double>{0, 2, 0, 0, 0, 1, 1, 0, 0, 10, 20, 30}));

  plane->SetPosition(axis, 1);
  ASSERT_EQ(events.Count("NUVModifyMatrix", plane), 1);
  for (const auto& e : events.Events()) {
    if (e.kind == "NUVModifyMatrix") {
      // The event carries the twelve values in the order and scale in which they are stored, not
      // the normalised axis that GetPosition would return.
      EXPECT_EQ(e.matrix, stored.Values());
    }
  }
  EXPECT_EQ(updates.count, 1);  // dynamic update is on for a new plane

  // Switching dynamic update off separates the two effects: the event count goes from 1 to 2
  // because the recorder was not cleared, while the update count stays at 1.
  plane->SetDynamicUpdate(0);
  plane->SetPosition(axis, 1);
  EXPECT_EQ(events.Count("NUVModifyMatrix", plane), 2);
  EXPECT_EQ(updates.count, 1);
}

// Freezing is a state of the result, yet it decides whether moving its plane recomputes. Observers
// of the matrix still have to hear of the move, so the event must not depend on the freeze.
TEST_F(SectionTest, FrozenResultStopsTheRecomputeButNotTheMatrixEvent) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  // Frozen before the counter and the recorder exist, so that whatever the freeze itself sets off
  // is not counted.
  ASSERT_EQ(result->SetFreezeMode(1), S_OK);
  UpdateCounter updates(plane);
  EventRecorder events;
  plane->SetPosition(NUVMathAxis(NUVMathPoint(1, 1, 1)), 1);
  EXPECT_EQ(events.Count("NUVModifyMatrix", plane), 1);
  EXPECT_EQ(updates.count, 0);
  result->SetFreezeMode(0);
  plane->SetPosition(NUVMathAxis(NUVMathPoint(2, 2, 2)), 1);
  // One update in all since the counter was made: the frozen move gave none, and the thaw and the
  // second move together give just this one.
  EXPECT_EQ(updates.count, 1);
}

// ---- Dimensions ---------------------------------------------------------------------------------

struct DimensionCase {
  double value;
  bool stored;  // for height and width
};

inline void PrintTo(const DimensionCase& c, std::ostream* os) {
  *os << c.value;
}

class PlaneDimensions : public SectionTest, public testing::WithParamInterface<DimensionCase> {};

// Height and width silently keep their old value when given zero or a negative number, and still
// return S_OK. Thickness has no such limit: -5.0 is stored and read back as it is.
TEST_P(PlaneDimensions, HeightAndWidthOnlyTakePositiveValuesThicknessAny) {
  NUVISiSectionPlane_var plane = NewPlane();
  // The starting values are read and not written down as constants, so the test still holds if the
  // defaults of a new plane change.
  const double h0 = plane->GetHeight(), w0 = plane->GetWidth();
  const double v = GetParam().value;
  EXPECT_EQ(plane->SetHeight(v, 0), S_OK);
  EXPECT_EQ(plane->SetWidth(v, 0), S_OK);
  EXPECT_EQ(plane->SetThickness(v, 0), S_OK);
  EXPECT_EQ(plane->GetHeight(), GetParam().stored ? v : h0);
  EXPECT_EQ(plane->GetWidth(), GetParam().stored ? v : w0);
  EXPECT_EQ(plane->GetThickness(), v);
}

// The value 1e-9 shows that the limit is zero itself and not some small tolerance above it.
INSTANTIATE_TEST_SUITE_P(Values, PlaneDimensions,
                         testing::Values(DimensionCase{0.0, false}, DimensionCase{-5.0, false},
                                         DimensionCase{1e-9, true}, DimensionCase{350.5, true}));

// The notify flag alone decides whether the change is announced, not whether the value was
// accepted. A rejected height of 0.0 still gives one event and one recompute.
TEST_F(SectionTest, ChangeNotificationRunsAlsoWhenNothingWasWritten) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  const double h0 = plane->GetHeight();
  UpdateCounter updates(plane);
  EventRecorder events;
  plane->SetHeight(0.0, 1);
  EXPECT_EQ(plane->GetHeight(), h0);
  EXPECT_EQ(events.Count("NUVModify", plane), 1);
  EXPECT_EQ(updates.count, 1);
  // The reverse case: this value is accepted, but with the flag at 0 no recompute follows, so the
  // count stays at 1.
  plane->SetThickness(3.0, 0);
  EXPECT_EQ(updates.count, 1);
}

// ---- Modes --------------------------------------------------------------------------------------

struct ModesCase {
  // The start-up decides how long the stored list is to begin with: 0, 2, 3 or 6 entries.
  const char* startUp;
  std::vector<int> after;  // stored list after SetModes({9, 8, 7, 6}) and SetSectionStyle(3)
  int style;               // GetSectionStyle afterwards
  // Entries 0, 1 and 2 of the stored list as their own getters return them, with 0 for an entry
  // the list does not have.
  int dynamic, cut, update;
};

inline void PrintTo(const ModesCase& c, std::ostream* os) {
  *os << c.startUp;
}

class PlaneModes : public SectionTest, public testing::WithParamInterface<ModesCase> {};

// The length of the stored list is fixed by the start-up, and every setter has to respect it.
// SetModes copies as many entries as both arrays have, a single-mode setter writes only if its
// entry exists, and GetModes pads its answer to four.
TEST_P(PlaneModes, NoReadOrWritePastEitherArray) {
  const ModesCase& c = GetParam();
  NUVISpecObject_var f = NewFeature(c.startUp);
  NUVISiSectionPlane_var plane(f.get());
  ASSERT_TRUE(plane);
  const size_t before = StoredModes(plane).size();
  // The mode array is exactly four ints: the sanitizer sees any read past it.
  auto modes = std::make_unique<int[]>(4);
  modes[0] = 9, modes[1] = 8, modes[2] = 7, modes[3] = 6;
  EXPECT_EQ(plane->SetModes(modes.get()), S_OK);
  // The style is entry 3. With two or three stored entries there is nothing to write to, so the
  // call leaves the list alone and GetSectionStyle answers 1.
  plane->SetSectionStyle(3);
  EXPECT_EQ(StoredModes(plane), c.after);
  EXPECT_EQ(StoredModes(plane).size(), before);
  EXPECT_EQ(plane->GetSectionStyle(), c.style);
  EXPECT_EQ(plane->GetDynamicUpdate(), c.dynamic);
  EXPECT_EQ(plane->Get3DCutMode(), c.cut);
  EXPECT_EQ(plane->GetUpdateMode(), c.update);
  // Single-mode setters never lengthen the list.
  plane->SetUpdateMode(2);
  EXPECT_EQ(StoredModes(plane).size(), before);
  // GetModes always holds at least the four modes a caller reads.
  std::unique_ptr<int[]> got(plane->GetModes());
  // An empty list gives a null pointer, not four zeros, so callers must test for null before they
  // read an entry.
  if (before == 0) {
    EXPECT_EQ(got, nullptr);
  } else {
    ASSERT_NE(got, nullptr);
    // The stored list is read again here because SetUpdateMode(2) has changed entry 2 where it
    // exists.
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(got[i], i < before ? StoredModes(plane)[i] : 0) << "entry " << i;
  }
  // A null array is accepted as nothing to do, not reported as an error.
  EXPECT_EQ(plane->SetModes(nullptr), S_OK);
}

// With six entries, SetModes writes 9, 8, 7, 6 and the style then turns the 6 into 3. Entries 4
// and 5 stay at 7, because the source array has only four values. With two entries only 9 and 8
// fit, so the update mode reads 0 and the style 1.
INSTANTIATE_TEST_SUITE_P(Lists, PlaneModes,
                         testing::Values(ModesCase{"PlaneModes0", {}, 1, 0, 0, 0},
                                         ModesCase{"PlaneModes2", {9, 8}, 1, 9, 8, 0},
                                         ModesCase{"PlaneModes3", {9, 8, 7}, 1, 9, 8, 7},
                                         ModesCase{"PlaneModes6", {9, 8, 7, 3, 7, 7}, 3, 9, 8, 7}));

// Fixes the order of the stored list: dynamic update, 3D cut mode, update mode, section style. The
// order is part of the saved data, so a setter that moves to another entry would misread existing
// documents.
TEST_F(SectionTest, ModeSettersOfAFullList) {
  NUVISiSectionPlane_var plane = NewPlane();
  EXPECT_EQ(StoredModes(plane), (std::vector<int>{1, 0, 0, 1}));
  plane->SetDynamicUpdate(0);
  plane->Set3DCutMode(2);
  plane->SetUpdateMode(1);
  plane->SetSectionStyle(2);
  EXPECT_EQ(StoredModes(plane), (std::vector<int>{0, 2, 1, 2}));
  EXPECT_EQ(plane->GetSectionStyle(), 2);
  plane->SetVolumeCutMode(3);
  EXPECT_EQ(plane->GetVolumeCutMode(), 3);
  // The volume cut mode is not kept in this list, which is therefore unchanged.
  EXPECT_EQ(StoredModes(plane), (std::vector<int>{0, 2, 1, 2}));
}

// 258 is 256 + 2, so its low byte is 2 and that is the mode. The text -1 does not parse as an
// unsigned value and is treated as a missing setting, giving 0; it is not cut down to 255.
TEST_F(SectionTest, VolumeCutModeComesFromTheSettingsLowByte) {
  WriteSettings("SectioningRepository", "VolumeCutMode = 258\n");
  EXPECT_EQ(NewPlane()->GetVolumeCutMode(), 2);
  WriteSettings("SectioningRepository", "VolumeCutMode = -1\n");
  EXPECT_EQ(NewPlane()->GetVolumeCutMode(), 0);  // not an unsigned value: missing
}

// The array from GetInterfMode carries no length, so it must be read together with
// GetInterfModeCount. Before the first set the array is null and the count 0.
TEST_F(SectionTest, InterfModeRoundTripAndCount) {
  NUVISiSectionPlane_var plane = NewPlane();
  EXPECT_EQ(plane->GetInterfMode(), nullptr);
  EXPECT_EQ(plane->GetInterfModeCount(), 0);
  const int values[3] = {4, 5, 6};
  EXPECT_EQ(plane->SetInterfMode(values, 3), S_OK);
  std::unique_ptr<int[]> got(plane->GetInterfMode());
  ASSERT_EQ(plane->GetInterfModeCount(), 3);
  EXPECT_EQ(std::vector<int>(got.get(), got.get() + 3), (std::vector<int>{4, 5, 6}));
  // Null is refused only together with a non-zero count. Null with a count of 0 is the valid way
  // to clear the list.
  EXPECT_EQ(plane->SetInterfMode(nullptr, 2), E_FAIL);
  EXPECT_EQ(plane->SetInterfMode(values, -1), E_FAIL);
  EXPECT_EQ(plane->SetInterfMode(nullptr, 0), S_OK);
  EXPECT_EQ(plane->GetInterfModeCount(), 0);
}

// Hide state, pending flag and viewer flag live in the implementation object and not in the
// attributes. They are shared by all handles to one plane and separate for each plane.
TEST_F(SectionTest, TransientMembersAndEventName) {
  NUVISiSectionPlane_var a = NewPlane(), b = NewPlane();
  EXPECT_STREQ(a->SectionModifyNotification(), b->SectionModifyNotification());
  EXPECT_STREQ(a->SectionModifyNotification(),
               "NUVSiLaSectionPlane_SectionPlaneSectionModifyNotificationEvt");
  EXPECT_EQ(a->GetHideShowState(), 0);
  a->SetHideShowState(1);
  a->SetUpdatePending(1);
  a->SetViewerActive(1);
  // The same object answers every later query of the feature.
  NUVISiSectionPlane_var again(a->GetImpl());
  EXPECT_EQ(again->GetHideShowState(), 1);
  EXPECT_EQ(again->GetUpdatePending(), 1);
  EXPECT_EQ(b->GetHideShowState(), 0);
  a->SetViewer(nullptr);
  EXPECT_EQ(a->GetViewerActive(), 1);  // no viewer was held
}

// The plane keeps a viewer pointer without keeping the viewer alive, so it has to notice the
// viewer's end and drop both the pointer and the active flag. Setting another viewer must also end
// the tie to the earlier one, or that one's end would clear the wrong pointer.
TEST_F(SectionTest, PlaneForgetsItsSectionViewerWhenTheViewerDies) {
  NUVISiSectionPlane_var plane = NewPlane();
  auto* first = new NUVViewer("first");
  auto* second = new NUVViewer("second");
  plane->SetViewer(first);
  plane->SetViewer(second);
  plane->SetViewerActive(1);
  EXPECT_EQ(plane->GetViewer(), second);
  first->Release();  // no longer followed
  EXPECT_EQ(plane->GetViewer(), second);
  EXPECT_EQ(plane->GetViewerActive(), 1);
  second->Release();
  EXPECT_EQ(plane->GetViewer(), nullptr);
  EXPECT_EQ(plane->GetViewerActive(), 0);
  auto* third = new NUVViewer("third");
  plane->SetViewer(third);
  plane->SetViewerActive(1);
  // Letting go of a held viewer resets the active flag, in contrast to passing null when no viewer
  // was held, which leaves the flag as it is.
  plane->SetViewer(nullptr);
  EXPECT_EQ(plane->GetViewer(), nullptr);
  EXPECT_EQ(plane->GetViewerActive(), 0);
  third->Release();
}

// ---- Axis object, product list, subscriptions ------------------------------------------------

TEST_F(SectionTest, PlaneFollowsItsAxisObjectUntilTheAxisIsDropped) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiAxis_var axis = NUVSiSimServices::CreateAxis(doc_, NUVMathAxis(NUVMathPoint(5, 6, 7)));
  ASSERT_TRUE(axis);
  // The plane takes over the axis position at once, even with the second argument at 0.
  plane->SetAxis(axis, 0);
  ASSERT_TRUE(plane->GetAxis());
  EXPECT_TRUE(NUVIsSameObject(plane->GetAxis(), axis));
  std::unique_ptr<NUVMathAxis> p(plane->GetPosition());
  EXPECT_EQ(p->GetOrigin().x, 5.0);

  // Made only now, so that the count covers the move of the axis and not SetAxis.
  UpdateCounter updates(plane);
  axis->SetPosition(NUVMathAxis(NUVMathPoint(-1, 0, 0)));
  p.reset(plane->GetPosition());
  EXPECT_EQ(p->GetOrigin().x, -1.0);
  // The move of the axis also sets the update mode to 1; a new plane starts with 0.
  EXPECT_EQ(plane->GetUpdateMode(), 1);
  EXPECT_EQ(updates.count, 1);

  // Null ends the following but does not remove the link. The axis moves to 100 afterwards and the
  // plane stays at -1, so a set link is no proof that the plane still follows its axis.
  plane->SetAxis(nullptr, 1);
  axis->SetPosition(NUVMathAxis(NUVMathPoint(100, 0, 0)));
  p.reset(plane->GetPosition());
  EXPECT_EQ(p->GetOrigin().x, -1.0);
  EXPECT_TRUE(plane->GetAxis());  // the link stays
}

// The second argument selects the effect. With 0 only the link is stored, with 1 the plane is also
// placed and sized and reports a modification, and with 2 it reports a creation.
TEST_F(SectionTest, SetListPlacesAndSizesAroundShownProducts) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVIProduct_var a = NewProduct("A", nullptr, NUVMathPoint(100, 0, 0), 50.0f);
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
  NUVISiListExplicit_var(list.get())->AddObject(a);
  const double h0 = plane->GetHeight();
  EventRecorder events;

  ASSERT_EQ(plane->SetList(list, 0), S_OK);
  EXPECT_TRUE(NUVIsSameObject(plane->GetList(), list));
  EXPECT_EQ(plane->GetHeight(), h0);
  EXPECT_EQ(events.Events().size(), 0u);

  ASSERT_EQ(plane->SetList(list, 1), S_OK);
  // The product's sphere has radius 50 around x = 100. Height and width become its diameter of
  // 100, thickness a fifth of that, 20, and the origin its centre. The tolerance is wide because
  // the radius is given as a float.
  EXPECT_NEAR(plane->GetHeight(), 100.0, 1e-4);
  EXPECT_NEAR(plane->GetWidth(), 100.0, 1e-4);
  EXPECT_NEAR(plane->GetThickness(), 20.0, 1e-4);
  std::unique_ptr<NUVMathAxis> p(plane->GetPosition());
  EXPECT_NEAR(p->GetOrigin().x, 100.0, 1e-4);
  EXPECT_EQ(events.Count("NUVModify", plane), 1);
  EXPECT_EQ(events.Count("NUVCreate", plane), 0);

  events.Clear();
  plane->SetList(list, 2);
  EXPECT_EQ(events.Count("NUVCreate", plane), 1);
  EXPECT_EQ(events.Count("NUVModifySpec", nullptr), 1);
  // A null list is accepted but does not clear the link, so the earlier list is still there.
  EXPECT_EQ(plane->SetList(nullptr, 1), S_OK);
  EXPECT_TRUE(plane->GetList());
}

TEST_F(SectionTest, SetListSizesAroundLoadedGeometry) {
  NUVISiSectionPlane_var plane = NewPlane();
  // The part spans 30 along x from its origin, which gives the bounds 1000 and 1030 for the
  // centre.
  NUVIProduct_var a = NewPartProduct("A", NUVMathPoint(1000, 0, 0), 30);
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
  NUVISiListExplicit_var(list.get())->AddObject(a);
  ASSERT_EQ(plane->SetList(list, 1), S_OK);
  std::unique_ptr<NUVMathAxis> p(plane->GetPosition());
  // The sphere holds every vertex of the tetrahedron: centre inside its box, diameter at least
  // the longest edge.
  EXPECT_GE(p->GetOrigin().x, 1000.0 - 1e-3);
  EXPECT_LE(p->GetOrigin().x, 1030.0 + 1e-3);
  // The longest edge is 30 * sqrt(2), about 42.4. The upper limit is twice the box diagonal, about
  // 103.9. The sphere need not be the smallest one, so only a range is checked.
  EXPECT_GE(plane->GetHeight(), 30.0 * std::sqrt(2.0) - 1e-3);
  EXPECT_LE(plane->GetHeight(), 2 * 30.0 * std::sqrt(3.0));
  EXPECT_NEAR(plane->GetThickness(), plane->GetHeight() / 5.0, 1e-9);
}

// SubscribeToProducts brings the subscriptions in line with the current list and can be called
// again at any time. It fails when there is nothing to follow.
TEST_F(SectionTest, SubscribeToProductsHoldsOneSubscriptionPerPart) {
  NUVISiSectionPlane_var plane = NewPlane();
  EXPECT_EQ(plane->SubscribeToProducts(), E_FAIL);  // no list
  NUVIProduct_var a = NewPartProduct("A", NUVMathPoint(0, 0, 0), 10);
  NUVIProduct_var b = NewPartProduct("B", NUVMathPoint(50, 0, 0), 10);
  NUVIProduct_var assembly = NewProduct("Assembly", nullptr, NUVMathPoint(0, 0, 0), 1.0f);
  ASSERT_TRUE(a && b);
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
  NUVISiListExplicit_var edit(list.get());
  // A product without a part of its own is not followed.
  edit->AddObject(assembly);
  plane->SetList(list, 0);
  EXPECT_EQ(plane->SubscribeToProducts(), E_FAIL);  // empty list
  edit->AddObject(a);
  edit->AddObject(b);
  // The number of subscriptions is read from the implementation object, so the test goes behind
  // the interface here.
  auto* impl = NUVSiLaSectionPlane_SectionPlane::From(plane);
  ASSERT_NE(impl, nullptr);
  // Repeated calls must not add up: three calls for two parts leave two subscriptions, not six.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plane->SubscribeToProducts(), S_OK);
  EXPECT_EQ(impl->GetProductSubscriptionCount(), 2);

  TouchPart(a);  // the part's contents change
  EXPECT_EQ(plane->GetUpdatePending(), 1);
  // Cleared by hand, so that a later 1 can only come from a new change.
  plane->SetUpdatePending(0);

  edit->RemoveObject(a);
  plane->SubscribeToProducts();
  // The call after the removal drops the subscription to the removed part, which is why touching
  // it no longer marks the plane.
  EXPECT_EQ(impl->GetProductSubscriptionCount(), 1);
  TouchPart(a);
  EXPECT_EQ(plane->GetUpdatePending(), 0);
  TouchPart(b);
  EXPECT_EQ(plane->GetUpdatePending(), 1);
  // Only the assembly left: nothing to follow.
  edit->RemoveObject(b);
  EXPECT_EQ(plane->SubscribeToProducts(), E_FAIL);
  EXPECT_EQ(impl->GetProductSubscriptionCount(), 0);
}

// A product in visualisation mode is not followed through its part. The plane is marked pending at
// once instead, and the call still succeeds with no subscription, unlike a list holding only an
// assembly, which fails.
TEST_F(SectionTest, AProductInVisuModeGetsAnUpdatePending) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVIProduct_var v = NewPartProduct("V", NUVMathPoint(0, 0, 0), 10);
  ASSERT_TRUE(v);
  NUVString mode;
  ASSERT_EQ(NUVPrdWorkModeServices::CurrentWorkMode(v, mode), S_OK);
  EXPECT_EQ(mode.str(), "DesignMode");
  // An unknown mode name is refused, and an object that is no product has no mode to read.
  EXPECT_EQ(NUVPrdWorkModeServices::SetWorkMode(v, "Sketch"), E_INVALIDARG);
  EXPECT_EQ(NUVPrdWorkModeServices::CurrentWorkMode(plane, mode), E_FAIL);
  ASSERT_EQ(NUVPrdWorkModeServices::SetWorkMode(v, "VisuMode"), S_OK);
  ASSERT_EQ(NUVPrdWorkModeServices::CurrentWorkMode(v, mode), S_OK);
  EXPECT_EQ(mode.str(), "VisuMode");

  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
  NUVISiListExplicit_var(list.get())->AddObject(v);
  plane->SetList(list, 0);
  auto* impl = NUVSiLaSectionPlane_SectionPlane::From(plane);
  ASSERT_NE(impl, nullptr);
  // Reset first, so that the 1 below must come from SubscribeToProducts and not from setting the
  // list.
  plane->SetUpdatePending(0);
  EXPECT_EQ(plane->SubscribeToProducts(), S_OK);
  EXPECT_EQ(plane->GetUpdatePending(), 1) << "a product in visualisation mode is not pending";
  EXPECT_EQ(impl->GetProductSubscriptionCount(), 0);

  // Back in design mode its part is followed instead, and nothing is pending until it changes.
  ASSERT_EQ(NUVPrdWorkModeServices::SetWorkMode(v, "DesignMode"), S_OK);
  plane->SetUpdatePending(0);
  EXPECT_EQ(plane->SubscribeToProducts(), S_OK);
  EXPECT_EQ(plane->GetUpdatePending(), 0);
  EXPECT_EQ(impl->GetProductSubscriptionCount(), 1);
}

TEST_F(SectionTest, PlaneAttributesSurviveSaveAndLoad) {
  NUVISiSectionPlane_var plane = NewPlane("Cut");
  // One third has no finite decimal or binary form, and the values differ widely in size. The
  // exact comparisons after loading therefore fail if saving rounds even the last digit.
  plane->SetPosition(NUVMathAxis(NUVMathPoint(0.1, 1.0 / 3.0, -7e10)), 0);
  plane->SetHeight(123.456789, 0);
  plane->SetSectionStyle(3);
  plane->SetHideShowState(1);
  // The handle is let go before the document is replaced, so that it does not hold on to an object
  // of the old one.
  plane = nullptr;
  SaveAndReload();
  NUVIContainer_var c = NUVSiMuFindContainers(doc_, "", "contsectionplane", 0);
  ASSERT_TRUE(c);
  NUVListValNUVBaseUnknown_var planes;
  c->ListMembers(planes, "NUVISiSectionPlane");
  ASSERT_EQ(planes.Size(), 1);
  // This list type counts from 1, so the first member is at index 1.
  NUVISiSectionPlane_var loaded(planes[1].get());
  std::unique_ptr<NUVMathAxis> p(loaded->GetPosition());
  EXPECT_EQ(p->GetOrigin().y, 1.0 / 3.0);
  EXPECT_EQ(p->GetOrigin().z, -7e10);
  EXPECT_EQ(loaded->GetHeight(), 123.456789);
  EXPECT_EQ(loaded->GetSectionStyle(), 3);
  EXPECT_EQ(loaded->GetHideShowState(), 0);  // transient
}
