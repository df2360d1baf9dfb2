// An editor opened on a plane made for a clash or a distance: the result's review window shows
// the plane's section and follows the editor's display switches; the target picks lay a selector
// on the result. And the preview window beside the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "NUV3DBagRep.h"
#include "NUV3DManipulator.h"
#include "NUVClashServices.h"
#include "NUVDlgControls.h"
#include "NUVIProduct.h"
#include "NUVISiInterference.h"
#include "NUVISiInterferenceFactory.h"
#include "NUVISiList.h"
#include "NUVViewpoint.h"
#include "NUVVisManager.h"
#include "NUVZEBPreview.h"
#include "clash_products.h"
#include "clash_shapes.h"
#include "editor_window_fixture.h"

namespace {

using nuv_test::EditorWindowTest;
using nuv_test::EventRecorder;

// The selector events dispatched through an object's model events.
struct PathEvents {
  explicit PathEvents(NUVBaseUnknown* object) {
    // A removal is heard under both names: it is counted under its own.
    auto add = [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData,
                      NUVCallback) {
      auto* a = dynamic_cast<NUVAddManipulatorOnPath*>(n);
      if (!a || dynamic_cast<NUVRemoveManipulatorOnPath*>(n)) return;
      ++added;
      manipulator = a->GetManipulator();
    };
    auto remove = [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData,
                         NUVCallback) {
      removed += dynamic_cast<NUVRemoveManipulatorOnPath*>(n) != nullptr;
    };
    ids = {AddCallback(nullptr, object, "NUVAddManipulatorOnPath", add),
           AddCallback(nullptr, object, "NUVRemoveManipulatorOnPath", remove)};
  }
  ~PathEvents() {
    for (NUVCallback id : ids) RemoveCallback(id);
  }
  int added = 0, removed = 0;
  NUVBaseUnknown* manipulator = nullptr;  // compared only, while the selector lives
  std::vector<NUVCallback> ids;
};

class EditorClash : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    root_ = NUVProductServices::CreateProduct(doc_, "Root");
    a_ = Placed("A", clash_shapes::Box(0, 0, 0, 10, 10, 10), 0);
    b_ = Placed("B", clash_shapes::Box(0, 2.5, 2.5, 10, 7.5, 7.5), 10);
    far_ = Placed("Far", clash_shapes::Box(0, 0, 0, 10, 10, 10), 40);
    // Across the boxes: the section window has something to frame.
    plane_->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 5), NUVMathVector(1, 0, 0),
                                    NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1)),
                        0);
  }
  void TearDown() override {
    CloseEditor();
    root_ = a_ = b_ = far_ = nullptr;
    EditorWindowTest::TearDown();
  }
  NUVIProduct_var Placed(const char* name, const NUVClashMesh& mesh, double dx) {
    return clash_shapes::PlacedProduct(doc_, name, root_.get(), mesh, dx);
  }
  static NUVListValNUVBaseUnknown_var Group(NUVIProduct* p) { return clash_shapes::Group(p); }
  // Runs a clash of A with B (kind 0) or a distance of A to Far (kind 1) and keeps what it found
  // as an interference of its result, as the clash job does. Returns the interference; result
  // is the result feature.
  NUVISpecObject_var Compute(int kind, NUVISpecObject_var& result) {
    NUVISpecObject_var computation = NUVClashServices::CreateComputation(
        doc_, kind, Group(a_.get()), Group(kind == 0 ? b_.get() : far_.get()));
    EXPECT_TRUE(computation);
    const std::vector<NUVClashPairResult> found = NUVClashServices::Run(computation);
    EXPECT_EQ(found.size(), 1u);
    result = NUVClashServices::GetResult(computation);
    NUVISiInterferenceFactory_var factory(result.get());
    if (found.empty() || !factory) return nullptr;
    const NUVClashPairResult& pair = found[0];
    if (kind == 1) {
      double d[7];
      std::copy(pair.distance, pair.distance + 7, d);
      int zero = 0;
      NUVISpecObject_var f = factory->CreateInterferenceFromProducts(
          "", 2, pair.product1, pair.product2, 0, &zero, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, d, 0, 0, 255, nullptr);
      NUVISiDistanceResult_var(result.get())->SetOut(f.get());
      return f;
    }
    std::vector<double> points = pair.contactSegments;
    double* coordinates[1] = {points.data()};
    int values[1] = {3}, counts[1] = {int(points.size())}, set[1] = {int(points.size() / 3)},
        runs[1] = {-1};
    int* perRun[1] = {set};
    NUVISpecObject_var f = factory->CreateInterferenceFromProducts(
        "", 1, pair.product1, pair.product2, 1, values, coordinates, counts, perRun, runs, nullptr,
        nullptr, nullptr, 255, 0, 0, nullptr);
    NUVISiITFClashResult_var(result.get())->AddInterference(f.get());
    return f;
  }
  // The review window of a result: a window of its own showing what the result found.
  NUVZEBWindow* ResultWindow(NUVBaseUnknown* shown) {
    auto* w = new NUVZEBWindow(frm_.get(), nullptr, "ClashWindow");
    EXPECT_EQ(w->AttachModel(shown, 1), S_OK);
    w->SetVisibility(NUVDlgShow);
    return w;
  }
  static bool InScene(NUVViewer* viewer, NUVRep* rep) {
    const std::vector<NUVRep*>& reps = viewer->GetMain3DViewpoint()->GetReps();
    return std::find(reps.begin(), reps.end(), rep) != reps.end();
  }

  NUVIProduct_var root_, a_, b_, far_;
};

// Over a clash and a distance: the editor finds the result and its window, the plane acts in the
// window, and the fill, the display option, the cut, the indicators, the section window and the
// target picks reach the result and its window; its end lets the window go.
TEST_F(EditorClash, TheResultWindowFollowsTheEditor) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind == 0 ? "clash" : "distance");
    NUVISpecObject_var result;
    NUVISpecObject_var interference = Compute(kind, result);
    ASSERT_TRUE(interference);
    ASSERT_TRUE(result);
    NUVISiList_var list(interference.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(plane_->SetList(list, 0), S_OK);
    NUVZEBWindow* window = ResultWindow(interference.get());
    NUVViewer* viewer = window->GetViewer();

    Open(0);
    EXPECT_EQ(editor_->FindResultWindow(result.get()), window);
    if (kind == 0) {
      EXPECT_TRUE(NUVIsSameObject(editor_->GetClashResult(), result.get()));
      EXPECT_EQ(editor_->GetDistanceResult(), nullptr);
    } else {
      EXPECT_EQ(editor_->GetClashResult(), nullptr);
      EXPECT_TRUE(NUVIsSameObject(editor_->GetDistanceResult(), result.get()));
    }
    ASSERT_EQ(editor_->GetClashWindow(), window);
    EXPECT_EQ(editor_->GetClashViewer(), viewer);
    EXPECT_EQ(plane_->GetViewerActive(), 1);
    EXPECT_EQ(plane_->GetViewer(), viewer);
    EXPECT_TRUE(window->Shows(result_->GetImpl())) << "the section shows in the result's window";

    EventRecorder events;
    editor_->ApplyFillMode(1);
    EXPECT_EQ(events.Count("NUVModifyRep", result->GetImpl()), 1);
    events.Clear();
    Set("ClashDetection", true);
    EXPECT_EQ(result_->GetFillStyle(), 1);
    EXPECT_EQ(events.Count("NUVModifyRep", result->GetImpl()), 1);
    events.Clear();
    auto* clash3D = dynamic_cast<NUV3DViewer*>(viewer);
    ASSERT_NE(clash3D, nullptr);
    clash3D->RemoveClippingPlane();
    Set("Section3DCut", true);
    EXPECT_EQ(events.Count("NUVModify", result->GetImpl()), 1);
    EXPECT_GT(clash3D->GetClippingPlaneCount(), 0) << "the cut acts in the result's window";
    Set("Section3DCut", false);
    events.Clear();
    editor_->SwitchSectionMask(1);
    editor_->SwitchSectionMask(0);
    EXPECT_EQ(events.Count("NUVModify", result->GetImpl()), 0)
        << "the mask tells the result nothing";

    NUV3DBagRep* target = editor_->GetIndicatorBag("TargetIndicateur");
    ASSERT_NE(target, nullptr);
    editor_->SetIndicatorHidden("TargetIndicateur", 0);
    EXPECT_TRUE(InScene(viewer, target));
    EXPECT_TRUE(InScene(main_.get(), target));
    editor_->SetIndicatorHidden("TargetIndicateur", 1);
    EXPECT_FALSE(InScene(viewer, target));

    Set("NewViewer", true);
    NUVSiLaSectionViewer* section = editor_->GetSectionViewer();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->Shows(interference.get())) << "what the result found shows in the section";
    EXPECT_EQ(editor_->FindResultWindow(result.get()), window) << "a section window is none";

    PathEvents laid(result->GetImpl());
    Set("PositionTarget", true);
    NUVSelector* selector = editor_->GetResultSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetName().str(), "selector1");
    EXPECT_EQ(laid.added, 1);
    EXPECT_EQ(laid.manipulator, static_cast<NUVBaseUnknown*>(selector));
    Set("PositionTarget", true);
    EXPECT_EQ(laid.added, 1) << "laid once";
    Set("PositionTarget", false);
    EXPECT_EQ(editor_->GetResultSelector(), nullptr);
    EXPECT_EQ(laid.removed, 1);

    Set("NewViewer", false);
    CloseEditor();
    EXPECT_EQ(plane_->GetViewer(), nullptr);
    EXPECT_EQ(plane_->GetViewerActive(), 0);
    {
      NUVEventScope event;
      window->DeleteWindow();
    }
  }
}

// A plane that lists products only has no result window; a result window that goes while the
// editor runs is forgotten at once.
TEST_F(EditorClash, NoResultWindowOrOneThatGoes) {
  Open(0);
  EXPECT_EQ(editor_->GetClashResult(), nullptr);
  EXPECT_EQ(editor_->GetDistanceResult(), nullptr);
  EXPECT_EQ(editor_->GetClashWindow(), nullptr);
  EXPECT_EQ(plane_->GetViewerActive(), 0);
  Set("PositionTarget", true);
  EXPECT_EQ(editor_->GetResultSelector(), nullptr);
  Set("PositionTarget", false);
  CloseEditor();

  NUVISpecObject_var result;
  NUVISpecObject_var interference = Compute(0, result);
  ASSERT_TRUE(interference);
  ASSERT_EQ(plane_->SetList(NUVISiList_var(interference.get()), 0), S_OK);
  NUVZEBWindow* window = ResultWindow(interference.get());
  Open(0);
  ASSERT_EQ(editor_->GetClashWindow(), window);
  {
    NUVEventScope event;
    window->DeleteWindow();
  }
  EXPECT_EQ(editor_->GetClashWindow(), nullptr);
  EXPECT_EQ(editor_->GetClashViewer(), nullptr);
  editor_->SetIndicatorHidden("TargetIndicateur", 0);
  editor_->ApplyFillMode(1);
  Set("Section3DCut", true);
  EXPECT_TRUE(InScene(main_.get(), editor_->GetIndicatorBag("TargetIndicateur")));
}

// "ViewerReframe" 0 reframes the section window when "ClashDetection" changes; 1 only redraws.
TEST_F(EditorClash, ClashDetectionReframesOnlyWhenTheSettingSaysSo) {
  NUVISiListFactory_var lists(static_cast<NUVBaseUnknown*>(doc_));
  ASSERT_TRUE(lists);
  NUVISiList_var list = lists->CreateList(NUVString("Boxes"), NUVSiListExplicitType, 1);
  NUVISiListExplicit_var explicitList(list.get());
  ASSERT_TRUE(explicitList);
  ASSERT_EQ(explicitList->AddObject(a_.get()), S_OK);
  ASSERT_EQ(explicitList->AddObject(b_.get()), S_OK);
  ASSERT_EQ(plane_->SetList(list, 0), S_OK);
  for (int reframe : {0, 1}) {
    SCOPED_TRACE(reframe);
    WriteSettings("SectioningRepository", "ViewerReframe = " + std::to_string(reframe) + "\n");
    Open(0);
    Set("NewViewer", true);
    NUVSiLaSectionViewer* section = editor_->GetSectionViewer();
    ASSERT_NE(section, nullptr);
    NUV3DViewpoint* vp = section->GetViewer()->GetMain3DViewpoint();
    section->Reframe();
    const NUVMathPoint framed = vp->GetTarget();
    const NUVMathPoint away = vp->GetOrigin() + NUVMathVector(500, 300, 0);
    vp->SetOrigin(away);
    Set("ClashDetection", true);
    const NUVMathPoint now = vp->GetTarget();
    if (reframe == 0) {
      // Back on the section (the filled style frames it a little differently), far from the
      // 500 and 300 it was moved away by.
      EXPECT_NEAR(now.x, framed.x, 1.0);
      EXPECT_NEAR(now.y, framed.y, 1.0);
    } else {
      EXPECT_EQ(vp->GetOrigin().x, away.x);
      EXPECT_EQ(vp->GetOrigin().y, away.y);
    }
    CloseEditor();
  }
}

// The preview: made hidden beside the editor while a section window opens, shown looking the
// way the section window looked when that closes, shown again when the user deletes the section
// window; its close box closes it and the editor forgets it; deleted by anyone, it is unlinked.
TEST_F(EditorClash, ThePreviewStandsInForTheSectionWindow) {
  Open(0);
  NUVZEBPreview* preview = editor_->GetPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetName().str(), "SectionPreview");
  EXPECT_TRUE(preview->Shows(result_->GetImpl()));
  EXPECT_EQ(editor_->GetPreviewState(), 1) << "hidden while the section window is open";
  Set("NewViewer", false);
  EXPECT_EQ(editor_->GetPreviewState(), 2);
  Set("NewViewer", true);
  EXPECT_EQ(editor_->GetPreviewState(), 1);
  NUV3DViewpoint* from = editor_->GetSectionViewer()->GetViewer()->GetMain3DViewpoint();
  from->SetSightDirection(NUVMathVector(0, 0, -1));
  from->SetUpDirection(NUVMathVector(0, 1, 0));
  from->SetOrigin(NUVMathPoint(3, 4, 200));
  from->SetFocusDistance(150);
  const NUVMathPoint eye = from->GetOrigin();
  Set("NewViewer", false);
  NUV3DViewpoint* to = preview->Get3DViewer()->GetMain3DViewpoint();
  EXPECT_NEAR(to->GetSightDirection().z, -1, 1e-9);
  EXPECT_NEAR((to->GetOrigin() - eye).Norm(), 0, 1e-9);
  EXPECT_NEAR(to->GetFocusDistance(), 150, 1e-9);

  Set("NewViewer", true);
  EXPECT_EQ(editor_->GetPreviewState(), 1);
  {
    NUVEventScope event;
    editor_->GetSectionViewer()->PressCloseBox();
  }
  EXPECT_EQ(editor_->GetPreviewState(), 2) << "the user closed the section window";

  NUVVar<NUVZEBPreview> held(preview);
  {
    NUVEventScope event;
    preview->PressCloseBox();
  }
  EXPECT_EQ(editor_->GetPreview(), nullptr);
  EXPECT_EQ(editor_->GetPreviewState(), 0);
  EXPECT_TRUE(held->IsDeleted());
  EXPECT_FALSE(held->Shows(result_->GetImpl())) << "disconnected";
  editor_->ClosePreview();  // nothing left to close
  CloseEditor();

  Open(0);
  preview = editor_->GetPreview();
  ASSERT_NE(preview, nullptr);
  {
    NUVEventScope event;
    preview->DeleteWindow();
  }
  EXPECT_EQ(editor_->GetPreview(), nullptr);
  Set("NewViewer", false);  // no preview to show: nothing fails
  EXPECT_EQ(editor_->GetPreviewState(), 0);
}

}  // namespace
