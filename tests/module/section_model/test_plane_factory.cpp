// The section-plane factory of documents and section-plane containers.
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "NUVApplicationFrame.h"
#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVSiSimServices.h"
#include "NUVVisProperties.h"
#include "section_fixture.h"
#include "test_extensions.h"

using namespace nuv_test;

namespace {

// Reads the list from the plane's specification attribute and not through the plane interface, so
// the tests see what was really stored.
std::vector<int> StoredModes(NUVBaseUnknown* plane) {
  NUVRawCollint v;
  NUVISpecAttrAccess_var(plane->GetImpl())
      ->GetIntegerList(Keys::GetKeySECTIONPLANESectionPlaneModes(), v);
  return v.Values();
}

// Walks the global chain of workshops by name. The result is null if no entry has the name or if
// the entry found is not a workshop.
NUVCmdWorkshop* ReviewWorkshop() {
  for (NUVCmdAccess* a = NUVCmdWorkshop::GetGlobal(); a; a = a->GetNext())
    if (a->GetName() == "ReviewWorkshop") return dynamic_cast<NUVCmdWorkshop*>(a);
  return nullptr;
}

}  // namespace

// With no modes given, the plane stores 1, 0, 0, 1; given modes are stored unchanged, here 0, 1,
// 1, 3. The thickness is 10 either way.
TEST_F(SectionTest, DefaultsAndGivenModes) {
  NUVISiSectionPlaneFactory_var f = Factory();
  ASSERT_TRUE(f);
  NUVISpecObject_var a = f->CreateSectionPlane("A", nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(a);
  EXPECT_EQ(StoredModes(a), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(NUVISiSectionPlane_var(a.get())->GetThickness(), 10.0);
  EXPECT_EQ(a->GetName(), "A");
  const int modes[4] = {0, 1, 1, 3};
  NUVISpecObject_var b = f->CreateSectionPlane("", nullptr, nullptr, modes, nullptr);
  EXPECT_EQ(StoredModes(b), (std::vector<int>{0, 1, 1, 3}));
  EXPECT_EQ(NUVISiSectionPlane_var(b.get())->GetThickness(), 10.0);
  // No result and no event until the caller asks.
  EXPECT_FALSE(NUVISiSectionPlane_var(b.get())->GetSectionResult());
}

TEST_F(SectionTest, PlanesLandInTheGivenOrTheDocumentsContainer) {
  NUVISiSectionPlaneFactory_var f = Factory();
  NUVISpecObject_var a = f->CreateSectionPlane("A", nullptr, nullptr, nullptr, nullptr);
  NUVIContainer_var standard = Container();
  EXPECT_TRUE(NUVIsSameObject(a->GetFeatContainer(), standard));
  NUVIContainer_var other = doc_->CreateContainer("contsectionplane", "Second");
  NUVISpecObject_var b =
      f->CreateSectionPlane("B", nullptr, nullptr, nullptr, NUVBaseUnknown_var(other.get()));
  EXPECT_TRUE(NUVIsSameObject(b->GetFeatContainer(), other));
  // The container's own factory answers the same way.
  NUVISiSectionPlaneFactory_var fromContainer(other.get());
  NUVISpecObject_var c = fromContainer->CreateSectionPlane("C", nullptr, nullptr, nullptr, nullptr);
  // The factory was queried from the second container, yet plane C lands in the standard one: with
  // a null container argument the document decides, not the object that answered the query.
  EXPECT_TRUE(NUVIsSameObject(c->GetFeatContainer(), standard));
}

TEST_F(SectionTest, NoContainerNoPlaneAndNothingLeftBehind) {
  NUVISiSectionPlaneFactory_var f = Factory();
  // A closed document can hold no container.
  NUVDocument* closed = NUVDocument::Create("NUVProduct", "closed");
  NUVISiSectionPlaneFactory_var closedFactory(static_cast<NUVBaseUnknown*>(closed));
  // This extra reference keeps the document object alive after Remove, so the factory can still be
  // called on it once it is closed.
  closed->AddRef();
  NUVDocumentServices::Remove(closed);
  EXPECT_FALSE(closedFactory->CreateSectionPlane("X", nullptr, nullptr, nullptr, nullptr));
  // The adapter is let go while the document reference is still held, so it does not outlive the
  // document it extends.
  closedFactory = nullptr;
  closed->Release();

  // Nothing was made in the open document either.
  EXPECT_FALSE(NUVSiMuFindContainers(doc_, "", "contsectionplane", 0));
}

// The axis origin (1, 2, 3) and the product at (500, 0, 0) differ on purpose, so the plane's
// position shows which of the two was used.
TEST_F(SectionTest, AxisAndListAreLinkedWithoutMovingThePlane) {
  NUVISiAxis_var axis = NUVSiSimServices::CreateAxis(doc_, NUVMathAxis(NUVMathPoint(1, 2, 3)));
  NUVIProduct_var product = NewProduct("A", nullptr, NUVMathPoint(500, 0, 0), 10.0f);
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
  NUVISiListExplicit_var(list.get())->AddObject(product);
  // The recorder starts after the axis, product and list exist, so their own creation events
  // cannot enter the counts.
  EventRecorder events;
  NUVISpecObject_var f = Factory()->CreateSectionPlane(
      "", NUVBaseUnknown_var(axis.get()), NUVBaseUnknown_var(list.get()), nullptr, nullptr);
  NUVISiSectionPlane_var plane(f.get());
  EXPECT_TRUE(NUVIsSameObject(plane->GetAxis(), axis));
  EXPECT_TRUE(NUVIsSameObject(plane->GetList(), list));
  std::unique_ptr<NUVMathAxis> p(plane->GetPosition());
  EXPECT_TRUE(p->GetOrigin().IsEqual(NUVMathPoint(1, 2, 3)));  // from the axis, not the product
  EXPECT_EQ(plane->GetHeight(), 200.0);
  EXPECT_EQ(events.Count("NUVCreate", plane), 0);

  // Creation is announced only by this separate call: the plane's NUVCreate count goes from 0 to
  // 1, and the container reports one NUVModifySpec.
  Factory()->NotifyCreation(f);
  EXPECT_EQ(events.Count("NUVCreate", plane), 1);
  EXPECT_EQ(events.Count("NUVModifySpec", Container()), 1);
}

TEST_F(SectionTest, ListsOfPlanesAndResults) {
  NUVISiSectionPlaneFactory_var f = Factory();
  NUVListValNUVBaseUnknown_var out;
  // The list starts with a stale entry to show that the factory replaces the contents and does not
  // append: the size goes from 1 to 0.
  out.Append(NUVBaseUnknown_var(static_cast<NUVBaseUnknown*>(doc_)));
  f->ListSectionResults(out);
  EXPECT_EQ(out.Size(), 0);
  EXPECT_FALSE(NUVSiMuFindContainers(doc_, "", "contsectionplane", 0));  // none was made
  NUVISiSectionPlane_var a = NewPlane(), b = NewPlane();
  NUVISiSectionResult_var r = NewResult(a);
  // A member of another type, which must not turn up among the planes.
  NewFeature("OtherT");
  f->ListSectionPlanes(out);
  ASSERT_EQ(out.Size(), 2);
  // These lists are indexed from 1, and the planes come in the order in which they were created.
  EXPECT_TRUE(NUVIsSameObject(out[1].get(), a));
  EXPECT_TRUE(NUVIsSameObject(out[2].get(), b));
  // The list still holds the two planes here, so a size of 1 again proves that it was emptied
  // first.
  f->ListSectionResults(out);
  ASSERT_EQ(out.Size(), 1);
  EXPECT_TRUE(NUVIsSameObject(out[1].get(), r));
}

// One combination of environment value and workbench, with the answer expected for it: look is
// true if the plane must carry the special colours and widths.
struct LookCase {
  const char* env;  // null: not defined
  bool immersive;
  bool look;
};

// GoogleTest finds this function through the parameter's type and uses it to print the case in its
// messages. The null check matters because streaming a null char pointer is undefined.
inline void PrintTo(const LookCase& c, std::ostream* os) {
  *os << (c.env ? c.env : "(undefined)") << (c.immersive ? " immersive" : " review");
}

// The environment variable and the current workbench are process-wide, so this fixture puts both
// into a known state again after each case.
class FactoryLook : public SectionTest, public testing::WithParamInterface<LookCase> {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    RegisterTestExtensions();
    const char* v = std::getenv("NUV_LOOK_W6");
    // The value is copied because the pointer from getenv may become invalid once setenv runs. An
    // empty optional means the variable was not defined, which TearDown restores with unsetenv.
    saved_ = v ? std::optional<std::string>(v) : std::nullopt;
  }
  void TearDown() override {
    if (saved_)
      setenv("NUV_LOOK_W6", saved_->c_str(), 1);
    else
      unsetenv("NUV_LOOK_W6");
    ReviewWorkshop()->SetCurrentWorkbench(ReviewWorkshop()->FindWorkbench("NUVZEBReview"));
    SectionTest::TearDown();
  }
  std::optional<std::string> saved_;
};

// Either switch is enough. The value 1 in the review workbench gives the look, and so does the
// immersive workbench with the variable undefined; the review workbench with the variable
// undefined does not.
TEST_P(FactoryLook, LookValuesOnlyInTheAlternativeLook) {
  const LookCase& c = GetParam();
  if (c.env)
    setenv("NUV_LOOK_W6", c.env, 1);
  else
    unsetenv("NUV_LOOK_W6");
  NUVCmdWorkshop* shop = ReviewWorkshop();
  ASSERT_NE(shop, nullptr);
  // The workbench, like the variable, has to be set before the plane is created, because the
  // properties are read from the plane straight afterwards with no further update.
  shop->SetCurrentWorkbench(
      shop->FindWorkbench(c.immersive ? "NUVZEBImmersiveReview" : "NUVZEBReview"));
  NUVISpecObject_var plane = Factory()->CreateSectionPlane("", nullptr, nullptr, nullptr, nullptr);
  NUVIVisProperties_var props(plane.get());
  ASSERT_TRUE(props);
  // For a width, r holds the expected width and g and b are unused; for a colour, all three are
  // compared.
  struct Expect {
    NUVVisPropertyType type;
    int kind;
    int r, g, b;
  };
  for (const Expect& e :
       {Expect{NUVPropertyColor, 1, 0, 0, 255}, Expect{NUVPropertyColor, 3, 255, 255, 255},
        Expect{NUVPropertyColor, 2, 255, 255, 255}, Expect{NUVPropertyWidth, 3, 3, 0, 0},
        Expect{NUVPropertyWidth, 2, 3, 0, 0}}) {
    NUVVisPropertiesValues values;
    props->GetPropertiesAtt(values, e.type, e.kind);
    // Without the look the property has to be absent altogether, not merely have another value.
    EXPECT_EQ(values.Has(e.type), c.look) << "type " << e.type << " kind " << e.kind;
    if (!c.look || !values.Has(e.type)) continue;
    if (e.type == NUVPropertyColor) {
      // Starting at -1, which no expected value uses, makes a getter that leaves its arguments
      // untouched fail the comparison.
      int r = -1, g = -1, b = -1;
      values.GetColor(r, g, b);
      EXPECT_EQ(r, e.r);
      EXPECT_EQ(g, e.g);
      EXPECT_EQ(b, e.b);
    } else {
      int w = -1;
      values.GetWidth(w);
      EXPECT_EQ(w, e.r);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EnvironmentAndWorkbench, FactoryLook,
                         testing::Values(LookCase{nullptr, false, false},
                                         LookCase{"", false, false}, LookCase{"1", false, true},
                                         LookCase{nullptr, true, true}, LookCase{"", true, true}));
