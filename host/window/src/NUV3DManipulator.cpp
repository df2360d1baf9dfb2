/*
 * Delivers pointer actions and drags as notifications to the callbacks set on a manipulator,
 * reusing one object for most kinds of action. The pointer methods record a hit point and dispatch
 * at once. A drag has to be opened by BeginDrag; DragBy and RotateBy then filter the motion by
 * style, update position_ and send the increment, until EndDrag closes it. While a callback runs,
 * it can ask SendCommandSpecificObject for the recorded point and normal. The dispatching methods
 * hold a reference on the manipulator, as a callback may drop the last outside one.
 */
#include "NUV3DManipulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "NUV4x4Matrix.h"
#include "NUVRep.h"
#include "NUVSceneTraversal.h"
#include "NUVViewer.h"

NUVImplementHostClass(NUVViewerEvent, NUVNotification);
NUVImplementHostClass(NUVVueNotification, NUVNotification);
NUVImplementHostClass(NUVMove, NUVVueNotification);
NUVImplementHostClass(NUVActivate, NUVVueNotification);
NUVImplementHostClass(NUVEndPreactivate, NUVVueNotification);
NUVImplementHostClass(NUVSelector, NUVManipulator);
NUVImplementHostClass(NUVEdit, NUVNotification);
NUVImplementHostClass(NUVPreactivate, NUVVueNotification);
NUVImplementHostClass(NUVBeginManipulate, NUVNotification);
NUVImplementHostClass(NUVManipulate, NUVNotification);
NUVImplementHostClass(NUVEndManipulate, NUVNotification);
NUVImplementHostClass(NUVGraphicElementIntersection, NUVBaseUnknown);
NUVImplementHostClass(NUVManipulator, NUVCommand);
NUVImplementHostClass(NUV3DManipulator, NUVManipulator);

// These notifications live as long as the manipulator, and their addresses identify them:
// SendPointerEvent and SendCommandSpecificObject compare pointers, not classes. The context
// notifications are left to the derived class, hence the null tests in the destructor.
NUVManipulator::NUVManipulator(NUVCommand* father, const NUVString& name)
    : NUVCommand(name, father),
      preactivate_(new NUVPreactivate()),
      begin_(new NUVBeginManipulate()),
      manipulate_(new NUVManipulate()),
      end_(new NUVEndManipulate()),
      endPreactivate_(new NUVEndPreactivate()),
      move_(new NUVMove()),
      activate_(new NUVActivate()),
      edit_(new NUVEdit()) {}

NUVManipulator::~NUVManipulator() {
  for (NUVRep* r : reps_) r->Release();
  preactivate_->Release();
  begin_->Release();
  manipulate_->Release();
  end_->Release();
  endPreactivate_->Release();
  move_->Release();
  activate_->Release();
  edit_->Release();
  if (context_) context_->Release();
  if (endContext_) endContext_->Release();
}

// Each listed representation holds exactly one reference, given back by RemoveRepToManipulate,
// Destroy or the destructor. Refusing duplicates keeps that count right.
void NUVManipulator::AddRepToManipulate(NUVRep* rep) {
  if (!rep || destroyed_ || IsManipulating(rep)) return;
  rep->AddRef();
  reps_.push_back(rep);
}

void NUVManipulator::RemoveRepToManipulate(NUVRep* rep) {
  auto it = std::find(reps_.begin(), reps_.end(), rep);
  if (it == reps_.end()) return;
  reps_.erase(it);
  rep->Release();
}

bool NUVManipulator::IsManipulating(const NUVRep* rep) const {
  return rep && std::find(reps_.begin(), reps_.end(), rep) != reps_.end();
}

// The flag goes up first, so a second call does nothing and AddRepToManipulate refuses new
// entries. The list is emptied before the releases, so code run by a Release never meets a
// half-released list.
void NUVManipulator::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  std::vector<NUVRep*> held;
  held.swap(reps_);
  for (NUVRep* r : held) r->Release();
  RequestDelayedDestruction();
}

NUVVueNotification::NUVVueNotification() = default;

NUVVueNotification::~NUVVueNotification() {
  ClearPointerEvent();
}

// The path is copied, so the caller keeps its own. Clearing first releases the event of an earlier
// action before event_ is overwritten.
void NUVVueNotification::SetPointerEvent(const NUVPickPath* path, NUVViewer* viewer,
                                         int modifiers) {
  ClearPointerEvent();
  if (path) path_ = std::make_unique<NUVPickPath>(*path);
  event_ = new NUVViewerEvent(viewer, modifiers);
}

void NUVVueNotification::ClearPointerEvent() {
  path_.reset();
  if (event_) event_->Release();
  event_ = nullptr;
}

HRESULT NUVManipulator::SendPointerEvent(NUVVueNotification* notification, const NUVPickPath* path,
                                         NUVViewer* viewer, int modifiers) {
  // Another manipulator's notification is refused even when its class matches, because the test is
  // on the address.
  if (notification != move_ && notification != activate_ && notification != preactivate_ &&
      notification != endPreactivate_)
    return E_INVALIDARG;
  if (destroyed_) return E_FAIL;
  NUVVar<NUVManipulator> self(this);
  NUVVar<NUVVueNotification> keep(notification);
  notification->SetPointerEvent(path, viewer, modifiers);
  {
    // The braces end the event scope before ClearPointerEvent, so the path and event are still set
    // while the scope closes.
    NUVEventScope event;
    GetCallbackManager()->DispatchCallbacks(notification->IsA(), notification);
  }
  // The pick's representations are not kept past the action.
  notification->ClearPointerEvent();
  return S_OK;
}

void NUVManipulator::Send(NUVNotification* notification) {
  NUVVar<NUVManipulator> self(this);
  NUVVar<NUVNotification> keep(notification);
  NUVEventScope event;
  GetCallbackManager()->DispatchCallbacks(notification->IsA(), notification);
}

// Both context notifications start with a null menu, so EndContext can read context_ even when
// OpenContext was never called.
NUV3DManipulator::NUV3DManipulator(NUVCommand* father, const NUVString& name, NUVRep* rep,
                                   int style1, int style2)
    : NUVManipulator(father, name), rep_(rep), styles_{style1, style2} {
  if (rep_) rep_->AddRef();
  context_ = new NUVContext(nullptr);
  endContext_ = new NUVEndContext(nullptr);
}

NUV3DManipulator::~NUV3DManipulator() {
  if (rep_) rep_->Release();
}

NUVRep* NUV3DManipulator::GetRep() const {
  return rep_;
}

// The point is stored before the dispatch because callbacks read it back through
// SendCommandSpecificObject.
void NUV3DManipulator::PointerMove(const NUVMathPoint& point) {
  hasPoint_ = true, point_ = point;
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  GetCallbackManager()->DispatchCallbacks(move_->IsA(), move_);
}

void NUV3DManipulator::PointerClick(const NUVMathPoint& point) {
  hasPoint_ = true, point_ = point;
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  GetCallbackManager()->DispatchCallbacks(activate_->IsA(), activate_);
}

void NUV3DManipulator::DoubleClick() {
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  GetCallbackManager()->DispatchCallbacks(edit_->IsA(), edit_);
}

// The notification carries its menu, so each opening replaces it instead of reusing the old one.
void NUV3DManipulator::OpenContext(NUVDlgContextualMenu* menu) {
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  context_->Release();
  context_ = new NUVContext(menu);
  GetCallbackManager()->DispatchCallbacks(context_->IsA(), context_);
}

void NUV3DManipulator::EndContext() {
  NUVVar<NUV3DManipulator> self(this);
  NUVEventScope event;
  endContext_->Release();
  endContext_ = new NUVEndContext(context_->GetContextualMenu());
  GetCallbackManager()->DispatchCallbacks(endContext_->IsA(), endContext_);
}

// The pick is tried first, then FlatHit, which also serves when the pick goes through rep_ but has
// no intersection point. When both miss, the answer is S_FALSE and nothing is sent.
HRESULT NUV3DManipulator::PointerAt(NUVViewer* viewer, double x, double y, int click) {
  if (!viewer || !rep_) return E_FAIL;
  std::unique_ptr<NUVPickPath> pick = viewer->PickAt(NUVMathPoint2D(x, y));
  bool through = false;
  // rep_ may stand anywhere in the pick path, not only at its leaf, so a hit on one of its
  // children counts.
  for (int i = 0; pick && i < pick->GetSize(); ++i)
    if (pick->GetRep(i) == rep_) through = true;
  NUVMathPoint p;
  NUVMathVector n;
  if (through && pick->GetGlobalIntersection(p)) {
    if (pick->GetGlobalNormal(n)) normal_ = n;
  } else if (!FlatHit(viewer, x, y, p, n)) {
    return S_FALSE;
  } else {
    normal_ = n;
  }
  if (click)
    PointerClick(p);
  else
    PointerMove(p);
  return S_OK;
}

// Writes hit and normal only on success. Fewer than three points, a box without size, points off
// one plane or a ray parallel to it give false.
bool NUV3DManipulator::FlatHit(NUVViewer* viewer, double x, double y, NUVMathPoint& hit,
                               NUVMathVector& normal) const {
  // A representation drawn at draw time (a grid) has only its outline as geometry: the ray meets
  // the plane of that outline inside its box.
  const NUVWorldGeometry g = NUVCollectWorldGeometry(rep_);
  std::vector<NUVMathPoint> pts;
  for (const auto& sgm : g.segments) pts.insert(pts.end(), {sgm[0], sgm[1]});
  for (const auto& t : g.triangles) pts.insert(pts.end(), {t[0], t[1], t[2]});
  if (pts.size() < 3) return false;
  NUVMathPoint lo = pts[0], hi = pts[0];
  for (const NUVMathPoint& q : pts) {
    lo = NUVMathPoint(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
    hi = NUVMathPoint(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
  }
  const double size = (hi - lo).Norm();
  if (!(size > 0) || !std::isfinite(size)) return false;
  NUVMathVector nrm(0, 0, 0);
  // Consecutive points often coincide, as segments share their ends: A, B, B, C gives a null
  // product at i = 1 and a usable one at i = 2. The threshold grows with size squared because a
  // cross product is an area; a 10 by 10 square gives 100 against 2e-7.
  for (size_t i = 1; i + 1 < pts.size() && nrm.Norm() <= 1e-9 * size * size; ++i)
    nrm = (pts[i] - pts[0]).Cross(pts[i + 1] - pts[0]);
  if (nrm.Normalize() != 0) return false;
  for (const NUVMathPoint& q : pts)
    if (std::abs((q - pts[0]).Dot(nrm)) > 1e-6 * size) return false;  // not flat
  NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  const NUVViewerSupport* sup = viewer->GetSupport();
  NUVMathPoint nearP, farP;
  const NUVMathPoint2D screen(x * sup->pixelSize, y * sup->pixelSize);
  if (!vp->ComputeModelFromPixel(screen, sup->width, sup->height, sup->pixelSize, sup->ratio, nearP,
                                 farP))
    return false;
  // Solves for the point of the line nearP + d * t that lies in the plane. With nearP at z = 10,
  // farP at z = -10 and the plane z = 0, den is -20 and t is -10 / -20 = 0.5.
  const NUVMathVector d = farP - nearP;
  const double den = d.Dot(nrm);
  if (std::abs(den) < 1e-12 * d.Norm()) return false;
  const double t = (pts[0] - nearP).Dot(nrm) / den;
  const NUVMathPoint q = nearP + d * t;
  // The box of an outline lying in a coordinate plane has no thickness, so without a tolerance
  // rounding alone could reject a good hit.
  const double tol = 1e-6 * size;
  if (q.x < lo.x - tol || q.y < lo.y - tol || q.z < lo.z - tol || q.x > hi.x + tol ||
      q.y > hi.y + tol || q.z > hi.z + tol)
    return false;
  hit = q, normal = nrm;
  return true;
}

// Answers only for the move and activate notifications, and for the begin notification from
// BeginDrag until EndDrag, once a point is recorded. Each successful call makes a new object.
NUVBaseUnknown* NUV3DManipulator::SendCommandSpecificObject(const char* className,
                                                            NUVNotification* notification) {
  if (!className || std::strcmp(className, "NUVGraphicElementIntersection") != 0) return nullptr;
  if (!hasPoint_) return nullptr;
  if (notification != move_ && notification != activate_ &&
      !(notification == begin_ && pickedForBegin_))
    return nullptr;
  return new NUVGraphicElementIntersection(point_, normal_);
}

// DragBy needs a unit normal for its projection. A normal that cannot be normalised becomes zero,
// and an in-plane drag then keeps the whole delta.
void NUV3DManipulator::SetTranslationPlane(const NUVMathPlane& plane) {
  planeNormal_ = plane.GetNormal();
  if (planeNormal_.Normalize() != 0) planeNormal_ = NUVMathVector(0, 0, 0);
}

HRESULT NUV3DManipulator::Preactivate() {
  if (destroyed_) return E_FAIL;
  Send(preactivate_);
  return S_OK;
}

// The drag state and point are set before the send, so a begin callback can already query the
// intersection. A second call during a drag gives S_FALSE and sends nothing.
HRESULT NUV3DManipulator::BeginDrag(const NUVMathPoint& picked) {
  if (destroyed_) return E_FAIL;
  if (dragging_) return S_FALSE;
  dragging_ = true;
  hasPoint_ = true, point_ = picked, pickedForBegin_ = true;
  Send(begin_);
  return S_OK;
}

// Style 1 alone keeps the part along direction_, style 2 alone removes the part along the plane
// normal, both together keep everything and neither refuses the move. For delta (3, 4, 5),
// direction (2, 0, 0) keeps (3, 0, 0) and normal (0, 0, 1) keeps (3, 4, 0).
HRESULT NUV3DManipulator::DragBy(const NUVMathVector& delta) {
  if (!dragging_ || destroyed_) return S_FALSE;
  NUVMathVector kept = delta;
  const bool along = HasStyle(1), inPlane = HasStyle(2);
  if (along && !inPlane) {
    NUVMathVector d = direction_;
    kept = d.Normalize() == 0 ? d * delta.Dot(d) : NUVMathVector(0, 0, 0);
  } else if (inPlane && !along) {
    kept = delta - planeNormal_ * delta.Dot(planeNormal_);
  } else if (!along && !inPlane) {
    return S_FALSE;
  }
  // position_ accumulates the moves, while the notification carries just this step; callbacks find
  // the position already updated.
  position_.SetOrigin(position_.GetOrigin() + kept);
  SendManipulate(NUVMathTransformation(kept));
  return S_OK;
}

// The turn multiplies from the left, so it is made about line_ in the coordinates position_ is
// given in. Orthonormalising after each step stops rounding errors from building up over a long
// drag.
HRESULT NUV3DManipulator::RotateBy(double degrees) {
  if (!dragging_ || destroyed_ || !HasStyle(4) || !line_.IsValid()) return S_FALSE;
  const double angle = degrees * 3.14159265358979323846 / 180.0;
  const NUV4x4Matrix turn = NUV4x4Matrix::Rotation(angle, line_.GetDirection(), line_.GetOrigin());
  NUVMathAxis moved = (turn * NUV4x4Matrix(position_)).GetAxis();
  moved.Orthonormalize();
  position_ = moved;
  SendManipulate(NUVMathTransformation(angle, line_));
  return S_OK;
}

// The drag flags are cleared even on a destroyed manipulator, which then gets no end notification.
HRESULT NUV3DManipulator::EndDrag() {
  if (!dragging_) return S_FALSE;
  dragging_ = false;
  pickedForBegin_ = false;
  if (destroyed_) return S_FALSE;
  Send(end_);
  return S_OK;
}

// The same object is overwritten by the next step, so a callback has to read the increment while
// it runs.
void NUV3DManipulator::SendManipulate(const NUVMathTransformation& increment) {
  manipulate_->SetTransformation(increment);
  Send(manipulate_);
}
