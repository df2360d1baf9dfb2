// The review-controller listener of section results and the icon of their tree node.
#include <string>
#include <vector>

#include "LifeCycleObject.h"
#include "NUVISiList.h"
#include "NUVIZEBController.h"
#include "NUVNavigNode.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaSectionPlane_SectionPlane.h"
#include "NUVSiSimServices.h"
#include "section_fixture.h"

namespace nuv_test {
namespace {

// Checks how a section result reacts when the review controller reports changed products or a
// finished transaction, and which icon its tree node shows. CuttingPlane builds a plane, its
// product list and its result; Listener then takes the listener interface from that result, and
// the tests call it directly with change flags or transaction names. The reaction depends on the
// plane's update mode, its pending mark, the result's freeze mode and the global first-idle flag.
// SetUp saves that flag and TearDown restores it, so a test may change it freely.
class ResultListener : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    savedIdle_ = NUVOrvFirstIdleFlag;
  }
  void TearDown() override {
    NUVOrvFirstIdleFlag = savedIdle_;
    SectionTest::TearDown();
  }
  // A plane in updateMode whose product list holds a tetrahedron the plane cuts, with a result.
  NUVISiSectionPlane_var CuttingPlane(int updateMode) {
    NUVIProduct_var part = NewPartProduct("A", NUVMathPoint(-5, -5, -5), 10);
    NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
    NUVISiListExplicit_var(list.get())->AddObject(part);
    NUVISiSectionPlane_var plane = NewPlane();
    plane->SetList(list, 0);
    NUVISiSectionResult_var result = NewResult(plane);
    // A frozen result is not recomputed, so the freeze is turned off explicitly for the tests that
    // expect an update.
    result->SetFreezeMode(0);
    plane->SetUpdateMode(updateMode);
    return plane;
  }
  static NUVIZEBListener_var Listener(NUVISiSectionPlane* plane) {
    return NUVIZEBListener_var(plane->GetSectionResult().get());
  }
  // The count is read from the implementation object behind the interface. Tests use it to see
  // that a repeated recompute does not subscribe to the products twice.
  static int Subscriptions(NUVISiSectionPlane* plane) {
    return NUVSiLaSectionPlane_SectionPlane::From(plane)->GetProductSubscriptionCount();
  }
  int savedIdle_ = 0;
};

TEST_F(ResultListener, ResetClearsTheContoursWhateverTheMode) {
  NUVISiSectionPlane_var plane = CuttingPlane(0);
  NUVISpecObject_var(plane.get())->Update();
  NUVISiSectionResult_var result = plane->GetSectionResult();
  ASSERT_GT(result->GetNbContours(), 0);
  // The plane is in mode 0, where a change of products at most marks it as out of date. A reset
  // goes further and empties the contours.
  EXPECT_EQ(Listener(plane)->OnModification(NUVZEBChangeReset), S_OK);
  EXPECT_EQ(result->GetNbContours(), 0);
}

TEST_F(ResultListener, ProductSetChangeRecomputesAnAutomaticPlane) {
  NUVISiSectionPlane_var plane = CuttingPlane(1);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  plane->SetUpdatePending(1);
  NUVIZEBController_var controller(static_cast<NUVBaseUnknown*>(doc_));
  // The result is withdrawn first, so finding it declared afterwards proves that the listener
  // declared it again.
  controller->DeclareObject(result, nullptr, NUVZEBWithdraw);
  ASSERT_FALSE(controller->IsDeclared(result));
  // Created after the set-up, so that only updates caused by the listener are counted.
  UpdateCounter updates(plane);
  EventRecorder events;

  EXPECT_EQ(Listener(plane)->OnModification(NUVZEBChangeAdded | NUVZEBChangeUpdated), S_OK);

  EXPECT_EQ(updates.count, 1);
  // The recomputed contours were kept as interference objects.
  EXPECT_GT(result->GetNbInterferences(), 0);
  EXPECT_TRUE(controller->IsDeclared(result));
  EXPECT_EQ(Subscriptions(plane), 1);
  // The redraw, and the result's build hook at each update the recompute asks for.
  EXPECT_EQ(events.Count("NUVModifyRep", result), 3);
  EXPECT_EQ(plane->GetUpdatePending(), 1);  // only a bare part update clears it
}

TEST_F(ResultListener, PartUpdateRecomputesOnlyWhenAnUpdateIsPending) {
  NUVISiSectionPlane_var plane = CuttingPlane(1);
  UpdateCounter updates(plane);
  // With nothing pending, a bare part update triggers no recompute, yet the plane ends up with one
  // product subscription.
  plane->SetUpdatePending(0);
  EXPECT_EQ(Listener(plane)->OnModification(NUVZEBChangeUpdated), S_OK);
  EXPECT_EQ(updates.count, 0);
  EXPECT_EQ(Subscriptions(plane), 1);

  // Now the same flag leads to one recompute and clears the pending mark. The subscription count
  // stays at 1 and does not grow to 2.
  plane->SetUpdatePending(1);
  EXPECT_EQ(Listener(plane)->OnModification(NUVZEBChangeUpdated), S_OK);
  EXPECT_EQ(updates.count, 1);
  EXPECT_GT(plane->GetSectionResult()->GetNbInterferences(), 0);
  EXPECT_EQ(plane->GetUpdatePending(), 0);
  EXPECT_EQ(Subscriptions(plane), 1);
}

TEST_F(ResultListener, ManualPlaneIsMarkedOutOfDateOnlyAfterTheFirstIdle) {
  struct Case {
    int mode, frozen, idle, expectedMode, redraws;
  };
  // The columns follow the fields of Case. In the second row a manual plane (0) that is not
  // frozen, after the first idle, goes to mode 2 with one redraw. Modes 2 and 3 stay as they are
  // and need no redraw. None of the rows recomputes anything.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0},                   // document still loading
      {0, 0, 1, 2, 1}, {0, 1, 1, 0, 0},  // a frozen result is left alone
      {2, 0, 1, 2, 0}, {3, 0, 1, 3, 0},
  };
  for (const Case& c : cases) {
    NUVISiSectionPlane_var plane = NewPlane();
    NUVISiSectionResult_var result = NewResult(plane);
    plane->SetUpdateMode(c.mode);
    result->SetFreezeMode(c.frozen);
    NUVOrvFirstIdleFlag = c.idle;
    UpdateCounter updates(plane);
    EventRecorder events;
    EXPECT_EQ(NUVIZEBListener_var(result.get())->OnModification(NUVZEBChangeMoved), S_OK);
    EXPECT_EQ(plane->GetUpdateMode(), c.expectedMode) << c.mode << c.frozen << c.idle;
    EXPECT_EQ(events.Count("NUVRedraw", result), c.redraws) << c.mode << c.frozen << c.idle;
    EXPECT_EQ(updates.count, 0);
  }
}

TEST_F(ResultListener, FrozenAutomaticResultIsNotRecomputed) {
  NUVISiSectionPlane_var plane = CuttingPlane(1);
  plane->GetSectionResult()->SetFreezeMode(1);
  plane->SetUpdatePending(1);
  UpdateCounter updates(plane);
  EXPECT_EQ(Listener(plane)->OnModification(NUVZEBChangeUpdated), S_OK);
  EXPECT_EQ(updates.count, 0);
  // The pending mark is cleared although nothing was recomputed, so it cannot be used later to
  // tell that a frozen result missed an update.
  EXPECT_EQ(plane->GetUpdatePending(), 0);
}

TEST_F(ResultListener, ResultWithoutPlaneIgnoresChanges) {
  NUVISiSectionResult_var result = NewResult(nullptr);
  EXPECT_EQ(NUVIZEBListener_var(result.get())->OnModification(NUVZEBChangeMoved), S_OK);
  // The setting is on and the transaction name is the one that recomputes an automatic plane, so
  // the missing plane is what makes this call do nothing. It still reports success.
  WriteSettings("Quorlet", "MarkerAutoUpdate = 1\n");
  NUVListValNUVString names;
  names.Append("DynamicLightTransaction");
  EXPECT_EQ(NUVIZEBListener_var(result.get())->OnTransaction(&names), S_OK);
}

TEST_F(ResultListener, TransactionFollowsTheAutoUpdateSetting) {
  NUVISiSectionPlane_var plane = CuttingPlane(1);
  NUVIZEBListener_var listener = Listener(plane);
  NUVListValNUVString light, other;
  light.Append("DynamicLightTransaction");
  other.Append("Move");
  UpdateCounter updates(plane);

  EXPECT_EQ(listener->OnTransaction(&light), E_FAIL);  // no repository
  // The same listener sees the settings change from 0 to 1 during the test, so the value must not
  // be read once and kept. A setting of 0 is a success that does nothing, whereas a missing file
  // is a failure.
  WriteSettings("Quorlet", "MarkerAutoUpdate = 0\n");
  EXPECT_EQ(listener->OnTransaction(&light), S_OK);
  EXPECT_EQ(updates.count, 0);

  WriteSettings("Quorlet", "MarkerAutoUpdate = 1\n");
  // Even with the setting on, another transaction name or a null list is refused and triggers no
  // update.
  EXPECT_EQ(listener->OnTransaction(&other), E_FAIL);
  EXPECT_EQ(listener->OnTransaction(nullptr), E_FAIL);
  EXPECT_EQ(updates.count, 0);
  EventRecorder events;
  EXPECT_EQ(listener->OnTransaction(&light), S_OK);
  EXPECT_EQ(updates.count, 1);
  // The redraw, and the result's build hook at each update the recompute asks for.
  EXPECT_EQ(events.Count("NUVModifyRep", plane->GetSectionResult()), 3);
  EXPECT_GT(plane->GetSectionResult()->GetNbInterferences(), 0);

  // A manual plane is only redrawn.
  plane->SetUpdateMode(0);
  // Cleared so that the redraw counted below belongs to the manual plane alone. Its mode stays 0
  // here, whereas a reported product change would mark it as out of date.
  events.Clear();
  EXPECT_EQ(listener->OnTransaction(&light), S_OK);
  EXPECT_EQ(updates.count, 1);
  EXPECT_EQ(events.Count("NUVRedraw", plane->GetSectionResult()), 1);
  EXPECT_EQ(plane->GetUpdateMode(), 0);
}

TEST_F(ResultListener, ProductSetChangeWithoutPendingUpdateIsComputed) {
  NUVISiSectionPlane_var plane = CuttingPlane(1);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  // A bare part update would be ignored with nothing pending. Together with an added product it is
  // computed all the same, because the set of products has changed.
  plane->SetUpdatePending(0);
  NUVIZEBController_var controller(static_cast<NUVBaseUnknown*>(doc_));
  controller->DeclareObject(result, nullptr, NUVZEBWithdraw);
  UpdateCounter updates(plane);

  EXPECT_EQ(Listener(plane)->OnModification(NUVZEBChangeAdded | NUVZEBChangeUpdated), S_OK);

  EXPECT_EQ(updates.count, 1);
  EXPECT_GT(result->GetNbInterferences(), 0);
  EXPECT_TRUE(controller->IsDeclared(result));
  EXPECT_EQ(Subscriptions(plane), 1);
}

// Every way the listener recomputes a result keeps the section in the document.
TEST_F(ResultListener, KeptSectionSurvivesARecomputeAndASave) {
  // Needed by the transaction case, which would fail without this file; the other cases go through
  // OnModification.
  WriteSettings("Quorlet", "MarkerAutoUpdate = 1\n");
  struct Case {
    const char* name;
    int flags;  // -1: a transaction
    int pending;
  };
  // The part update is the one case with a pending mark, since without it the listener would not
  // recompute and the case would show nothing.
  const std::vector<Case> cases = {
      {"transaction", -1, 0},
      {"part update", NUVZEBChangeUpdated, 1},
      {"product moved", NUVZEBChangeMoved, 0},
      {"product added with part update", NUVZEBChangeAdded | NUVZEBChangeUpdated, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block releases the handles to the plane and its result before the document is
      // saved and reloaded.
      NUVISiSectionPlane_var plane = CuttingPlane(1);
      NUVISpecObject_var(plane.get())->Update();
      NUVISiSectionResult_var result = plane->GetSectionResult();
      ASSERT_EQ(result->CreateInterferencesFromContours(), S_OK);
      ASSERT_EQ(result->GetNbInterferences(), 1);
      plane->SetUpdatePending(c.pending);
      if (c.flags < 0) {
        NUVListValNUVString names;
        names.Append("DynamicLightTransaction");
        ASSERT_EQ(Listener(plane)->OnTransaction(&names), S_OK);
      } else {
        ASSERT_EQ(Listener(plane)->OnModification(c.flags), S_OK);
      }
      // One before and one after: the recompute replaces the kept section, neither losing it nor
      // adding a second.
      EXPECT_EQ(result->GetNbInterferences(), 1);
    }
    SaveAndReload();
    NUVListValNUVBaseUnknown_var results;
    Factory()->ListSectionResults(results);
    ASSERT_EQ(results.Size(), 1);
    NUVISiSectionResult_var reloaded(results[1].get());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->GetNbInterferences(), 1);
    // The next case starts from an empty document.
    NUVListValNUVBaseUnknown_var planes;
    // Removing a plane in mode 0 takes its result along, so the next case again finds exactly one
    // result after its reload.
    Factory()->ListSectionPlanes(planes);
    for (const auto& p : planes)
      if (LifeCycleObject_var lc{p.get()}) lc->remove(0);
  }
}

// A section recomputed by the plane's own update (as while its editor drags it) is in records
// only until something converts them; a save in between keeps it all the same.
TEST_F(ResultListener, SectionRecomputedByThePlaneItselfSurvivesASave) {
  {
    NUVISiSectionPlane_var plane = CuttingPlane(0);
    plane->SetDynamicUpdate(1);
    // GetPosition hands over an axis that the caller must delete, which the unique_ptr does. The
    // move is made on a copy.
    std::unique_ptr<NUVMathAxis> at(plane->GetPosition());
    ASSERT_TRUE(at);
    NUVMathAxis moved = *at;
    // Shifting the plane by 0.5 along z makes SetPosition recompute the section without the
    // listener being involved.
    moved.SetOrigin(moved.GetOrigin() + NUVMathVector(0, 0, 0.5));
    ASSERT_EQ(plane->SetPosition(moved, 1), S_OK);
    NUVISiSectionResult_var result = plane->GetSectionResult();
    // Records only: nothing stored yet.
    ASSERT_GT(result->GetNbContours(), 0);
  }
  SaveAndReload();
  NUVListValNUVBaseUnknown_var results;
  Factory()->ListSectionResults(results);
  ASSERT_EQ(results.Size(), 1);
  NUVISiSectionResult_var reloaded(results[1].get());
  ASSERT_TRUE(reloaded);
  // The contours existed only as records before the save, so this one interference shows that
  // saving converted them.
  EXPECT_EQ(reloaded->GetNbInterferences(), 1);
}

// ---- Tree node --------------------------------------------------------------------------------

std::string IconOf(NUVBaseUnknown* reference) {
  auto instance = NUVVar<NUVNavigInstance>::Adopt(new NUVNavigInstance(reference));
  auto node = NUVVar<NUVGraphNode>::Adopt(new NUVGraphNode(instance.get()));
  // Set beforehand so that the check after Refresh shows the refresh itself turning the highlight
  // off.
  node->SetHighlight(1);
  node->Refresh();
  EXPECT_EQ(node->GetHighlight(), 0);
  // Returning a std::string copies the characters, so the name outlives the node it was read from.
  return node->GetIconName().CastToCharPtr();
}

TEST_F(ResultListener, NodeIconTellsUpdateAndFreezeState) {
  struct Case {
    int mode, frozen;
    const char* icon;
  };
  // Modes 2 and 3 both show the out-of-date icon, but the frozen variant exists only for mode 2:
  // {3, 1} gives the same icon as {3, 0}.
  const std::vector<Case> cases = {
      {0, 0, "I_SectionPlane"},
      {1, 1, "I_SectionPlaneFreezed"},
      {2, 0, "I_SectionPlaneNotUpToDate"},
      {2, 1, "I_SectionPlaneNotUpToDateFreezed"},
      {3, 0, "I_SectionPlaneNotUpToDate"},
      {3, 1, "I_SectionPlaneNotUpToDate"},
  };
  for (const Case& c : cases) {
    NUVISiSectionPlane_var plane = NewPlane();
    NUVISiSectionResult_var result = NewResult(plane);
    plane->SetUpdateMode(c.mode);
    result->SetFreezeMode(c.frozen);
    EXPECT_EQ(IconOf(result), c.icon) << c.mode << " " << c.frozen;
  }
  // Without a plane the freeze state is not shown, and the node falls back to the plain icon.
  NUVISiSectionResult_var orphan = NewResult(nullptr);
  orphan->SetFreezeMode(1);
  EXPECT_EQ(IconOf(orphan), "I_SectionPlane");
}

}  // namespace
}  // namespace nuv_test
