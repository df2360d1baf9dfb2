// Object paths, representation paths and index paths of products.
#include <gtest/gtest.h>

#include <memory>

#include "NUV3DBagRep.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIAsmNavigateStruct.h"
#include "NUVIProduct.h"
#include "NUVISpecObject.h"
#include "NUVProductPaths.h"

namespace {

// root { a { a1, a2 }, b }: one bag per product, standing for it.
class ProductPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = NUVDocument::Create("NUVProduct", "paths");
    ASSERT_NE(doc_, nullptr);
    root_ = NUVProductServices::CreateProduct(doc_, "Root");
    // Creation order fixes the child indices used by the index path tests: A is 0 and B is 1 under
    // the root, A1 is 0 and A2 is 1 under A.
    a_ = NUVProductServices::CreateProduct(doc_, "A", root_);
    b_ = NUVProductServices::CreateProduct(doc_, "B", root_);
    a1_ = NUVProductServices::CreateProduct(doc_, "A1", a_);
    a2_ = NUVProductServices::CreateProduct(doc_, "A2", a_);
    ASSERT_TRUE(root_ && a_ && b_ && a1_ && a2_);
  }
  void TearDown() override {
    // The fixture keeps one reference to each bag it made, so tests can hand bags to paths without
    // releasing them; they go before the document is removed.
    for (NUVRep* r : bags_) r->Release();
    NUVDocumentServices::Remove(doc_);
  }
  NUVRep* Bag(NUVIProduct* standsFor) {
    auto* bag = new NUV3DBagRep();
    // The controller links a bag to its product. Passing null makes a bag that stands for no
    // product, which path conversion has to skip.
    bag->SetControllerId(standsFor ? standsFor->GetImpl() : nullptr);
    bags_.push_back(bag);
    return bag;
  }
  // Objects are compared by identity through NUVIsSameObject, since a path element and an
  // interface handle may be different pointers to the same product.
  static bool Is(NUVBaseUnknown* element, NUVIProduct* p) { return NUVIsSameObject(element, p); }

  NUVDocument* doc_ = nullptr;
  NUVIProduct_var root_, a_, b_, a1_, a2_;
  std::vector<NUVRep*> bags_;
};

}  // namespace

TEST_F(ProductPaths, CursorOrdersAndSearch) {
  NUVPathElement path;
  path.AddChildElement(a_->GetImpl());
  path.AddChildElement(a2_->GetImpl());
  // Children are added at the leaf end and fathers at the top end, so the order is root, A, A2
  // although the root comes last here.
  path.AddFatherElement(root_->GetImpl());
  ASSERT_EQ(path.GetSize(), 3);
  path.InitToTopElement();
  EXPECT_TRUE(Is(path.NextChildElement(), root_));
  EXPECT_TRUE(Is(path.NextChildElement(), a_));
  EXPECT_TRUE(Is(path.NextChildElement(), a2_));
  EXPECT_EQ(path.NextChildElement(), nullptr);
  // Asking again after the end must still give null and not wrap around to the top.
  EXPECT_EQ(path.NextChildElement(), nullptr);
  path.InitToLeafElement();
  EXPECT_TRUE(Is(path.NextFatherElement(), a2_));
  EXPECT_TRUE(Is(path.NextFatherElement(), a_));
  EXPECT_TRUE(Is(path.NextFatherElement(), root_));
  EXPECT_EQ(path.NextFatherElement(), nullptr);
  // InitToLeafObject both returns the leaf and steps past it, so the next father is A and not A2
  // again.
  EXPECT_TRUE(Is(path.InitToLeafObject(), a2_));
  EXPECT_TRUE(Is(path.NextFatherElement(), a_));
  // Nearest the leaf first; unknown interfaces find nothing.
  EXPECT_TRUE(Is(path.SearchObject("NUVIProduct"), a2_));
  EXPECT_EQ(path.SearchObject("NoSuchInterface"), nullptr);
  EXPECT_EQ(path.AddChildElement(nullptr), 0);
  // The path still has three elements after the refused null, so index 3 is one past the end.
  EXPECT_EQ(path.GetElement(3), nullptr);
  EXPECT_EQ(path.GetElement(-1), nullptr);

  NUVRepPath reps;
  NUVRep* top = Bag(root_);
  NUVRep* leaf = Bag(a_);
  reps.AddRep(top);
  reps.AddRep(leaf, 4);
  reps.InitToTopRep();
  EXPECT_EQ(reps.NextChildRep(), top);
  EXPECT_EQ(reps.NextChildRep(), leaf);
  EXPECT_EQ(reps.NextChildRep(), nullptr);
  reps.InitToLeafRep();
  EXPECT_EQ(reps.NextFatherRep(), leaf);
  EXPECT_EQ(reps.NextFatherRep(), top);
  EXPECT_EQ(reps.NextFatherRep(), nullptr);
  // The list counts from 1: the leaf is the second representation, and its sub-element 4 is at
  // index 2.
  EXPECT_EQ(reps.GetSubElementList()[2], 4);
  NUVRepPath copy = reps;
  EXPECT_TRUE(copy == reps);
  // Shortening the copy must not touch the original, so the two cannot share one list.
  copy.RemoveLeafRep();
  EXPECT_EQ(copy.GetSize(), 1);
  EXPECT_EQ(reps.GetSize(), 2);
}

TEST_F(ProductPaths, RepPathGivesTheWholeProductPath) {
  // The pick starts below the root (assemblies often have no representation of their own) and
  // passes a representation that stands for nothing.
  NUVRepPath reps;
  reps.AddRep(Bag(a_));
  reps.AddRep(Bag(nullptr));
  reps.AddRep(Bag(a2_));
  reps.AddRep(Bag(a2_));
  std::unique_ptr<NUVPathElement> element(GetPathElemFromPathRep(reps));
  // Four representations become three products: the missing root is put in front, the bag without
  // a product is dropped, and the two neighbouring bags of A2 count once.
  ASSERT_EQ(element->GetSize(), 3);
  EXPECT_TRUE(Is(element->GetElement(0), root_));
  EXPECT_TRUE(Is(element->GetElement(1), a_));
  EXPECT_TRUE(Is(element->GetElement(2), a2_));
  // An empty path gives an empty element path, not null, and the caller owns it as well.
  std::unique_ptr<NUVPathElement> empty(GetPathElemFromPathRep(NUVRepPath()));
  EXPECT_EQ(empty->GetSize(), 0);
}

TEST_F(ProductPaths, IndexPathsRoundTripRelativeToABase) {
  NUVRepPath reps;
  reps.AddRep(Bag(root_));
  reps.AddRep(Bag(a_));
  reps.AddRep(Bag(a2_));
  struct Case {
    NUVIProduct* base;
    std::vector<int> indices;
  };
  // The indices lead from the base down to the leaf: {0, 1} from the root, {1} from A and none
  // from A2 itself.
  for (const Case& c : {Case{nullptr, {0, 1}}, Case{a_, {1}}, Case{a2_, {}}}) {
    NUVIProduct_var base(c.base);
    int count = -1;
    int* indices = nullptr;
    // The base is input and output: when it is null, the call fills in the root product, as
    // checked below.
    ASSERT_EQ(TransformRepPathIntoArray(reps, base, count, indices), S_OK);
    EXPECT_EQ(std::vector<int>(indices, indices + count), c.indices);
    EXPECT_TRUE(Is(base->GetImpl(), c.base ? c.base : root_.get()));
    std::unique_ptr<NUVPathElement> back(TransformArrayIntoPathElem(base, count, indices));
    ASSERT_NE(back, nullptr);
    std::unique_ptr<NUVPathElement> expected(GetPathElemFromPathRep(reps));
    // Going back gives the whole path from the root, even when the base lies further down, so it
    // equals the path made directly from the representations.
    EXPECT_TRUE(*back == *expected);
    // The index array is allocated by the call and belongs to the caller, who frees it with
    // delete[].
    delete[] indices;
  }
  // A base that is not on the path.
  NUVIProduct_var other = b_;
  int count = 5;
  int stale = 0;
  // The pointer and the count start with stale values to show that failure resets both, so a
  // caller cannot read or delete[] an old array.
  int* indices = &stale;
  EXPECT_EQ(TransformRepPathIntoArray(reps, other, count, indices), E_FAIL);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(indices, nullptr);
}

TEST_F(ProductPaths, DamagedIndexPathsGiveNoPath) {
  // The first step is valid and leads to A, but A has just two children, 0 and 1, so the second
  // step must discard the whole path.
  const int tooFar[] = {0, 2};
  const int negative[] = {-1};
  EXPECT_EQ(TransformArrayIntoPathElem(root_, 2, tooFar), nullptr);
  EXPECT_EQ(TransformArrayIntoPathElem(root_, 1, negative), nullptr);
  EXPECT_EQ(TransformArrayIntoPathElem(root_, 1, nullptr), nullptr);
  EXPECT_EQ(TransformArrayIntoPathElem(root_, -1, tooFar), nullptr);
  EXPECT_EQ(TransformArrayIntoPathElem(nullptr, 0, nullptr), nullptr);
  std::unique_ptr<NUVPathElement> self(TransformArrayIntoPathElem(b_, 0, nullptr));
  ASSERT_NE(self, nullptr);
  // No indices means the base itself, and its path still includes the root: root, B.
  EXPECT_EQ(self->GetSize(), 2);
  EXPECT_EQ(GetIndexInFather(a2_), 1);
  // A root has no father, so its index is -1.
  EXPECT_EQ(GetIndexInFather(root_), -1);
  EXPECT_TRUE(Is(GetRootProduct(a2_)->GetImpl(), root_));
}

TEST_F(ProductPaths, ProductsGiveTheirNames) {
  NUVIAsmNavigateStruct_var nav(a1_.get());
  ASSERT_TRUE(nav);
  std::unique_ptr<NUVListValNUVUnicodeString> names(nav->GetIdentificators());
  ASSERT_GE(names->Size(), 1);
  // This list counts from 1 too, and the first entry is the product's own name.
  EXPECT_EQ((*names)[1], NUVUnicodeString("A1"));
}
