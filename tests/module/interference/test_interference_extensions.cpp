// The extensions of interferences (information, list, move), and interferences made for the
// host's clash and distance results.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "NUVCheckContact.h"
#include "NUVClashServices.h"
#include "NUVIMovable.h"
#include "NUVISiInfos.h"
#include "NUVISiList.h"
#include "NUVISiSubInterferenceFactory.h"
#include "NUVRep.h"
#include "clash_shapes.h"
#include "interference_fixture.h"

namespace nuv_itest {
namespace {

using InterferenceExtensions = InterferenceTest;

// Makes an interference that has two products and no geometry: zero contours and null for the
// optional arrays. Either product may be null.
NUVISpecObject_var BetweenProducts(NUVISiInterferenceFactory* factory, NUVIProduct* p1,
                                   NUVIProduct* p2) {
  // The array of values per point is passed as a real address even though the contour count is 0.
  int zero = 0;
  return factory->CreateInterferenceFromProducts(
      "", 1, NUVBaseUnknown_var(p1), NUVBaseUnknown_var(p2), 0, &zero, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
}

// The name is built from the products, not from the empty name given to the factory. A missing
// product also drops the " / " separator, yet the object list keeps two places so that position
// still tells first from second.
TEST_F(InterferenceExtensions, NameAndObjectsAreTheTwoProducts) {
  NUVIProduct_var root = NewProduct("Root");
  NUVIProduct_var wheel = NewProduct("Wheel", root), axle = NewProduct("Axle", root);
  struct Case {
    NUVIProduct* p1;
    NUVIProduct* p2;
    const char* name;
  };
  for (const Case& c : {Case{wheel, axle, "Wheel / Axle"}, Case{wheel, nullptr, "Wheel"},
                        Case{nullptr, axle, "Axle"}, Case{nullptr, nullptr, ""}}) {
    SCOPED_TRACE(c.name);
    NUVISpecObject_var f = BetweenProducts(Factory(), c.p1, c.p2);
    ASSERT_TRUE(f);
    NUVISiInfos_var infos(f.get());
    ASSERT_TRUE(infos);
    // Starts with text in it, so the case with no products proves that GetName clears the string
    // instead of leaving it alone.
    NUVUnicodeString name("stale");
    infos->GetName(name);
    EXPECT_EQ(name, NUVUnicodeString(c.name));
    EXPECT_EQ(infos->Edit(nullptr), S_OK);
    EXPECT_EQ(infos->GetParents(), nullptr);
    EXPECT_EQ(infos->GetChildren(), nullptr);
    NUVISiList_var list(f.get());
    ASSERT_TRUE(list);
    NUVListValNUVBaseUnknown_var objects;
    list->GetListOfObjects(objects);
    // Must hold before the lines below index the list, which counts from 1.
    ASSERT_EQ(objects.Size(), 2);
    // With a missing product both sides are null, and the comparison has to count that as the same
    // object.
    EXPECT_TRUE(NUVIsSameObject(objects[1].get(), c.p1));
    EXPECT_TRUE(NUVIsSameObject(objects[2].get(), c.p2));
  }
}

// Position queries succeed and answer identity, setters fail, and the absolute position is refused
// altogether.
TEST_F(InterferenceExtensions, AnInterferenceDoesNotMove) {
  NUVISpecObject_var f = MakeSection(1, {0, 0, 0}, {1}, 1);
  NUVIMovable_var m(f.get());
  ASSERT_TRUE(m);
  // Begins as a real translation; an identity afterwards can only come from the call having
  // overwritten it. The same goes for u below.
  NUVMathTransformation t(NUVMathVector(1, 2, 3));
  EXPECT_EQ(m->GetPosition(t), S_OK);
  EXPECT_TRUE(t.IsIdentity());
  NUVMathTransformation u(NUVMathVector(4, 5, 6));
  EXPECT_TRUE(m->GetPositionRelativeTo(u, m).IsIdentity());
  EXPECT_TRUE(u.IsIdentity());
  EXPECT_EQ(m->SetPosition(NUVMathTransformation(NUVMathVector(1, 0, 0))), E_FAIL);
  // Even a move by identity is refused, so the failure does not depend on the transformation
  // passed in.
  EXPECT_EQ(m->SetPositionRelativeTo(NUVMathTransformation(), nullptr), E_FAIL);
  NUVMathTransformation a;
  EXPECT_EQ(m->GetAbsolutePosition(a), E_FAIL);
}

// Result objects answer the factory interface. The computation that owns a result does not, and
// neither does an interference, which answers the factory for sub-interferences instead.
TEST_F(InterferenceExtensions, WhoAnswersTheFactories) {
  // Empty groups are enough, because the computations are only created here and never run.
  NUVListValNUVBaseUnknown_var none;
  NUVISpecObject_var clash =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kClash, none, none);
  NUVISpecObject_var distance =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kDistance, none, none);
  EXPECT_TRUE(NUVISiInterferenceFactory_var(result_.get()));
  EXPECT_TRUE(NUVISiInterferenceFactory_var(NUVClashServices::GetResult(clash).get()));
  EXPECT_TRUE(NUVISiInterferenceFactory_var(NUVClashServices::GetResult(distance).get()));
  EXPECT_FALSE(NUVISiInterferenceFactory_var(clash.get()));
  NUVISpecObject_var f = MakeSection(1, {0, 0, 0}, {1}, 1);
  EXPECT_FALSE(NUVISiInterferenceFactory_var(f.get()));
  EXPECT_TRUE(NUVISiSubInterferenceFactory_var(f.get()));
}

// Goes from shapes to a clash run, turns the contact found into an interference, splits that into
// its loops, and then does the same for a distance result with one of the same products.
TEST_F(InterferenceExtensions, ClashResultsMakeInterferencesWithContactLoops) {
  // The sub-interference switches are set before any product or computation exists, so everything
  // made below sees them.
  setenv("ORV_KORM_SUBINTERF", "TRUE", 1);
  WriteSettings("Clash", "ModeOfSubInterf = 1\n");
  NUVIProduct_var root = NewProduct("Root");
  NUVIProduct_var plate = NewProduct("Plate", root), ring = NewProduct("Ring", root);
  // The plate's top face is at z = 0 and the ring runs from z = -5 to 20, so the ring sinks 5 into
  // it. Its inner radius 30 and outer radius 50 each cut that face in a closed loop.
  NUVRep* plateRep = NUVClashServices::MakeMeshRep(clash_shapes::Box(-100, -100, -10, 100, 100, 0));
  NUVRep* ringRep = NUVClashServices::MakeMeshRep(clash_shapes::Ring(0, 0, 30, 50, -5, 20, 32));
  NUVProductServices::SetShape(plate.get(), plateRep);
  NUVProductServices::SetShape(ring.get(), ringRep);
  // The product has the shape by now, so the test gives up the reference it got from MakeMeshRep.
  plateRep->Release();
  ringRep->Release();
  NUVListValNUVBaseUnknown_var g1, g2;
  g1.Append(NUVBaseUnknown_var(plate.get()));
  g2.Append(NUVBaseUnknown_var(ring.get()));

  NUVISpecObject_var clash =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kClash, g1, g2);
  ASSERT_TRUE(clash);
  const std::vector<NUVClashPairResult> pairs = NUVClashServices::Run(clash);
  // One product in each group leaves a single pair to report. The assertion also guards the
  // pairs[0] accesses below.
  ASSERT_EQ(pairs.size(), 1u);
  NUVISpecObject_var result = NUVClashServices::GetResult(clash);
  NUVISiITFClashResult_var clashResult(result.get());
  ASSERT_TRUE(clashResult);
  // Copied because pairs is const while the factory takes plain double pointers. The vector must
  // neither grow nor go away while coords points into it.
  std::vector<double> points = pairs[0].contactSegments;
  const int pointCount = int(points.size() / 3);
  double* coords[1] = {points.data()};
  // One contour entry with 3 values per point. Its length is given twice in different units: 64
  // points, for example, would make counts 192 and set 64.
  int values[1] = {3}, counts[1] = {int(points.size())}, set[1] = {pointCount}, m[1] = {-1};
  int* ppp[1] = {set};
  NUVISiInterferenceFactory_var factory(result.get());
  NUVISpecObject_var f = factory->CreateInterferenceFromProducts(
      "Clash 1", 1, pairs[0].product1, pairs[0].product2, 1, values, coords, counts, ppp, m,
      nullptr, nullptr, nullptr, 255, 0, 0, nullptr);
  ASSERT_TRUE(f);
  ASSERT_EQ(clashResult->AddInterference(f.get()), S_OK);
  NUVISiInterference_var i(f.get());
  // Points at the same number of points that the factory received through ppp.
  int* countsOfEntry[1] = {&set[0]};
  // Takes the same contact points again, this time to divide them into separate loops. The
  // interference was added to the clash result first.
  ASSERT_EQ(i->InitFromSurfaces(1, 1, nullptr, nullptr, values, coords, countsOfEntry, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, 8),
            S_OK);
  EXPECT_EQ(i->GetNbSubInterferences(), 2) << "the ring's two circles";
  NUVListValNUVISpecObject_var listed;
  clashResult->GetInterferences(listed, 1);
  ASSERT_EQ(listed.Size(), 1);
  NUVISiInfos_var infos(f.get());
  NUVUnicodeString name;
  infos->GetName(name);
  // The "Clash 1" passed to the factory does not show up here; GetName answers from the two
  // products.
  EXPECT_EQ(name, NUVUnicodeString("Plate / Ring"));
  EXPECT_EQ(clashResult->GetAnnotationSize(), 3);

  // The distance between the ring and a box beside it, made into an interference.
  NUVIProduct_var block = NewProduct("Block", root);
  // The block starts at x = 60, straddles the x axis and lies within the ring's height, so the
  // nearest gap runs along that axis.
  NUVRep* blockRep = NUVClashServices::MakeMeshRep(clash_shapes::Box(60, -5, 0, 70, 5, 10));
  NUVProductServices::SetShape(block.get(), blockRep);
  blockRep->Release();
  NUVListValNUVBaseUnknown_var g3;
  g3.Append(NUVBaseUnknown_var(block.get()));
  NUVISpecObject_var dist =
      NUVClashServices::CreateComputation(doc_, NUVClashServices::kDistance, g2, g3);
  const std::vector<NUVClashPairResult> closest = NUVClashServices::Run(dist);
  ASSERT_EQ(closest.size(), 1u);
  EXPECT_NEAR(closest[0].distance[0], 10.0, 1e-9);  // outer radius 50 to x = 60
  // A modifiable copy of the seven distance values, for the same reason as the contact points
  // above. The distance itself comes first.
  double d[7];
  std::copy(closest[0].distance, closest[0].distance + 7, d);
  int zero = 0;
  NUVISpecObject_var dresult = NUVClashServices::GetResult(dist);
  // No contours this time: the seven values in d carry the whole result, and the kind passed is 2
  // where the clash used 1.
  NUVISpecObject_var di =
      NUVISiInterferenceFactory_var(dresult.get())
          ->CreateInterferenceFromProducts("", 2, closest[0].product1, closest[0].product2, 0,
                                           &zero, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, d, 0, 0, 255, nullptr);
  ASSERT_TRUE(di);
  NUVISiDistanceResult_var dr(dresult.get());
  ASSERT_EQ(dr->SetOut(di.get()), S_OK);
  // GetDistance on the result gives back the computation it belongs to, not a number.
  EXPECT_TRUE(NUVIsSameObject(dr->GetDistance().get(), dist.get()));
  // Reads the distance through the stored output instead of di, which shows that SetOut kept a
  // usable interference. The returned array is the caller's to free.
  std::unique_ptr<double[]> shown(NUVISiInterference_var(dr->GetOut().get())->GetDistance());
  ASSERT_NE(shown, nullptr);
  EXPECT_NEAR(shown[0], 10.0, 1e-9);
}

}  // namespace
}  // namespace nuv_itest
