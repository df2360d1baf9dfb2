// The section plane in the simulation framework: its degree of freedom "Position", the
// connection of actors and the controller registration, and the trajectory of recorded tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DSimpleReps.h"
#include "NUVDocumentServices.h"
#include "NUVISelectMove3D.h"
#include "NUVMathAxis.h"
#include "NUVSiLaSectionPlane_SimAdapters.h"
#include "NUVSiMuSimulation.h"
#include "visu_fixture.h"

namespace {

using nuv_visu_test::VisuTest;

// Gives each test a fresh section plane. The reference is dropped before the base class tears
// down, so it does not outlive the base fixture's work.
class SimAdapterTest : public VisuTest {
 protected:
  void SetUp() override {
    VisuTest::SetUp();
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
  }
  void TearDown() override {
    plane_ = nullptr;
    VisuTest::TearDown();
  }
  NUVISiSectionPlane_var plane_;
};

TEST_F(SimAdapterTest, OneDegreeOfFreedomCalledPosition) {
  NUVIASiSiDrivableObject_var d(plane_->GetImpl());
  ASSERT_TRUE(d);
  // The starting values are markers: a call for a degree of freedom that does not exist must leave
  // 7, 9 or "unchanged" in place, which zeros might not reveal.
  short count = 0, size = 7, answer = 9;
  int type = 5;
  NUVString name = "unchanged";
  d->GetNbDOF(count);
  EXPECT_EQ(count, 1);
  // Degrees of freedom are counted from 1 and there is one, so 2 is the first number out of range.
  d->GetDOFName(2, name);
  EXPECT_STREQ(name.CastToCharPtr(), "unchanged");
  d->GetDOFName(1, name);
  EXPECT_STREQ(name.CastToCharPtr(), "Position");
  d->IsDOF("Orientation", answer);
  EXPECT_EQ(answer, 9) << "another name leaves the answer as it was";
  d->IsDOF("Position", answer);
  EXPECT_EQ(answer, 1);
  d->GetDOFSize(2, size);
  EXPECT_EQ(size, 7);
  d->GetDOFSize(1, size);
  // Two sets of 12 coefficients: the plane's placement, then the manipulation axis.
  EXPECT_EQ(size, 24);
  d->GetDOFType(1, type);
  EXPECT_EQ(type, 3);
}

TEST_F(SimAdapterTest, ValuesAreThePlacementsCoefficientsTwice) {
  NUVIASiSiDrivableObject_var d(plane_->GetImpl());
  NUVSiMuDOFValues values;
  plane_->SetPosition(NUVMathAxis(), 0);
  d->GetDOFValues(1, &values);
  ASSERT_EQ(values.GetSize(), 24);
  EXPECT_EQ(values.GetType(), 3);
  // The order of one placement is the three directions, then the origin: nine numbers and three.
  const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int k = 0; k < 24; ++k) {
    double v = -1;
    // Values are counted from 1, the expected array from 0. k % 12 compares the second half with
    // the same twelve numbers: k = 12 reads value 13 and expects identity[0].
    ASSERT_TRUE(values.GetValue(k + 1, v));
    EXPECT_DOUBLE_EQ(v, identity[k % 12]) << k + 1;
  }
  const NUVMathAxis placed(NUVMathPoint(5, 6, 7), NUVMathVector(0, 1, 0), NUVMathVector(-1, 0, 0),
                           NUVMathVector(0, 0, 1));
  plane_->SetPosition(placed, 0);
  d->GetDOFValues(1, &values);
  double o[3];
  // The origin of the first half is in values 10 to 12, after the nine direction coefficients.
  for (int k = 0; k < 3; ++k) values.GetValue(10 + k, o[k]);
  EXPECT_DOUBLE_EQ(o[0], 5);
  EXPECT_DOUBLE_EQ(o[1], 6);
  EXPECT_DOUBLE_EQ(o[2], 7);
  EXPECT_EQ(d->GetDOFValues(1, nullptr), S_OK);
}

TEST_F(SimAdapterTest, SettingValuesMovesThePlaneToTheSecondHalf) {
  NUVIASiSiDrivableObject_var d(plane_->GetImpl());
  NUVSiMuDOFValues values;
  values.SetTypeAndSize(3, 24);
  // The halves disagree on purpose: an origin at (100, 100, 100) would show that the first half
  // had been used.
  const double first[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 100, 100};
  // Directions z, x and y form a right-handed frame (z x x = y), with the origin at (1, 2, 3).
  const double second[12] = {0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 2, 3};
  for (int k = 0; k < 12; ++k) values.SetValue(k + 1, first[k]), values.SetValue(k + 13, second[k]);
  d->SetDOFValues(1, &values);
  // GetPosition hands over a new axis that the caller has to delete.
  std::unique_ptr<NUVMathAxis> p(plane_->GetPosition());
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->GetOrigin().x, 1);
  EXPECT_DOUBLE_EQ(p->GetOrigin().y, 2);
  EXPECT_DOUBLE_EQ(p->GetOrigin().z, 3);
  EXPECT_DOUBLE_EQ(p->GetFirstDirection().z, 1);
  // Too few values or a value that is not a number leave the plane where it is.
  NUVSiMuDOFValues few;
  few.SetTypeAndSize(3, 12);
  d->SetDOFValues(1, &few);
  // Value 22 is the tenth of the second half, the origin's x. One NaN must be enough to reject the
  // whole set, not just that coefficient.
  values.SetValue(22, std::numeric_limits<double>::quiet_NaN());
  d->SetDOFValues(1, &values);
  p.reset(plane_->GetPosition());
  EXPECT_DOUBLE_EQ(p->GetOrigin().x, 1);
}

// Values 13-24 are the manipulation axis of the plane's select-and-move: the compass axis at the
// start of a move, then where the controller of the move stands.
TEST_F(SimAdapterTest, ValuesThirteenToTwentyFourFollowTheManipulationAxis) {
  NUVIASiSiDrivableObject_var d(plane_->GetImpl());
  NUVISelectMove3D_var move(plane_->GetImpl());
  ASSERT_TRUE(d && move);
  const NUVMathAxis placed(NUVMathPoint(5, 6, 7), NUVMathVector(0, 1, 0), NUVMathVector(-1, 0, 0),
                           NUVMathVector(0, 0, 1));
  plane_->SetPosition(placed, 0);
  // Reads the values afresh at each call; first is 1 for the plane's half and 13 for the
  // manipulation axis.
  auto values = [&d](int first) {
    NUVSiMuDOFValues v;
    d->GetDOFValues(1, &v);
    std::vector<double> out(12);
    for (int k = 0; k < 12; ++k) v.GetValue(first + k, out[k]);
    return out;
  };
  auto coefficients = [](const NUVMathAxis& a) {
    std::vector<double> c(12);
    a.GetValues(c.data());
    return c;
  };
  NUVBaseUnknown* nobody = nullptr;
  // No controller is given for this move, so the manipulation axis starts out as the plane's own
  // position.
  ASSERT_EQ(move->BeginMove(&nobody), S_OK);
  EXPECT_EQ(values(13), coefficients(placed)) << "the compass axis is the plane's position";

  // The compass stands away from the plane's origin, so the two halves can be told apart. After
  // the shift by 10 along z, the plane is at (5, 6, 17) and the compass at (50, 0, 10).
  const NUVMathAxis compass(NUVMathPoint(50, 0, 0));
  auto controller = NUVVar<NUVSiMuManipController>::Adopt(new NUVSiMuManipController(compass));
  const NUVMathTransformation up(NUVMathVector(0, 0, 10));
  ASSERT_EQ(controller->Drive(move.get(), {up}), S_OK);
  EXPECT_EQ(values(1), coefficients(up * placed));
  EXPECT_EQ(values(13), coefficients(up * compass)) << "where the controller stands";
  EXPECT_NE(values(13), values(1));

  // Values set during a move place the plane, the manipulation axis and the controller.
  NUVBaseUnknown* by = controller.get();
  ASSERT_EQ(move->BeginMove(&by), S_OK);
  NUVSiMuDOFValues set;
  set.SetTypeAndSize(3, 24);
  const double target[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -4, -5, -6};
  // Only the second half is filled, since that is the one that places the plane. Afterwards both
  // halves must report this target, and the controller must have been placed exactly once more.
  for (int k = 0; k < 12; ++k) set.SetValue(k + 13, target[k]);
  const int before = controller->GetPlacementCount();
  d->SetDOFValues(1, &set);
  EXPECT_EQ(controller->GetPlacementCount(), before + 1);
  EXPECT_TRUE(controller->GetPosition().IsEqual(NUVMathAxis(target)));
  EXPECT_EQ(values(13), std::vector<double>(target, target + 12));
  EXPECT_EQ(values(1), std::vector<double>(target, target + 12));
  ASSERT_EQ(move->EndMove(), S_OK);
}

TEST_F(SimAdapterTest, ConnectingTwiceRegistersOnceAndTheExtensionCleansUpWhenItDies) {
  // These totals cover the whole program, so the test compares with the starting values and does
  // not expect zero.
  const int before = NUVSiMuManipController::GetTotalRegistrations();
  const int liveBefore = NUVSiMuManipCActor::GetLiveCount();
  auto* animation = new NUVSiMuAnimation98();
  auto* play = new NUVSiMuActor("Play");
  auto* recorder = new NUVSiMuStoryBoardRecorder();
  auto* jog = new NUVSiMuJogPanel98();
  {
    // The interface lives only in this block. Its reference is gone before the document is
    // removed, so it cannot keep the extension alive.
    NUVISiMuSimulate_var sim(plane_->GetImpl());
    ASSERT_TRUE(sim);
    sim->ConnectActors(animation, play, recorder, jog);
    sim->ConnectActors(animation, play, recorder, jog);
    auto* impl = dynamic_cast<NUVSiLaSectionPlane_SiMuSimulate*>(sim.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(NUVSiMuManipCActor::GetLiveCount(), liveBefore + 1) << "the C-actor is got once";
    EXPECT_EQ(NUVSiMuManipController::GetRegistrationCount(plane_->GetImpl()), 1)
        << "the plane was registered twice";
    EXPECT_EQ(impl->GetActorCount(), 1);
    // The wiring works, once per message.
    EXPECT_EQ(play->Send("Play"), 1);
    // Two connections with doubled wiring would deliver each message twice, so the counts of 1
    // here and for the jog panel also prove that the second ConnectActors added nothing.
    EXPECT_EQ(impl->GetCActor()->active, 1);
    EXPECT_EQ(impl->GetCActor()->Send("AutoInsert"), 1);
    EXPECT_EQ(jog->inserted, 1);
    animation->Send("AnalysisOKStatus");
    EXPECT_EQ(impl->GetCActor()->analysis, 1);
    NUVListValNUVIASiSiDrivableObject_var drivables;
    sim->GetDrivableObjects(drivables);
    ASSERT_EQ(drivables.Size(), 1);
    auto* held = new NUVSiMuActor("held");
    // Still set when the plane goes, so the extension's end is also tried with a held object.
    sim->SetHeldObject(held);
  }
  // The plane goes without DisconnectActors: nothing may stay registered or obtained.
  NUVDocumentServices::Remove(doc_);
  doc_ = nullptr;
  plane_ = nullptr;
  EXPECT_EQ(NUVSiMuManipController::GetTotalRegistrations(), before);
  EXPECT_EQ(NUVSiMuManipCActor::GetLiveCount(), liveBefore);
  EXPECT_EQ(play->GetWiringCount(), 0) << "a wiring to the ended C-actor is left";
  // The actors outlive the plane on purpose: the wiring count of play can be read only while play
  // still exists.
  animation->Release(), play->Release(), recorder->Release(), jog->Release();
}

TEST_F(SimAdapterTest, DisconnectEndsEverything) {
  const int before = NUVSiMuManipController::GetTotalRegistrations();
  auto* play = new NUVSiMuActor("Play");
  NUVISiMuSimulate_var sim(plane_->GetImpl());
  // Three of the four actors are null, which ConnectActors has to accept; the wiring to play must
  // still be made.
  sim->ConnectActors(nullptr, play, nullptr, nullptr);
  sim->DisconnectActors();
  EXPECT_EQ(NUVSiMuManipController::GetTotalRegistrations(), before);
  EXPECT_EQ(play->GetWiringCount(), 0);
  // Send returns the number of receivers reached, and after the disconnection there are none.
  EXPECT_EQ(play->Send("Play"), 0);
  play->Release();
}

// A track of samples: times and the two origins (plane, manipulation) per sample.
NUVSiMuTrack* NewTrack(const std::vector<double>& times,
                       const std::vector<std::pair<NUVMathPoint, NUVMathPoint>>& origins) {
  std::vector<NUVSiMuTrack::Sample> samples;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // The braces set all 24 values to zero. Only the two origins are filled in below, so the
    // directions of these samples are zero vectors and the tests rest on origins alone.
    NUVSiMuTrack::Sample s{times[i], {}};
    s.values[9] = origins[i].first.x, s.values[10] = origins[i].first.y,
    s.values[11] = origins[i].first.z;
    // Indexes 21 to 23 count from 0 and are values 22 to 24, the origin of the manipulation axis.
    s.values[21] = origins[i].second.x, s.values[22] = origins[i].second.y,
    s.values[23] = origins[i].second.z;
    samples.push_back(s);
  }
  // The caller takes over the new track; the tests here hand it to Adopt.
  return new NUVSiMuTrack(samples, -1.0);
}

struct Counts {
  int points = 0, lines = 0, arcs = 0, guide = 0;
};
// Relies on the layout of the trajectory: child 0 is a bag of guide lines, the rest are points,
// lines and arcs. The guide count is -1 if child 0 is not a bag, which keeps that apart from an
// empty one.
Counts Count(NUV3DBagRep* bag) {
  Counts c;
  auto* guide = dynamic_cast<NUV3DBagRep*>(bag->GetChild(0));
  c.guide = guide ? guide->GetChildCount() : -1;
  for (int i = 1; i < bag->GetChildCount(); ++i) {
    NUVRep* r = bag->GetChild(i);
    // The comparison adds 1 when the cast succeeds and 0 otherwise.
    c.points += dynamic_cast<NUV3DPointRep*>(r) != nullptr;
    c.lines += dynamic_cast<NUV3DLineRep*>(r) != nullptr;
    c.arcs += dynamic_cast<NUV3DArcCircleRep*>(r) != nullptr;
  }
  return c;
}

TEST_F(SimAdapterTest, ATrackThatLeavesThePlaneInPlaceGivesOnlyPoints) {
  NUVISiMuSimulate_var sim(plane_->GetImpl());
  const NUVMathPoint a(1, 2, 3), b(4, 5, 6);
  NUVVar<NUVSiMuTrack> track =
      NUVVar<NUVSiMuTrack>::Adopt(NewTrack({0, 1, 2}, {{a, b}, {a, b}, {a, b}}));
  NUVVar<NUV3DBagRep> rep = NUVVar<NUV3DBagRep>::Adopt(sim->BuildTrajectoryRep(track, nullptr));
  ASSERT_TRUE(rep);
  const Counts c = Count(rep);
  EXPECT_EQ(c.points, 3);
  // A single sum is enough for three zeros; a missing guide bag would make it -1 and fail too.
  EXPECT_EQ(c.lines + c.arcs + c.guide, 0);
  EXPECT_DOUBLE_EQ(track->GetCurrentTime(), 0) << "the current time is set back";
}

TEST_F(SimAdapterTest, ATurnAboutAFixedCentreGivesOneArcPerStep) {
  NUVISiMuSimulate_var sim(plane_->GetImpl());
  const NUVMathPoint centre(0, 0, 0);
  NUVVar<NUVSiMuTrack> track =
      NUVVar<NUVSiMuTrack>::Adopt(NewTrack({0, 1, 2}, {{NUVMathPoint(10, 0, 0), centre},
                                                       {NUVMathPoint(0, 10, 0), centre},
                                                       {NUVMathPoint(-10, 0, 0), centre}}));
  NUVVar<NUV3DBagRep> rep = NUVVar<NUV3DBagRep>::Adopt(sim->BuildTrajectoryRep(track, nullptr));
  const Counts c = Count(rep);
  EXPECT_EQ(c.points, 3);
  // Three samples make two steps, each a quarter turn of radius 10 about the centre: from (10, 0,
  // 0) to (0, 10, 0), then to (-10, 0, 0).
  EXPECT_EQ(c.arcs, 2);
  EXPECT_GT(c.guide, 0) << "no lever arms";
}

// A track whose time does not move on, or turns into NaN.
class StallingTrack : public NUVSiMuTrack {
 public:
  StallingTrack(std::vector<Sample> s, double next)
      : NUVSiMuTrack(std::move(s), -1.0), next_(next) {}
  // Ignores the time it is given and returns the same answer each time, so a loop that trusted it
  // would never reach the last sample.
  double NextTime(double) const override { return next_; }

 private:
  double next_;
};

TEST_F(SimAdapterTest, ATrackThatStallsEndsTheTrajectory) {
  NUVISiMuSimulate_var sim(plane_->GetImpl());
  // Three ways of not moving on: standing still at 0, NaN, and going back to -5. NaN needs its own
  // case because every ordering comparison with it is false, so a test such as next <= current
  // would let it through.
  for (double next : {0.0, std::numeric_limits<double>::quiet_NaN(), -5.0}) {
    SCOPED_TRACE(next);
    std::vector<NUVSiMuTrack::Sample> samples(2);
    samples[0].time = 0, samples[1].time = 10;
    for (auto& s : samples) std::fill(std::begin(s.values), std::end(s.values), 0.0);
    NUVVar<NUVSiMuTrack> track = NUVVar<NUVSiMuTrack>::Adopt(new StallingTrack(samples, next));
    NUVVar<NUV3DBagRep> rep = NUVVar<NUV3DBagRep>::Adopt(sim->BuildTrajectoryRep(track, nullptr));
    ASSERT_TRUE(rep);
    // The start at time 0 is drawn and nothing after it; the sample at time 10 is never reached.
    EXPECT_EQ(Count(rep).points, 1);
  }
}

TEST_F(SimAdapterTest, AMoveAlongTheLeverArmDrawsAPlainStepNotANaNArc) {
  NUVISiMuSimulate_var sim(plane_->GetImpl());
  const NUVMathPoint b(0, 0, 0);
  // The plane origin moves along the line to the fixed centre: no turn, no normal.
  NUVVar<NUVSiMuTrack> track = NUVVar<NUVSiMuTrack>::Adopt(
      NewTrack({0, 1}, {{NUVMathPoint(10, 0, 0), b}, {NUVMathPoint(20, 0, 0), b}}));
  NUVVar<NUV3DBagRep> rep = NUVVar<NUV3DBagRep>::Adopt(sim->BuildTrajectoryRep(track, nullptr));
  const Counts c = Count(rep);
  // Both lever arms, (10, 0, 0) and (20, 0, 0), point the same way, so their cross product is zero
  // and normalising it would give NaN. The step has to become a straight line.
  EXPECT_EQ(c.arcs, 0);
  EXPECT_EQ(c.lines, 1);
}

}  // namespace
