// The default plane's frame from the settings and the viewer's sight, and the interference a
// preselected clash result gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUVClashServices.h"
#include "NUVISiITFClashResult.h"
#include "NUVISiInterference.h"
#include "NUVISiInterferenceFactory.h"
#include "NUVMathAxis.h"
#include "NUVOsmSUHandler.h"
#include "NUVSiLaSectionEditor.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;

// One row of settings and sight with the frame they must give. The second direction is not listed
// because the other two fix it: a vector square to u whose cross product u ^ v is n can only be n
// ^ u, and the test checks both conditions.
struct OrientCase {
  const char* name;
  // 1, 2 and 3 choose X, Y and Z as the normal; with 7 the placed directions stay as they are.
  unsigned normal;
  // 1 keeps the placed origin (5, 6, 7), 0 moves the plane to (0, 0, 0).
  int origin;
  bool withSight;
  double sight[3];
  double u[3], n[3], o[3];
};
// The placed position: origin (5, 6, 7), identity directions.
const OrientCase kOrients[] = {
    {"NormalX", 1, 1, false, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 6, 7}},
    {"NormalY", 2, 1, false, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {5, 6, 7}},
    {"NormalZOriginZero", 3, 0, false, {0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}},
    {"OtherKeeps", 7, 0, false, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}},
    {"SightAlongNormalKeeps", 2, 1, true, {0, 1, 0}, {-1, 0, 0}, {0, 1, 0}, {5, 6, 7}},
    {"SightAgainstNormalFlips", 2, 1, true, {0, -1, 0}, {1, 0, 0}, {0, -1, 0}, {5, 6, 7}},
};

class DefaultPlaneOrient : public testing::TestWithParam<OrientCase> {};

TEST_P(DefaultPlaneOrient, FrameFromSettingsAndSight) {
  const OrientCase& c = GetParam();
  const NUVMathAxis placed(NUVMathPoint(5, 6, 7), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0),
                           NUVMathVector(0, 0, 1));
  const NUVMathVector sight(c.sight[0], c.sight[1], c.sight[2]);
  // Without sight a null pointer is passed, not the row's zero vector. For normal 2 the frame is u
  // (-1, 0, 0), n (0, 1, 0); a sight of (0, -1, 0) points against n, so the row expects u and n
  // with their signs changed while v stays (0, 0, 1).
  const NUVMathAxis a = NUVSiLaSectionEditor::OrientDefaultPlane(&placed, c.normal, c.origin,
                                                                 c.withSight ? &sight : nullptr);
  const NUVMathVector u = a.GetFirstDirection(), v = a.GetSecondDirection(),
                      n = a.GetThirdDirection();
  const NUVMathPoint o = a.GetOrigin();
  EXPECT_NEAR((u - NUVMathVector(c.u[0], c.u[1], c.u[2])).Norm(), 0, 1e-12);
  EXPECT_NEAR((n - NUVMathVector(c.n[0], c.n[1], c.n[2])).Norm(), 0, 1e-12);
  EXPECT_NEAR(o.x - c.o[0], 0, 1e-12);
  EXPECT_NEAR(o.y - c.o[1], 0, 1e-12);
  EXPECT_NEAR(o.z - c.o[2], 0, 1e-12);
  // A direct orthonormal frame whatever the case.
  EXPECT_NEAR(((u ^ v) - n).Norm(), 0, 1e-12);
  EXPECT_NEAR(u.Dot(v), 0, 1e-12);
}

// GoogleTest takes only letters, digits and underscores in these names and needs them to differ,
// which a new row has to respect.
INSTANTIATE_TEST_SUITE_P(Orients, DefaultPlaneOrient, testing::ValuesIn(kOrients),
                         [](const auto& p) { return std::string(p.param.name); });

class ClashChoiceTest : public SectionTest {
 protected:
  // The result of a clash computation that has not run: no interference yet.
  NUVISpecObject_var ClashResult() {
    NUVListValNUVBaseUnknown_var none;
    NUVISpecObject_var clash =
        NUVClashServices::CreateComputation(doc_, NUVClashServices::kClash, none, none);
    NUVISpecObject_var result = clash ? NUVClashServices::GetResult(clash.get()) : nullptr;
    if (!result) NUVClashServices::Run(clash.get());
    return clash ? NUVClashServices::GetResult(clash.get()) : nullptr;
  }
  // An interference of one entry with that first flag and value, in the clash result.
  NUVISpecObject_var AddInterference(NUVISiITFClashResult* clash, int flag, int value) {
    NUVISiInterferenceFactory_var factory(static_cast<NUVBaseUnknown*>(clash));
    if (!factory) {
      ADD_FAILURE() << "the clash result makes no interferences";
      return nullptr;
    }
    std::vector<double> points = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    double* coords[1] = {points.data()};
    int values[1] = {3}, counts[1] = {9}, set[1] = {3}, lines[1] = {-1};
    int* perLine[1] = {set};
    NUVISpecObject_var f = factory->CreateInterferenceFromProducts(
        "", 1, nullptr, nullptr, 1, values, coords, counts, perLine, lines, nullptr, nullptr,
        nullptr, 255, 0, 0, doc_);
    NUVISiInterference_var i(f.get());
    if (!i) {
      ADD_FAILURE() << "no interference made";
      return nullptr;
    }
    const int flags[1] = {flag};
    if (FAILED(i->SetEntryFlags(1, flags)) || FAILED(i->SetEntryValue(value, -1))) {
      ADD_FAILURE() << "flags or value not written";
      return nullptr;
    }
    // The factory files it under the clash result already.
    NUVListVal<NUVISpecObject_var> listed;
    // The list is indexed from 1, so listed[listed.Size()] is its last entry. AddInterference is
    // called only when the list is empty or its last entry is another object.
    clash->GetInterferences(listed, 1);
    if ((listed.Size() == 0 || listed[listed.Size()]->GetImpl() != f->GetImpl()) &&
        FAILED(clash->AddInterference(f.get()))) {
      ADD_FAILURE() << "not in the clash result";
      return nullptr;
    }
    return f;
  }
};

// Four interferences try the rule from several sides: 12 and 5 are flagged and below 666, 700 is
// flagged but too large, and 1 is the smallest but has flag 0. That leaves 12 and 5, and 5 wins.
// Before they are added, the choice must be null.
TEST_F(ClashChoiceTest, TheSmallestFlaggedValueBelow666Wins) {
  NUVISpecObject_var result = ClashResult();
  NUVISiITFClashResult_var clash(result.get());
  ASSERT_TRUE(clash);
  EXPECT_FALSE(NUVSiLaSectionEditor::ChooseClashInterference(clash.get()));
  NUVISpecObject_var a = AddInterference(clash.get(), 1, 12);
  NUVISpecObject_var b = AddInterference(clash.get(), 1, 5);
  NUVISpecObject_var c = AddInterference(clash.get(), 1, 700);
  NUVISpecObject_var d = AddInterference(clash.get(), 0, 1);
  ASSERT_TRUE(a && b && c && d);
  // Reads the value back with the same -1 it was written with, so that a wrong choice below cannot
  // come from a value that was not stored.
  ASSERT_EQ(NUVISiInterference_var(b.get())->GetEntryValue(-1), 5);
  NUVISpecObject_var chosen = NUVSiLaSectionEditor::ChooseClashInterference(clash.get());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->GetImpl(), b->GetImpl());
}

// Neither entry qualifies: 3 has flag 0, and 800 is flagged but not below 666. The fallback takes
// the last one added, so b is expected although a has the smaller value.
TEST_F(ClashChoiceTest, WithoutAFlaggedOneTheLastIsTaken) {
  NUVISpecObject_var result = ClashResult();
  NUVISiITFClashResult_var clash(result.get());
  ASSERT_TRUE(clash);
  NUVISpecObject_var a = AddInterference(clash.get(), 0, 3);
  NUVISpecObject_var b = AddInterference(clash.get(), 1, 800);
  ASSERT_TRUE(a && b);
  NUVISpecObject_var chosen = NUVSiLaSectionEditor::ChooseClashInterference(clash.get());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->GetImpl(), b->GetImpl());
}

}  // namespace
