// Writing planes and results as second-generation section blocks.
#include <memory>
#include <string>

#include "NUVISpecObject.h"
#include "NUVIVZXmlStream.h"
#include "NUVSiLaSectionPlane_VZXmlStream.h"
#include "NUVVZXmlServices.h"
#include "exchange_fixture.h"

namespace exchange_test {
namespace {

// Prepares one built plane with its result before each test. The result is available after Build,
// so the order in SetUp matters. Tests change these shared objects freely because each test gets a
// new document.
class ExchangeWrite : public testing::Test {
 protected:
  void SetUp() override {
    compute_test::UseSettings("");
    WriteSettings("VZXmlExport", "");
    world_ = CubeWorld();
    plane_ = world_->MakePlane(1, compute_test::Horizontal(0.0), 400, 300, 10);
    ASSERT_TRUE(plane_);
    world_->Build(plane_.get());
    result_ = plane_->GetSectionResult();
    ASSERT_TRUE(result_);
  }
  // The result and plane handles are released before the document they belong to is destroyed.
  void TearDown() override {
    result_ = nullptr;
    plane_ = nullptr;
    world_.reset();
  }
  std::unique_ptr<World> world_;
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ExchangeWrite, BlockHoldsTheNamedValuesInOrder) {
  const std::string text = ExportText(*world_);
  ASSERT_EQ(Count(text, "techno=\"NUV_HXT_SECTION\""), 1) << text;
  const char* order[] = {"SS_GridMode",
                         "SS_GridStep",
                         "SS_PlanePosition",
                         "SS_SceneRender",
                         "SS_UpdateAndFreezeMode",
                         "SS_ViewerDim",
                         "SS_ViewerPos",
                         "SS_SectionPlaneDim",
                         "SS_SectionStyle",
                         "SS_SectionPlaneThickness",
                         "<visProperties"};
  // Each name has to start behind the previous one, which proves the order and the presence in one
  // pass. This works on first occurrences because the text was just shown to hold a single section
  // block.
  std::size_t last = 0;
  for (const char* name : order) {
    const std::size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
  EXPECT_EQ(ValueText(text, "SS_SectionPlaneDim"), "400 300");
  EXPECT_EQ(ValueText(text, "SS_SceneRender"), "0");
}

// The first three grid numbers are cut to integers and written in reverse, followed by a 0. In the
// last case 1.9, 0, -0.5 become 1, 0, 0 and are written as "0 0 1 0". The steps keep their order
// and their fractions.
TEST_F(ExchangeWrite, GridValuesAreWrittenReversedWithSteps) {
  struct Case {
    double grid[5];
    const char* mode;
    const char* step;
  };
  for (const Case& c : {Case{{1, 0, 0, 250, 100}, "0 0 1 0", "250 100"},
                        Case{{0, 1, 1, 100, 100}, "1 1 0 0", "100 100"},
                        Case{{1.9, 0, -0.5, 12.5, 0.25}, "0 0 1 0", "12.5 0.25"}}) {
    ASSERT_EQ(result_->SetGridValues(c.grid), S_OK);
    const std::string text = ExportText(*world_);
    EXPECT_EQ(ValueText(text, "SS_GridMode"), c.mode);
    EXPECT_EQ(ValueText(text, "SS_GridStep"), c.step);
  }
}

TEST_F(ExchangeWrite, HalfTurnOnlyWithCutOnAndExactlyPerpendicularDirections) {
  struct Case {
    int cut;
    NUVMathAxis axis;
    bool turned;
  };
  const NUVMathAxis exact(NUVMathPoint(1, 2, 3), NUVMathVector(1, 0, 0), NUVMathVector(0, 1, 0),
                          NUVMathVector(0, 0, 1));
  // A first direction 1e-17 off perpendicular to the second.
  const NUVMathAxis almost(NUVMathPoint(1, 2, 3), NUVMathVector(1, 1e-17, 0),
                           NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1));
  // The dot product of the first two directions in almost is 1e-17, which is not exactly zero, so
  // the frame is written unturned even with cut on. With exact, cut modes 1 and 2 both turn it and
  // cut 0 does not.
  for (const Case& c : {Case{0, exact, false}, Case{1, exact, true}, Case{2, exact, true},
                        Case{1, almost, false}}) {
    plane_->SetPosition(c.axis, 0);
    plane_->Set3DCutMode(c.cut);
    // The expected text is built from the axis the plane really stores, so any change SetPosition
    // makes to the directions does not upset the comparison.
    std::unique_ptr<NUVMathAxis> stored(plane_->GetPosition());
    ASSERT_TRUE(stored);
    const NUVMathVector u = stored->GetFirstDirection(), v = stored->GetSecondDirection(),
                        w = stored->GetThirdDirection();
    // The factor applies to the first and third directions; the second direction and the origin
    // keep their sign. Multiplying a zero by -1 gives minus zero, which matches the "-0" that the
    // writer produces.
    const double s = c.turned ? -1 : 1;
    const std::string expected = [&] {
      std::string t;
      for (double x :
           {s * u.x, s * u.y, s * u.z, v.x, v.y, v.z, s * w.x, s * w.y, s * w.z, 1.0, 2.0, 3.0})
        t += (t.empty() ? "" : " ") + nuv::lightxml::FormatDouble(x);
      return t;
    }();
    EXPECT_EQ(ValueText(ExportText(*world_), "SS_PlanePosition"), expected) << c.cut;
  }
}

TEST_F(ExchangeWrite, UpdateAndFreezeCodeKeepsEveryState) {
  struct Case {
    int update, freeze;
    const char* code;
  };
  // Automatic and frozen has a code of its own, so that reading can restore both.
  for (const Case& c : {Case{0, 0, "0"}, Case{1, 0, "1"}, Case{0, 1, "2"}, Case{1, 1, "3"},
                        Case{2, 1, "2"}, Case{2, 0, "0"}}) {
    plane_->SetUpdateMode(c.update);
    result_->SetFreezeMode(c.freeze);
    EXPECT_EQ(ValueText(ExportText(*world_), "SS_UpdateAndFreezeMode"), c.code)
        << c.update << " " << c.freeze;
  }
}

// An empty list is written as an element with count 0 and is not left out, so the names remain in
// the block for a reader that looks for them.
TEST_F(ExchangeWrite, EmptyWindowListsStillGetTheirValues) {
  NUVRawCollint none;
  ASSERT_EQ(result_->SetViewerPosition(none, none), S_OK);
  const std::string text = ExportText(*world_);
  EXPECT_NE(text.find("name=\"SS_ViewerDim\" type=\"double-list\" count=\"0\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("name=\"SS_ViewerPos\" type=\"double-list\" count=\"0\""), std::string::npos);
}

// A plane and its result describe the same section, so whichever is declared first writes the
// block and later calls succeed without adding another. The document is built several times from
// one manager to compare its state between the calls.
TEST_F(ExchangeWrite, ResultAndPlaneWriteOneBlockTogether) {
  auto manager = NUVVar<NUVVZXmlExportManager>::Adopt(new NUVVZXmlExportManager(world_->doc()));
  NUVIVZXmlStream_var fromResult(result_.get()), fromPlane(plane_.get());
  ASSERT_TRUE(fromResult);
  ASSERT_TRUE(fromPlane);
  EXPECT_NE(dynamic_cast<NUVSiLaSectionPlane_VZXmlStream*>(fromResult.get()), nullptr);
  EXPECT_EQ(fromResult->DeclareComponents(manager.get()), S_OK);
  const std::string once = NUVLightXmlParser::GetXml(manager->BuildDocument());
  EXPECT_EQ(fromPlane->DeclareComponents(manager.get()), S_OK);
  EXPECT_EQ(fromResult->DeclareComponents(manager.get()), S_OK);
  EXPECT_EQ(NUVLightXmlParser::GetXml(manager->BuildDocument()), once);
  EXPECT_EQ(Count(once, "<feature "), 1);

  // The plane alone writes the same block.
  auto other = NUVVar<NUVVZXmlExportManager>::Adopt(new NUVVZXmlExportManager(world_->doc()));
  EXPECT_EQ(fromPlane->DeclareComponents(other.get()), S_OK);
  EXPECT_EQ(NUVLightXmlParser::GetXml(other->BuildDocument()), once);
}

TEST_F(ExchangeWrite, RefusalsWriteNothing) {
  NUVIVZXmlStream_var fromResult(result_.get());
  // A missing manager is an invalid argument, while the two stream methods answer null arguments
  // with E_FAIL.
  EXPECT_EQ(fromResult->DeclareComponents(nullptr), E_INVALIDARG);
  EXPECT_EQ(fromResult->StreamComponentFrom(nullptr, nullptr, 0), E_FAIL);
  EXPECT_EQ(fromResult->StreamComponentInto(nullptr, nullptr), E_FAIL);

  // A result whose father plane is gone.
  NUVISiSectionPlane_var none;
  // The result needs its father plane to describe the section. With the link cut, declaring fails
  // and the manager's document stays without children. The link is put back at the end.
  ASSERT_EQ(result_->SetFather(none), S_OK);
  auto manager = NUVVar<NUVVZXmlExportManager>::Adopt(new NUVVZXmlExportManager(world_->doc()));
  EXPECT_EQ(fromResult->DeclareComponents(manager.get()), E_FAIL);
  EXPECT_EQ(manager->BuildDocument().GetChildCount(), 0u);
  result_->SetFather(plane_);
}

TEST_F(ExchangeWrite, ExportOptionOffWritesNoSection) {
  WriteSettings("VZXmlExport", "ExportSections = 0\n");
  NUVIVZXmlStream_var fromPlane(plane_.get());
  auto manager = NUVVar<NUVVZXmlExportManager>::Adopt(new NUVVZXmlExportManager(world_->doc()));
  // With the option off, declaring a plane directly is a failure, but an export of the whole
  // document still returns S_OK and merely has no section block.
  EXPECT_EQ(fromPlane->DeclareComponents(manager.get()), E_FAIL);
  EXPECT_EQ(manager->BuildDocument().GetChildCount(), 0u);
  HRESULT hr = E_FAIL;
  const std::string text = ExportText(*world_, &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(Count(text, "<feature "), 0) << text;
  // The setting lives in a file that outlasts the test, so it is emptied again here.
  WriteSettings("VZXmlExport", "");
}

// An export whose structure has two fathers, and whose first registration fails.
class TwoFathers : public NUVVZXmlExportManager {
 public:
  explicit TwoFathers(NUVDocument* doc) : NUVVZXmlExportManager(doc) {}
  // The extra father is put in front of the real ones, so its failure comes first and a later
  // success could hide it.
  HRESULT GetFathersOf(NUVBaseUnknown* object, NUVListValNUVBaseUnknown_var& out) override {
    out.Append(NUVBaseUnknown_var(first_.get()));
    return NUVVZXmlExportManager::GetFathersOf(object, out);
  }
  HRESULT RegisterNode(NUVBaseUnknown* object, NUVBaseUnknown* father,
                       NUVLightXmlElement* element) override {
    // The father is recognised by its address. Any other father goes to the normal registration.
    if (father == first_.get()) return E_UNEXPECTED;
    return NUVVZXmlExportManager::RegisterNode(object, father, element);
  }

 private:
  // Held as a member so that the extra father exists as long as the manager that hands it out.
  NUVBaseUnknown_var first_ = NUVBaseUnknown_var::Adopt(new NUVBaseUnknown());
};

// One failing father neither stops the work for the next one nor gets lost: the first error code
// is returned although the last registration succeeded.
TEST_F(ExchangeWrite, AFailedFatherIsReportedEvenWhenTheLastSucceeds) {
  auto manager = NUVVar<TwoFathers>::Adopt(new TwoFathers(world_->doc()));
  NUVIVZXmlStream_var fromPlane(plane_.get());
  EXPECT_EQ(fromPlane->DeclareComponents(manager.get()), E_UNEXPECTED);
  // The other father still got its block.
  EXPECT_EQ(manager->BuildDocument().GetChildCount(), 1u);
}

}  // namespace
}  // namespace exchange_test
