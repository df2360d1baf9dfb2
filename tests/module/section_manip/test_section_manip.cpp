// The section editor's manipulators: creation and handles, plane matrix and saved positions,
// view alignment, drags of every manipulator, and teardown in the middle of a drag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "NUV3DBagRep.h"
#include "NUV3DManipulator.h"
#include "NUVDlgControls.h"
#include "NUVFrmLayout.h"
#include "NUVPrdWorkModeServices.h"
#include "NUVSceneTraversal.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSiLaSectionPlane_SpecObject.h"
#include "NUVSiMuMovePanel.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "NUVVisManager.h"
#include "NUVZEBPreview.h"
#include "section_fixture.h"

namespace {

using E = NUVSiLaSectionEditor;
using nuv_test::SectionTest;

// Tolerance where a position or matrix entry should come back exact but for rounding. It equals
// the default of the two helpers below; checks that need a looser or tighter bound give it at the
// call.
constexpr double kTol = 1e-9;

// Owns what the tests share: one section plane, one editor opened on it and, on request, a 3D
// viewer. The editor pointer is raw and stands for one reference that TearDown gives back, so a
// test that ends its editor itself must set editor_ to null, or it would be cleaned and released
// twice.
class SectionManipTest : public SectionTest {
 protected:
  // The numbers expected in the tests start from here: height 100, width 60 and thickness 10 on
  // the default axis, so U, V and N are world X, Y and Z and the centre is the origin. Both
  // environment variables are cleared first, because a value left in the shell would change the
  // layout or the view direction.
  void SetUp() override {
    SectionTest::SetUp();
    unsetenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
    unsetenv("VOLUME_CUT_FLIPPEDVIEW");
    frm_ = new NUVFrmEditor(doc_);
    NUVFrmEditor::SetCurrentEditor(frm_);
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    NewResult(plane_.get());
    plane_->SetHeight(100, 0);
    plane_->SetWidth(60, 0);
    plane_->SetThickness(10, 0);
    plane_->SetPosition(NUVMathAxis(), 0);
  }
  // The order matters: the editor works on the plane and the viewer, so it is ended before either
  // is dropped. The frame editor stops being the current one before its reference is released,
  // which leaves no global pointer to a dead object. The variables are cleared again because a
  // test's setenv lasts for the whole process.
  void TearDown() override {
    if (editor_) {
      editor_->Clean();
      editor_->Release();
    }
    editor_ = nullptr;
    viewer_ = nullptr;
    plane_ = nullptr;
    unsetenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
    unsetenv("VOLUME_CUT_FLIPPEDVIEW");
    NUVFrmEditor::SetCurrentEditor(nullptr);
    frm_->Release();
    SectionTest::TearDown();
  }
  // Style and cut mode are set and announced before the editor is made, so that it starts from a
  // plane already in that state. The returned pointer is the one kept in editor_, not an extra
  // reference. The pointer is overwritten without a release, so a second call in one test needs
  // the first editor ended before it.
  E* Open(int style = 1, int cut = 0, bool withViewer = false) {
    plane_->SetSectionStyle(style);
    plane_->Set3DCutMode(cut);
    NUVSiMuModify3DRepEvent(plane_.get());
    editor_ = new E(nullptr, plane_.get());
    if (withViewer) {
      viewer_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main3D", 400, 300));
      editor_->SetViewer3D(viewer_.get());
    }
    return editor_;
  }
  // GetPosition hands over an object that the caller must delete, hence the unique_ptr. A null
  // result is recorded as a failure, and the default axis is returned so that the calling test can
  // go on without dereferencing null.
  NUVMathAxis Pos() {
    std::unique_ptr<NUVMathAxis> a(plane_->GetPosition());
    EXPECT_TRUE(a);
    return a ? *a : NUVMathAxis();
  }
  // Compares component by component without normalising, so a reversed or scaled direction fails.
  // The checks are EXPECTs, so one wrong component does not hide the others.
  static void ExpectVec(const NUVMathVector& v, double x, double y, double z, double tol = 1e-9) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
  }
  static void ExpectPoint(const NUVMathPoint& p, double x, double y, double z, double tol = 1e-9) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
  }
  NUVFrmEditor* frm_ = nullptr;
  NUVISiSectionPlane_var plane_;
  E* editor_ = nullptr;
  NUVVar<NUV3DViewer> viewer_;
};

// ---- creation and handles ----

TEST_F(SectionManipTest, PlaneGetsEightManipulatorsSliceAndBoxNine) {
  for (int style : {1, 2, 3}) {
    SCOPED_TRACE(style);
    E* e = Open(style);
    int made = 0;
    // An absent manipulator is a null slot, so counting the non-null ones gives the number
    // created. Style 1 leaves the thickness slot empty and fills 8; styles 2 and 3 fill 9.
    for (int i = 0; i < E::kManips; ++i) made += e->GetManipulator(i) ? 1 : 0;
    EXPECT_EQ(made, style == 1 ? 8 : 9);
    EXPECT_EQ(e->GetManipulator("ManipThickness") != nullptr, style != 1);
    ASSERT_NE(e->GetManipulator("ManTrans"), nullptr);
    EXPECT_EQ(e->GetManipulator("ManTrans")->GetFeedbackMode(), 1);
    // A second creation changes nothing: same objects, no second subscriptions.
    NUV3DManipulator* trans = e->GetManipulator(E::kTrans);
    // Called without an event, the count covers the subscriptions to all events of this
    // manipulator. Comparing it before and after the second creation would show callbacks added
    // twice, which would make one drag step act twice.
    const int subs = trans->GetCallbackManager()->GetCallbackCount();
    EXPECT_EQ(subs, 5);
    e->CreateManipulators();
    EXPECT_EQ(e->GetManipulator(E::kTrans), trans);
    EXPECT_EQ(trans->GetCallbackManager()->GetCallbackCount(), subs);
    // The loop opens one editor per style, so each is ended here; the null keeps TearDown from
    // ending the last one again.
    e->Clean();
    e->Release();
    editor_ = nullptr;
  }
}

// The axis is a cyclic turn of the world frame: U is world Y, V is world Z and N is world X. A
// manipulator that used world directions in place of the plane's would therefore fail at once.
// Translation and thickness run along N, and the X, Y and Z rotations turn about U, V and N. The
// back X handle points along +U, not outward, so a positive drag means the same direction for a
// back face and a front face.
TEST_F(SectionManipTest, ManipulatorsArePlacedOnThePlaneAxis) {
  const NUVMathAxis axis(NUVMathPoint(10, 20, 30), NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1),
                         NUVMathVector(1, 0, 0));
  plane_->SetPosition(axis, 0);
  E* e = Open(2);
  NUV3DManipulator* t = e->GetManipulator(E::kTrans);
  EXPECT_TRUE(t->GetPosition().IsEqual(axis, kTol));
  ExpectVec(t->GetTranslationDirection(), 1, 0, 0);
  ExpectVec(e->GetManipulator(E::kRotX)->GetRotationLine().GetDirection(), 0, 1, 0);
  ExpectVec(e->GetManipulator(E::kRotY)->GetRotationLine().GetDirection(), 0, 0, 1);
  ExpectVec(e->GetManipulator(E::kRotZ)->GetRotationLine().GetDirection(), 1, 0, 0);
  ExpectPoint(e->GetManipulator(E::kRotZ)->GetRotationLine().GetOrigin(), 10, 20, 30);
  ExpectVec(e->GetManipulator(E::kBackX)->GetTranslationDirection(), 0, 1, 0);
  ExpectVec(e->GetManipulator(E::kFrontY)->GetTranslationDirection(), 0, 0, 1);
  ExpectVec(e->GetManipulator(E::kThickness)->GetTranslationDirection(), 1, 0, 0);
}

// Every face manipulator reacts on the children standing on its face, with the swap on or off,
// for every style and cut mode; no child goes to two manipulators; the detach leaves none.
struct LayoutCase {
  int style, cut;
  bool swap;
};
// Two tests use this fixture, one on a freshly opened editor and one on a rebuilt representation,
// so each layout in the list runs through both.
class MappingTest : public SectionManipTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MappingTest, OneMappingMatchesThePlaneRepLayout) {
  const LayoutCase c = GetParam();
  // The variable has to be set before Open, since the plane's representation and the editor's
  // mapping both depend on it.
  if (c.swap) setenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH", "1", 1);
  E* e = Open(c.style, c.cut);
  auto* bag = dynamic_cast<NUV3DBagRep*>(plane_->GetRep());
  ASSERT_NE(bag, nullptr);
  // Extents along U and V of the representation's corners.
  const double eu = (c.swap ? 60 : 100) / 2.0, ev = (c.swap ? 100 : 60) / 2.0;
  // Collects the children met so far over all manipulators. An insert that reports false means
  // that a child already belongs to another one, and a single drag would then move it through two
  // handles.
  std::set<const NUVRep*> seen;
  // Flattens a child's geometry to its points, segment ends and triangle corners in world
  // coordinates. The plane is on the default axis here, so x and y can be read directly as U and
  // V.
  auto pointsOf = [&](NUVRep* rep) {
    NUVWorldGeometry g = NUVCollectWorldGeometry(rep);
    std::vector<NUVMathPoint> pts = g.points;
    for (auto& s : g.segments) pts.insert(pts.end(), {s[0], s[1]});
    for (auto& t : g.triangles) pts.insert(pts.end(), {t[0], t[1], t[2]});
    return pts;
  };
  struct Face {
    int manip, coord;
    double value;
  };
  // With the swap off the faces stand at x = -50 and 50 and at y = -30 and 30. With it on, the
  // width lies along U, so they stand at x = -30 and 30 and at y = -50 and 50.
  const Face faces[] = {
      {E::kBackX, 0, -eu}, {E::kFrontX, 0, eu}, {E::kBackY, 1, -ev}, {E::kFrontY, 1, ev}};
  for (const Face& f : faces) {
    NUV3DManipulator* m = e->GetManipulator(f.manip);
    ASSERT_NE(m, nullptr);
    const auto& held = m->GetRepsToManipulate();
    // Style 3 without a cut has two children on each face; the other combinations have one.
    EXPECT_EQ(held.size(), size_t(c.style == 3 && c.cut == 0 ? 2 : 1)) << E::ManipName(f.manip);
    for (NUVRep* r : held) {
      EXPECT_TRUE(seen.insert(r).second) << "child held twice";
      const auto pts = pointsOf(r);
      // Without this a child with no geometry would pass, because the loop below would have
      // nothing to compare.
      ASSERT_FALSE(pts.empty());
      for (const NUVMathPoint& p : pts)
        EXPECT_NEAR(f.coord == 0 ? p.x : p.y, f.value, 1e-4) << E::ManipName(f.manip);
    }
  }
  if (c.style >= 2) {
    NUV3DManipulator* th = e->GetManipulator(E::kThickness);
    ASSERT_NE(th, nullptr);
    ASSERT_EQ(th->GetRepsToManipulate().size(), 1u);
    EXPECT_TRUE(seen.insert(th->GetRepsToManipulate()[0]).second);
    // The plane lies at z = 0 and the thickness is 10, so the whole thickness handle has to stand
    // at z = 10, on the far side along N.
    for (const NUVMathPoint& p : pointsOf(th->GetRepsToManipulate()[0])) EXPECT_NEAR(p.z, 10, 1e-4);
  }
  // These four have no face position to compare, so only the sharing of children is checked. They
  // go through the same set as the faces, which makes the test cover all manipulators together.
  for (int i : {E::kTrans, E::kRotX, E::kRotY, E::kRotZ})
    for (NUVRep* r : e->GetManipulator(i)->GetRepsToManipulate())
      EXPECT_TRUE(seen.insert(r).second) << "child held twice";
  EXPECT_EQ(e->GetManipulator(E::kTrans)->GetRepsToManipulate().size(), c.cut ? 2u : 1u);
  // After the detach each manipulator is asked about each child of the representation, not just
  // about those it held before, so a child left with the wrong manipulator is found too.
  e->DetachPlaneRepFromManipulators();
  for (int i = 0; i < E::kManips; ++i) {
    NUV3DManipulator* m = e->GetManipulator(i);
    if (i == E::kThickness && c.style == 1) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr) << E::ManipName(i);
    for (int k = 0; k < bag->GetChildCount(); ++k) {
      EXPECT_FALSE(m->IsManipulating(bag->GetChild(k))) << E::ManipName(i) << " child " << k;
    }
  }
}

// Style 3 runs in all four combinations of cut and swap. Styles 1 and 2 run in three each, chosen
// so that both still meet each cut mode and each swap setting.
INSTANTIATE_TEST_SUITE_P(Layouts, MappingTest,
                         ::testing::Values(LayoutCase{1, 0, false}, LayoutCase{1, 0, true},
                                           LayoutCase{1, 1, false}, LayoutCase{2, 0, false},
                                           LayoutCase{2, 0, true}, LayoutCase{2, 1, true},
                                           LayoutCase{3, 0, false}, LayoutCase{3, 0, true},
                                           LayoutCase{3, 1, false}, LayoutCase{3, 1, true}));

// ---- plane matrix and saved positions ----

TEST_F(SectionManipTest, PlaneMatrixKeepsDoublesAndIsOrthonormal) {
  E* e = Open();
  // A slightly skewed frame far from the origin.
  const NUV4x4Matrix m(NUVMathVector(1, 1e-4, 0), NUVMathVector(0, 1, 2e-4), NUVMathVector(0, 0, 1),
                       NUVMathPoint(1234567.123456789, -0.000000123, 42.5));
  // The frame is off square by about 1e-4, far more than the 1e-12 allowed below, so the matrix
  // has to be made orthonormal on the way in. The origin must survive untouched: near 1234567
  // single precision steps by 0.125, and even doubles step by more than 1e-12, so the x value has
  // to come back identical.
  e->SetPlaneMatrix(&m);
  const NUVMathAxis a = e->GetPlaneMatrix().GetAxis();
  EXPECT_TRUE(a.IsOrthonormal(1e-12));
  ExpectPoint(a.GetOrigin(), 1234567.123456789, -0.000000123, 42.5, 1e-12);
  EXPECT_EQ(e->GetNormalAxis(), 3);
}

// The result is 1, 2 or 3 for a normal along X, Y or Z and 0 for an oblique one. The first row's
// cross product is (0, 0.999995, 0.003), which still counts as Y. The second gives (0.7071,
// 0.7071, 0), which is none of the axes, and the third gives X exactly.
TEST_F(SectionManipTest, NormalAxisFollowsTheNormal) {
  E* e = Open();
  struct {
    NUVMathVector u, v;
    int axis;
  } rows[] = {{NUVMathVector(1, 0, 0), NUVMathVector(0, 0.003, -0.999995), 2},
              {NUVMathVector(0, 0, 1), NUVMathVector(0.7071, -0.7071, 0), 0},
              {NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1), 1}};
  for (auto& r : rows) {
    NUVMathVector n = r.u.Cross(r.v);
    const NUV4x4Matrix m(r.u, r.v, n, NUVMathPoint(0, 0, 0));
    e->SetPlaneMatrix(&m);
    EXPECT_EQ(e->GetNormalAxis(), r.axis);
  }
}

TEST_F(SectionManipTest, SavedPositionsHoldTwentyOneAndKeepTheStart) {
  E* e = Open();
  // A new editor already holds two entries. The 19 saves below therefore fill the list to 21, and
  // the matrix moved by i lands at index i + 1, so index 20 holds 19.
  ASSERT_EQ(e->GetSavedPositionCount(), 2);
  auto at = [](int i) { return NUV4x4Matrix::Translation(NUVMathVector(i, 0, 0)); };
  for (int i = 1; i <= 19; ++i) {
    NUV4x4Matrix m = at(i);
    e->SavePosition(&m);
  }
  EXPECT_EQ(e->GetSavedPositionCount(), 21);
  EXPECT_NEAR(e->GetSavedPosition(20)->Get(0, 3), 19, kTol);
  NUV4x4Matrix m22 = at(20);
  e->SavePosition(&m22);  // the 22nd entry drops the oldest after the start
  EXPECT_EQ(e->GetSavedPositionCount(), 21);
  EXPECT_NEAR(e->GetSavedPosition(0)->Get(0, 3), 0, kTol);
  EXPECT_NEAR(e->GetSavedPosition(1)->Get(0, 3), 1, kTol);
  EXPECT_NEAR(e->GetSavedPosition(20)->Get(0, 3), 20, kTol);
  // Five more saves push out five more entries after the start. The list then holds 6 to 25 at
  // indices 1 to 20, which is the i + 5 checked below, while index 0 is not touched by the
  // dropping.
  for (int i = 21; i <= 25; ++i) {
    NUV4x4Matrix m = at(i);
    e->SavePosition(&m);
  }
  EXPECT_EQ(e->GetSavedPositionCount(), 21);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_NEAR(e->GetSavedPosition(i)->Get(0, 3), i + 5, kTol);
    EXPECT_EQ(e->GetSavedPositionMark(i), 1);
  }
  // An index equal to the count is out of range and gives null, so a caller can test the result
  // and need not compare with the count first.
  EXPECT_EQ(e->GetSavedPosition(21), nullptr);
  e->ResetSavedPositions();
  EXPECT_EQ(e->GetSavedPositionCount(), 2);
  EXPECT_NEAR(e->GetSavedPosition(1)->Get(0, 3), 0, kTol);
}

TEST_F(SectionManipTest, MatricesCommitAndReset) {
  E* e = Open(2);
  // Before SetPlaneMatrices there is no recorded matrix to go back to, so the call has to leave
  // the plane alone and not move it to some default.
  e->ResetPlanePosition();  // nothing yet
  EXPECT_TRUE(Pos().IsEqual(NUVMathAxis(), kTol));
  const NUV4x4Matrix m(NUVMathVector(0, 1, 0), NUVMathVector(-1, 0, 0), NUVMathVector(0, 0, 1),
                       NUVMathPoint(5, 6, 7));
  // One call fills both the reference and the current matrix. The matrix is a quarter turn about Z
  // with its origin at (5, 6, 7), so a reset that restored only the origin or only the directions
  // would be noticed.
  e->SetPlaneMatrices(m);
  ASSERT_NE(e->GetReferenceMatrix(), nullptr);
  ASSERT_NE(e->GetCurrentMatrix(), nullptr);
  e->ResetPlanePosition();
  EXPECT_TRUE(Pos().IsEqual(m.GetAxis(), kTol));
  EXPECT_NEAR(e->GetPlaneMatrix().Get(0, 3), 5, kTol);
  // The arguments are height, width and thickness in that order. The thickness and the two sizes
  // reach the plane through separate commits, and the committed height follows as well, which the
  // face drags rely on later.
  e->SetRecordedSizes(40, 30, 4);
  e->CommitThicknessToPlane();
  e->CommitSizeToPlane();
  EXPECT_DOUBLE_EQ(plane_->GetHeight(), 40);
  EXPECT_DOUBLE_EQ(plane_->GetWidth(), 30);
  EXPECT_DOUBLE_EQ(plane_->GetThickness(), 4);
  EXPECT_DOUBLE_EQ(e->GetCommittedHeight(), 40);
  // A recorded width of 0 is refused by the plane; the height still goes through.
  e->SetRecordedSizes(70, 0, 4);
  e->ApplySizeToPlane();
  EXPECT_DOUBLE_EQ(plane_->GetHeight(), 70);
  EXPECT_DOUBLE_EQ(plane_->GetWidth(), 30);
}

TEST_F(SectionManipTest, UpdatePlaneAppliesTheReferenceMatrix) {
  E* e = Open();
  e->UpdatePlane();  // no reference yet: nothing
  EXPECT_TRUE(Pos().IsEqual(NUVMathAxis(), kTol));
  // Get(row, column) has the translation in column 3, so the 12 along Z is read back below as
  // Get(2, 3). The update has to bring both the plane and the editor's own plane matrix to the
  // reference.
  e->SetPlaneMatrices(NUV4x4Matrix::Translation(NUVMathVector(0, 0, 12)));
  e->UpdatePlane();
  ExpectPoint(Pos().GetOrigin(), 0, 0, 12);
  EXPECT_NEAR(e->GetPlaneMatrix().Get(2, 3), 12, kTol);
}

// ---- view alignment ----

TEST_F(SectionManipTest, AlignViewpointLooksAtThePlane) {
  // The view turns to the other side of the plane only when the variable is set and the cut mode
  // is on. The third row has the variable without the cut and expects the same view as the first.
  struct {
    bool flippedEnv;
    int cut;
    double sightZ, eyeZ;
  } rows[] = {{false, 0, -1, 0 + 500}, {true, 1, 1, 0 - 500}, {true, 0, -1, 500}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.cut);
    if (r.flippedEnv)
      setenv("VOLUME_CUT_FLIPPEDVIEW", "1", 1);
    else
      unsetenv("VOLUME_CUT_FLIPPEDVIEW");
    E* e = Open(1, r.cut, true);
    plane_->GetSectionResult()->SetFatherPosition(NUVMathAxis());
    // The preview stands in for the section window; the user's 3D window keeps its view.
    ASSERT_NE(e->GetPreview(), nullptr);
    NUV3DViewpoint* vp = e->GetPreview()->Get3DViewer()->GetMain3DViewpoint();
    const NUVMathPoint mainEye = viewer_->GetMain3DViewpoint()->GetOrigin();
    // An eye at x = -500 looking along +X with focus distance 500 has its target at the origin.
    // Keeping that target, a sight of (0, 0, -1) puts the eye at z = 500, and the opposite sight
    // puts it at z = -500.
    vp->SetOrigin(NUVMathPoint(-500, 0, 0));
    vp->SetSightDirection(NUVMathVector(1, 0, 0));
    vp->SetFocusDistance(500);
    e->AlignViewpointOnPlane(nullptr);
    ExpectVec(vp->GetSightDirection(), 0, 0, r.sightZ);
    // The eye looks at the old target: T - f * sight.
    ExpectPoint(vp->GetOrigin(), 0, 0, r.eyeZ, 1e-6);
    ExpectPoint(vp->GetTarget(), 0, 0, 0, 1e-6);
    // The up direction becomes the plane's second direction, so the section stands upright in the
    // preview with V pointing up.
    ExpectVec(vp->GetUpDirection(), 0, 1, 0);
    EXPECT_TRUE(viewer_->GetMain3DViewpoint()->GetOrigin().IsEqual(mainEye, 0));
    e->Clean();
    e->Release();
    editor_ = nullptr;
  }
}

TEST_F(SectionManipTest, AlignedViewStaysUnlessAFocusIsGiven) {
  E* e = Open(1, 0, true);
  plane_->GetSectionResult()->SetFatherPosition(NUVMathAxis());
  // The preview stands in for the section window; the user's 3D window keeps its view.
  ASSERT_NE(e->GetPreview(), nullptr);
  NUV3DViewpoint* vp = e->GetPreview()->Get3DViewer()->GetMain3DViewpoint();
  const NUVMathPoint mainEye = viewer_->GetMain3DViewpoint()->GetOrigin();
  vp->SetOrigin(NUVMathPoint(3, 0, 100));
  // This sight is about 0.6 degrees off the normal, which still counts as aligned. Without a focus
  // the eye therefore has to stay where it is and not jump by a hardly visible correction.
  vp->SetSightDirection(NUVMathVector(0.01, 0, -1));
  const NUVMathPoint before = vp->GetOrigin();
  e->AlignViewpointOnPlane(nullptr);
  ExpectPoint(vp->GetOrigin(), before.x, before.y, before.z);
  const NUVMathPointf focus(1, 2, 3);
  e->AlignViewpointOnPlane(&focus);
  // A given focus forces the move even for an aligned view. The eye goes to the focus minus f
  // times the sight (0, 0, -1), that is f above the focus along Z. The distance is read after the
  // call, so the check does not depend on its value.
  const double f = vp->GetFocusDistance();
  ExpectPoint(vp->GetOrigin(), 1, 2, 3 + f, 1e-5);
  EXPECT_TRUE(viewer_->GetMain3DViewpoint()->GetOrigin().IsEqual(mainEye, 0));
}

// No viewer is given to the editor, so both calls have no viewpoint to work with. They have to
// return quietly and leave the plane where it was.
TEST_F(SectionManipTest, AlignmentWithoutViewerOrViewpointDoesNothing) {
  E* e = Open();
  e->AlignViewpointOnPlane(nullptr);
  e->AlignPlaneWithView();
  EXPECT_TRUE(Pos().IsEqual(NUVMathAxis(), kTol));
}

TEST_F(SectionManipTest, AlignPlaneWithViewPutsThePlaneInTheScreen) {
  plane_->SetPosition(NUVMathAxis(NUVMathPoint(1, 2, 3)), 0);
  E* e = Open(1, 0, true);
  // This direction of alignment reads the user's own 3D window, whereas aligning the viewpoint
  // above changes the preview.
  NUV3DViewpoint* vp = viewer_->GetMain3DViewpoint();
  vp->SetSightDirection(NUVMathVector(0, 0, -1));
  vp->SetUpDirection(NUVMathVector(0, 1, 0));
  // The view's up direction becomes U and the sight becomes N; V follows as N x U = (0, 0, -1) x
  // (0, 1, 0) = (1, 0, 0), which keeps the frame right-handed. The origin is not taken from the
  // view and stays at (1, 2, 3).
  e->AlignPlaneWithView();
  const NUVMathAxis a = Pos();
  ExpectVec(a.GetFirstDirection(), 0, 1, 0);
  ExpectVec(a.GetSecondDirection(), 1, 0, 0);
  ExpectVec(a.GetThirdDirection(), 0, 0, -1);
  ExpectPoint(a.GetOrigin(), 1, 2, 3);
}

// An up direction along the sight is refused by the viewpoint, so the plane always gets a sound
// frame: in the screen, its normal along the sight.
TEST_F(SectionManipTest, AlignPlaneWithViewGivesASoundFrameWhenTheUpIsAlongTheSight) {
  E* e = Open(1, 0, true);
  NUV3DViewpoint* vp = viewer_->GetMain3DViewpoint();
  vp->SetSightDirection(NUVMathVector(0, 0, -1));
  vp->SetUpDirection(NUVMathVector(0, 0, 1));
  e->AlignPlaneWithView();
  const NUVMathAxis a = Pos();
  // U and V are not compared with fixed values, because they depend on the up direction that the
  // viewpoint kept after refusing this one. What must hold is an orthonormal frame with its normal
  // along the sight.
  EXPECT_TRUE(a.IsOrthonormal(1e-9));
  ExpectVec(a.GetThirdDirection(), 0, 0, -1);
}

// ---- drags ----

// Face drags: the dragged face moves by d, the opposite face stays, the recorded values follow
// only while the result is not frozen.
struct FaceCase {
  int manip;
  int style;
  bool swap, frozen;
  // Signed along +U or +V for back and front faces alike: a positive value shrinks the plane at a
  // back face and enlarges it at a front face. In both cases the centre moves by half of it.
  double d;
  double height, width;   // after the drag
  double shiftU, shiftV;  // of the centre
};
class FaceDragTest : public SectionManipTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceDragTest, FaceMovesTheOppositeStays) {
  const FaceCase c = GetParam();
  if (c.swap) setenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH", "1", 1);
  E* e = Open(c.style, 0, true);
  // Looking straight at the plane (not edge-on).
  viewer_->GetMain3DViewpoint()->SetSightDirection(NUVMathVector(0, 0, -1));
  NUVISiSectionResult_var result = plane_->GetSectionResult();
  ASSERT_TRUE(result);
  if (c.frozen) result->SetFreezeMode(1);
  const int saved = e->GetSavedPositionCount();
  NUV3DManipulator* m = e->GetManipulator(c.manip);
  ASSERT_NE(m, nullptr);
  const bool alongU = c.manip == E::kBackX || c.manip == E::kFrontX;
  // The plane is on the default axis, so the world X and Y axes are its U and V and the drag
  // vector can be written directly.
  const NUVMathVector D = alongU ? NUVMathVector(1, 0, 0) : NUVMathVector(0, 1, 0);
  ASSERT_EQ(m->BeginDrag(NUVMathPoint(0, 0, 0)), S_OK);
  EXPECT_TRUE(m->GetRepsToManipulate().empty());  // detached while dragging
  // In two steps: increments, not totals.
  ASSERT_EQ(m->DragBy(D * (c.d / 2)), S_OK);
  // The 7 along N has to be ignored, since a face moves only in its own direction; the origin's z
  // is checked to be 0 after the drag. Taking each step as a total would lose the first half of
  // the distance.
  ASSERT_EQ(m->DragBy(D * (c.d / 2) + NUVMathVector(0, 0, 7)), S_OK);
  // The annotation exists only while the drag runs; the check after EndDrag makes sure that it is
  // taken away again.
  ASSERT_NE(e->GetDragAnnotationText(), nullptr);
  ASSERT_EQ(m->EndDrag(), S_OK);
  EXPECT_FALSE(m->GetRepsToManipulate().empty());  // back on the rebuilt representation
  EXPECT_EQ(e->GetDragAnnotationText(), nullptr);
  EXPECT_NEAR(plane_->GetHeight(), c.height, 1e-9);
  EXPECT_NEAR(plane_->GetWidth(), c.width, 1e-9);
  const NUVMathAxis a = Pos();
  ExpectPoint(a.GetOrigin(), c.shiftU, c.shiftV, 0);
  ExpectVec(a.GetThirdDirection(), 0, 0, 1);
  // The opposite face.
  const double extent = alongU ? (c.swap ? c.width : c.height) : (c.swap ? c.height : c.width);
  const double centre = alongU ? c.shiftU : c.shiftV;
  const bool front = c.manip == E::kFrontX || c.manip == E::kFrontY;
  const double before = (alongU ? (c.swap ? 60 : 100) : (c.swap ? 100 : 60)) / 2.0;
  if (front)
    EXPECT_NEAR(centre - extent / 2, -before, 1e-9);
  else
    EXPECT_NEAR(centre + extent / 2, before, 1e-9);
  // Records.
  EXPECT_NEAR(e->GetLiveHeight(), c.height, 1e-9);
  EXPECT_NEAR(e->GetLiveWidth(), c.width, 1e-9);
  // The live sizes follow the plane in every case. The committed sizes and the plane matrix
  // describe what the result was computed with, so a frozen result keeps them at 100, 60 and the
  // start position.
  EXPECT_NEAR(e->GetCommittedHeight(), c.frozen ? 100 : c.height, 1e-9);
  EXPECT_NEAR(e->GetCommittedWidth(), c.frozen ? 60 : c.width, 1e-9);
  EXPECT_NEAR(e->GetPlaneMatrix().Get(0, 3), c.frozen ? 0 : c.shiftU, 1e-9);
  // Picks out the two rows with d = 250, which is more than either extent. A refused drag leaves
  // no current matrix, so its absence tells it apart from a drag that was applied.
  const bool refused = c.d > 200;
  if (refused) {
    EXPECT_EQ(e->GetCurrentMatrix(), nullptr);
  } else {
    ASSERT_NE(e->GetCurrentMatrix(), nullptr);
    EXPECT_NEAR(e->GetCurrentMatrix()->Get(0, 3), c.shiftU, 1e-9);
  }
  // A face drag adds one saved position even when it was refused or the result is frozen. A
  // translation or rotation behaves differently and saves nothing for a frozen result.
  EXPECT_EQ(e->GetSavedPositionCount(), saved + 1);
}

// For the back Y row the face goes from -30 to -40, so the width becomes 70 and the centre moves
// to -5. With the swap the same handles change the other size: back X with d = 5 takes the width
// from 60 to 55 and leaves the height at 100.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceDragTest,
    ::testing::Values(FaceCase{E::kBackX, 1, false, false, 5, 95, 60, 2.5, 0},
                      FaceCase{E::kFrontX, 1, false, false, 5, 105, 60, 2.5, 0},
                      FaceCase{E::kBackY, 2, false, false, -10, 100, 70, 0, -5},
                      FaceCase{E::kFrontY, 3, false, false, 4, 100, 64, 0, 2},
                      FaceCase{E::kBackX, 1, true, false, 5, 100, 55, 2.5, 0},
                      FaceCase{E::kBackY, 2, true, false, 5, 95, 60, 0, 2.5},
                      FaceCase{E::kFrontX, 3, true, true, 6, 100, 66, 3, 0},
                      FaceCase{E::kFrontY, 1, false, true, 6, 100, 66, 0, 3},
                      // Beyond the opposite face: refused, nothing moves.
                      FaceCase{E::kBackX, 3, false, false, 250, 100, 60, 0, 0},
                      FaceCase{E::kBackY, 2, true, true, 250, 100, 60, 0, 0}));

TEST_F(SectionManipTest, EdgeOnFaceDragSlidesThePlane) {
  E* e = Open(1, 0, true);
  // The sight now lies in the plane along U, the very direction in which the back X face would
  // move, so that motion could not be seen on the screen. The handle then works along the normal.
  viewer_->GetMain3DViewpoint()->SetSightDirection(NUVMathVector(1, 0, 0));
  NUV3DManipulator* m = e->GetManipulator(E::kBackX);
  // The direction is chosen at preactivation, before any drag starts, so the handle already shows
  // the way it will go.
  m->Preactivate();
  ExpectVec(m->GetTranslationDirection(), 0, 0, 1);
  m->BeginDrag(NUVMathPoint(0, 0, 0));
  // Only the part along N counts, so the plane slides by 8. The 3 along U changes neither the
  // height nor the origin's x.
  m->DragBy(NUVMathVector(3, 0, 8));
  m->EndDrag();
  ExpectPoint(Pos().GetOrigin(), 0, 0, 8);
  EXPECT_DOUBLE_EQ(plane_->GetHeight(), 100);
}

struct MoveCase {
  int manip;
  bool dynamic, frozen;
};
class MoveDragTest : public SectionManipTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveDragTest, TranslationAndRotationReachThePlaneAndTheRecords) {
  const MoveCase c = GetParam();
  E* e = Open(2, 0, true);
  // Whether the result is rebuilt during the moves or not, the drag has to end in the same place;
  // the rows below run both settings.
  plane_->SetDynamicUpdate(c.dynamic ? 1 : 0);
  NUVISiSectionResult_var result = plane_->GetSectionResult();
  if (c.frozen) result->SetFreezeMode(1);
  const int saved = e->GetSavedPositionCount();
  NUV3DManipulator* m = e->GetManipulator(c.manip);
  ASSERT_EQ(m->BeginDrag(NUVMathPoint(0, 0, 0)), S_OK);
  // Four equal steps add up to a shift of 10 along N or to a turn of 90 degrees about it. A step
  // that was lost or applied twice would show in the final axis.
  for (int i = 0; i < 4; ++i) {
    if (c.manip == E::kTrans)
      m->DragBy(NUVMathVector(0, 0, 2.5));
    else
      m->RotateBy(22.5);
  }
  // No redraw since the first move: the last moves were held back, the end still applies them.
  ASSERT_EQ(m->EndDrag(), S_OK);
  const NUVMathAxis a = Pos();
  EXPECT_TRUE(a.IsOrthonormal(1e-12));
  if (c.manip == E::kTrans) {
    ExpectPoint(a.GetOrigin(), 0, 0, 10);
    ExpectVec(a.GetThirdDirection(), 0, 0, 1);
  } else {  // 90 degrees about N
    ExpectVec(a.GetFirstDirection(), 0, 1, 0);
    ExpectVec(a.GetThirdDirection(), 0, 0, 1);
  }
  const NUVMathAxis pm = e->GetPlaneMatrix().GetAxis();
  // A frozen result keeps the editor's plane matrix and the saved positions as they were, while
  // the plane itself has moved. The current matrix then is the record of where the plane really
  // is.
  if (c.frozen) {
    EXPECT_TRUE(pm.IsEqual(NUVMathAxis(), kTol));
    EXPECT_EQ(e->GetSavedPositionCount(), saved);
    ASSERT_NE(e->GetCurrentMatrix(), nullptr);
    EXPECT_TRUE(e->GetCurrentMatrix()->GetAxis().IsEqual(a, 1e-9));
  } else {
    // With dynamic update off too: the saved and reference positions are where the drag ended.
    EXPECT_TRUE(pm.IsEqual(a, 1e-9));
    EXPECT_EQ(e->GetSavedPositionCount(), saved + 1);
    // The count from before the drag is the index of the entry that the drag added.
    EXPECT_TRUE(e->GetSavedPosition(saved)->GetAxis().IsEqual(a, 1e-9));
    ASSERT_NE(e->GetReferenceMatrix(), nullptr);
    EXPECT_TRUE(e->GetReferenceMatrix()->GetAxis().IsEqual(a, 1e-9));
  }
  // The drag listens to the viewer's redraws to pace its moves. That subscription has to be gone
  // at the end, or later redraws would still call into the editor.
  EXPECT_EQ(viewer_->GetCallbackManager()->GetCallbackCount(NUVViewer::VIEWER_UPDATE()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveDragTest,
    ::testing::Values(MoveCase{E::kTrans, true, false}, MoveCase{E::kTrans, false, false},
                      MoveCase{E::kTrans, true, true}, MoveCase{E::kRotZ, true, false},
                      MoveCase{E::kRotZ, false, false}, MoveCase{E::kRotZ, false, true}));

// A move of the translation handle announces the result's new representation once: with the
// dynamic update the result's own rebuild does, without it the editor.
TEST_F(SectionManipTest, AMoveRebuildsTheResultRepresentationOnce) {
  for (int dynamic : {1, 0}) {
    SCOPED_TRACE(dynamic);
    E* e = Open(1);
    plane_->SetDynamicUpdate(dynamic);
    NUVISiSectionResult_var result = plane_->GetSectionResult();
    ASSERT_TRUE(result);
    NUV3DManipulator* m = e->GetManipulator(E::kTrans);
    ASSERT_EQ(m->BeginDrag(NUVMathPoint(0, 0, 0)), S_OK);
    // Created after BeginDrag and read before EndDrag, so the events of grabbing and of finishing
    // are not counted and the 1 belongs to the single move.
    nuv_test::EventRecorder events;
    ASSERT_EQ(m->DragBy(NUVMathVector(0, 0, 1)), S_OK);
    EXPECT_EQ(events.Count("NUVModifyRep", result.get()), 1);
    m->EndDrag();
    e->Clean();
    e->Release();
    editor_ = nullptr;
  }
}

TEST_F(SectionManipTest, MovesFollowTheRedraws) {
  E* e = Open(1, 0, true);
  NUV3DManipulator* m = e->GetManipulator(E::kTrans);
  m->BeginDrag(NUVMathPoint(0, 0, 0));
  m->DragBy(NUVMathVector(0, 0, 1));
  ExpectPoint(Pos().GetOrigin(), 0, 0, 1);
  m->DragBy(NUVMathVector(0, 0, 1));  // no redraw in between: held back
  ExpectPoint(Pos().GetOrigin(), 0, 0, 1);
  // The redraw lets moves through again. The next one brings the held step with it, so z goes from
  // 1 to 3 and not to 2.
  viewer_->Draw();
  m->DragBy(NUVMathVector(0, 0, 1));
  ExpectPoint(Pos().GetOrigin(), 0, 0, 3);
  m->EndDrag();
}

// As in the runtime's session: the editor works in the layout's current 3D window, whose redraws
// let the moves through.
TEST_F(SectionManipTest, MovesInTheLayoutsCurrentWindowFollowItsRedraws) {
  // The current layout is global state, so the one found here is remembered and made current again
  // at the end for the tests that follow.
  NUVFrmLayout* previous = NUVFrmLayout::GetCurrentLayout();
  NUVVar<NUVFrmLayout> layout = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
  NUVVar<NUV3DViewer> main = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main", 400, 300));
  NUVVar<NUVFrmNavigGraphicWindow> window =
      NUVVar<NUVFrmNavigGraphicWindow>::Adopt(new NUVFrmNavigGraphicWindow("Main", frm_));
  window->SetViewer(main.get());
  layout->AddWindow(window.get());
  layout->SetCurrent();
  // No viewer is passed to the editor; it has to find the one in the layout's window by itself.
  E* e = Open(1);
  EXPECT_EQ(e->GetViewer3D(), main.get());
  NUV3DManipulator* m = e->GetManipulator(E::kTrans);
  ASSERT_NE(m, nullptr);
  m->BeginDrag(NUVMathPoint(0, 0, 0));
  m->DragBy(NUVMathVector(0, 0, 1));
  m->DragBy(NUVMathVector(0, 0, 1));  // no redraw in between: held back
  ExpectPoint(Pos().GetOrigin(), 0, 0, 1);
  main->Draw();
  m->DragBy(NUVMathVector(0, 0, 1));
  ExpectPoint(Pos().GetOrigin(), 0, 0, 3);
  m->EndDrag();
  // The editor is ended here and not in TearDown because it works in a viewer that belongs to this
  // test. Only then is the window taken out of the layout and made to let go of the viewer.
  e->Clean();
  e->Release();
  editor_ = nullptr;
  layout->RemoveWindow(window.get());
  window->SetViewer(nullptr);
  if (previous) previous->SetCurrent();
}

TEST_F(SectionManipTest, FlipTurnsHalfAboutTheSecondDirection) {
  E* e = Open();
  // A double click on the X rotation has to change nothing, so the flip checked below comes from
  // the Y rotation alone. Half a turn about V reverses U and N and keeps V, which turns the plane
  // to face the other way.
  e->GetManipulator(E::kRotX)->DoubleClick();
  EXPECT_TRUE(Pos().IsEqual(NUVMathAxis(), kTol));
  e->GetManipulator(E::kRotY)->DoubleClick();
  const NUVMathAxis a = Pos();
  ExpectVec(a.GetFirstDirection(), -1, 0, 0);
  ExpectVec(a.GetSecondDirection(), 0, 1, 0);
  ExpectVec(a.GetThirdDirection(), 0, 0, -1);
}

// A drag of 5 takes the thickness from 10 to 15. One of -9.995 would leave 0.005, which is below
// the limit, and one of -30 would leave a negative value; both show "0" and keep the plane at 10.
struct ThicknessCase {
  bool frozen;
  double drag;  // along N
  double thickness;
  const char* shown;
  double anchorZ;
};
class ThicknessDragTest : public SectionManipTest,
                          public ::testing::WithParamInterface<ThicknessCase> {};

TEST_P(ThicknessDragTest, ThicknessFollowsTheHandleAboveTheLimit) {
  const ThicknessCase c = GetParam();
  E* e = Open(2, 0, true);
  if (c.frozen) plane_->GetSectionResult()->SetFreezeMode(1);
  NUV3DManipulator* m = e->GetManipulator(E::kThickness);
  ASSERT_NE(m, nullptr);
  // Grabbed at z = 10, where the handle stands for a thickness of 10 on a plane at z = 0. The
  // anchor point follows the handle for an accepted value and stays at 10 for a refused one.
  m->BeginDrag(NUVMathPoint(0, 0, 10));
  m->DragBy(NUVMathVector(0, 0, c.drag));
  EXPECT_STREQ(e->GetDragAnnotationText(), c.shown);
  EXPECT_NEAR(e->GetAnchorPoint().z, c.anchorZ, 1e-5);
  m->EndDrag();
  EXPECT_NEAR(plane_->GetThickness(), c.thickness, 1e-9);
  EXPECT_NEAR(e->GetLiveThickness(), c.thickness, 1e-9);
  // As with the face drags, a frozen result keeps the committed value at 10 although the plane and
  // the live value have changed.
  EXPECT_NEAR(e->GetCommittedThickness(), c.frozen ? 10 : c.thickness, 1e-9);
  EXPECT_FALSE(m->GetRepsToManipulate().empty());
}

INSTANTIATE_TEST_SUITE_P(Thickness, ThicknessDragTest,
                         ::testing::Values(ThicknessCase{false, 5, 15, "15", 15},
                                           ThicknessCase{true, -4, 6, "6", 6},
                                           ThicknessCase{false, -9.995, 10, "0", 10},
                                           ThicknessCase{false, -30, 10, "0", 10}));

// Starting a drag takes the children away from the manipulator, and a mere click brings no move
// that would rebuild them. Ending it has to give them back all the same, or the handle would be
// dead after one click. One face and the thickness handle stand for the two kinds of size drag.
TEST_F(SectionManipTest, ClickWithoutMoveGivesTheHandlesBack) {
  E* e = Open(2, 0, true);
  viewer_->GetMain3DViewpoint()->SetSightDirection(NUVMathVector(0, 0, -1));
  for (int i : {E::kBackY, E::kThickness}) {
    NUV3DManipulator* m = e->GetManipulator(i);
    const size_t held = m->GetRepsToManipulate().size();
    ASSERT_GT(held, 0u);
    m->BeginDrag(NUVMathPoint(0, 0, 0));
    EXPECT_TRUE(m->GetRepsToManipulate().empty());
    m->EndDrag();
    EXPECT_EQ(m->GetRepsToManipulate().size(), held) << E::ManipName(i);
  }
}

// A user's drag by name, as the journal gives it: grabbed where the handle stands.
TEST_F(SectionManipTest, DragByNameGrabsTheHandleAndRefusesWhatIsNotThere) {
  E* e = Open(1);
  // A result of 2 means refused and 0 means done. Refused here are an unknown name, the thickness
  // handle that style 1 does not have, a rotation handle asked to translate, a translation handle
  // asked to rotate, and a last argument of 0. The position check after them shows that no refusal
  // moved the plane.
  EXPECT_EQ(e->DragManipulator("ManFly", NUVMathVector(0, 0, 1), 0, 0, 1), 2);
  EXPECT_EQ(e->DragManipulator("ManipThickness", NUVMathVector(0, 0, 1), 0, 0, 1), 2);
  EXPECT_EQ(e->DragManipulator("ManRotZ", NUVMathVector(0, 0, 1), 0, 0, 1), 2);
  EXPECT_EQ(e->DragManipulator("ManTrans", NUVMathVector(0, 0, 1), 0, 1, 1), 2);
  EXPECT_EQ(e->DragManipulator("ManTrans", NUVMathVector(0, 0, 1), 0, 0, 0), 2);
  EXPECT_TRUE(Pos().IsEqual(NUVMathAxis(), kTol));
  // Height 100 along U, width 60 along V: the front X handle's edge is at u = 50.
  ExpectPoint(e->HandlePoint(E::kFrontX), 50, 0, 0);
  ExpectPoint(e->HandlePoint(E::kBackY), 0, -30, 0);
  // The front X edge goes from 50 to 30 while the back one stays at -50, so the height is 80 and
  // the centre -10. The 3 along N is ignored, as in a drag with the pointer.
  EXPECT_EQ(e->DragManipulator("ManFrontX", NUVMathVector(-20, 0, 3), 0, 0, 4), 0);
  EXPECT_NEAR(plane_->GetHeight(), 80, 1e-9);
  ExpectPoint(Pos().GetOrigin(), -10, 0, 0);
  EXPECT_EQ(e->DragManipulator("ManRotZ", NUVMathVector(), 90, 1, 3), 0);
  ExpectVec(Pos().GetFirstDirection(), 0, 1, 0);
  // The translation handle follows the pointer along the normal and in the plane alike.
  EXPECT_EQ(e->DragManipulator("ManTrans", NUVMathVector(1, 2, 3), 0, 0, 10), 0);
  // From (-10, 0, 0) the shift (1, 2, 3) leads to (-9, 2, 3). U is world Y since the turn above,
  // so this also shows that the vector is read in world coordinates and not in the plane's.
  ExpectPoint(Pos().GetOrigin(), -9, 2, 3);
}

// ---- the plane's representation hands its handles over ----

// A rebuild of the plane's representation in a viewer hands the new handles to the manipulators,
// which then hold exactly the new representation's children of the one mapping, none of the
// old; a detach takes them all away.
TEST_P(MappingTest, RebuiltRepresentationHandsItsHandlesOver) {
  const LayoutCase c = GetParam();
  if (c.swap) setenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH", "1", 1);
  E* e = Open(c.style, c.cut, true);
  // The plane has to be shown in a viewer for this test, since the handover concerns a
  // representation that is rebuilt while on display.
  NUVVisManager::GetVisManager()->AttachTo(NUVPathElement(plane_->GetImpl()),
                                           viewer_->GetMain3DViewpoint());
  // Holding a reference keeps the old representation alive. Otherwise the new one could be
  // allocated at the same address, and the comparison of pointers below would prove nothing.
  NUVVar<NUVRep> old(plane_->GetRep());
  const NUV4x4Matrix reference = NUV4x4Matrix::Translation(NUVMathVector(1, 2, 3));
  e->SetPlaneMatrices(reference);
  NUVSiMuModify3DRepEvent(plane_.get());
  auto* bag = dynamic_cast<NUV3DBagRep*>(plane_->GetRep());
  ASSERT_NE(bag, nullptr);
  ASSERT_NE(bag, old.get());
  for (int i = 0; i < E::kManips; ++i) {
    NUV3DManipulator* m = e->GetManipulator(i);
    std::set<const NUVRep*> want;
    // The expected children come from the editor's static mapping, looked up in the new
    // representation. Comparing whole sets finds a missing child, a surplus one and one left over
    // from the old representation. For style 1 the thickness set is empty, which matches the
    // absent manipulator.
    for (int k : E::PlaneRepChildren(i, c.style, c.cut, c.swap)) want.insert(bag->GetChild(k));
    // Only a manipulator the style has none for (a plane's thickness) may be missing.
    std::set<const NUVRep*> held;
    if (m) held.insert(m->GetRepsToManipulate().begin(), m->GetRepsToManipulate().end());
    EXPECT_EQ(held, want) << E::ManipName(i) << (m ? "" : " (no manipulator)");
  }
  // The representation keeps the editor's reference matrix for a frozen result.
  NUVSiLaSectionPlane_3DGeoVisu* visu = NUVSiLaSectionPlane_3DGeoVisu::Of(plane_.get());
  ASSERT_NE(visu, nullptr);
  // Row 1 of the translation column is the y of the shift (1, 2, 3), hence the 2.
  EXPECT_NEAR(visu->GetPlaneRepMatrix().Get(1, 3), 2, kTol);
  e->DetachPlaneRepFromManipulators();
  for (int i = 0; i < E::kManips; ++i) {
    if (NUV3DManipulator* m = e->GetManipulator(i)) {
      EXPECT_TRUE(m->GetRepsToManipulate().empty()) << E::ManipName(i);
    }
  }
  // The plane was attached by hand, so it is detached here while the viewer and its viewpoint
  // still exist.
  NUVVisManager::GetVisManager()->DetachFrom(plane_->GetImpl(), viewer_->GetMain3DViewpoint());
}

// ---- what follows a drag: the move panel, the build mode of the last recompute ----

TEST_F(SectionManipTest, MovePanelFollowsEveryDrag) {
  E* e = Open(2, 0, true);
  viewer_->GetMain3DViewpoint()->SetSightDirection(NUVMathVector(0, 0, -1));
  e->ToggleMovePanel();
  NUVSiMuMovePanel* panel = e->GetMovePanel();
  ASSERT_NE(panel, nullptr);
  NUV3DManipulator* t = e->GetManipulator(E::kTrans);
  t->BeginDrag(NUVMathPoint(0, 0, 0));
  t->DragBy(NUVMathVector(0, 0, 4));
  // The panel is read before EndDrag, here and for the two drags below, so it has to follow the
  // running drag and not just its end.
  EXPECT_NEAR(panel->GetCurrentMatrix().Get(2, 3), 4, kTol);
  t->EndDrag();
  NUV3DManipulator* f = e->GetManipulator(E::kFrontY);
  f->BeginDrag(NUVMathPoint(0, 30, 4));
  f->DragBy(NUVMathVector(0, 6, 0));
  EXPECT_NEAR(panel->GetWidth(), 66, kTol);
  EXPECT_NEAR(panel->GetHeight(), 100, kTol);
  f->EndDrag();
  NUV3DManipulator* th = e->GetManipulator(E::kThickness);
  // The plane was moved to z = 4 by the first drag, so the handle for a thickness of 10 now stands
  // at z = 14.
  th->BeginDrag(NUVMathPoint(0, 0, 14));
  th->DragBy(NUVMathVector(0, 0, 2));
  EXPECT_NEAR(panel->GetThickness(), 12, kTol);
  th->EndDrag();
}

// The recompute that ends a face drag runs in build mode 10, and the mode is 0 again after it.
TEST_F(SectionManipTest, FaceDragEndsWithOneRecomputeInBuildMode10) {
  E* e = Open(1, 0, true);
  viewer_->GetMain3DViewpoint()->SetSightDirection(NUVMathVector(0, 0, -1));
  NUVISpecObject_var spec(plane_.get());
  auto* build = dynamic_cast<NUVSiLaSectionPlane_SpecObject*>(spec.get());
  ASSERT_NE(build, nullptr);
  NUVISiSectionResult_var result = plane_->GetSectionResult();
  ASSERT_TRUE(result);
  std::vector<int> modes;  // the build mode while the result is rebuilt
  const NUVCallback id = NUVGetModelEventsPublisher()->GetCallbackManager()->AddCallback(
      nullptr, nullptr,
      [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData, NUVCallback) {
        auto* m = dynamic_cast<NUVModelNotification*>(n);
        // Keeps only the representation events of this plane's result. The implementations are
        // compared because two interface pointers to one object need not be equal.
        if (m && dynamic_cast<NUVModifyRep*>(n) && m->GetObject() &&
            m->GetObject()->GetImpl() == result->GetImpl())
          modes.push_back(build->GetBuildMode());
      });
  NUV3DManipulator* f = e->GetManipulator(E::kBackX);
  f->BeginDrag(NUVMathPoint(-50, 0, 0));
  f->DragBy(NUVMathVector(5, 0, 0));
  f->EndDrag();
  // The callback holds references to local variables, so it is removed before the first ASSERT,
  // which could leave the function and let a later event write into a dead vector.
  RemoveCallback(id);
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.front(), 10);
  EXPECT_EQ(build->GetBuildMode(), 0);
}

// ---- "PositionReset" ----

struct ResetCase {
  int cut;
  bool frozen;
  // Both are -1 when the reset also turns the plane half about V, and 1 when it keeps the start
  // orientation.
  double n, u;  // the normal's z and the first direction's x after the reset
  double z;     // the origin's z
};
class ResetTest : public SectionManipTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTest, ResetBringsTheStartBackWithTwoSavedPositions) {
  const ResetCase c = GetParam();
  E* e = Open(1, c.cut, true);
  NUV3DManipulator* t = e->GetManipulator(E::kTrans);
  // One finished drag moves the plane to z = 7 and adds a third saved position, so the reset has
  // both a place to leave and an entry to drop.
  t->BeginDrag(NUVMathPoint(0, 0, 0));
  t->DragBy(NUVMathVector(0, 0, 7));
  t->EndDrag();
  ASSERT_EQ(e->GetSavedPositionCount(), 3);
  ExpectPoint(Pos().GetOrigin(), 0, 0, 7);
  if (c.frozen) {
    // Gives the frozen case a recorded plane that differs from the start and from the drag: z = 3,
    // height 40 and width 50. The reset must bring back these values, and neither z = 0 nor z = 7
    // would pass.
    e->SetPlaneMatrices(NUV4x4Matrix::Translation(NUVMathVector(0, 0, 3)));
    e->SetRecordedSizes(40, 50, 10);
    plane_->GetSectionResult()->SetFreezeMode(1);
  }
  auto* reset = dynamic_cast<NUVDlgPushButton*>(e->FindDialog("PositionReset"));
  ASSERT_NE(reset, nullptr);
  {
    NUVEventScope event;
    reset->Press();
  }
  const NUVMathAxis a = Pos();
  ExpectPoint(a.GetOrigin(), 0, 0, c.z);
  EXPECT_NEAR(a.GetThirdDirection().z, c.n, kTol);
  EXPECT_NEAR(a.GetFirstDirection().x, c.u, kTol);
  EXPECT_EQ(e->GetSavedPositionCount(), 2);
  // A reset leaves the same pair that a new editor begins with: the start position and a second
  // entry equal to it.
  EXPECT_TRUE(e->GetSavedPosition(1)->GetAxis().IsEqual(e->GetSavedPosition(0)->GetAxis(), kTol));
  if (c.frozen) {
    EXPECT_DOUBLE_EQ(plane_->GetHeight(), 40);
    EXPECT_DOUBLE_EQ(plane_->GetWidth(), 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Resets, ResetTest,
                         ::testing::Values(ResetCase{0, false, 1, 1, 0},
                                           // Seen from the cut side: half a turn about V.
                                           ResetCase{1, false, -1, -1, 0},
                                           // Frozen: the plane the frozen result recorded.
                                           ResetCase{1, true, 1, 1, 3}));

// ---- teardown ----

// A work-mode change of the product structure ends the editing as Cancel does, once; the editor
// holds the dispatcher only while it follows it.
TEST_F(SectionManipTest, WorkModeChangeCancelsTheEditingOnce) {
  NUVIProduct_var v = NewPartProduct("V", NUVMathPoint(0, 0, 0), 10);
  ASSERT_TRUE(v);
  NUVEventPublisher* dispatcher = NUVPrdGetRootEventDispatcher();
  ASSERT_NE(dispatcher, nullptr);
  NUVCallbackManager* callbacks = dispatcher->GetCallbackManager();
  // Both baselines are taken before the editor exists. Later checks are relative to them, so other
  // holders of the dispatcher do not disturb the test.
  const int refs = dispatcher->RefCount();
  const int subscribed = callbacks->GetCallbackCount(NUVPrdSetWorkModeNotification());
  E* e = Open(1);
  EXPECT_EQ(e->IsFollowingWorkMode(), 1);
  EXPECT_EQ(callbacks->GetCallbackCount(NUVPrdSetWorkModeNotification()), subscribed + 1);
  int cancels = 0;
  NUVVar<NUVCommand> listener = NUVVar<NUVCommand>::Adopt(new NUVCommand("Listener"));
  listener->AddAnalyseNotificationCB(
      e, e->GetDiaCANCELNotification(),
      [&cancels](NUVBaseUnknown*, NUVNotification*, void*) { ++cancels; });
  // An unknown mode is refused, and since the mode did not change, the editing must not be
  // cancelled.
  EXPECT_EQ(NUVPrdWorkModeServices::SetWorkMode(v, "Sketch"), E_INVALIDARG);
  EXPECT_EQ(cancels, 0);
  // The first real change cancels the editing, and the editor at once gives up its subscription
  // and its reference to the dispatcher. The second change below therefore cannot cancel again,
  // although the editor still exists.
  ASSERT_EQ(NUVPrdWorkModeServices::SetWorkMode(v, "VisuMode"), S_OK);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(e->IsFollowingWorkMode(), 0);
  EXPECT_EQ(dispatcher->RefCount(), refs);
  ASSERT_EQ(NUVPrdWorkModeServices::SetWorkMode(v, "DesignMode"), S_OK);
  EXPECT_EQ(cancels, 1);
  // A second editor follows it again, and its end lets it go.
  e->Clean();
  e->Release();
  editor_ = nullptr;
  E* again = Open(1);
  EXPECT_EQ(callbacks->GetCallbackCount(NUVPrdSetWorkModeNotification()), subscribed + 1);
  EXPECT_EQ(dispatcher->RefCount(), refs + 1);
  // Called twice to show that the second call neither unsubscribes nor releases again; a double
  // release would bring the reference count below the baseline.
  again->DestroyManipulators();
  again->DestroyManipulators();
  EXPECT_EQ(callbacks->GetCallbackCount(NUVPrdSetWorkModeNotification()), subscribed);
  EXPECT_EQ(dispatcher->RefCount(), refs);
}

// The move panel may outlive the editor (its destruction is delayed): it keeps no pointer into
// the editor's saved positions.
TEST_F(SectionManipTest, MovePanelKeepsNothingOfAnEndedEditor) {
  E* e = Open(1);
  e->ToggleMovePanel();
  // This variable holds its own reference, so the panel is still there after the editor is gone
  // and can be asked for its count.
  NUVVar<NUVSiMuMovePanel> panel(e->GetMovePanel());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->GetSavedPositionCount(), 2);
  e->Clean();
  e->Release();
  editor_ = nullptr;
  EXPECT_EQ(panel->GetSavedPositionCount(), 0);
}

TEST_F(SectionManipTest, TeardownInTheMiddleOfADrag) {
  for (int manip : {E::kTrans, E::kFrontX, E::kThickness}) {
    SCOPED_TRACE(manip);
    E* e = Open(3, 0, true);
    viewer_->GetMain3DViewpoint()->SetSightDirection(NUVMathVector(0, 0, -1));
    // The extra reference keeps the manipulator alive after Clean has taken it out of the editor,
    // as a viewer in the middle of a drag might. The calls below then reach a real object.
    NUVVar<NUV3DManipulator> m(e->GetManipulator(manip));
    ASSERT_TRUE(m);
    m->BeginDrag(NUVMathPoint(0, 0, 0));
    m->DragBy(NUVMathVector(1, 0, 1));
    e->Clean();
    EXPECT_EQ(e->GetManipulator(manip), nullptr);
    // Teardown has ended the drag, so further moves and the end report S_FALSE and do nothing.
    // With no callbacks left on the manipulator or for the viewer's updates, neither can call into
    // the editor that is going away.
    EXPECT_EQ(m->DragBy(NUVMathVector(1, 0, 1)), S_FALSE);
    EXPECT_EQ(m->EndDrag(), S_FALSE);
    EXPECT_EQ(m->GetCallbackManager()->GetCallbackCount(), 0);
    EXPECT_EQ(viewer_->GetCallbackManager()->GetCallbackCount(NUVViewer::VIEWER_UPDATE()), 0);
    e->Release();
    editor_ = nullptr;
    m = nullptr;
  }
}

TEST_F(SectionManipTest, DestroyTwiceDestroysNothingTheSecondTime) {
  E* e = Open(1);
  e->DestroyManipulators();
  for (int i = 0; i < E::kManips; ++i) EXPECT_EQ(e->GetManipulator(i), nullptr);
  e->DestroyManipulators();
  // Destroying leaves the editor usable: after two calls a new creation fills the slots again.
  e->CreateManipulators();
  EXPECT_NE(e->GetManipulator(E::kTrans), nullptr);
}

}  // namespace
