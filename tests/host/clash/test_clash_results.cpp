// Clash and distance computations as features of a document, run on placed products.
#include <gtest/gtest.h>

#include <cmath>

#include "NUV3DBagRep.h"
#include "NUVCheckContact.h"
#include "NUVClashServices.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVIContainer.h"
#include "NUVIProduct.h"
#include "NUVRep.h"
#include "clash_products.h"
#include "clash_shapes.h"

namespace {

// Gives each test a new document with a root and two products, A and B, whose boxes touch at x =
// 10. gtest builds a new fixture object per test and calls SetUp before its body and TearDown
// after it, so a test may add products of its own.
class ClashResults : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = NUVDocument::Create("NUVProduct", "clash");
    root_ = NUVProductServices::CreateProduct(doc_, "Root");
    a_ = Placed("A", clash_shapes::Box(0, 0, 0, 10, 10, 10), 0);
    // B is modelled at the origin and placed 10 along x by its bag: touching A's face x = 10.
    b_ = Placed("B", clash_shapes::Box(0, 2.5, 2.5, 10, 7.5, 7.5), 10);
  }
  // The product handles are members, so they are destroyed only after this call, when the document
  // has already been removed.
  void TearDown() override { NUVDocumentServices::Remove(doc_); }

  NUVIProduct_var Placed(const char* name, const NUVClashMesh& mesh, double dx) {
    return clash_shapes::PlacedProduct(doc_, name, root_.get(), mesh, dx);
  }
  static NUVListValNUVBaseUnknown_var Group(NUVIProduct* p) { return clash_shapes::Group(p); }

  NUVDocument* doc_ = nullptr;
  NUVIProduct_var root_, a_, b_;
};

TEST_F(ClashResults, WorldMeshFollowsThePlacement) {
  const NUVClashMesh m = NUVClashServices::GetWorldMesh(b_.get());
  ASSERT_EQ(m.GetNbVertices(), 8) << "coincident vertices merged";
  ASSERT_EQ(m.GetNbTriangles(), 12);
  double lo = 1e300, hi = -1e300;
  // Coordinates are stored flat as x, y, z per vertex, so 3 * v is an x. The asserted count of 8
  // guards the loop, because a failed assertion returns before a shorter array is read.
  for (int v = 0; v < 8; ++v)
    lo = std::min(lo, m.vertices[3 * v]), hi = std::max(hi, m.vertices[3 * v]);
  // The box spans 0 to 10 in its own axes and the bag adds 10; these sums are exact in doubles, so
  // no tolerance is needed.
  EXPECT_EQ(lo, 10.0);
  EXPECT_EQ(hi, 20.0);
  // The root was given no shape but its children were, so an empty mesh shows that a product's
  // mesh leaves out those of its children.
  EXPECT_EQ(NUVClashServices::GetWorldMesh(root_.get()).GetNbTriangles(), 0);
}

TEST_F(ClashResults, ClashOfPlacedProductsGivesTheirContactLoop) {
  NUVISpecObject_var clash =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kClash, Group(a_), Group(b_));
  ASSERT_TRUE(clash);
  EXPECT_EQ(NUVClashServices::GetType(clash), NUVClashServices::kClash);
  // The result can be fetched and edited before the computation has run.
  NUVISiITFClashResult_var result(NUVClashServices::GetResult(clash).get());
  ASSERT_TRUE(result);
  EXPECT_TRUE(NUVIsSameObject(result->GetClash().get(), clash.get()));
  EXPECT_EQ(result->GetAnnotationSize(), 3);
  EXPECT_EQ(result->SetAnnotationSize(5), S_OK);
  EXPECT_EQ(result->GetAnnotationSize(), 5);
  EXPECT_FALSE(NUVISiDistance_var(clash.get())->GetDistanceResult());

  const std::vector<NUVClashPairResult> pairs = NUVClashServices::Run(clash);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_TRUE(NUVIsSameObject(pairs[0].product1.get(), a_.get()));
  const std::vector<double>& s = pairs[0].contactSegments;
  NUVCheckContact contact;
  ASSERT_EQ(contact.Process(int(s.size() / 3), s.data(), NUVCheckContact::kSegments), 1);
  EXPECT_EQ(contact.IsLoopClosed(0), 1);
  // The loop's indices refer to the points passed to Process, so they can be used on s directly.
  for (int i : contact.GetListOfPointsInALoop(0)) EXPECT_EQ(s[size_t(3 * i)], 10.0);

  // The result lists what is added to it, each once.
  EXPECT_EQ(result->AddInterference(a_.get()), S_OK);
  EXPECT_EQ(result->AddInterference(a_.get()), S_FALSE);
  EXPECT_EQ(result->AddInterference(nullptr), E_INVALIDARG);
  NUVListVal<NUVISpecObject_var> listed;
  result->GetInterferences(listed, 1);
  EXPECT_EQ(listed.Size(), 1);
  // The list is reused, so a size of 0 also shows that the call drops the entry left by the one
  // before.
  result->GetInterferences(listed, 0);
  EXPECT_EQ(listed.Size(), 0) << "a product is no interference of this result";
}

TEST_F(ClashResults, DistanceKeepsTheClosestPair) {
  NUVIProduct_var far = Placed("Far", clash_shapes::Box(0, 0, 0, 1, 1, 1), 40);
  NUVListValNUVBaseUnknown_var two = Group(b_);
  two.Append(NUVBaseUnknown_var(far.get()));
  NUVISpecObject_var d =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kDistance, Group(a_), two);
  ASSERT_TRUE(d);
  const std::vector<NUVClashPairResult> r = NUVClashServices::Run(d);
  // There are two candidate pairs, A with B at 0 and A with Far at 40 - 10 = 30, but only the
  // nearer is returned.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].distance[0], 0.0) << "B touches A";
  NUVISiDistanceResult_var result(NUVClashServices::GetResult(d).get());
  ASSERT_TRUE(result);
  double v[7];
  ASSERT_EQ(result->GetValues(v), S_OK);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_TRUE(
      NUVIsSameObject(NUVISiDistance_var(d.get())->GetDistanceResult().get(), result.get()));
  EXPECT_TRUE(NUVIsSameObject(result->GetDistance().get(), d.get()));

  NUVISpecObject_var d2 =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kDistance, Group(a_), Group(far));
  const std::vector<NUVClashPairResult> r2 = NUVClashServices::Run(d2);
  ASSERT_EQ(r2.size(), 1u);
  EXPECT_NEAR(r2[0].distance[0], 30.0, 1e-12);
}

TEST_F(ClashResults, RefusedComputationsLeaveNothing) {
  EXPECT_FALSE(NUVClashServices::CreateComputation(doc_, 7, Group(a_), Group(b_)));
  EXPECT_FALSE(NUVClashServices::CreateComputation(nullptr, 0, Group(a_), Group(b_)));
  NUVDocument* other = NUVDocument::Create("NUVProduct", "other");
  NUVIProduct_var stranger = NUVProductServices::CreateProduct(other, "Stranger");
  NUVDocumentServices::Remove(other);  // its product now lives in no document
  // The handle still holds the product, so what is refused here is a product outside doc_, not an
  // empty group.
  EXPECT_FALSE(NUVClashServices::CreateComputation(doc_, 0, Group(a_), Group(stranger)));
  NUVIContainer_var cont = doc_->FindContainer("NUVClashCont");
  ASSERT_TRUE(cont);
  // A member left behind by a half-made computation would be counted here.
  EXPECT_EQ(cont->GetMemberCount(), 0);
}

}  // namespace
