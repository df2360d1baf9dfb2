// Drags of the host's 3D manipulators: constrained increments, begin/move/end notifications,
// held representations, and callbacks that end themselves or the manipulator while dispatched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUV3DManipulator.h"
#include "NUV3DSimpleReps.h"

namespace {

// The two vectors can differ in length: kinds grows on every notification heard, increments only
// on those that are a NUVManipulate.
struct Recorder {
  std::vector<std::string> kinds;
  std::vector<NUVMathVector> increments;
};

// Subscribes by the notification's class name. The callback keeps a reference to r, so r must be
// alive whenever m dispatches.
NUVCallback Record(NUV3DManipulator* m, NUVNotification* kind, Recorder& r) {
  return m->GetCallbackManager()->AddCallback(
      nullptr, kind->IsA(),
      [&r](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification* n, NUVSubscriberData, NUVCallback) {
        r.kinds.push_back(n->IsA());
        if (auto* mn = dynamic_cast<NUVManipulate*>(n))
          r.increments.push_back(mn->GetTransformation().GetVector());
      });
}

TEST(ManipulatorDrag, IncrementsAreConstrainedByTheStyles) {
  struct {
    int s1, s2;
    NUVMathVector delta, kept;
  } rows[] = {{1, 0, NUVMathVector(3, 4, 5), NUVMathVector(0, 0, 5)},
              {2, 0, NUVMathVector(3, 4, 5), NUVMathVector(3, 4, 0)},
              {1, 2, NUVMathVector(3, 4, 5), NUVMathVector(3, 4, 5)}};
  // Style 1 keeps the part of the increment along the direction, style 2 the part in the plane,
  // and the two together keep it whole: (3, 4, 5) becomes (0, 0, 5), (3, 4, 0) or stays as it is.
  for (auto& row : rows) {
    auto m = NUVVar<NUV3DManipulator>::Adopt(
        new NUV3DManipulator(nullptr, "m", nullptr, row.s1, row.s2));
    // The length of 2 is deliberate input: the kept z must still be 5, so the direction has to be
    // normalised before projecting.
    m->SetTranslationDirection(NUVMathVector(0, 0, 2));
    m->SetTranslationPlane(NUVMathPlane(NUVMathPoint(0, 0, 0), NUVMathVector(0, 0, 1)));
    Recorder r;
    for (NUVNotification* k : {static_cast<NUVNotification*>(m->GetRURBeginManipulate()),
                               static_cast<NUVNotification*>(m->GetRURManipulate()),
                               static_cast<NUVNotification*>(m->GetRUREndManipulate())})
      Record(m.get(), k, r);
    // This refused drag must send nothing either, or the count of four below (begin, two moves,
    // end) would be off.
    EXPECT_EQ(m->DragBy(row.delta), S_FALSE);  // not pressed
    ASSERT_EQ(m->BeginDrag(NUVMathPoint(1, 1, 1)), S_OK);
    ASSERT_EQ(m->DragBy(row.delta), S_OK);
    ASSERT_EQ(m->DragBy(row.delta), S_OK);
    ASSERT_EQ(m->EndDrag(), S_OK);
    ASSERT_EQ(r.kinds.size(), 4u);
    EXPECT_EQ(r.kinds.front(), "NUVBeginManipulate");
    EXPECT_EQ(r.kinds.back(), "NUVEndManipulate");
    ASSERT_EQ(r.increments.size(), 2u);
    for (const NUVMathVector& v : r.increments) EXPECT_TRUE(v.IsEqual(row.kept, 1e-12));
    // Increments add up from the default origin, so the first row ends at (0, 0, 10) after two
    // drags.
    EXPECT_TRUE(m->GetPosition().GetOrigin().IsEqual(NUVMathPoint(row.kept * 2.0), 1e-12));
  }
}

TEST(ManipulatorDrag, RotationTurnsThePositionAboutTheLine) {
  auto m = NUVVar<NUV3DManipulator>::Adopt(new NUV3DManipulator(nullptr, "r", nullptr, 4, 0));
  m->SetPosition(NUVMathAxis(NUVMathPoint(2, 0, 0)));
  m->SetRotationLine(NUVMathLine(NUVMathPoint(0, 0, 0), NUVMathVector(0, 0, 1)));
  m->BeginDrag(NUVMathPoint(0, 0, 0));
  // A quarter turn about z carries (2, 0, 0) to (0, 2, 0) and the first direction from x to y; the
  // angle is in degrees.
  ASSERT_EQ(m->RotateBy(90), S_OK);
  const NUVMathAxis& a = m->GetPosition();
  EXPECT_TRUE(a.GetOrigin().IsEqual(NUVMathPoint(0, 2, 0), 1e-12));
  EXPECT_TRUE(a.GetFirstDirection().IsEqual(NUVMathVector(0, 1, 0), 1e-12));
  EXPECT_TRUE(a.IsOrthonormal(1e-12));
  EXPECT_EQ(m->DragBy(NUVMathVector(1, 0, 0)), S_FALSE);  // no translation style
}

TEST(ManipulatorDrag, CallbacksMayEndThemselvesAndTheManipulator) {
  auto* m = new NUV3DManipulator(nullptr, "d", nullptr, 1, 2);
  // Keeps the object allocated after Destroy runs in the second callback, so the calls on m at the
  // end still have something to reach.
  NUVVar<NUV3DManipulator> hold(m);
  int first = 0, second = 0;
  NUVCallback self = 0;
  // The lambda captures self by reference because the identifier is known only once AddCallback
  // returns; it is read later, during dispatch.
  self = m->GetCallbackManager()->AddCallback(
      nullptr, m->GetRURManipulate()->IsA(),
      [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData, NUVCallback) {
        ++first;
        m->GetCallbackManager()->RemoveCallback(self);
      });
  m->GetCallbackManager()->AddCallback(
      nullptr, m->GetRURManipulate()->IsA(),
      [&](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData, NUVCallback) {
        // Destroy comes on the second move, while the manipulator is still dispatching that very
        // notification.
        if (++second == 2) m->Destroy();
      });
  auto rep =
      NUVVar<NUV3DLineRep>::Adopt(new NUV3DLineRep(NUVMathPointf(0, 0, 0), NUVMathPointf(1, 0, 0)));
  m->AddRepToManipulate(rep.get());
  // Adding the same rep again leaves a single entry.
  m->AddRepToManipulate(rep.get());
  EXPECT_EQ(m->GetRepsToManipulate().size(), 1u);
  m->BeginDrag(NUVMathPoint(0, 0, 0));
  m->DragBy(NUVMathVector(1, 0, 0));
  m->DragBy(NUVMathVector(1, 0, 0));
  // The first callback removed itself during the first drag, which must not make the second one
  // miss either drag.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_TRUE(m->GetRepsToManipulate().empty());
  // After Destroy the manipulator has let go of its reps and answers further drags with S_FALSE.
  EXPECT_EQ(m->DragBy(NUVMathVector(1, 0, 0)), S_FALSE);
  EXPECT_EQ(m->EndDrag(), S_FALSE);
}

}  // namespace
