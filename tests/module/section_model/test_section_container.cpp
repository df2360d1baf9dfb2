// The section-plane container: its 3D bag, tree node, condition, initialisation and idle command,
// and the registration cases that concern the container's classes.
#include <memory>
#include <string>

#include "NUVApplication.h"
#include "NUVINavigateObject.h"
#include "NUVIProductInSession.h"
#include "NUVISiList.h"
#include "NUVISiMeasure.h"
#include "NUVIZEBController.h"
#include "NUVInit.h"
#include "NUVMsgCatalog.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVProductSources.h"
#include "NUVSiLaModifySectionCont.h"
#include "NUVSiLaSectionCont_Init.h"
#include "NUVSiLaSectionCont_NavigateObject.h"
#include "NUVSiLaSectionCont_SecPlFactory.h"
#include "NUVSiLaSectionPlane_SectionPlane.h"
#include "NUVSiSimServices.h"
#include "section_fixture.h"
#include "test_extensions.h"

using namespace nuv_test;

namespace {

// Fixture whose SetUp registers the test visuals, so that members of the late types listed there
// can supply representations to compare with the bag's children.
class ContainerTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    RegisterTestExtensions();
  }
  // The bag's children, as the representations of which members.
  static bool HoldsRepOf(NUV3DBagRep* bag, NUVBaseUnknown* member) {
    // Compares by identity: the member's current representation itself must be a child of the bag.
    // A member without a visual or without a representation counts as not held, so a false answer
    // does not tell these cases apart.
    NUVI3DGeoVisu_var visu(member);
    NUVRep* rep = visu ? visu->GiveRep() : nullptr;
    return rep && bag->GetChildPosition(rep) >= 0;
  }
  // Builds a new bag directly instead of asking for the current one, so it reflects the members
  // present at the call. If there is no visual, or the representation is not a bag, an expectation
  // fails and the result is null, which the caller has to check before use.
  NUVVar<NUV3DBagRep> BuildBag() {
    NUVI3DGeoVisu_var visu(Container().get());
    EXPECT_TRUE(visu);
    NUVRep* rep = visu ? visu->BuildRep() : nullptr;
    auto* bag = dynamic_cast<NUV3DBagRep*>(rep);
    EXPECT_NE(bag, nullptr);
    // Adopt takes over the reference that the new representation came with, so the bag is released
    // when the returned handle goes.
    return NUVVar<NUV3DBagRep>::Adopt(bag);
  }
};

}  // namespace

// Covers the three ways a member is judged. Interferences, dimensions, distance results and
// cameras are left out by type; measures and clash results are shown only without a father; a
// shuttle is left out only if its reference is another shuttle.
TEST_F(ContainerTest, BagShowsMembersByLateTypeAndFather) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVISpecObject_var interference = NewFeature("InterfT");
  NUVISpecObject_var dimension = NewFeature("DimensionT");
  NUVISpecObject_var distance = NewFeature("DistanceT");
  NUVISpecObject_var camera = NewFeature("CameraT");
  NUVISpecObject_var lonelyMeasure = NewFeature("MeasureT");
  NUVISpecObject_var ownedMeasure = NewFeature("MeasureT");
  // The father here is a section result, while the clash result below gets a plane as father. Both
  // kinds of father hide the member.
  Attr(ownedMeasure)->SetLink(Keys::GetKeySECTION_RESULTFather(), result->GetImpl());
  NUVISpecObject_var lonelyClash = NewFeature("ClashResultT");
  NUVISpecObject_var ownedClash = NewFeature("ClashResultT");
  Attr(ownedClash)->SetLink(Keys::GetKeySECTION_RESULTFather(), plane->GetImpl());
  NUVISpecObject_var shuttle = NewFeature("ShuttleT");
  NUVISpecObject_var shuttleOfShuttle = NewFeature("ShuttleT");
  Attr(shuttleOfShuttle)
      ->SetLink(Attr(shuttleOfShuttle)->GetAttrKey("Reference"), shuttle->GetImpl());
  NUVIProduct_var product = NewProduct("P", nullptr, NUVMathPoint(0, 0, 0), 1.0f);
  NUVISpecObject_var shuttleOfProduct = NewFeature("ShuttleT");
  // Same attribute as above, but it points to a product. This shuttle must stay visible, so having
  // a reference is not in itself the reason for hiding.
  Attr(shuttleOfProduct)
      ->SetLink(Attr(shuttleOfProduct)->GetAttrKey("Reference"), product->GetImpl());
  NUVISpecObject_var thickness = NewFeature("ThicknessT");
  NUVISpecObject_var other = NewFeature("OtherT");

  // The bag is built only after all members and links exist, because the choice is made from their
  // state during the build.
  NUVVar<NUV3DBagRep> bag = BuildBag();
  ASSERT_TRUE(bag);
  struct Expect {
    const char* what;
    NUVBaseUnknown* member;
    bool shown;
  };
  for (const Expect& e :
       {Expect{"plane", plane, true}, Expect{"result", result, true},
        Expect{"interference", interference, false}, Expect{"dimension", dimension, false},
        Expect{"distance result", distance, false}, Expect{"camera", camera, false},
        Expect{"measure without father", lonelyMeasure, true},
        Expect{"measure with father", ownedMeasure, false},
        Expect{"clash result without father", lonelyClash, true},
        Expect{"clash result with father", ownedClash, false}, Expect{"shuttle", shuttle, true},
        Expect{"shuttle of a shuttle", shuttleOfShuttle, false},
        Expect{"shuttle of a product", shuttleOfProduct, true},
        Expect{"thickness", thickness, true}, Expect{"other", other, true}})
    EXPECT_EQ(HoldsRepOf(bag, e.member), e.shown) << e.what;
  // The eight are the plane, the result, the fatherless measure and clash result, the two visible
  // shuttles, the thickness and the other feature. The exact count also catches a child added
  // twice or one that matches no row above.
  EXPECT_EQ(bag->GetChildCount(), 8);
}

// Adds to a bag that already exists, where the previous test builds a new one. The rules differ: a
// feature of type OtherT is shown in a newly built bag but is not added by this notification.
TEST_F(ContainerTest, ModifyNotificationAddsPlanesAndResultsToTheCurrentBag) {
  NUVI3DGeoVisu_var visu(Container().get());
  ASSERT_NE(visu->GetRep(), nullptr);  // the container's bag, made before the plane
  NUVISiSectionPlane_var plane = NewPlane();
  auto* bag = dynamic_cast<NUV3DBagRep*>(visu->GiveRep());
  ASSERT_NE(bag, nullptr);
  // Creating the plane alone does not change the existing bag, so the count is still 0 here. It is
  // read before ModifyRep so that the later 1 can be put down to the notification.
  const int before = bag->GetChildCount();
  NUVISpecObject_var other = NewFeature("OtherT");
  NUVListValNUVBaseUnknown_var modified;
  // Three entries go in: a plane, a feature of another type and a null. Only the plane becomes a
  // child, and the null has to be skipped without harm.
  modified.Append(NUVBaseUnknown_var(plane.get()));
  modified.Append(NUVBaseUnknown_var(other.get()));
  modified.Append(nullptr);
  NUVVar<NUVNotification> n =
      NUVVar<NUVNotification>::Adopt(new NUVSiLaModifySectionCont(modified));
  EXPECT_EQ(visu->ModifyRep(n.get()), 1);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(bag->GetChildCount(), 1);
  EXPECT_TRUE(HoldsRepOf(bag, plane));
  // A notification that lists no objects is still answered with 1, the same as one that adds
  // something.
  NUVVar<NUVNotification> empty = NUVVar<NUVNotification>::Adopt(new NUVSiLaModifySectionCont());
  EXPECT_EQ(visu->ModifyRep(empty.get()), 1);
}

TEST_F(ContainerTest, HidingTheContainerHidesEveryDrawableMember) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISpecObject_var other = NewFeature("OtherT");
  int received = 0;
  // The notification sent below names the container, but the callback counts only one that names
  // the plane and carries the value 1. Passing the container's notification on unchanged would
  // therefore not count.
  NUVCallback id = AddCallback(
      nullptr, plane->GetImpl(), "NUVModifyShowAttribut",
      [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData, NUVCallback) {
        auto* s = dynamic_cast<NUVModifyShowAttribut*>(n);
        if (s && s->GetShowAttribut() == 1 && s->GetObject() == plane->GetImpl()) ++received;
      });
  NUVI3DGeoVisu_var visu(Container().get());
  NUVVar<NUVNotification> hide =
      NUVVar<NUVNotification>::Adopt(new NUVModifyShowAttribut(Container()->GetImpl(), 1));
  EXPECT_EQ(visu->ModifyRep(hide.get()), 1);
  EXPECT_EQ(received, 1);
  // The callback captures a local variable by reference, so it has to be removed before the test
  // returns.
  RemoveCallback(id);
}

TEST_F(ContainerTest, TreeNodeAliasAndChildren) {
  NUVIAlias_var alias(Container().get());
  NUVINavigateObject_var nav(Container().get());
  NUVINavigateObjectPPR_var ppr(Container().get());
  ASSERT_TRUE(alias && nav && ppr);
  // One object of one class behind the three interfaces.
  EXPECT_EQ(dynamic_cast<NUVSiLaSectionCont_NavigateObject*>(alias.get()),
            dynamic_cast<NUVSiLaSectionCont_NavigateObject*>(nav.get()));
  EXPECT_EQ(dynamic_cast<NUVSiLaSectionCont_NavigateObject*>(alias.get()),
            dynamic_cast<NUVSiLaSectionCont_NavigateObject*>(ppr.get()));
  EXPECT_EQ(alias->GetMetaObject(), nav->GetMetaObject());
  EXPECT_EQ(nav->GetMetaObject(), ppr->GetMetaObject());
  EXPECT_EQ(alias->GetMetaObject(), NUVSiLaSectionCont_NavigateObject::MetaObject());

  const NUVUnicodeString expected = NUVMsg::BuildMessage("NUVSiMuTypes", "SECTIONPLANE.TypeName");
  EXPECT_EQ(alias->GetAlias(), expected);
  EXPECT_EQ(expected, "Sections");
  // The call is accepted but has no effect on the label: the identifier read next is still the
  // type name from the message catalogue.
  alias->SetAlias("ignored");
  // The caller owns the returned list, hence the unique_ptr. The same holds for the list of
  // children below.
  std::unique_ptr<NUVListValNUVUnicodeString> ids(ppr->GetIdentificators());
  ASSERT_EQ(ids->Size(), 1);
  EXPECT_EQ((*ids)[1], expected);

  // Having no children is reported as a null pointer and not as an empty list, so callers have to
  // test the pointer first.
  EXPECT_EQ(nav->GetChildren(), nullptr);
  // A result without a plane would normally be listed, but one named FreeSpace is left out. With
  // nothing else in the container, the children stay null and the visibility condition stays 0.
  NUVISiSectionResult_var freeSpace = NewResult(nullptr);
  freeSpace->SetName("FreeSpace");
  EXPECT_EQ(nav->GetChildren(), nullptr);
  EXPECT_EQ(NUVSiLaSectionCont_Cond_Visible(Container().get()), 0);
  // Three members exist after the next line: the FreeSpace result, this plane and the new result.
  // Only the last is a child, so planes are not listed in the node either.
  NewPlane();
  NUVISiSectionResult_var shown = NewResult(nullptr);
  std::unique_ptr<NUVListValNUVBaseUnknown_var> children(nav->GetChildren());
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->Size(), 1);
  EXPECT_TRUE(NUVIsSameObject((*children)[1].get(), shown));
  EXPECT_EQ(NUVSiLaSectionCont_Cond_Visible(Container().get()), 1);
}

// The condition answers 0, without failing, for null, for an object that is not a container and
// for a container with nothing to show.
TEST_F(ContainerTest, ConditionOnOtherObjects) {
  EXPECT_EQ(NUVSiLaSectionCont_Cond_Visible(nullptr), 0);
  EXPECT_EQ(NUVSiLaSectionCont_Cond_Visible(NewPlane()), 0);  // not a container
  EXPECT_EQ(NUVSiLaSectionCont_Cond_Visible(Container().get()), 0);
}

// The document and the container are different objects, but their adapters share one metaclass, so
// a change to that factory class affects both ways of reaching it.
TEST_F(ContainerTest, DocumentAnswersThePlaneFactoryThroughTheContainersClass) {
  NUVISiSectionPlaneFactory_var fromDoc = Factory();
  NUVISiSectionPlaneFactory_var fromCont(Container().get());
  ASSERT_TRUE(fromDoc && fromCont);
  EXPECT_NE(dynamic_cast<NUVSiLaSectionCont_SecPlFactory*>(fromDoc.get()), nullptr);
  EXPECT_EQ(fromDoc->GetMetaObject(), fromCont->GetMetaObject());
  EXPECT_EQ(fromDoc->GetMetaObject(), NUVSiLaSectionCont_SecPlFactory::MetaObject());
}

// ---- Initialisation ----------------------------------------------------------------------------

TEST_F(ContainerTest, IdleCommandIsOneProcessWideObjectUnsubscribedAtTheIdleMoment) {
  NUVApplication* app = NUVApplication::MainApplication();
  ASSERT_NE(app, nullptr);
  Container();  // its initialisation runs on creation
  NUVBaseUnknown* idle = NUVSiLaSectionCont_Init::GetIdleCommand();
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(NUVOrvFirstIdleFlag, 0);
  // Exactly one pending subscription, with the flag at 0, is the state between initialisation and
  // the first idle moment.
  EXPECT_EQ(app->GetSubscriptionCount(NUVApplication::IdleKind), 1);

  // A second document while the first subscription is pending: no second command.
  NUVDocument* second = NUVDocument::Create("NUVProduct", "second");
  // The 1 asks for a missing container to be made, so a second initialisation runs while the first
  // subscription is still pending. The lookups with 0 elsewhere only search.
  NUVSiMuFindContainers(second, "NUVISiSectionPlaneFactory", "contsectionplane", 1);
  EXPECT_EQ(NUVSiLaSectionCont_Init::GetIdleCommand(), idle);
  EXPECT_EQ(app->GetSubscriptionCount(NUVApplication::IdleKind), 1);

  // The command sets the flag to 1 and takes itself off the idle list, so the subscription count
  // falls from 1 to 0.
  app->RunIdle();
  EXPECT_EQ(NUVOrvFirstIdleFlag, 1);
  EXPECT_EQ(app->GetSubscriptionCount(NUVApplication::IdleKind), 0);
  // With nothing subscribed any more, another idle moment changes nothing.
  app->RunIdle();
  EXPECT_EQ(NUVOrvFirstIdleFlag, 1);

  // Initialising again (a document opened later) starts a new first-idle period with the same
  // command.
  NUVInit_var init(Container().get());
  ASSERT_TRUE(init);
  init->Init(0);
  EXPECT_EQ(NUVOrvFirstIdleFlag, 0);
  // The pointer is unchanged, so the command object is reused for the new period and not created
  // again.
  EXPECT_EQ(NUVSiLaSectionCont_Init::GetIdleCommand(), idle);
  // The command lives while the documents go; the idle moment still reaches it.
  NUVDocumentServices::Remove(second);
  app->RunIdle();
  EXPECT_EQ(NUVOrvFirstIdleFlag, 1);
  EXPECT_EQ(app->GetSubscriptionCount(NUVApplication::IdleKind), 0);
}

// Checks that initialisation can be repeated: however often it runs, on live or loaded data, the
// counts of declarations, links and product subscriptions stay the same.
TEST_F(ContainerTest, InitDeclaresEachPlaneOnceWithOneSubscriptionPerProduct) {
  NUVIProduct_var a = NewPartProduct("A", NUVMathPoint(0, 0, 0), 5);
  NUVIProduct_var b = NewPartProduct("B", NUVMathPoint(9, 0, 0), 5);
  ASSERT_TRUE(a && b);
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListGroupType);
  NUVISiListExplicit_var(list.get())->AddObject(a);
  NUVISiListExplicit_var(list.get())->AddObject(b);
  NUVISiSectionPlane_var plane = NewPlane();
  plane->SetList(list, 0);
  NUVISiSectionResult_var result = NewResult(plane);
  result->SetFreezeMode(0);
  // The handles are dropped because later rounds reload the document. Each round finds the plane,
  // result and list again through doc_, so it checks the loaded objects and not these.
  plane = nullptr;
  result = nullptr;
  list = nullptr;

  // Round 0 on the live document, then twice saved and loaded again (the load runs the
  // container's initialisation) with the products' geometry read back from their files; each
  // time the initialisation runs once more by hand, as the plane's own initialisation does it.
  for (int round = 0; round < 3; ++round) {
    if (round > 0) {
      SaveAndReload();
      const NUVProductReloadResult reloaded = NUVReloadProducts(doc_);
      ASSERT_EQ(reloaded.status, S_OK) << (reloaded.missing.empty() ? "" : reloaded.missing[0]);
    }
    NUVIContainer_var c = NUVSiMuFindContainers(doc_, "", "contsectionplane", 0);
    ASSERT_TRUE(c);
    // Two runs in a row, on top of the one made at creation or load, would show up below as a
    // declared count above 1 or more than 2 subscriptions if anything were added twice.
    NUVInit_var(c.get())->Init(0);
    NUVInit_var(c.get())->Init(0);
    NUVListValNUVBaseUnknown_var planes;
    c->ListMembers(planes, "NUVISiSectionPlane");
    ASSERT_EQ(planes.Size(), 1);
    NUVISiSectionPlane_var p(planes[1].get());
    NUVISiSectionResult_var r = p->GetSectionResult();
    ASSERT_TRUE(r);
    NUVIZEBController_var controller(static_cast<NUVBaseUnknown*>(doc_));
    EXPECT_EQ(controller->GetDeclaredCount(), 1) << "round " << round;
    EXPECT_EQ(controller->GetDeclarationFlags(r), 0x4FD);
    // The two products (roots: no father product).
    EXPECT_EQ(controller->GetLinkCount(r), 2);
    NUVListValNUVBaseUnknown_var products;
    p->GetList()->GetListOfObjects(products);
    ASSERT_EQ(products.Size(), 2);
    // The link flags are the declaration flags with one more bit: 0x4FD | 0x8000 = 0x84FD.
    EXPECT_EQ(controller->GetLinkFlags(r, products[1].get()), 0x84FD);
    // The explicit list was given its value.
    EXPECT_EQ(NUVISiListExplicit_var(p->GetList().get())->GetExplicit(), 1);
    // One subscription per product whose part the session has.
    int withPart = 0;
    // Counts the products whose shape the session can supply. Without this check, a wrong
    // subscription count could not be told from geometry that failed to load.
    for (const auto& product : products) {
      NUVIProductInSession_var session(product.get());
      NUVBaseUnknown_var shape;
      if (session && SUCCEEDED(session->GetShapeOfProduct(shape))) ++withPart;
    }
    EXPECT_EQ(withPart, 2) << "round " << round;
    // The count is not read through the plane interface, so From fetches the implementation object
    // behind it.
    EXPECT_EQ(NUVSiLaSectionPlane_SectionPlane::From(p)->GetProductSubscriptionCount(), 2)
        << "round " << round;
    // The flag is cleared first, so the 1 read afterwards can come only from touching the part.
    // This proves that the subscription works and is not merely counted.
    p->SetUpdatePending(0);
    TouchPart(products[1].get());
    EXPECT_EQ(p->GetUpdatePending(), 1) << "round " << round;
  }
}

// Counterpart of the test above: there the explicit list ends with the value 1, while a list of
// all products keeps 0. The plane is still declared, with one link and one subscription for the
// single product.
TEST_F(ContainerTest, ListOfAllProductsIsLeftAloneButThePlaneIsDeclared) {
  NUVIProduct_var a = NewPartProduct("A", NUVMathPoint(0, 0, 0), 5);
  NUVISiList_var all = NUVSiSimServices::CreateList(doc_, "", NUVSiListAllProductsType);
  NUVISiSectionPlane_var plane = NewPlane();
  plane->SetList(all, 0);
  NUVISiSectionResult_var result = NewResult(plane);
  result->SetFreezeMode(0);
  NUVInit_var(Container().get())->Init(0);
  EXPECT_EQ(NUVISiListExplicit_var(all.get())->GetExplicit(), 0);
  NUVIZEBController_var controller(static_cast<NUVBaseUnknown*>(doc_));
  EXPECT_TRUE(controller->IsDeclared(result));
  EXPECT_EQ(controller->GetLinkCount(result), 1);
  EXPECT_EQ(NUVSiLaSectionPlane_SectionPlane::From(plane)->GetProductSubscriptionCount(), 1);
}

// Follows an event down a chain of members: from the result to its measure, and from the measure
// to the element it measures.
TEST_F(ContainerTest, InitConnectsMembersToTheirFathersEvents) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVISiMeasure_var measure = NUVSiSimServices::CreateMeasure(doc_);
  NUVISpecObject_var point = NewFeature("OtherT");
  measure->AddElement(point);
  result->AddObject(NUVBaseUnknown_var(measure.get()), 0);
  // The initialisation made at the container's creation could not know members added later, so it
  // is run again now that the result, measure and element are linked.
  NUVInit_var(Container().get())->Init(0);
  // An event of the result reaches the measure's element through the connections.
  int reached = 0;
  NUVCallback id = AddCallback(nullptr, point->GetImpl(), "NUVModifyRep",
                               [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                   NUVSubscriberData, NUVCallback) { ++reached; });
  NUVSiMuModify3DRepEvent(result->GetImpl());
  // Exactly 1 matters: 0 would mean a break in the chain, and 2 would mean that a member was
  // connected twice.
  EXPECT_EQ(reached, 1);
  // Container events reach the plane.
  int planeReached = 0;
  NUVCallback id2 = AddCallback(nullptr, plane->GetImpl(), "NUVModifyRep",
                                [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                    NUVSubscriberData, NUVCallback) { ++planeReached; });
  // Sent only after the first count was checked, because an event of the container may travel
  // further down and reach the element as well.
  NUVSiMuModify3DRepEvent(Container()->GetImpl());
  EXPECT_EQ(planeReached, 1);
  // Both callbacks capture local counters by reference, so they must not stay registered after the
  // test ends.
  RemoveCallback(id);
  RemoveCallback(id2);
  // Once initialisation has run, the document also has native formats bound for the section
  // container and for the 3D marker container.
  EXPECT_TRUE(doc_->IsNativeFormatBound("contsectionplane"));
  EXPECT_TRUE(doc_->IsNativeFormatBound("marker3DContainer"));
}
