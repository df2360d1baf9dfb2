// Initialisation and removal of section planes, on real documents.
#include <vector>

#include "LifeCycleObject.h"
#include "NUVFrmLayout.h"
#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVIZEBController.h"
#include "NUVInit.h"
#include "NUVSiSimServices.h"
#include "NUVViewer.h"
#include "section_fixture.h"

namespace nuv_test {
namespace {

// Checks what goes with a section plane when it is removed, what stays, and how a plane's result
// gets declared to the review controller. Tests build a plane, often with a result, list or axis,
// then call Remove and look at the container counts, the links and the recorded events. The
// removed objects can still be questioned because the tests hold handles to them. The mode given
// to Remove matters: 0 runs the full clean-up, while 1 takes away just the plane's feature.
class PlaneLifeCycle : public SectionTest {
 protected:
  int MemberCount(const char* type) {
    NUVListValNUVBaseUnknown_var members;
    Container()->ListMembers(members, type);
    return members.Size();
  }
  // A feature counts as being in the document as long as it has a father; one that does not offer
  // the spec interface gives false.
  static bool InDocument(NUVBaseUnknown* feature) {
    NUVISpecObject_var spec(feature);
    return spec && spec->GetFather();
  }
  static void Remove(NUVBaseUnknown* object, int mode = 0) {
    LifeCycleObject_var life(object);
    // A failed ASSERT leaves this helper but not the calling test, which then goes on to its own
    // checks.
    ASSERT_TRUE(life);
    life->remove(mode);
  }
};

TEST_F(PlaneLifeCycle, RemovalTakesTheResultAlongAndLeavesNoLink) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
  NUVISiAxis_var axis = NUVSiSimServices::CreateAxis(doc_, NUVMathAxis());
  plane->SetList(list, 0);
  plane->SetAxis(axis, 0);
  ASSERT_EQ(MemberCount("NUVISiSectionPlane"), 1);
  ASSERT_EQ(MemberCount("NUVISiSectionResult"), 1);
  // Init is what declares the plane's result to the controller, so the last check of this test has
  // something to see withdrawn.
  NUVInit_var(plane.get())->Init(0);
  NUVIZEBController_var controller(static_cast<NUVBaseUnknown*>(doc_));
  ASSERT_TRUE(controller->IsDeclared(result));
  EventRecorder events;

  Remove(plane);

  EXPECT_EQ(MemberCount("NUVISiSectionPlane"), 0);
  EXPECT_EQ(MemberCount("NUVISiSectionResult"), 0);
  EXPECT_FALSE(plane->GetSectionResult());
  EXPECT_FALSE(result->GetFather());
  EXPECT_FALSE(plane->GetList());
  EXPECT_FALSE(plane->GetAxis());
  // The full clean-up leaves this value on the plane; the test of mode 1 relies on its absence to
  // show that the clean-up did not run.
  EXPECT_EQ(plane->GetPlaneModeVisu(), 666);
  EXPECT_EQ(events.Count("NUVDelete", plane), 1);
  // Neither the list nor the axis belonged to the plane alone.
  EXPECT_TRUE(InDocument(list));
  EXPECT_TRUE(InDocument(axis));
  // Once nobody holds them, nothing is left declared to the review controller.
  plane = nullptr;
  result = nullptr;
  EXPECT_EQ(controller->GetDeclaredCount(), 0);
}

TEST_F(PlaneLifeCycle, RemovingTheResultTakesItsPlaneAlong) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  // The link works in both directions: removing either the plane or its result takes the other
  // along.
  Remove(result);
  EXPECT_EQ(MemberCount("NUVISiSectionPlane"), 0);
  EXPECT_EQ(MemberCount("NUVISiSectionResult"), 0);
  EXPECT_FALSE(plane->GetSectionResult());
}

TEST_F(PlaneLifeCycle, OnlyATemporaryListWithoutSearchGoesWithThePlane) {
  struct Case {
    int temporary;
    const char* search;
    bool removed;
  };
  // Both conditions must hold. A temporary list with the search "bolt" stays, and so does a
  // permanent list with no search.
  for (const Case& c : std::vector<Case>{{1, "", true}, {1, "bolt", false}, {0, "", false}}) {
    NUVISiSectionPlane_var plane = NewPlane();
    NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
    NUVISiTemporaryObject_var(list.get())->SetTemporary(c.temporary);
    if (*c.search) NUVISiListSearchable_var(list.get())->SetSearchString(c.search);
    plane->SetList(list, 0);
    Remove(plane);
    EXPECT_EQ(InDocument(list), !c.removed) << c.temporary << " '" << c.search << "'";
  }
}

TEST_F(PlaneLifeCycle, ClipboardPlaneGoesWithoutDeletionEvent) {
  // Set before the plane is created. The result still goes with the plane; what is missing is the
  // deletion event.
  doc_->SetClipSource(1);
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  EventRecorder events;
  Remove(plane);
  EXPECT_EQ(events.Count("NUVDelete", plane), 0);
  EXPECT_EQ(MemberCount("NUVISiSectionPlane"), 0);
  EXPECT_EQ(MemberCount("NUVISiSectionResult"), 0);
  EXPECT_FALSE(plane->GetSectionResult());
}

TEST_F(PlaneLifeCycle, OtherModeOnlyRemovesTheFeature) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "cut", NUVSiListExplicitType);
  plane->SetList(list, 0);
  EventRecorder events;
  Remove(plane, 1);
  EXPECT_EQ(MemberCount("NUVISiSectionPlane"), 0);
  // Unlike mode 0, this mode leaves the result behind in the container.
  EXPECT_EQ(MemberCount("NUVISiSectionResult"), 1);
  EXPECT_NE(plane->GetPlaneModeVisu(), 666);
  EXPECT_EQ(events.Count("NUVDelete", plane), 0);
}

TEST_F(PlaneLifeCycle, ThreeDCutClearsTheViewerClipping) {
  auto* editor = new NUVFrmEditor(doc_);
  NUVFrmEditor::SetCurrentEditor(editor);
  auto* layout = new NUVFrmLayout();
  layout->SetCurrent();
  auto* viewer = new NUV3DViewer("view");
  // The current window is a 2D one: the editor's 3D window is found in the list.
  auto* other = new NUVFrmWindow("2D", editor);
  auto* window = new NUVFrmNavigGraphicWindow("3D", editor);
  window->SetViewer(viewer);
  layout->AddWindow(other);
  layout->AddWindow(window);
  const float point[3] = {0, 0, 0}, normal[3] = {0, 0, 1};

  for (int cut : {0, 1}) {
    // Each pass starts with one clipping plane in the viewer. Removing a plane with the 3D cut off
    // leaves it there (count 1); with the cut on, the count drops to 0.
    ASSERT_EQ(viewer->AddClippingPlane(1, point, normal, 1), S_OK);
    NUVISiSectionPlane_var plane = NewPlane();
    plane->Set3DCutMode(cut);
    Remove(plane);
    EXPECT_EQ(viewer->GetClippingPlaneCount(), cut ? 0 : 1) << cut;
    // The pass with the cut off leaves its clipping plane in place, and the next pass would
    // otherwise start with it.
    viewer->RemoveClippingPlane();
  }

  // The current editor is a global setting, so it is reset before the editor it points to is
  // released.
  NUVFrmEditor::SetCurrentEditor(nullptr);
  other->Release();
  window->Release();
  layout->Release();
  viewer->Release();
  editor->Release();
}

TEST_F(PlaneLifeCycle, InitDeclaresThePlaneOnceEvenWithoutProducts) {
  NUVISiSectionPlane_var plane = NewPlane();
  NUVISiSectionResult_var result = NewResult(plane);
  NUVIZEBController_var controller(static_cast<NUVBaseUnknown*>(doc_));
  ASSERT_TRUE(controller);
  NUVInit_var init(plane.get());
  ASSERT_TRUE(init);
  EXPECT_EQ(init->GetInitRoot(), nullptr);
  // This plane was given no product list. The second call must not add another entry: what is
  // declared is the result, and the count stays at 1.
  init->Init(0);
  init->Init(0);
  EXPECT_TRUE(controller->IsDeclared(result));
  EXPECT_EQ(controller->GetDeclaredCount(), 1);
}

}  // namespace
}  // namespace nuv_test
