// Turns and flips of the section window's view.
#include <gtest/gtest.h>

#include "NUVSiLaSectionEditor.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

namespace {

// Checks how TurnSectionViewer changes a section view for each of its four codes, and that it
// refuses other codes and a null viewer. Each check takes a snapshot of the camera, applies a code
// once or twice, and compares the new snapshot with the first. The fixture supplies a viewer with
// a known camera, so the expected up vectors can be written out as constants.
struct Camera {
  NUVMathPoint origin;
  NUVMathVector sight, up;
};

// Copies the values out, so a snapshot keeps the old view after the viewer turns.
Camera Read(NUVViewer& viewer) {
  const NUV3DViewpoint* vp = viewer.GetMain3DViewpoint();
  return {vp->GetOrigin(), vp->GetSightDirection(), vp->GetUpDirection()};
}

// Compares by the length of the difference, so one tolerance covers all three components.
void ExpectNear(const NUVMathVector& a, const NUVMathVector& b, const char* what) {
  EXPECT_NEAR((a - b).Norm(), 0.0, 1e-9) << what;
}

class TurnSectionView : public testing::Test {
 protected:
  void SetUp() override {
    viewer_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Section", 400, 300));
    NUV3DViewpoint* vp = viewer_->GetMain3DViewpoint();
    ASSERT_NE(vp, nullptr);
    // Looking down -z from z = 530 with a focus distance of 500 puts the target at (10, 20, 30).
    vp->SetOrigin(NUVMathPoint(10, 20, 530));
    vp->SetSightDirection(NUVMathVector(0, 0, -1));
    vp->SetUpDirection(NUVMathVector(0, 1, 0));
    vp->SetFocusDistance(500);
  }
  NUVVar<NUV3DViewer> viewer_;
};

TEST_F(TurnSectionView, EachCodeTwiceGivesTheExpectedView) {
  struct Case {
    int code;
    NUVMathVector upAfterOne;
    bool backAfterTwo;  // two applications give the first view back
  };
  // Codes 2 and 1 are quarter turns in opposite senses, -1 reverses up, and -2 leaves up as it
  // was.
  const Case cases[] = {{2, NUVMathVector(-1, 0, 0), false},
                        {1, NUVMathVector(1, 0, 0), false},
                        {-1, NUVMathVector(0, -1, 0), true},
                        {-2, NUVMathVector(0, 1, 0), true}};
  for (const Case& c : cases) {
    // Replaces the viewer, so each code starts from the same camera and not from the previous
    // case's result.
    SetUp();
    const Camera first = Read(*viewer_);
    const NUVMathPoint target = viewer_->GetMain3DViewpoint()->GetTarget();
    ASSERT_EQ(NUVSiLaSectionEditor::TurnSectionViewer(viewer_.get(), c.code), 1);
    const Camera once = Read(*viewer_);
    ExpectNear(once.up, c.upAfterOne, "up after one");
    EXPECT_NEAR(once.up.Norm(), 1.0, 1e-12);
    // The view still looks at the same target.
    EXPECT_NEAR((viewer_->GetMain3DViewpoint()->GetTarget() - target).Norm(), 0.0, 1e-9) << c.code;
    // The viewer's ground directions must follow the camera after a turn.
    NUVMathVector groundUp, groundSight;
    viewer_->GetGround(groundUp, groundSight);
    ExpectNear(groundUp, once.up, "ground up");
    ExpectNear(groundSight, once.sight, "ground sight");
    ASSERT_EQ(NUVSiLaSectionEditor::TurnSectionViewer(viewer_.get(), c.code), 1);
    const Camera twice = Read(*viewer_);
    if (c.backAfterTwo) {
      ExpectNear(twice.origin - first.origin, NUVMathVector(), "origin back");
      ExpectNear(twice.sight, first.sight, "sight back");
      ExpectNear(twice.up, first.up, "up back");
    } else {
      // Two quarter turns add up to a half: with code 2, up goes from (0, 1, 0) to (-1, 0, 0) and
      // then (0, -1, 0).
      ExpectNear(twice.up, -first.up, "half a turn");
      ExpectNear(twice.sight, first.sight, "sight kept");
    }
  }
}

TEST_F(TurnSectionView, OtherCodesAndNoViewerChangeNothing) {
  const Camera first = Read(*viewer_);
  // A refused call returns 0, where an applied turn returns 1.
  EXPECT_EQ(NUVSiLaSectionEditor::TurnSectionViewer(viewer_.get(), 3), 0);
  EXPECT_EQ(NUVSiLaSectionEditor::TurnSectionViewer(viewer_.get(), 0), 0);
  EXPECT_EQ(NUVSiLaSectionEditor::TurnSectionViewer(nullptr, 2), 0);
  const Camera after = Read(*viewer_);
  ExpectNear(after.up, first.up, "up");
  ExpectNear(after.sight, first.sight, "sight");
}

}  // namespace
