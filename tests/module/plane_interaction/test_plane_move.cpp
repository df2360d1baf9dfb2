// The plane moved through the host's select-and-move: the order of the moves, the snapping mode,
// the result while dragged (a frozen result keeps every interference), the recompute at the end
// of a move, and the controller of a move.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "NUVCallbackManager.h"
#include "NUVISelectMove3D.h"
#include "NUVISiInterference.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecEvents.h"
#include "NUVIZEBSelectMove3D.h"
#include "NUVSiLaSectionPlane_SelectMove3D.h"
#include "NUVSiMuSimulation.h"
#include "compute_fixture.h"

using namespace compute_test;

namespace {

class Settings : public testing::Environment {
 public:
  void SetUp() override { UseSettings(""); }
};
const auto* const kSettings = testing::AddGlobalTestEnvironment(new Settings);

using V = NUVMathVector;
using P = NUVMathPoint;

NUVMathTransformation Shift(double x, double y, double z) {
  return NUVMathTransformation(V(x, y, z));
}

P OriginOf(NUVISiSectionPlane* plane) {
  std::unique_ptr<NUVMathAxis> a(plane->GetPosition());
  return a ? a->GetOrigin() : P(-1e9, -1e9, -1e9);
}

void ExpectAt(NUVISiSectionPlane* plane, const P& p) {
  const P o = OriginOf(plane);
  EXPECT_NEAR(o.x, p.x, 1e-9);
  EXPECT_NEAR(o.y, p.y, 1e-9);
  EXPECT_NEAR(o.z, p.z, 1e-9);
}

// The section interferences of a result, in order.
std::vector<NUVBaseUnknown*> Interferences(NUVISiSectionResult* result) {
  std::vector<NUVBaseUnknown*> out;
  NUVISiInterference_var i;
  for (int n = 1; SUCCEEDED(result->GetInterference(n, i)); ++n) out.push_back(i->GetImpl());
  return out;
}

// Counts the update stamps of one feature (its build ran).
class Builds {
 public:
  explicit Builds(NUVBaseUnknown* feature) {
    id_ = AddCallback(nullptr, feature->GetImpl(), NUVSpecNewEvents::UpdateStampEvent(),
                      [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData,
                             NUVCallback) { ++count; });
  }
  ~Builds() { RemoveCallback(id_); }
  int count = 0;

 private:
  NUVCallback id_ = 0;
};

// A cube of side 10 from the origin, cut by a horizontal plane at z = 2 that recomputes only at
// the end of moves.
class PlaneMoveTest : public testing::Test {
 protected:
  void SetUp() override {
    world_.AddMesh("cube", Box({0, 0, 0}, {10, 10, 10}));
    plane_ = world_.MakePlane(1, Horizontal(2), 40, 40, 1);
    ASSERT_TRUE(plane_);
    world_.Build(plane_.get());
    result_ = plane_->GetSectionResult();
    ASSERT_TRUE(result_);
    ASSERT_GT(result_->GetNbContours(), 0);
    move_ = NUVISelectMove3D_var(plane_->GetImpl());
    ASSERT_TRUE(move_);
  }
  NUVSiLaSectionPlane_SelectMove3D* Own() const {
    return dynamic_cast<NUVSiLaSectionPlane_SelectMove3D*>(move_.get());
  }
  // The section stored as interferences and frozen.
  std::vector<NUVBaseUnknown*> Freeze() {
    EXPECT_EQ(result_->CreateInterferencesFromContours(), S_OK);
    EXPECT_EQ(result_->SetFreezeMode(1), S_OK);
    return Interferences(result_.get());
  }
  NUVVar<NUVSiMuManipController> Controller() {
    return NUVVar<NUVSiMuManipController>::Adopt(new NUVSiMuManipController(Horizontal(2)));
  }

  World world_;
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
  NUVISelectMove3D_var move_;
};

TEST_F(PlaneMoveTest, BothInterfacesAreOneObject) {
  NUVIZEBSelectMove3D_var review(plane_->GetImpl());
  ASSERT_TRUE(review);
  EXPECT_EQ(dynamic_cast<NUVSiLaSectionPlane_SelectMove3D*>(review.get()), Own());
}

TEST_F(PlaneMoveTest, MovesComposeFromTheCurrentPlaceAndReturnToTheReference) {
  ScopedEnv noSnap("NUV_LOOK_W6", nullptr);
  const NUVMathTransformation up = Shift(0, 0, 1), side = Shift(3, 0, 0);
  // Before any move from the current place, the reference is the default axis.
  ASSERT_EQ(move_->MoveFromReference(&side), S_OK);
  ExpectAt(plane_.get(), P(3, 0, 0));
  ASSERT_EQ(move_->MoveFromCurrent(&up), S_OK);
  ASSERT_EQ(move_->MoveFromCurrent(&up), S_OK);
  ExpectAt(plane_.get(), P(3, 0, 2));
  EXPECT_TRUE(Own()->GetReferenceAxis().GetOrigin() == P(3, 0, 1));
  ASSERT_EQ(move_->MoveFromReference(&side), S_OK);
  ExpectAt(plane_.get(), P(6, 0, 1));
  ASSERT_EQ(move_->MoveFromReference(nullptr), S_OK);
  ExpectAt(plane_.get(), P(3, 0, 1));
  ASSERT_EQ(move_->MoveFromCurrent(nullptr), S_OK);
  ExpectAt(plane_.get(), P(3, 0, 1));
}

// Snapping mode: the moved plane snaps onto the 10 mm grid; a move the snap refuses (a normal
// far from every axis) leaves the plane exactly where the move put it.
TEST_F(PlaneMoveTest, InSnappingModeEachMoveSnaps) {
  ScopedEnv snap("NUV_LOOK_W6", "1");
  const NUVMathTransformation shift = Shift(13.5, 27.2, 1.5);
  ASSERT_EQ(move_->MoveFromCurrent(&shift), S_OK);
  ExpectAt(plane_.get(), P(10, 20, 3.5));
  std::unique_ptr<NUVMathAxis> a(plane_->GetPosition());
  const NUVMathTransformation turn(40 * 3.141592653589793 / 180,
                                   NUVMathLine(a->GetOrigin(), V(1, 1, 0)));
  ASSERT_EQ(move_->MoveFromCurrent(&turn), S_OK);
  a.reset(plane_->GetPosition());
  EXPECT_TRUE(a->IsEqual(turn * NUVMathAxis(P(10, 20, 3.5)), 1e-12));
}

TEST_F(PlaneMoveTest, AFrozenResultKeepsEveryInterferenceThroughASnappedMove) {
  ScopedEnv snap("NUV_LOOK_W6", "1");
  const std::vector<NUVBaseUnknown*> kept = Freeze();
  ASSERT_FALSE(kept.empty());
  ASSERT_EQ(result_->GetNbContours(), 0);
  NUVVar<NUVSiMuManipController> controller = Controller();
  ASSERT_EQ(controller->Drive(move_.get(), {Shift(0, 0, 1), Shift(0, 0, 1), Shift(0, 0, 0.5)}),
            S_OK);
  ExpectAt(plane_.get(), P(0, 0, 4.5));
  EXPECT_EQ(Interferences(result_.get()), kept) << "the frozen section was lost";
  EXPECT_EQ(result_->GetFreezeMode(), 1);
}

// Not frozen: the cut disappears while the plane is dragged and comes back, recomputed where the
// plane ends, at the end of the move.
TEST_F(PlaneMoveTest, InSnappingModeAnUnfrozenCutIsHiddenWhileDraggedAndRecomputedAtTheEnd) {
  ScopedEnv snap("NUV_LOOK_W6", "1");
  ASSERT_EQ(result_->CreateInterferencesFromContours(), S_OK);
  ASSERT_FALSE(Interferences(result_.get()).empty());
  NUVBaseUnknown* caller = nullptr;
  ASSERT_EQ(move_->BeginMove(&caller), S_OK);
  const NUVMathTransformation up = Shift(0, 0, 3);
  ASSERT_EQ(move_->MoveFromCurrent(&up), S_OK);
  EXPECT_TRUE(Interferences(result_.get()).empty());
  ASSERT_EQ(move_->MoveAndUpdate(&up), S_OK);
  ASSERT_EQ(move_->EndMove(), S_OK);
  EXPECT_FALSE(Interferences(result_.get()).empty());
  std::unique_ptr<NUVMathAxis> built(result_->GetFatherPosition());
  ASSERT_TRUE(built);
  EXPECT_NEAR(built->GetOrigin().z, 5, 1e-9) << "the section is not the one where the plane is";
}

// Without snapping a plane that recomputes only at the end of moves is recomputed too, whether
// the host closes the move with MoveAndUpdate or only with EndMove.
TEST_F(PlaneMoveTest, APlaneWithoutDynamicUpdateIsRecomputedAtTheEndOfEveryMove) {
  ScopedEnv noSnap("NUV_LOOK_W6", nullptr);
  ASSERT_EQ(plane_->GetDynamicUpdate(), 0);
  {
    Builds builds(plane_->GetImpl());
    NUVVar<NUVSiMuManipController> controller = Controller();
    ASSERT_EQ(controller->Drive(move_.get(), {Shift(0, 0, 1), Shift(0, 0, 2)}), S_OK);
    EXPECT_EQ(builds.count, 1);
    std::unique_ptr<NUVMathAxis> built(result_->GetFatherPosition());
    ASSERT_TRUE(built);
    EXPECT_NEAR(built->GetOrigin().z, 5, 1e-9);
    EXPECT_EQ(result_->GetNbContours(), 0) << "the new section is kept as interferences";
    EXPECT_FALSE(Interferences(result_.get()).empty());
  }
  Builds builds(plane_->GetImpl());
  NUVBaseUnknown* caller = nullptr;
  ASSERT_EQ(move_->BeginMove(&caller), S_OK);
  const NUVMathTransformation up = Shift(0, 0, 1);
  ASSERT_EQ(move_->MoveFromCurrent(&up), S_OK);
  EXPECT_EQ(builds.count, 0) << "no recompute while dragged";
  ASSERT_EQ(move_->EndMove(), S_OK);
  EXPECT_EQ(builds.count, 1);
  std::unique_ptr<NUVMathAxis> built(result_->GetFatherPosition());
  EXPECT_NEAR(built->GetOrigin().z, 6, 1e-9);
  ASSERT_EQ(move_->EndMove(), S_OK);
  EXPECT_EQ(builds.count, 1) << "an end without a move recomputes nothing";
}

TEST_F(PlaneMoveTest, WithDynamicUpdateThePlaneRecomputesAtEachMoveOnly) {
  ScopedEnv snap("NUV_LOOK_W6", "1");
  ASSERT_EQ(plane_->SetDynamicUpdate(1), S_OK);
  ASSERT_EQ(result_->CreateInterferencesFromContours(), S_OK);
  Builds builds(plane_->GetImpl());
  NUVVar<NUVSiMuManipController> controller = Controller();
  ASSERT_EQ(controller->Drive(move_.get(), {Shift(0, 0, 1), Shift(0, 0, 1)}), S_OK);
  // Two moves and the final one, each placing the plane twice (moved, then snapped) and each
  // placement recomputing it; the end of the move adds no recompute of its own.
  EXPECT_EQ(builds.count, 6);
}

// The controller of a move is held by the plane until the move ends: the host may let go of it
// during the drag.
class WatchedController : public NUVSiMuManipController {
 public:
  WatchedController(const NUVMathAxis& at, bool* gone) : NUVSiMuManipController(at), gone_(gone) {}

 protected:
  ~WatchedController() override { *gone_ = true; }

 private:
  bool* gone_;
};

TEST_F(PlaneMoveTest, TheControllerOfAMoveIsHeldUntilTheMoveEnds) {
  ScopedEnv noSnap("NUV_LOOK_W6", nullptr);
  bool gone = false;
  NUVBaseUnknown* controller = new WatchedController(Horizontal(7), &gone);
  ASSERT_EQ(move_->BeginMove(&controller), S_OK);
  EXPECT_EQ(Own()->GetController(), controller);
  EXPECT_TRUE(Own()->GetManipulationAxis().IsEqual(Horizontal(2))) << "the compass axis";
  controller->Release();
  EXPECT_FALSE(gone);
  const NUVMathTransformation up = Shift(0, 0, 1);
  ASSERT_EQ(move_->MoveFromCurrent(&up), S_OK);
  EXPECT_TRUE(Own()->GetManipulationAxis().IsEqual(Horizontal(7))) << "the controller's place";
  ASSERT_EQ(move_->EndMove(), S_OK);
  EXPECT_TRUE(gone);
  EXPECT_EQ(Own()->GetController(), nullptr);
}

TEST_F(PlaneMoveTest, ABeginMoveByAnotherCallerForgetsTheController) {
  ScopedEnv noSnap("NUV_LOOK_W6", nullptr);
  NUVVar<NUVSiMuManipController> controller = Controller();
  NUVBaseUnknown* first = controller.get();
  ASSERT_EQ(move_->BeginMove(&first), S_OK);
  ASSERT_EQ(Own()->GetController(), controller.get());
  NUVBaseUnknown* other = plane_->GetImpl();
  ASSERT_EQ(move_->BeginMove(&other), S_OK);
  EXPECT_EQ(Own()->GetController(), nullptr);
  ASSERT_EQ(move_->BeginMove(nullptr), S_OK);
  EXPECT_EQ(Own()->GetController(), nullptr);
  Own()->SetManipulationAxis(Horizontal(-3));
  const NUVMathTransformation up = Shift(0, 0, 1);
  ASSERT_EQ(move_->MoveFromCurrent(&up), S_OK);
  EXPECT_TRUE(Own()->GetManipulationAxis().IsEqual(Horizontal(-3)));
  ASSERT_EQ(move_->EndMove(), S_OK);
}

}  // namespace
