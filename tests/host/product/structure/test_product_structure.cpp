// The product tree of a document and product shapes.
#include <gtest/gtest.h>

#include "NUV3DSimpleReps.h"
#include "NUVCallbackManager.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIProduct.h"
#include "NUVISpecEvents.h"
#include "NUVIVisu.h"

namespace {
// Gives each test a fresh product document, so the roots counted in one test cannot come from
// another.
class ProductTest : public ::testing::Test {
 protected:
  void SetUp() override { doc_ = NUVDocument::Create("NUVProduct", "products"); }
  void TearDown() override { NUVDocumentServices::Remove(doc_); }
  NUVDocument* doc_ = nullptr;
};
}  // namespace

TEST_F(ProductTest, TreeAndRoots) {
  // The chain is Root, then A, then B. Without a father argument the product becomes a root of the
  // document.
  NUVIProduct_var root = NUVProductServices::CreateProduct(doc_, "Root");
  NUVIProduct_var a = NUVProductServices::CreateProduct(doc_, "A", root);
  NUVIProduct_var b = NUVProductServices::CreateProduct(doc_, "B", a);
  ASSERT_TRUE(root && a && b);
  EXPECT_EQ(b->GetPartNumber(), "B");
  EXPECT_TRUE(NUVIsSameObject(b->GetFatherProduct(), a));
  EXPECT_TRUE(NUVIsSameObject(a->GetFatherProduct(), root));
  EXPECT_FALSE(root->GetFatherProduct());
  // Only direct children count: B lies under A, so Root has one child and not two.
  EXPECT_EQ(root->GetChildrenCount(), 1);
  EXPECT_TRUE(NUVIsSameObject(root->GetChild(0), a));
  // An index past the last child gives a null product.
  EXPECT_FALSE(root->GetChild(1));
  // The caller owns the returned list, hence the unique_ptr.
  std::unique_ptr<NUVListValNUVBaseUnknown_var> roots(doc_->GiveDocRoots());
  ASSERT_NE(roots, nullptr);
  ASSERT_EQ(roots->Size(), 1);
  // This list counts from 1, while GetChild counts from 0.
  EXPECT_TRUE(NUVIsSameObject((*roots)[1].get(), root));
  EXPECT_FALSE(NUVProductServices::CreateProduct(nullptr, "X"));
}

TEST_F(ProductTest, ShapeIsTheProductsRepresentationAndChangesStampIt) {
  NUVIProduct_var p = NUVProductServices::CreateProduct(doc_, "P");
  NUVI3DGeoVisu_var visu(p.get());
  ASSERT_TRUE(visu);
  EXPECT_EQ(visu->GetRep(), nullptr);
  int stamps = 0;
  // The callback holds a reference to the local counter, so it is removed below before the counter
  // goes out of scope.
  NUVCallback id = AddCallback(nullptr, p->GetImpl(), NUVSpecNewEvents::UpdateStampEvent(),
                               [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                   NUVSubscriberData, NUVCallback) { ++stamps; });
  auto* shape = new NUV3DPointRep(NUVMathPointf(1, 2, 3));
  EXPECT_EQ(NUVProductServices::SetShape(p, shape), S_OK);
  EXPECT_EQ(stamps, 1);
  EXPECT_EQ(visu->GetRep(), shape);
  EXPECT_EQ(NUVProductServices::GetShape(p), shape);
  // Gives back the reference that came with new. The pointer is not used after this.
  shape->Release();
  // Taking the shape away is a change too and raises the count from 1 to 2.
  NUVProductServices::SetShape(p, nullptr);
  EXPECT_EQ(visu->GetRep(), nullptr);
  EXPECT_EQ(stamps, 2);
  RemoveCallback(id);
  auto* notAProduct = new NUV3DPointRep(NUVMathPointf(0, 0, 0));
  // A representation is not a product, so the call fails even though a null shape is a valid
  // argument.
  EXPECT_EQ(NUVProductServices::SetShape(notAProduct, nullptr), E_FAIL);
  notAProduct->Release();
}
