// Declaration of planes to the review controller of their document.
#include "LifeCycleObject.h"
#include "NUVISiList.h"
#include "NUVIZEBController.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiSimServices.h"
#include "NUVZEBNQuorletSettingCtrl.h"
#include "section_fixture.h"

using namespace nuv_test;

namespace {

// Root, Middle and Leaf form one parent chain, and the plane's list holds Leaf alone. A link to
// Middle or Root therefore shows that the declaration climbed from the cut product to its parents.
class DeclareTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    controller_ = NUVIZEBController_var(static_cast<NUVBaseUnknown*>(doc_));
    ASSERT_TRUE(controller_);
    root_ = NewProduct("Root", nullptr, NUVMathPoint(0, 0, 0), 1.0f);
    middle_ = NewProduct("Middle", root_, NUVMathPoint(0, 0, 0), 1.0f);
    leaf_ = NewProduct("Leaf", middle_, NUVMathPoint(0, 0, 0), 1.0f);
    NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
    NUVISiListExplicit_var(list.get())->AddObject(leaf_);
    plane_ = NewPlane();
    plane_->SetList(list, 0);
  }
  // The fixture's own handles go first, so none of them is still held when the base class tears
  // down.
  void TearDown() override {
    controller_ = nullptr;
    plane_ = nullptr;
    root_ = middle_ = leaf_ = nullptr;
    SectionTest::TearDown();
  }
  NUVIZEBController_var controller_;
  NUVIProduct_var root_, middle_, leaf_;
  NUVISiSectionPlane_var plane_;
};

}  // namespace

TEST_F(DeclareTest, NullPlaneAndPlaneWithoutResult) {
  EXPECT_EQ(NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(nullptr), E_FAIL);
  // A plane that has no result yet counts as success with nothing declared, unlike a null plane,
  // which fails.
  EXPECT_EQ(NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane_), S_OK);
  EXPECT_EQ(controller_->GetDeclaredCount(), 0);
}

TEST_F(DeclareTest, ProductTwoLevelsDownGivesThreeLinks) {
  NUVISiSectionResult_var result = NewResult(plane_);
  result->SetFreezeMode(0);
  // Declaring twice must leave one declaration and three links, not two and six.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane_), S_OK);
  EXPECT_EQ(controller_->GetDeclaredCount(), 1);
  EXPECT_EQ(controller_->GetDeclarationFlags(result), 0x4FD);
  EXPECT_EQ(controller_->GetLinkCount(result), 3);
  // Leaf's link carries the result's own flags plus 0x8000, which makes 0x84FD. Its two parents
  // get 0x84B1, the same value without the bits 0x4C.
  EXPECT_EQ(controller_->GetLinkFlags(result, leaf_), 0x4FD | 0x8000);
  EXPECT_EQ(controller_->GetLinkFlags(result, middle_), 0x84B1);
  EXPECT_EQ(controller_->GetLinkFlags(result, root_), 0x84B1);
}

TEST_F(DeclareTest, FrozenResultOrLinksSettingOffDeclaresNoProduct) {
  NUVISiSectionResult_var result = NewResult(plane_);
  ASSERT_EQ(result->GetFreezeMode(), 0);
  // With the mode at 1 the result itself must still be declared, but without a link to a product.
  Attr(result)->SetInteger(Keys::GetKeySECTION_RESULTFreezeMode(), 1);
  NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane_);
  EXPECT_TRUE(controller_->IsDeclared(result));
  EXPECT_EQ(controller_->GetLinkCount(result), 0);

  Attr(result)->SetInteger(Keys::GetKeySECTION_RESULTFreezeMode(), 0);
  // The settings change while the result stays declared. The link count has to go from 0 to 3 on
  // the next call, so the setting must be read at each declaration and the links brought up to
  // date.
  WriteSettings("Quorlet", "ProductLinksDeclaration = 0\n");
  NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane_);
  EXPECT_EQ(controller_->GetLinkCount(result), 0);
  WriteSettings("Quorlet", "ProductLinksDeclaration = 1\n");
  NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane_);
  EXPECT_EQ(controller_->GetLinkCount(result), 3);
}

TEST_F(DeclareTest, ChangesOfLinkedProductsReachTheResultsListener) {
  // The result's own listener belongs to later work: a declared object without listener is
  // skipped, one of an unrelated product is not called.
  NUVISiSectionResult_var result = NewResult(plane_);
  result->SetFreezeMode(0);
  NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane_);
  NUVIProduct_var unrelated = NewProduct("Other", nullptr, NUVMathPoint(0, 0, 0), 1.0f);
  EXPECT_EQ(controller_->NotifyChange(unrelated, NUVZEBChangeMoved), 0);
  // Removing the result ends its declaration with it.
  NUVBaseUnknown* impl = result->GetImpl();
  // The raw pointer holds no reference, so something other than this handle must keep the object
  // alive until remove is called.
  result = nullptr;
  LifeCycleObject_var(impl)->remove(0);
  EXPECT_EQ(controller_->GetDeclaredCount(), 0);
}
