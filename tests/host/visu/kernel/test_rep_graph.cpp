/*
 * Exercises the lifetime rules of the representation graph. An object made with new carries one
 * reference owned by the test, and a bag takes its own reference in AddChild, so the tests give
 * theirs up after adding and then watch who keeps the object alive. The fixture zeroes a global
 * counter before a test and expects zero after it; CountedRep moves that counter as it is built
 * and destroyed. Later tests apply the same bookkeeping to a wire frame made on demand and to a
 * visual extension that holds its current representation and ties it to a controller object.
 */
#include <gtest/gtest.h>

#include "NUV2DReps.h"
#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVIVisu.h"
#include "NUVSurfacicRep.h"

namespace {

int g_alive = 0;

// A custom rep that counts its live instances.
class CountedRep : public NUV3DCustomRep {
 public:
  CountedRep() { ++g_alive; }

 protected:
  // Being protected, it keeps tests from writing delete or making one on the stack; instances end
  // through Release or Destroy.
  ~CountedRep() override { --g_alive; }
};

class RepGraph : public ::testing::Test {
 protected:
  void SetUp() override { g_alive = 0; }
  // Only CountedRep moves the counter, so a leaked bag shows up here just when it still holds a
  // counted leaf.
  void TearDown() override { EXPECT_EQ(g_alive, 0) << "representations leaked"; }
};

TEST_F(RepGraph, RepInTwoBagsSurvivesRemovalFromOne) {
  auto* a = new NUV3DBagRep();
  auto* b = new NUV3DBagRep();
  auto* shared = new CountedRep();
  // References on shared: 1 from new, 2 after a takes it, 3 after b, and 2 again after the test's
  // Release.
  ASSERT_EQ(a->AddChild(shared), S_OK);
  ASSERT_EQ(b->AddChild(shared), S_OK);
  shared->Release();  // the bags hold it now
  EXPECT_EQ(shared->GetParents().size(), 2u);

  // Drops a's reference and its entry in the parent list. b's reference keeps shared valid for the
  // checks below.
  EXPECT_EQ(a->RemoveChild(shared), S_OK);
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(shared->GetParents(), std::vector<NUVRep*>{b});
  EXPECT_EQ(a->RemoveChild(shared), E_FAIL) << "no longer a child of a";
  // A bag whose last child is gone answers null here, so callers must test for null before
  // looping.
  EXPECT_EQ(a->GetChildren(), nullptr);

  // From here shared dangles, so just the counter may be read.
  b->Destroy();
  EXPECT_EQ(g_alive, 0) << "the last holder released it";
  a->Destroy();
}

TEST_F(RepGraph, DestroyReleasesChildrenButNotOtherHolders) {
  auto* top = new NUV3DBagRep();
  auto* inner = new NUV3DBagRep();
  auto* leaf1 = new CountedRep();
  auto* leaf2 = new CountedRep();
  inner->AddChild(leaf1);
  inner->AddChild(leaf2);
  top->AddChild(inner);
  inner->Release();
  leaf1->Release();  // leaf2 keeps the test's reference as well
  EXPECT_EQ(g_alive, 2);

  // Takes the last reference on inner, which in turn lets go of both leaves: leaf1 had no other
  // holder, so the counter goes from 2 to 1.
  top->Destroy();
  EXPECT_EQ(g_alive, 1) << "leaf1 went with the bags, leaf2 is still held";
  // The dying bag must strike itself from its children's parent lists, or leaf2 would point to a
  // destroyed parent.
  EXPECT_TRUE(leaf2->GetParents().empty());
  leaf2->Release();
}

TEST_F(RepGraph, AddChildRefusesCyclesAndDuplicates) {
  auto* a = new NUV3DBagRep();
  auto* b = new NUV3DBagRep();
  auto* c = new NUV3DBagRep();
  ASSERT_EQ(a->AddChild(b), S_OK);
  ASSERT_EQ(b->AddChild(c), S_OK);
  // S_FALSE is still a success code: nothing was added, and the child count stays 1.
  EXPECT_EQ(a->AddChild(b), S_FALSE);
  EXPECT_EQ(a->GetChildCount(), 1);
  // This would close the ring a > b > c > a, whose reference counts could never reach zero. The
  // test for it has to look through descendants, as c is not yet a direct child of a.
  EXPECT_EQ(c->AddChild(a), E_INVALIDARG) << "a holds c";
  EXPECT_EQ(a->AddChild(a), E_INVALIDARG);
  EXPECT_EQ(a->AddChild(nullptr), E_INVALIDARG);
  // c is now reached through b and directly, but no path leads from c back to a. It sits at
  // position 1, behind b.
  EXPECT_EQ(a->AddChild(c), S_OK) << "a diamond is no cycle";
  EXPECT_EQ(c->GetParents().size(), 2u);
  EXPECT_EQ(a->GetChildPosition(c), 1);
  b->Release();
  c->Release();
  a->Release();
}

TEST_F(RepGraph, EmptyDropsChildrenAndPrimitives) {
  auto* bag = new NUV3DBagRep();
  auto* cr = new CountedRep();
  const float xyz[6] = {0, 0, 0, 1, 0, 0};
  // The 2 counts points, not floats: six floats make two points.
  auto* gp = new NUV3DPolylineGP(xyz, 2);
  cr->AddGP(gp, NUVGraphicAttributeSet());
  gp->Release();
  EXPECT_EQ(gp->RefCount(), 1u) << "the rep holds its own reference";
  bag->AddChild(cr);
  cr->Release();
  // The bag held the last reference to cr, so emptying it destroys the leaf while the bag itself
  // stays usable.
  bag->Empty();
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(bag->GetChildCount(), 0);
  bag->Release();
}

// A wire frame given as a maker is made once, on first use; emptying before that never makes it.
TEST(SurfacicRepWireframe, MadeOnceOnFirstUseAndDroppedUnmadeByEmpty) {
  int made = 0;
  // Captures made by reference, so the maker must not run after this test returns.
  const auto maker = [&made] {
    ++made;
    auto w = std::make_shared<NUVRepWireframe>();
    w->vertices.push_back(NUVMathPoint(1, 2, 3));
    return std::shared_ptr<const NUVRepWireframe>(w);
  };
  auto* rep = new NUVSurfacicRep();
  rep->SetWireframe(maker);
  EXPECT_EQ(made, 0);
  // Runs the maker and keeps its result; the second call below gets the same pointer and made
  // stays 1.
  const auto first = rep->GetWireframe();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->vertices.size(), 1u);
  EXPECT_EQ(rep->GetWireframe(), first);
  EXPECT_EQ(made, 1);
  // Puts an unmade frame in place of the finished one. Empty then discards it, so the maker is not
  // run a second time.
  rep->SetWireframe(maker);
  rep->Empty();
  EXPECT_EQ(rep->GetWireframe(), nullptr);
  EXPECT_EQ(made, 1);
  rep->Release();
}

// A visual extension whose representation is one counted rep in a bag.
class TestVisu : public NUVExtIVisu {
 public:
  int builds = 0;
  NUVRep* BuildRep() override {
    ++builds;
    auto* bag = new NUV3DBagRep();
    auto* leaf = new CountedRep();
    bag->AddChild(leaf);
    leaf->Release();
    return bag;
  }
};

TEST_F(RepGraph, ExtensionKeepsItsCurrentRepresentation) {
  auto* visu = new TestVisu();
  // Must come before GetRep: GiveRep hands out what exists and builds nothing.
  EXPECT_EQ(visu->GiveRep(), nullptr);
  NUVRep* first = visu->GetRep();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(visu->GetRep(), first);
  EXPECT_EQ(visu->GiveRep(), first);
  EXPECT_EQ(visu->builds, 1);
  EXPECT_EQ(first->GetControllerId(), visu->GetImpl());

  // Without this reference RebuildRep would free the old bag, and the checks on first would read
  // freed memory. With it two leaves live at once, one per bag.
  first->AddRef();  // a viewer holding the old representation
  NUVRep* second = visu->RebuildRep();
  EXPECT_NE(second, first);
  EXPECT_EQ(first->GetControllerId(), nullptr) << "the old rep no longer stands for the object";
  EXPECT_EQ(g_alive, 2);
  first->Release();
  EXPECT_EQ(g_alive, 1);

  visu->Release();
  EXPECT_EQ(g_alive, 0);
}

TEST_F(RepGraph, RepOutlivingItsObjectLosesTheController) {
  struct Feature : NUVBaseUnknown {};
  auto* feature = new Feature();
  auto* visu = new TestVisu();
  // The test never releases visu itself. Releasing feature has to take the extension along, or its
  // hold on the bag would fail TearDown.
  feature->AttachExtension(visu, NUVExtIVisu::MetaObject());
  NUVRep* rep = visu->GetRep();
  EXPECT_EQ(rep->GetControllerId(), feature);
  rep->AddRef();  // a viewer keeps showing it
  feature->Release();
  // The rep outlives the feature, so a controller pointer left in place would dangle.
  EXPECT_EQ(rep->GetControllerId(), nullptr);
  rep->Release();
}

TEST(RepClasses, ClassNamesAndKindsAnswerTheTypeTests) {
  auto* surfacic = new NUVSurfacicRep();
  auto* surf = new NUVSiSurfRep();
  auto* bag2d = new NUV2DBagRep();
  auto* point = new NUV3DPointRep(NUVMathPointf(), 8);
  EXPECT_STREQ(surfacic->IsA(), "NUVSurfacicRep");
  EXPECT_TRUE(surfacic->IsAKindOf("NUV3DRep"));
  EXPECT_TRUE(surfacic->IsAKindOf("NUVRep"));
  EXPECT_FALSE(surfacic->IsAKindOf("NUV3DCustomRep"));
  EXPECT_TRUE(surf->IsAKindOf("NUV3DCustomRep"));
  EXPECT_STREQ(surf->IsA(), "NUVSiSurfRep");
  EXPECT_STREQ(bag2d->IsA(), "NUV2DBagRep");
  EXPECT_EQ(bag2d->IsA3DRep(), 0);
  EXPECT_EQ(surfacic->IsA3DRep(), 1);
  EXPECT_EQ(point->GetSymbol(), 8);
  // The list type is spelled out because the four pointers have different types and none could be
  // deduced from bare braces.
  for (NUVRep* r : std::initializer_list<NUVRep*>{surfacic, surf, bag2d, point}) r->Release();
}

}  // namespace
