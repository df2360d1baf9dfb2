// The plane's interaction extensions: compass snap, normal view, plane for snapping, selection
// filter, global listener, manipulable, movable, tree path and icon, and the position read-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "IDMPlane.h"
#include "NUVCSO.h"
#include "NUVI3DCompassSnap.h"
#include "NUVICSOFilter.h"
#include "NUVIMmiGlobalListener.h"
#include "NUVIModelEvents.h"
#include "NUVIMovable.h"
#include "NUVINavigateObjectModify.h"
#include "NUVIPlaneForNormalView.h"
#include "NUVISiManipulable.h"
#include "NUVIZEBSnap.h"
#include "NUVNavigNode.h"
#include "NUVPathElement.h"
#include "NUVSiLaPlaneInfoGP.h"
#include "NUVStateCommand.h"
#include "section_fixture.h"

namespace {

using nuv_test::SectionTest;
using V = NUVMathVector;
using P = NUVMathPoint;

// A right-handed frame turned by degrees about the unit axis k (Rodrigues), at origin.
NUVMathAxis Frame(const P& origin, const V& k, double degrees) {
  // Each base direction v becomes v·cos + (k × v)·sin + k(k·v)(1 - cos), which needs k of length
  // one to stay orthonormal. Turning 30 degrees about x takes the normal (0, 0, 1) to (0, -0.5,
  // 0.866).
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  auto turn = [&](const V& v) { return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c)); };
  return NUVMathAxis(origin, turn(V(1, 0, 0)), turn(V(0, 1, 0)), turn(V(0, 0, 1)));
}

class PlaneExtensionsTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    unsetenv("NUV_LOOK_W6");
    plane_ = NewPlane("Extended");
    ASSERT_TRUE(plane_);
    result_ = NewResult(plane_.get());
    ASSERT_TRUE(result_);
    // The tilt and three different coordinates make a mixed-up axis or a default position visible
    // in the comparisons with placed_.
    placed_ = Frame(P(1, 2, 3), V(1, 0, 0), 30);
    ASSERT_EQ(plane_->SetPosition(placed_, 0), S_OK);
  }
  void TearDown() override {
    // The selection is global and one test puts the plane and result into it, so it is emptied
    // before their handles go.
    NUVGetCSO().Empty();
    result_ = nullptr;
    plane_ = nullptr;
    SectionTest::TearDown();
  }
  // One contour record in the result: a closed square of side 10.
  HRESULT StoreSquare() {
    if (FAILED(result_->AllocateContours(1))) return E_FAIL;
    // Five points of three coordinates make 15 values, with the first point repeated at the end to
    // close the square.
    const double square[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
    double* coordinates = new double[15];
    std::copy(square, square + 15, coordinates);
    int* perPolyline = new int[1]{5};
    const HRESULT hr = result_->SetContour(0, 11, nullptr, coordinates, 15, perPolyline, 1, 255, 0,
                                           0, 0, nullptr, 0);
    // Both arrays pass to the result when SetContour succeeds. On failure they are still owned
    // here and have to be deleted.
    if (FAILED(hr)) delete[] coordinates, delete[] perPolyline;
    return hr;
  }

  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
  NUVMathAxis placed_;
};

TEST_F(PlaneExtensionsTest, TheCompassSnapsOntoThisPlaneOnly) {
  NUVI3DCompassSnap_var compass(plane_->GetImpl());
  ASSERT_TRUE(compass);
  NUVISiSectionPlane_var other = NewPlane("Other");
  NUVIProduct_var product = NewProduct("Product", nullptr, P(0, 0, 0), 1);
  NUVPathElement own(plane_->GetImpl()), another(other->GetImpl()), none(product.get());
  // The plane does not have to be the first element: here it sits one level below a product and
  // must still be found.
  NUVPathElement ownUnderProduct(product.get());
  ownUnderProduct.AddChildElement(plane_->GetImpl());
  const struct {
    const char* name;
    NUVPathElement* path;
    bool withAxis;
    HRESULT expected;
  } rows[] = {{"own plane", &own, true, S_OK},
              {"own plane under a product", &ownUnderProduct, true, S_OK},
              {"own plane, no axis to write", &own, false, S_FALSE},
              {"another plane", &another, true, S_FALSE},
              {"no plane in the path", &none, true, S_FALSE},
              {"no path", nullptr, true, S_FALSE}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // (-7, -7, -7) marks an untouched axis. Rows returning S_FALSE must leave it alone, while S_OK
    // rows must overwrite it with the plane's full frame.
    NUVMathAxis axis(P(-7, -7, -7));
    EXPECT_EQ(compass->GetSnapAxis(r.path, 5, r.withAxis ? &axis : nullptr), r.expected);
    EXPECT_TRUE(axis.IsEqual(r.expected == S_OK ? placed_ : NUVMathAxis(P(-7, -7, -7)), 1e-12));
  }
}

TEST_F(PlaneExtensionsTest, NormalViewAndSnappingPlaneGiveThePlanesOriginAndNormal) {
  NUVIPlaneForNormalView_var view(plane_->GetImpl());
  IDMPlane_var idm(plane_->GetImpl());
  ASSERT_TRUE(view && idm);
  double o[3] = {0, 0, 0}, n[3] = {0, 0, 0};
  view->GetOriginAndNormal(o, n);
  EXPECT_TRUE(P(o[0], o[1], o[2]).IsEqual(placed_.GetOrigin(), 1e-12));
  EXPECT_TRUE(V(n[0], n[1], n[2]).IsEqual(placed_.GetThirdDirection(), 1e-12));
  // Fresh zeroed arrays make the second interface prove its own output instead of passing on
  // values left by the first.
  double o2[3] = {0, 0, 0}, n2[3] = {0, 0, 0};
  ASSERT_EQ(idm->GetPlane(o2, n2), S_OK);
  EXPECT_TRUE(P(o2[0], o2[1], o2[2]).IsEqual(placed_.GetOrigin(), 1e-12));
  EXPECT_TRUE(V(n2[0], n2[1], n2[2]).IsEqual(placed_.GetThirdDirection(), 1e-12));
  NUVMathPlane plane;
  view->GetPlane(plane);
  // Points of the plane: the origin and the origin moved along the first two directions.
  for (const P& p : {placed_.GetOrigin(), placed_.GetOrigin() + placed_.GetFirstDirection() * 5.0,
                     placed_.GetOrigin() + placed_.GetSecondDirection() * -3.0})
    EXPECT_NEAR(plane.DistanceTo(p), 0, 1e-9);
  // Two units along the normal must measure 2. The points in the plane alone would not show that
  // the distance has the right scale.
  EXPECT_NEAR(plane.DistanceTo(placed_.GetOrigin() + placed_.GetThirdDirection() * 2.0), 2, 1e-9);
}

TEST_F(PlaneExtensionsTest, TheSelectionFilterOffersExactlyCopyCutAndDelete) {
  NUVICSOFilter_var filter(plane_->GetImpl());
  ASSERT_TRUE(filter);
  const struct {
    const char* name;
    HRESULT expected;
  } rows[] = {{"Copy", S_OK},    {"Cut", S_OK},       {"Delete", S_OK},
              {"copy", E_FAIL},  {"Delete ", E_FAIL}, {"CUT", E_FAIL},
              {"Paste", E_FAIL}, {"", E_FAIL},        {nullptr, E_FAIL}};
  // Names must match exactly: other case, a trailing blank, an empty string and null are all
  // refused.
  for (const auto& r : rows)
    EXPECT_EQ(filter->CommandIsAvailable(r.name), r.expected) << (r.name ? r.name : "(null)");
  NUVGetCSO().AddElement(plane_->GetImpl());
  NUVGetCSO().AddElement(result_->GetImpl());
  NUVListValNUVBaseUnknown_var out;
  // The list already holds the plane before the call. Plain appending of the two selected elements
  // would give three entries, but two are expected, with the plane first. Indexing starts at 1.
  out.Append(NUVBaseUnknown_var(plane_->GetImpl()));
  ASSERT_EQ(filter->AvailableElements("Delete", &NUVGetCSO(), &out), S_OK);
  ASSERT_EQ(out.Size(), 2);
  EXPECT_TRUE(NUVIsSameObject(out[1].get(), plane_->GetImpl()));
  EXPECT_TRUE(NUVIsSameObject(out[2].get(), result_->GetImpl()));
  EXPECT_EQ(filter->AvailableElements("Delete", nullptr, &out), E_FAIL);
}

TEST_F(PlaneExtensionsTest, AProductChangePutsAnUnfrozenPlaneOutOfDate) {
  NUVIMmiGlobalListener_var listener(plane_->GetImpl());
  ASSERT_TRUE(listener);
  int redraws = 0;
  const NUVCallback id = NUVGetModelEventsPublisher()->GetCallbackManager()->AddCallback(
      nullptr, "NUVRedraw",
      [&](NUVCallbackEvent, NUVBaseUnknown* sender, NUVNotification*, NUVSubscriberData,
          NUVCallback) { redraws += NUVIsSameObject(sender, result_->GetImpl()) ? 1 : 0; });
  // Columns are mode, freeze and warning, then mode, pending flag and redraw afterwards. Warning 2
  // on an unfrozen plane turns mode 0 into 2 with a redraw, while mode 1 stays and becomes
  // pending. Modes 2 and 3, a frozen result and warnings 0 and 1 change nothing.
  const struct {
    int mode, freeze, warning;
    int modeAfter, pendingAfter, redrawn;
  } rows[] = {{1, 0, 2, 1, 1, 0}, {0, 0, 2, 2, 0, 1}, {0, 1, 2, 0, 0, 0}, {1, 1, 2, 1, 0, 0},
              {2, 0, 2, 2, 0, 0}, {3, 0, 2, 3, 0, 0}, {0, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << r.mode << " freeze " << r.freeze << " warning " << r.warning);
    plane_->SetUpdateMode(r.mode);
    plane_->SetUpdatePending(0);
    ASSERT_EQ(result_->SetFreezeMode(r.freeze), S_OK);
    // Reset after the setters above, so redraws they may cause are not credited to the event.
    redraws = 0;
    auto warning = NUVVar<NUVMmrWarning>::Adopt(new NUVMmrWarning(r.warning));
    EXPECT_EQ(listener->OnGlobalEvent(warning.get()), S_OK);
    EXPECT_EQ(plane_->GetUpdateMode(), r.modeAfter);
    EXPECT_EQ(plane_->GetUpdatePending(), r.pendingAfter);
    // Reduced to yes or no, so the table does not fix how many redraws one warning causes.
    EXPECT_EQ(redraws > 0 ? 1 : 0, r.redrawn);
  }
  EXPECT_EQ(listener->OnGlobalEvent(nullptr), S_OK);
  NUVGetModelEventsPublisher()->GetCallbackManager()->RemoveCallback(id);

  // The host warns the document's listeners when one of its products changed.
  plane_->SetUpdateMode(0);
  ASSERT_EQ(result_->SetFreezeMode(0), S_OK);
  // At least one listener must be reached; others in the document may raise the count.
  EXPECT_GE(NUVMmiSendGlobalEvent(doc_, 2), 1);
  EXPECT_EQ(plane_->GetUpdateMode(), 2);
  // A product of the document moved by the user is such a change.
  plane_->SetUpdateMode(0);
  NUVIProduct_var part = NewPartProduct("Moved", P(0, 0, 0), 5);
  NUVIMovable_var moved(part.get());
  ASSERT_TRUE(moved);
  // No event is sent by hand here. Moving the product has to raise the warning by itself and take
  // the plane from mode 0 to 2.
  ASSERT_EQ(moved->SetPosition(NUVMathTransformation(V(0, 0, 3))), S_OK);
  EXPECT_EQ(plane_->GetUpdateMode(), 2) << "the plane did not hear that a product moved";
}

TEST_F(PlaneExtensionsTest, TheManipulableAnswersForThePlane) {
  NUVISiManipulable_var m(plane_->GetImpl());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->IsManipulable(), 1);
  EXPECT_FALSE(m->GetGeoVisu(1));
  EXPECT_TRUE(m->GetGeoVisu(0));
  NUVMathAxis out;
  // The position comes back both as the return value and through out, so both are checked.
  EXPECT_TRUE(m->GetPosition(out).IsEqual(placed_, 1e-12));
  EXPECT_TRUE(out.IsEqual(placed_, 1e-12));
  // Created just before the move, so the single NUVModifyMatrix counted below belongs to
  // SetPosition.
  nuv_test::EventRecorder events;
  const NUVMathAxis there = Frame(P(9, 8, 7), V(0, 0, 1), 90);
  EXPECT_EQ(m->SetPosition(there), S_OK);
  EXPECT_EQ(events.Count("NUVModifyMatrix", plane_->GetImpl()), 1) << "set with notification";
  EXPECT_TRUE(m->GetPosition(out).IsEqual(there, 1e-12));
  NUVRep* rep = plane_->GetRep();
  ASSERT_NE(rep, nullptr);
  // A negative radius cannot be a valid answer, so it shows whether the call wrote anything.
  double centre[3] = {0, 0, 0}, radius = -1;
  m->GetBoundingSphere(centre, radius);
  EXPECT_FLOAT_EQ(float(radius), rep->GetBoundingElement().GetRadius());
  EXPECT_FLOAT_EQ(float(centre[0]), rep->GetBoundingElement().GetCenter().x);
}

// Positions seen from another object compose for column vectors: the plane's own placement
// first, then the way back into the other's frame.
TEST_F(PlaneExtensionsTest, TheMovablePlacesThePlaneAndSeesItFromOthers) {
  NUVIMovable_var movable(plane_->GetImpl());
  ASSERT_TRUE(movable);
  NUVMathTransformation t;
  ASSERT_EQ(movable->GetPosition(t), S_OK);
  // The transformation is checked by what it does: applied to the default axis it must give the
  // plane's frame.
  EXPECT_TRUE((t * NUVMathAxis()).IsEqual(placed_, 1e-12));

  NUVISiSectionPlane_var other = NewPlane("Other");
  const NUVMathAxis base = Frame(P(-4, 5, 6), V(0, 0, 1), 90);
  ASSERT_EQ(other->SetPosition(base, 0), S_OK);
  NUVMathTransformation seen;
  const NUVMathTransformation r =
      movable->GetPositionRelativeTo(seen, NUVIMovable_var(other->GetImpl()).get());
  EXPECT_TRUE(r.IsEqual(seen));
  // The plane's frame in the other's: coordinates along the other's directions.
  const NUVMathAxis in = seen * NUVMathAxis();
  // Projects a vector onto the other plane's directions. The origins differ by (5, -3, -3) and
  // base is turned 90 degrees about z, so the plane's origin must appear at (-3, -5, -3).
  auto local = [&base](const V& v) {
    return V(v.Dot(base.GetFirstDirection()), v.Dot(base.GetSecondDirection()),
             v.Dot(base.GetThirdDirection()));
  };
  EXPECT_TRUE(V(in.GetOrigin().x, in.GetOrigin().y, in.GetOrigin().z)
                  .IsEqual(local(placed_.GetOrigin() - base.GetOrigin()), 1e-9));
  EXPECT_TRUE(in.GetFirstDirection().IsEqual(local(placed_.GetFirstDirection()), 1e-9));
  EXPECT_TRUE(in.GetThirdDirection().IsEqual(local(placed_.GetThirdDirection()), 1e-9));
  // With no other object the relative position is the plane's own, whereas setting a relative
  // position without one fails further down.
  movable->GetPositionRelativeTo(seen, nullptr);
  EXPECT_TRUE(seen.IsEqual(t, 1e-12));

  // A plane recomputed only on request keeps the record it holds.
  ASSERT_EQ(plane_->SetDynamicUpdate(0), S_OK);
  ASSERT_EQ(result_->SetFreezeMode(0), S_OK);
  // Puts one contour in place, so the move below has a record to turn into an interference.
  ASSERT_EQ(StoreSquare(), S_OK);
  EXPECT_EQ(movable->SetPosition(NUVMathTransformation()), S_OK);
  std::unique_ptr<NUVMathAxis> now(plane_->GetPosition());
  EXPECT_TRUE(now->IsEqual(NUVMathAxis())) << "the identity puts the plane on the default axis";
  EXPECT_EQ(result_->GetNbContours(), 0) << "the records are kept as interferences";
  EXPECT_EQ(result_->GetNbInterferences(), 1);
  EXPECT_EQ(movable->SetPositionRelativeTo(NUVMathTransformation(), nullptr), E_FAIL);
  EXPECT_EQ(movable->GetAbsolutePosition(t), E_FAIL);
}

TEST_F(PlaneExtensionsTest, TheTreeIconTellsWhetherThePlaneIsOutOfDate) {
  auto instance = NUVVar<NUVNavigInstance>::Adopt(new NUVNavigInstance(plane_->GetImpl()));
  auto node = NUVVar<NUVGraphNode>::Adopt(new NUVGraphNode(instance.get()));
  const struct {
    int mode;
    const char* icon;
  } rows[] = {{0, "I_SectionPlane"},
              {1, "I_SectionPlane"},
              {2, "I_SectionPlaneNotUpToDate"},
              {3, "I_SectionPlane"}};
  for (const auto& r : rows) {
    plane_->SetUpdateMode(r.mode);
    // A name no row expects, so each Refresh has to write the icon again, including where the
    // right one equals the row before.
    node->SetIconName("stale");
    node->Refresh();
    EXPECT_EQ(node->GetIconName(), NUVString(r.icon)) << "mode " << r.mode;
  }
  NUVINavigModify_var modify(plane_->GetImpl());
  EXPECT_FALSE(modify) << "the icon extension is the node's, not the plane's";

  NUVINavigateObjectModify_var navigate(plane_->GetImpl());
  ASSERT_TRUE(navigate);
  // Starts at 9 so that the 0 checked below must have been written by the call. The returned path
  // belongs to the caller, hence the unique_ptr.
  unsigned char flag = 9;
  std::unique_ptr<NUVPathElement> path(navigate->GetPathElement(flag));
  EXPECT_EQ(flag, 0);
  ASSERT_NE(path, nullptr);
}

// x and y are truncated towards zero and held to an int's range.
TEST_F(PlaneExtensionsTest, TheReadOutShowsTheSnappedPointWithinAnIntsRange) {
  NUVIZEBSnap_var snap(plane_->GetImpl());
  ASSERT_TRUE(snap);
  auto info = NUVVar<NUVSiLaPlaneInfoGP>::Adopt(new NUVSiLaPlaneInfoGP({}, snap));
  // Before the first snap there is no point to show, and the text is empty rather than zeros.
  EXPECT_EQ(info->CurrentText(), "");
  int snapped = 0;
  // Both values lie far outside an int, so x stops at 2147483647 and y at -2147483648, while z is
  // printed as a decimal number.
  snap->Snap(NUVMathAxis(P(1e12, -1e12, 4.5)), snapped);
  ASSERT_EQ(snapped, 1);
  EXPECT_EQ(info->CurrentText(), "X=2147483647 Y=-2147483648 Z=4.500000");
  // The same info object is read again after a second snap, so its text must follow the latest
  // point and not keep the first.
  snap->Snap(NUVMathAxis(P(-19.5, 30.2, -1)), snapped);
  EXPECT_EQ(info->CurrentText(), "X=-20 Y=30 Z=-1.000000");
}

}  // namespace
