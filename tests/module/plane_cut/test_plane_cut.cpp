// The 3D cut of section planes: which planes of the container clip the 3D view, the entries and
// volume flag each gives, boxes, masks, frozen planes, the section window's own clipping, and the
// clipping rebuilt by moving a plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LifeCycleObject.h"
#include "NUV3DFaceGP.h"
#include "NUVApplicationFrame.h"
#include "NUVDocumentServices.h"
#include "NUVFrmLayout.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVISiList.h"
#include "NUVISpecAttrAccess.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVMathAxis.h"
#include "NUVPLVServices.h"
#include "NUVProductLoader.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSiLaSectionPlane_SectionPlane.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiSimServices.h"
#include "NUVSurfacicRep.h"
#include "NUVUILevelManager.h"
#include "NUVViewer.h"
#include "NUVVisProperties.h"
#include "nuv/raster/image.h"
#include "visu_fixture.h"

namespace {

using nuv_visu_test::VisuTest;
namespace r = nuv::raster;

// One expected clipping entry: a point on its plane and its normal (into what stays).
struct Entry {
  double px, py, pz, nx, ny, nz;
};

// A plane of a case: style, cut mode, origin, thickness, PlaneModeVisu.
struct PlaneSpec {
  // Style 1 is a plane giving one entry, 2 a slice giving two and 3 a box giving six. Cut mode 0
  // takes no part, 1 clips, and 2 hands a box to the mask instead.
  int style = 1, cut = 1;
  double x = 0, y = 0, z = 0;
  // Places the far face of a slice or box. A style 1 plane gives one entry whatever its thickness.
  double thickness = 10;
  int modeVisu = 1;
};

class PlaneCutTest : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    // The box cases depend on height lying along x and width along y, so a value inherited from
    // the shell must not reach the tests.
    unsetenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
    // The mask switch is static and some tests turn it off, so it is set here and again in
    // TearDown to keep one test from changing the next.
    NUVUILevelManager::SetMask3D(true);
    viewer_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("3D"));
    editor_ = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(doc_));
    window_ = NUVVar<NUVFrmNavigGraphicWindow>::Adopt(new NUVFrmNavigGraphicWindow("3D", editor_));
    // No plane is handed viewer_ by the fixture. It is reached through this window, its editor on
    // doc_ and the current layout, so these links are in place before a plane is added.
    window_->SetViewer(viewer_);
    layout_ = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
    layout_->AddWindow(window_);
    layout_->SetCurrent();
    NUVFrmEditor::SetCurrentEditor(editor_);
  }
  void TearDown() override {
    // The plane handles go first, while the viewer, the editor and the base fixture's document
    // still exist.
    planes_.clear();
    // Cleared before editor_ gives up its reference, so the static setting does not outlast the
    // object.
    NUVFrmEditor::SetCurrentEditor(nullptr);
    layout_ = nullptr;
    window_ = nullptr;
    editor_ = nullptr;
    viewer_ = nullptr;
    NUVUILevelManager::SetMask3D(true);
    VisuTest::TearDown();
  }

  NUVISiSectionPlane_var Add(const PlaneSpec& s) {
    NUVISiSectionPlane_var p = NewPlane();
    EXPECT_TRUE(p);
    // ASSERT macros work only in functions returning void, so a failed creation is recorded with
    // EXPECT_TRUE and the empty handle goes back to the caller.
    if (!p) return p;
    // This fixed size puts a box's side faces 100 either side of the origin along x and 50 along
    // y, the distances BoxAt is written for.
    p->SetHeight(200, 0);
    p->SetWidth(100, 0);
    p->SetThickness(s.thickness, 0);
    p->SetSectionStyle(s.style);
    p->SetPosition(NUVMathAxis(NUVMathPoint(s.x, s.y, s.z)), 0);
    p->Set3DCutMode(s.cut);
    p->SetPlaneModeVisu(s.modeVisu);
    // Creation order is kept, so planes_.back() is the plane added last, which the table test uses
    // to apply the cut.
    planes_.push_back(p);
    return p;
  }
  static void Apply(NUVISiSectionPlane* p) {
    NUVSiLaSectionPlane_3DGeoVisu* visu = NUVSiLaSectionPlane_3DGeoVisu::Of(p);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on to look at
    // the viewer.
    ASSERT_NE(visu, nullptr);
    visu->Apply3DCut(0);
  }
  // The sets come back by value, so a test holds a snapshot and has to call this again after the
  // clipping changes.
  static std::vector<NUVViewerClipSet> Sets(NUV3DViewer* v) {
    return static_cast<const NUVViewer&>(*v).GetClipSets();
  }
  static std::vector<r::ClipPlane> Mask(NUV3DViewer* v) {
    return static_cast<const NUVViewer&>(*v).GetMaskPlanes();
  }
  static void ExpectEntries(const std::vector<r::ClipPlane>& got, const std::vector<Entry>& want,
                            const std::string& what) {
    // Stops before the loop, which indexes got by the length of want and would run past its end if
    // fewer entries arrived. Entries are then compared in order, so the right planes in another
    // order fail.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const Entry& e = want[i];
      // Expected normals may have any nonzero length, as only their direction is compared with the
      // viewer's unit normals.
      const double len = std::sqrt(e.nx * e.nx + e.ny * e.ny + e.nz * e.nz);
      EXPECT_NEAR(got[i].normal.x, e.nx / len, 1e-6) << what << " entry " << i;
      EXPECT_NEAR(got[i].normal.y, e.ny / len, 1e-6) << what << " entry " << i;
      EXPECT_NEAR(got[i].normal.z, e.nz / len, 1e-6) << what << " entry " << i;
      // The plane equation n·p + d is zero for a point on the plane. PlaneAt(0, 0, 20) lies at z =
      // 19.9995 with normal +z, so d has to be -19.9995.
      const double onPlane =
          got[i].normal.x * e.px + got[i].normal.y * e.py + got[i].normal.z * e.pz + got[i].d;
      // The tolerance is far below the 0.0005 shift and the 0.001 margin, so leaving out either
      // one along the normal fails here.
      EXPECT_NEAR(onPlane, 0.0, 2e-5) << what << " entry " << i << " is not through its point";
    }
  }

  NUVVar<NUV3DViewer> viewer_;
  NUVVar<NUVFrmEditor> editor_;
  NUVVar<NUVFrmNavigGraphicWindow> window_;
  NUVVar<NUVFrmLayout> layout_;
  std::vector<NUVISiSectionPlane_var> planes_;
};

constexpr double kS = 0.0005;  // origin shift of the container's planes
// For a plane, shift and margin partly cancel: 0.0005 - 0.001 puts the clipping 0.0005 below the
// nominal height. Box faces are expected with the margin but without the shift.
constexpr double kM = 0.001;   // margin beyond each face

struct CutCase {
  const char* name;
  std::vector<PlaneSpec> planes;  // in container order; the last one applies the cut
  std::vector<Entry> entries;     // in the order the viewer got them
  bool volume;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) {
  *os << c.name;
}

class ContainerCut : public PlaneCutTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ContainerCut, EntriesAndVolumeFlag) {
  const CutCase& c = GetParam();
  for (const PlaneSpec& s : c.planes) Add(s);
  // The earlier planes are not applied themselves. Their entries reach the viewer through the pass
  // that the last plane starts.
  Apply(planes_.back());
  const auto sets = Sets(viewer_);
  // No entries means no clip set at all, not one empty set, and the volume flag is then left
  // unread.
  if (c.entries.empty()) {
    EXPECT_TRUE(sets.empty()) << c.name;
    return;
  }
  ASSERT_EQ(sets.size(), 1u) << c.name;
  EXPECT_EQ(sets[0].volume, c.volume) << c.name;
  ExpectEntries(sets[0].planes, c.entries, c.name);
}

// Plane at height z: one entry 0.001 behind its shifted origin, normal +z.
Entry PlaneAt(double x, double y, double z) {
  // PlaneAt(1, 2, 3) gives the point (1.0005, 2.0005, 2.9995). With the normal along z, the x and
  // y parts drop out of the plane equation and the height alone is checked.
  return {x + kS, y + kS, z + kS - kM, 0, 0, 1};
}

std::vector<PlaneSpec> SevenPlanes() {
  std::vector<PlaneSpec> v;
  // Heights run from 0 to 60 in steps of 10, and the plane at 60 applies the cut.
  for (int i = 0; i < 7; ++i) v.push_back({1, 1, 0, 0, double(10 * i)});
  return v;
}

std::vector<Entry> LastSixOfSeven() {
  std::vector<Entry> v;
  // Runs from 60 down to 10 because the pass starts at the applying plane and goes back through
  // the container. The plane at 0 would be the seventh entry and is left out.
  for (int i = 6; i >= 1; --i) v.push_back(PlaneAt(0, 0, 10.0 * i));
  return v;
}

// Box of height 200 (along x), width 100 (along y), thickness t at origin o.
std::vector<Entry> BoxAt(double ox, double oy, double oz, double t) {
  // Faces come in opposite pairs along z, x and y, each pushed out by the margin with its normal
  // pointing inwards. BoxAt(5, 6, 7, 30) spans z from 6.999 to 37.001, x from -95.001 to 105.001
  // and y from -44.001 to 56.001.
  return {{ox, oy, oz - kM, 0, 0, 1},        {ox, oy, oz + t + kM, 0, 0, -1},
          {ox + 100 + kM, oy, oz, -1, 0, 0}, {ox - 100 - kM, oy, oz, 1, 0, 0},
          {ox, oy + 50 + kM, oz, 0, -1, 0},  {ox, oy - 50 - kM, oz, 0, 1, 0}};
}

// A plane's braces hold style, cut, x, y, z, thickness and modeVisu. The volume flag is true where
// a slice or box gives entries and false for plain planes. Three slices use up six entries, so the
// plane at 99 gets none. The last two rows differ in the applying plane's modeVisu: with 0 the box
// met in the pass replaces the plane entries, with 1 it ends the pass and the entries at 60 and 50
// stay.
INSTANTIATE_TEST_SUITE_P(
    Table, ContainerCut,
    ::testing::Values(
        CutCase{"one_plane", {{1, 1, 1, 2, 3}}, {PlaneAt(1, 2, 3)}, false},
        CutCase{"one_slice",
                {{2, 1, 0, 0, 0, 10}},
                {{kS, kS, kS - kM, 0, 0, 1}, {kS, kS, kS + 10 + kM, 0, 0, -1}},
                true},
        CutCase{"two_planes_keep_their_union",
                {{1, 1, 0, 0, 0}, {1, 1, 0, 0, 20}},
                {PlaneAt(0, 0, 20), PlaneAt(0, 0, 0)},
                false},
        CutCase{"plane_and_slice_clip_as_one_volume",
                {{1, 1, 0, 0, 50}, {2, 1, 0, 0, 0, 10}},
                {{kS, kS, kS - kM, 0, 0, 1}, {kS, kS, kS + 10 + kM, 0, 0, -1}, PlaneAt(0, 0, 50)},
                true},
        CutCase{"seventh_plane_ends_the_pass", SevenPlanes(), LastSixOfSeven(), false},
        CutCase{"three_slices_fill_six_and_a_fourth_ends",
                {{1, 1, 0, 0, 99}, {2, 1, 0, 0, 0, 1}, {2, 1, 0, 0, 10, 1}, {2, 1, 0, 0, 20, 1}},
                {{kS, kS, 20 + kS - kM, 0, 0, 1},
                 {kS, kS, 20 + kS + 1 + kM, 0, 0, -1},
                 {kS, kS, 10 + kS - kM, 0, 0, 1},
                 {kS, kS, 10 + kS + 1 + kM, 0, 0, -1},
                 {kS, kS, kS - kM, 0, 0, 1},
                 {kS, kS, kS + 1 + kM, 0, 0, -1}},
                true},
        CutCase{"plane_without_cut_is_passed_over",
                {{1, 1, 0, 0, 0}, {1, 0, 0, 0, 10}, {1, 1, 0, 0, 20}},
                {PlaneAt(0, 0, 20), PlaneAt(0, 0, 0)},
                false},
        CutCase{"hidden_result_mode_3_never_cuts",
                {{1, 1, 0, 0, 0, 10, 3}, {1, 1, 0, 0, 20}},
                {PlaneAt(0, 0, 20)},
                false},
        CutCase{"single_box_clips_to_its_six_faces",
                {{1, 1, 0, 0, 50}, {3, 1, 5, 6, 7, 30}},
                BoxAt(5, 6, 7, 30),
                true},
        CutCase{"box_in_the_pass_replaces_what_came_before",
                {{3, 1, 0, 0, 0, 30}, {1, 1, 0, 0, 50}, {1, 1, 0, 0, 60, 10, 0}},
                BoxAt(0, 0, 0, 30),
                true},
        CutCase{"box_in_the_pass_of_a_shown_plane_ends_it",
                {{3, 1, 0, 0, 0, 30}, {1, 1, 0, 0, 50}, {1, 1, 0, 0, 60}},
                {PlaneAt(0, 0, 60), PlaneAt(0, 0, 50)},
                false}));

TEST_F(PlaneCutTest, ABoxWithoutResultDoesNotClip) {
  NUVISiSectionPlane_var box = Add({3, 1, 0, 0, 0, 30});
  NUVISpecAttrAccess_var attr(box->GetImpl());
  // Unsetting the attribute directly leaves a box that has a size but no result. The ASSERT below
  // confirms this, since the clipping check says nothing if a result is still there.
  attr->Unset(NUVKeySetNUVSiMuStUpDocument::GetKeySECTIONPLANESectionResult());
  ASSERT_FALSE(box->GetSectionResult());
  box->SetPlaneModeVisu(4);  // takes part without a result
  Apply(box);
  EXPECT_TRUE(Sets(viewer_).empty()) << "a box without result clipped to a 2 micrometre box";
}

// One box goes through three states on the same viewer: mask mode at a level without masks, mask
// mode with them, then plain cutting. Each state checks both the mask and the clip sets, as the
// box must not be in both.
TEST_F(PlaneCutTest, MaskModeHandsTheBoxToTheMask) {
  Add({3, 2, 0, 0, 0, 30});
  NUVUILevelManager::SetMask3D(false);
  Apply(planes_.back());
  EXPECT_TRUE(Mask(viewer_).empty()) << "the level without masks masks";
  EXPECT_TRUE(Sets(viewer_).empty());
  NUVUILevelManager::SetMask3D(true);
  Apply(planes_.back());
  EXPECT_TRUE(Sets(viewer_).empty());
  std::vector<Entry> reversed = BoxAt(0, 0, 0, 30);
  // The mask gets the same faces with normals pointing out of the box. The bottom face stays at z
  // = -0.001, but its normal turns from +z to -z.
  for (Entry& e : reversed) e.nx = -e.nx, e.ny = -e.ny, e.nz = -e.nz;
  ExpectEntries(Mask(viewer_), reversed, "mask");
  planes_.back()->Set3DCutMode(1);
  Apply(planes_.back());
  EXPECT_TRUE(Mask(viewer_).empty()) << "the mask stays once the box cuts";
  EXPECT_EQ(Sets(viewer_).size(), 1u);
}

TEST_F(PlaneCutTest, AFrozenSliceClipsWithItsOwnLastSize) {
  NUVISiSectionPlane_var slice = Add({2, 1, 0, 0, 0, 10});
  // This plane applies the cut. Its thickness of 77 matches neither value used for the slice, so a
  // size taken from the wrong object shows up.
  NUVISiSectionPlane_var plane = Add({1, 1, 0, 0, 50, 77});
  // Both representations were built once while their results followed them.
  for (auto& p : planes_) {
    NUVI3DGeoVisu_var visu(p->GetImpl());
    // The call matters more than its result: it runs while the slice is still 10 thick. The
    // returned rep may be null and is otherwise released here.
    NUVRep* rep = visu->BuildRep();
    if (rep) rep->Release();
  }
  slice->GetSectionResult()->SetFreezeMode(1);
  plane->GetSectionResult()->SetFreezeMode(1);
  // Comes after the freeze, so the slice's far face must stay at 0.0005 + 10 + 0.001 = 10.0015
  // instead of moving to 40.0015.
  slice->SetThickness(40, 0);
  Apply(plane);
  const auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u);
  ExpectEntries(sets[0].planes,
                {PlaneAt(0, 0, 50), {kS, kS, kS - kM, 0, 0, 1}, {kS, kS, kS + 10 + kM, 0, 0, -1}},
                "frozen slice keeps thickness 10, not the applying plane's 77 nor its new 40");
}

TEST_F(PlaneCutTest, SectionWindowAndMainViewEachGetTheCut) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 5});
  NUVVar<NUV3DViewer> window = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("section"));
  // The plane now has a viewer of its own besides the main one, and a single Apply has to fill
  // both.
  p->SetViewer(window);
  Apply(p);
  ASSERT_EQ(Sets(window).size(), 1u);
  ASSERT_EQ(Sets(viewer_).size(), 1u);
  ExpectEntries(Sets(window)[0].planes, {PlaneAt(0, 0, 5)}, "section window");
  ExpectEntries(Sets(viewer_)[0].planes, {PlaneAt(0, 0, 5)}, "main view");
  // planes_ keeps the plane until TearDown while window is a local, so the plane is parted from
  // its viewer first.
  p->SetViewer(nullptr);
}

TEST_F(PlaneCutTest, CutOffClearsTheView) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 5});
  Apply(p);
  // Confirms there is a clipping to lose, so the empty list at the end means it was taken away.
  ASSERT_EQ(Sets(viewer_).size(), 1u);
  p->Set3DCutMode(0);
  Apply(p);
  EXPECT_TRUE(Sets(viewer_).empty());
}

// ---- Moving a plane rebuilds the clipping --------------------------------------------------

TEST_F(PlaneCutTest, MovingACuttingPlaneRebuildsTheClipping) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 0});
  // Nothing calls Apply here. The move itself has to put the clipping at 42 - 0.0005 = 41.9995.
  p->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 42)), 0);
  auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_FALSE(sets[0].volume);
  ExpectEntries(sets[0].planes, {PlaneAt(0, 0, 42)}, "after the move");
}

TEST_F(PlaneCutTest, AFrozenResultKeepsTheClippingWhileThePlaneMoves) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 0});
  // This move happens with a live result and puts the clipping at 0.9995. The next one follows the
  // freeze and must leave it there.
  p->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 1)), 0);
  p->GetSectionResult()->SetFreezeMode(1);
  p->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 99)), 1);
  const auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u);
  ExpectEntries(sets[0].planes, {PlaneAt(0, 0, 1)}, "frozen");
}

TEST_F(PlaneCutTest, AMovedBoxClipsToItsOwnFacesAtTheNewPlace) {
  // This plane would add a seventh entry if the moved box gathered others into its clipping.
  Add({1, 1, 0, 0, 80});
  NUVISiSectionPlane_var box = Add({3, 1, 0, 0, 0, 30});
  box->SetPosition(NUVMathAxis(NUVMathPoint(1, 2, 3)), 0);
  const auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_TRUE(sets[0].volume);
  ExpectEntries(sets[0].planes, BoxAt(1, 2, 3, 30), "box");
  // Mask mode with a level that has no mask adds nothing.
  NUVUILevelManager::SetMask3D(false);
  box->Set3DCutMode(2);
  // The clip set from the previous move has to go even though no mask takes its place.
  box->SetPosition(NUVMathAxis(NUVMathPoint(1, 2, 4)), 0);
  EXPECT_TRUE(Sets(viewer_).empty());
  EXPECT_TRUE(Mask(viewer_).empty());
}

TEST_F(PlaneCutTest, MovingWithASectionWindowClipsBothViews) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 0});
  NUVVar<NUV3DViewer> window = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("section"));
  p->SetViewer(window);
  p->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 7)), 0);
  ASSERT_EQ(Sets(window).size(), 1u) << "the section window was left without clipping";
  ASSERT_EQ(Sets(viewer_).size(), 1u) << "the main view was not rebuilt";
  ExpectEntries(Sets(window)[0].planes, {PlaneAt(0, 0, 7)}, "section window");
  ExpectEntries(Sets(viewer_)[0].planes, {PlaneAt(0, 0, 7)}, "main view");
  p->SetViewer(nullptr);
}

TEST_F(PlaneCutTest, MovingTakesThePlanesOfThePlanesOwnDocument) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 0});
  // The user works in another document meanwhile.
  NUVVar<NUVFrmEditor> other = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(nullptr));
  // The current editor now has no document, so a rebuild that took its planes from there would
  // find none and miss the cut at 3.
  NUVFrmEditor::SetCurrentEditor(other);
  p->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 3)), 0);
  const auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u);
  ExpectEntries(sets[0].planes, {PlaneAt(0, 0, 3)}, "own document");
  // other is a local, so the static current editor is switched back before that reference goes.
  NUVFrmEditor::SetCurrentEditor(editor_);
}

TEST_F(PlaneCutTest, TheClipViewerIsForgottenWhenItDies) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 0});
  auto* impl = NUVSiLaSectionPlane_SectionPlane::From(p);
  ASSERT_NE(impl, nullptr);
  // Adding a cutting plane is enough to record viewer_ as its clip viewer. Without this check the
  // null test below could pass on a pointer that was never set.
  ASSERT_EQ(impl->GetClipViewer(), viewer_.get());
  window_->SetViewer(nullptr);
  // The window and the fixture both hold the viewer, so both references are dropped to let it die.
  viewer_ = nullptr;
  EXPECT_EQ(impl->GetClipViewer(), nullptr);
  p->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 3)), 0);  // must not touch the dead viewer
}

// ---- Removal and a result's hide/show ----------------------------------------------------

TEST_F(PlaneCutTest, RemovingACuttingPlaneLeavesTheOthersCutting) {
  NUVISiSectionPlane_var kept = Add({1, 1, 0, 0, 10});
  NUVISiSectionPlane_var gone = Add({1, 1, 0, 0, 20});
  Apply(gone);
  ASSERT_EQ(Sets(viewer_)[0].planes.size(), 2u);
  LifeCycleObject_var life(gone->GetImpl());
  ASSERT_TRUE(life);
  // gone and planes_ still hold the removed plane, so it has to leave the cut on removal and not
  // when its last reference goes.
  life->remove(0);
  const auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u) << "the remaining plane no longer cuts";
  ExpectEntries(sets[0].planes, {PlaneAt(0, 0, 10)}, "after the removal");
}

TEST_F(PlaneCutTest, HidingAResultTakesItsPlaneOutOfTheCut) {
  NUVISiSectionPlane_var a = Add({1, 1, 0, 0, 10});
  NUVISiSectionPlane_var b = Add({1, 1, 0, 0, 20});
  Apply(b);
  // Visibility is changed on the section result, not on the plane, and that change alone must
  // rebuild the clipping without an Apply.
  NUVIVisProperties_var props(b->GetSectionResult()->GetImpl());
  ASSERT_TRUE(props);
  NUVVisPropertiesValues v;
  v.SetShow(NUVNoShow);
  props->SetPropertiesAtt(v, NUVPropertyShow, NUVGeomObject, 0, 0);
  auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u);
  ExpectEntries(sets[0].planes, {PlaneAt(0, 0, 10)}, "hidden result");
  v.SetShow(NUVShow);
  props->SetPropertiesAtt(v, NUVPropertyShow, NUVGeomObject, 0, 0);
  // Read again because the earlier vector is a copy. The plane at 20 returns to its place ahead of
  // the one at 10.
  sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u);
  ExpectEntries(sets[0].planes, {PlaneAt(0, 0, 20), PlaneAt(0, 0, 10)}, "shown again");
}

// ---- The picture of a box cut -----------------------------------------------------------

// Closed box [-h, h]^3 in one colour (triangles counter-clockwise seen from outside).
NUVSurfacicRep* NewCube(double h, int red, int green, int blue) {
  std::vector<float> v;
  // The bits of k pick the corner: bit 0 for x, bit 1 for y and bit 2 for z. Corner 5 is (h, -h,
  // h).
  for (int k = 0; k < 8; ++k)
    v.insert(v.end(), {float(k & 1 ? h : -h), float(k & 2 ? h : -h), float(k & 4 ? h : -h)});
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<int> tri;
  // Each quad becomes two triangles sharing the diagonal from its first to its third corner.
  // Indices are multiplied by 3 because they point into the flat float array, so corner 3 becomes
  // 9.
  for (const auto& q : quads)
    tri.insert(tri.end(), {3 * q[0], 3 * q[1], 3 * q[2], 3 * q[0], 3 * q[2], 3 * q[3]});
  auto* face = new NUV3DFaceGP(v.data(), int(v.size()), nullptr, 0, tri.data(), int(tri.size() / 3),
                               nullptr, 0, nullptr, nullptr, 0, nullptr);
  NUVAttributeFields f;
  f.colorRule = NUVColorRule::kAlways;
  f.red = red, f.green = green, f.blue = blue;
  auto* rep = new NUVSurfacicRep();
  rep->AddGeomFace(face, NUVMakeGraphicAttributeSet(f));
  // The reference from new is dropped once the rep has been given the face. The rep goes out with
  // its own reference, which the caller releases.
  face->Release();
  return rep;
}

// The inner probes lie within 20 of the centre along x and y, inside the box. The outer ones lie
// beyond 20 but within the cube's 50, so without the cut they would show the cube instead of
// black.
TEST_F(PlaneCutTest, ABoxCutLeavesOnlyTheBoxOfTheProductWithItsCaps) {
  NUVSurfacicRep* cube = NewCube(50, 200, 40, 0);
  viewer_->AddRep(cube);
  cube->Release();
  NUVISiSectionPlane_var box = Add({3, 1, 0, 0, -20, 40});
  // Replaces the 200 by 100 set in Add, so the box spans -20 to 20 on each axis, inside the cube.
  // The new size has to be there before Apply.
  box->SetHeight(40, 0);
  box->SetWidth(40, 0);
  Apply(box);
  ASSERT_EQ(Sets(viewer_).size(), 1u);
  viewer_->SetBackgroundColor(0, 0, 0);
  viewer_->SetGraphicSize(200, 200);
  NUV3DViewpoint* vp = viewer_->GetMain3DViewpoint();
  vp->BeginModification();
  vp->SetProjectionType(NUV3DViewpoint::kParallel);
  vp->SetSightDirection(NUVMathVector(0, 0, -1));
  vp->SetUpDirection(NUVMathVector(0, 1, 0));
  vp->EndModification(1);
  // Comes after the picture size and viewing direction are set, because the framing depends on
  // both.
  viewer_->Reframe();
  nuv::raster::Image image;
  std::string why;
  ASSERT_EQ(viewer_->RenderImage(image, &why, 1), S_OK) << why;
  auto at = [&](double x, double y) {
    const NUVViewerSupport* s = viewer_->GetSupport();
    NUVMathPoint2D p;
    // The probe uses z = 0 although the cap lies near 20. In a parallel projection along z both
    // fall on the same pixel.
    vp->ComputePixelFromModel(NUVMathPoint(x, y, 0), s->width, s->height, s->pixelSize, s->ratio,
                              p);
    // Dividing by the pixel size gives pixels, and the row is counted from the height because
    // image rows run down while y runs up.
    return image.At(int(std::floor(p.x / s->pixelSize)),
                    int(std::floor(s->height - p.y / s->pixelSize)));
  };
  // The cap on the box's top face, facing the eye: the product's colour, fully lit.
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {-15, 10}, {12, -17}}) {
    const nuv::raster::Rgba c = at(x, y);
    EXPECT_NEAR(c.r, 200, 2) << x << ", " << y;
    EXPECT_NEAR(c.g, 40, 2) << x << ", " << y;
    EXPECT_EQ(c.b, 0) << x << ", " << y;
  }
  // The product outside the box is gone.
  for (auto [x, y] : std::vector<std::pair<double, double>>{{35, 0}, {0, -40}, {-30, 30}})
    EXPECT_EQ(at(x, y), (nuv::raster::Rgba{0, 0, 0, 255})) << x << ", " << y;
}

// ---- The document's compound notification ----------------------------------------------

TEST_F(PlaneCutTest, ACompoundChangeAppliesTheCutAgain) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 5});
  ASSERT_NE(NUVSiLaSectionPlane_3DGeoVisu::Of(p), nullptr);
  // The clipping is wiped by hand, so a set found afterwards comes from the notification.
  viewer_->RemoveClippingPlane();
  NUVPLVServices::NotifyCompoundChanged(doc_);
  const auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u) << "the compound notification did not reach the plane";
  ExpectEntries(sets[0].planes, {PlaneAt(0, 0, 5)}, "after the notification");
}

TEST_F(PlaneCutTest, LoadingProductsAppliesTheCutAgain) {
  NUVISiSectionPlane_var p = Add({1, 1, 0, 0, 5});
  ASSERT_NE(NUVSiLaSectionPlane_3DGeoVisu::Of(p), nullptr);
  viewer_->RemoveClippingPlane();
  ASSERT_TRUE(Sets(viewer_).empty());
  const std::string file = testing::TempDir() + "/nuv_plane_cut_loaded.stl";
  {
    // The inner block closes the stream, so the triangle is written out before the loader opens
    // the file.
    std::ofstream f(file);
    f << "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 10 0 0\n"
         "   vertex 0 10 0\n  endloop\n endfacet\nendsolid t\n";
  }
  const NUVProductLoadResult loaded = NUVLoadProducts(doc_, file);
  // Deleted before the status is checked, so a failed load does not leave the file behind.
  std::remove(file.c_str());
  ASSERT_EQ(loaded.status, S_OK) << loaded.message;
  const auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u) << "loading products left the 3D view without the plane's cut";
  ExpectEntries(sets[0].planes, {PlaneAt(0, 0, 5)}, "after loading products");
}

TEST_F(PlaneCutTest, ACompoundChangeNeverMovesAStoredPlane) {
  // A reviewed exchange document whose viewer looks against the plane's normal.
  NUVDocument* own = doc_;
  // doc_ and the editor are switched together, so the slice and the window showing it belong to
  // this document until both are put back at the end.
  doc_ = NUVDocument::Create("NUVProduct", "Section1.vzxml");
  editor_->SetDocument(doc_);
  NUVISiSectionPlane_var slice = Add({2, 1, 0, 0, 5, 10});
  ASSERT_NE(NUVSiLaSectionPlane_3DGeoVisu::Of(slice), nullptr);
  NUVViewer::SetCurrentViewer(viewer_);
  NUV3DViewpoint* vp = viewer_->GetMain3DViewpoint();
  vp->BeginModification();
  // The sight runs along -z against the slice's +z normal. A slice turned to face the eye would
  // report a third direction other than +1.
  vp->SetSightDirection(NUVMathVector(0, 0, -1));
  vp->SetUpDirection(NUVMathVector(0, 1, 0));
  vp->EndModification(1);
  NUVPLVServices::NotifyCompoundChanged(doc_);
  std::unique_ptr<NUVMathAxis> at(slice->GetPosition());
  ASSERT_TRUE(at);
  EXPECT_DOUBLE_EQ(at->GetThirdDirection().z, 1) << "the display event turned the slice over";
  EXPECT_DOUBLE_EQ(at->GetOrigin().z, 5);
  const auto sets = Sets(viewer_);
  ASSERT_EQ(sets.size(), 1u);
  ExpectEntries(sets[0].planes,
                {{kS, kS, 5 + kS - kM, 0, 0, 1}, {kS, kS, 5 + kS + 10 + kM, 0, 0, -1}},
                "the slice keeps its volume");
  NUVViewer::SetCurrentViewer(nullptr);
  // Handles to the slice are dropped and the editor returns to the first document before this one
  // is removed. doc_ is then restored for the base TearDown.
  planes_.clear();
  slice = nullptr;
  editor_->SetDocument(own);
  NUVDocumentServices::Remove(doc_);
  doc_ = own;
}

TEST_F(PlaneCutTest, AMovedAxisRedrawsThePlanesResult) {
  NUVISiSectionPlane_var p = Add({1, 0, 0, 0, 0});
  NUVISiAxis_var axis = NUVSiSimServices::CreateAxis(doc_, NUVMathAxis(NUVMathPoint(0, 0, 1)));
  ASSERT_TRUE(axis);
  p->SetAxis(axis, 0);
  NUVBaseUnknown* result = p->GetSectionResult()->GetImpl();
  int redraws = 0;
  // Registered after SetAxis, so redraws caused by linking the axis are not counted. The lambda
  // counts events sent by this plane's result and ignores other senders.
  const NUVCallback id = NUVGetModelEventsPublisher()->GetCallbackManager()->AddCallback(
      nullptr, "NUVRedraw",
      [&](NUVCallbackEvent, NUVBaseUnknown* sender, NUVNotification*, NUVSubscriberData,
          NUVCallback) { redraws += NUVIsSameObject(sender, result) ? 1 : 0; });
  axis->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 9)));
  NUVGetModelEventsPublisher()->GetCallbackManager()->RemoveCallback(id);
  EXPECT_EQ(redraws, 1) << "the result was not redrawn after the axis moved";
}

TEST_F(PlaneCutTest, InTheImmersiveReviewAListedPlaneTakesHalfTheView) {
  NUVBaseUnknown_var product = NewProduct("A");
  ASSERT_TRUE(product);
  NUVISiList_var list = NUVSiSimServices::CreateList(doc_, "L", NUVSiListExplicitType);
  NUVISiListExplicit_var explicitList(list.get());
  ASSERT_TRUE(explicitList);
  explicitList->SetExplicit(1);
  explicitList->AddObject(product.get());
  viewer_->SetGraphicSize(640, 480);
  NUV3DViewpoint* vp = viewer_->GetMain3DViewpoint();
  vp->BeginModification();
  vp->SetProjectionType(NUV3DViewpoint::kParallel);
  vp->SetSightDirection(NUVMathVector(0, 0, -1));
  vp->SetUpDirection(NUVMathVector(0, 1, 0));
  vp->EndModification(1);
  viewer_->Reframe();
  // What the view shows across, measured through the viewer's own pixel mapping.
  const NUVViewerSupport* s = viewer_->GetSupport();
  NUVMathPoint a0, a1, b0, b1;
  vp->ComputeModelFromPixel(NUVMathPoint2D(0, 0), 640, 480, s->pixelSize, s->ratio, a0, a1);
  // Pixel corners are scaled by the pixel size before the mapping. The two opposite corners then
  // give the visible width and height in model units.
  vp->ComputeModelFromPixel(NUVMathPoint2D(640 * s->pixelSize, 480 * s->pixelSize), 640, 480,
                            s->pixelSize, s->ratio, b0, b1);
  const double across = std::abs(b0.x - a0.x), up = std::abs(b0.y - a0.y);
  ASSERT_GT(across, 0);

  auto* workshop = new NUVCmdWorkshop("Review");
  auto* bench = new NUVCmdWorkbench("NUVZEBImmersiveReview");
  workshop->AddWorkbench(bench);
  NUVApplicationFrame::GetFrame()->SetCurrentWorkshop("Review");
  // Made with NewPlane because Add would set the height and width itself.
  NUVISiSectionPlane_var p = NewPlane();
  // Runs while the review workbench is current, since the sizing under test depends on it. The
  // workshop is reset right after, so later tests do not inherit it.
  p->SetList(list, 1);
  NUVApplicationFrame::GetFrame()->SetCurrentWorkshop("");
  bench->Release();
  workshop->Release();
  EXPECT_NEAR(p->GetHeight(), 0.5 * up, 1e-6 * up);
  EXPECT_NEAR(p->GetWidth(), 0.5 * across, 1e-6 * across);
}

}  // namespace
