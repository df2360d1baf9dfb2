/*
 * Keeps the representations that a view shows and the camera that looks at them, in a 3D and a 2D
 * form. The 3D setters ignore unusable values and otherwise report through Modified, which stays
 * silent while a BeginModification bracket is open. Sight and up are kept perpendicular and of
 * unit length by their setters; the visible height, the raster camera and the pixel conversions
 * are worked out from them together with origin, focus distance and field angle.
 */
#include "NUVViewpoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

NUVImplementHostClass(NUVViewpoint, NUVBaseUnknown)
    NUVImplementHostClass(NUV3DViewpoint, NUVViewpoint)
        NUVImplementHostClass(NUV2DViewpoint, NUVViewpoint)

            namespace {
  bool Finite(const NUVMathVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  }

  nuv::raster::Vec3 ToVec(const NUVMathPoint& p) {
    return {p.x, p.y, p.z};
  }
  nuv::raster::Vec3 ToVec(const NUVMathVector& p) {
    return {p.x, p.y, p.z};
  }

}  // namespace

// Defined with the visualisation manager.
void NUVVisManagerForgetViewpoint(NUVViewpoint* viewpoint);

// ---- NUVViewpoint ---------------------------------------------------------------------------

NUVCallbackEvent NUVViewpoint::VIEWPOINT_MODIFIED() {
  return "NUVViewpoint_VIEWPOINT_MODIFIED";
}

NUVViewpoint::NUVViewpoint() = default;

NUVViewpoint::~NUVViewpoint() {
  // The manager drops its attachments first, as they hold plain pointers to this viewpoint; the
  // viewpoint's own references are released after that.
  NUVVisManagerForgetViewpoint(this);
  RemoveAllReps();
}

HRESULT NUVViewpoint::AddRep(NUVRep* rep) {
  if (!rep) return E_FAIL;
  // A representation is listed and counted once, so a single RemoveRep takes it out however often
  // it was added.
  if (std::find(reps_.begin(), reps_.end(), rep) != reps_.end()) return S_FALSE;
  rep->AddRef();
  reps_.push_back(rep);
  return S_OK;
}

HRESULT NUVViewpoint::RemoveRep(NUVRep* rep) {
  auto it = std::find(reps_.begin(), reps_.end(), rep);
  if (it == reps_.end()) return E_FAIL;
  reps_.erase(it);
  rep->Release();
  return S_OK;
}

void NUVViewpoint::RemoveAllReps() {
  std::vector<NUVRep*> reps;
  // The list is emptied before the releases, so code run by a release finds no half-released
  // entries here.
  reps.swap(reps_);
  for (NUVRep* r : reps) r->Release();
}

NUV3DBoundingSphere NUVViewpoint::GetSceneBoundingSphere() const {
  NUV3DBoundingSphere all;
  for (NUVRep* r : reps_)
    if (!r->IsHidden()) all.AddSphere(r->GetBoundingElement());
  return all;
}

void NUVViewpoint::BeginModification() {
  ++depth_;
}

void NUVViewpoint::EndModification(int notify) {
  // Brackets nest and only the outermost end can notify: after two begins, the first
  // EndModification(1) leaves depth 1 and is silent, the second reaches 0 and dispatches. Changes
  // closed by an outermost end with 0 are not announced.
  if (depth_ > 0) --depth_;
  if (depth_ == 0 && notify) GetCallbackManager()->DispatchCallbacks(VIEWPOINT_MODIFIED(), nullptr);
}

void NUVViewpoint::Modified() {
  if (depth_ == 0) GetCallbackManager()->DispatchCallbacks(VIEWPOINT_MODIFIED(), nullptr);
}

// ---- NUV3DViewpoint -------------------------------------------------------------------------

NUV3DViewpoint::NUV3DViewpoint() = default;

// Only the camera is copied: the new viewpoint starts with no representations, no open
// modification and no subscribers of the other one.
NUV3DViewpoint::NUV3DViewpoint(const NUV3DViewpoint& other) : NUVBaseUnknown(), NUVViewpoint() {
  CopyCamera(other);
}

NUV3DViewpoint& NUV3DViewpoint::operator=(const NUV3DViewpoint& other) {
  if (this != &other) {
    CopyCamera(other);
    Modified();
  }
  return *this;
}

NUV3DViewpoint::~NUV3DViewpoint() = default;

void NUV3DViewpoint::CopyCamera(const NUV3DViewpoint& other) {
  origin_ = other.origin_;
  sight_ = other.sight_;
  up_ = other.up_;
  focus_ = other.focus_;
  projection_ = other.projection_;
  fieldAngle_ = other.fieldAngle_;
}

void NUV3DViewpoint::SetOrigin(const NUVMathPoint& origin) {
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return;
  origin_ = origin;
  Modified();
}

// Turns the camera in place and keeps the up perpendicular. With up (0,0,1) and a new sight along
// (1,0,1), the part of up along the sight is removed, which leaves (-0.5,0,0.5) before
// normalising.
void NUV3DViewpoint::SetSightDirection(const NUVMathVector& sight) {
  NUVMathVector s = sight;
  if (!Finite(s) || s.Normalize() != 0) return;
  // Keep the old up as far as it is not parallel to the new sight.
  NUVMathVector u = up_ - s * up_.Dot(s);
  if (u.Norm() < 1e-9) {
    // Old up along the new sight: take the old sight's negation as the up, turned into place.
    u = sight_ * (up_.Dot(s) > 0 ? -1.0 : 1.0);
    u = u - s * u.Dot(s);
    // Last resort when the old sight is parallel too: the X axis, or Y when the sight is itself
    // close to X, so the projection below cannot vanish.
    if (u.Norm() < 1e-9) u = std::fabs(s.x) < 0.9 ? NUVMathVector(1, 0, 0) : NUVMathVector(0, 1, 0);
    u = u - s * u.Dot(s);
  }
  u.Normalize();
  sight_ = s;
  up_ = u;
  Modified();
}

void NUV3DViewpoint::SetUpDirection(const NUVMathVector& up) {
  if (!Finite(up)) return;
  NUVMathVector u = up - sight_ * up.Dot(sight_);
  // The limit scales with the length of the given vector. An up parallel to the sight is refused
  // and the old one stays; with sight (0,1,0), an up of (0,3,4) becomes (0,0,1).
  if (u.Norm() <= 1e-12 * std::max(1.0, up.Norm()) || u.Normalize() != 0) return;
  up_ = u;
  Modified();
}

void NUV3DViewpoint::SetFocusDistance(double distance) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(distance > 0.0) || !std::isfinite(distance)) return;
  focus_ = distance;
  Modified();
}

void NUV3DViewpoint::SetTarget(const NUVMathPoint& target) {
  const NUVMathVector d = target - origin_;
  const double n = d.Norm();
  if (!(n > 0.0) || !std::isfinite(n)) return;
  // The bracket merges the change of sight and of focus distance into one notification, sent once
  // both are in place.
  BeginModification();
  SetSightDirection(d);
  focus_ = n;
  EndModification(1);
}

void NUV3DViewpoint::SetProjectionType(int type) {
  if (type != kParallel && type != kConic) return;
  projection_ = type;
  Modified();
}

void NUV3DViewpoint::SetFieldAngle(double degrees) {
  if (!(degrees > 0.0 && degrees < 180.0)) return;
  fieldAngle_ = degrees;
  Modified();
}

double NUV3DViewpoint::GetVisibleHeight() const {
  // Dividing by 360 halves the angle and turns it into radians in one step. A focus distance of
  // 100 with a field angle of 90 degrees sees a height of 200.
  return 2.0 * focus_ * std::tan(fieldAngle_ * std::numbers::pi / 360.0);
}

void NUV3DViewpoint::Reframe(const NUV3DBoundingSphere& sphere, double margin) {
  if (sphere.IsEmpty()) return;
  const NUVMathPoint c(sphere.GetCenter().x, sphere.GetCenter().y, sphere.GetCenter().z);
  double r = sphere.GetRadius() * std::max(margin, 1.0);
  if (!(r > 0.0)) r = 1.0;
  const double t = std::tan(fieldAngle_ * std::numbers::pi / 360.0);
  // A parallel view sees the height 2 f t at any distance; a conic view needs the sphere in its
  // cone, which the same focus distance gives up to the margin.
  const double f = r / t;
  BeginModification();
  focus_ = f;
  origin_ = c - sight_ * f;
  EndModification(1);
}

nuv::raster::Camera NUV3DViewpoint::ToCamera(int w, int h,
                                             const NUV3DBoundingSphere& sphere) const {
  nuv::raster::Camera cam;
  cam.eye = ToVec(origin_);
  cam.target = ToVec(GetTarget());
  cam.up = ToVec(up_);
  cam.projection = projection_ == kConic ? nuv::raster::Projection::kPerspective
                                         : nuv::raster::Projection::kOrthographic;
  cam.fov_y_degrees = fieldAngle_;
  cam.ortho_height = GetVisibleHeight();
  cam.width = std::max(1, w);
  cam.height = std::max(1, h);
  double nearD = focus_ * 1e-3, farD = focus_ * 1e3;
  if (!sphere.IsEmpty()) {
    const NUVMathPoint c(sphere.GetCenter().x, sphere.GetCenter().y, sphere.GetCenter().z);
    const double d = (c - origin_).Dot(sight_);
    // The floor on the radius keeps the near and far planes apart for a point-like sphere, in
    // proportion to its distance.
    const double r = std::max<double>(sphere.GetRadius(), 1e-6 * std::max(1.0, std::fabs(d)));
    farD = d + 1.01 * r;
    nearD = d - 1.01 * r;
  }
  // A conic view needs both planes in front of the eye. With the sphere centre at 5 and radius 10,
  // far is 15.1 and near would be -5.1, so near is raised to 0.000151. A parallel view may keep a
  // negative near distance.
  if (projection_ == kConic) {
    farD = std::max(farD, focus_ * 1e-3 * 2);
    nearD = std::max(nearD, farD * 1e-5);
  } else if (!(farD > nearD)) {
    farD = nearD + 1.0;
  }
  cam.near_distance = nearD;
  cam.far_distance = farD;
  return cam;
}

int NUV3DViewpoint::ComputePixelFromModel(const NUVMathPoint& model, int w, int h, float p, float r,
                                          NUVMathPoint2D& out) const {
  if (w < 1 || h < 1) return 0;
  const auto px = ToCamera(w, h, NUV3DBoundingSphere()).WorldToPixel(ToVec(model));
  if (!px) return 0;
  // The result counts y from the bottom, in units of p per pixel, with r stretching y. For h 100,
  // p 0.5 and r 1, raster row 30 gives y 35.
  out = NUVMathPoint2D(px->x * p, (h - px->y) * p * r);
  return 1;
}

int NUV3DViewpoint::ComputeModelFromPixel(const NUVMathPoint2D& screen, int w, int h, float p,
                                          float r, NUVMathPoint& nearPoint,
                                          NUVMathPoint& farPoint) const {
  if (w < 1 || h < 1 || !(p > 0.0f) || !(r > 0.0f)) return 0;
  // Inverse of ComputePixelFromModel: y 35 with h 100, p 0.5 and r 1 gives row 30 again. Both p
  // and r are divisors, hence the check above.
  const double x = screen.x / p, y = h - screen.y / (double(p) * r);
  if (projection_ == kConic) {
    const auto ray = ToCamera(w, h, NUV3DBoundingSphere()).PixelToRay(x, y);
    if (!ray) return 0;
    nearPoint = origin_;
    const nuv::raster::Vec3 d = ray->direction;
    // One focus distance measured along the sight, so the far point lies on the focus plane.
    const double along = d.x * sight_.x + d.y * sight_.y + d.z * sight_.z;
    const double k = along > 0 ? focus_ / along : focus_;
    farPoint = origin_ + NUVMathVector(d.x, d.y, d.z) * k;
    return 1;
  }
  const double height = GetVisibleHeight();
  const double width = height * double(w) / double(h);
  const NUVMathVector right = sight_.Cross(up_);
  // Offsets from the view centre: x = w / 2 gives u = 0, and row 0 gives v = half the visible
  // height, upwards.
  const double u = (x / w - 0.5) * width, v = (0.5 - y / h) * height;
  nearPoint = origin_ + right * u + up_ * v;
  farPoint = nearPoint + sight_ * focus_;
  return 1;
}

// ---- NUV2DViewpoint -------------------------------------------------------------------------

NUV2DViewpoint::NUV2DViewpoint(const NUVMathPoint2D& centre, double zoom)
    : centre_(centre), zoom_(zoom > 0.0 && std::isfinite(zoom) ? zoom : 1.0) {}

NUV2DViewpoint::~NUV2DViewpoint() = default;

void NUV2DViewpoint::SetCentre(const NUVMathPoint2D& centre) {
  centre_ = centre;
  Modified();
}

void NUV2DViewpoint::SetZoom(double zoom) {
  // The zoom is a divisor in ComputeModelFromPixel, so it must stay positive and finite.
  if (!(zoom > 0.0) || !std::isfinite(zoom)) return;
  zoom_ = zoom;
  Modified();
}

void NUV2DViewpoint::ComputeModelFromPixel(const NUVMathPoint2D& pixel, int w, int h, float p,
                                           float r, NUVMathPoint2D& model) const {
  const double ry = r > 0.0f ? r : 1.0f;
  // The zoom is pixels per model unit, measured from the middle of the window: with width 200,
  // zoom 2 and centre 0, pixel x 150 is model x 25, and ComputePixelFromModel turns 25 back into
  // 150.
  model = NUVMathPoint2D(centre_.x + (pixel.x - 0.5 * w) / zoom_,
                         centre_.y + (pixel.y - 0.5 * h) * ry / zoom_);
}

void NUV2DViewpoint::ComputePixelFromModel(const NUVMathPoint2D& model, int w, int h, float p,
                                           float r, NUVMathPoint2D& pixel) const {
  const double ry = r > 0.0f ? r : 1.0f;
  pixel = NUVMathPoint2D(0.5 * w + (model.x - centre_.x) * zoom_,
                         0.5 * h + (model.y - centre_.y) * zoom_ / ry);
}
