/*
 * Turns the camera's fields into view and projection matrices and maps points between model and
 * pixels. WorldToPixel applies the combined matrix and PixelToWorld its inverse; PixelToRay joins
 * two such inverse points and PixelOnPlane intersects that ray. These mappings start from
 * Validate, while the axis and matrix methods do not, so direct callers must hold a valid camera.
 * LookAtBox and FitDepth rewrite fields without validating the result.
 */
#include "nuv/raster/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nuv::raster {
namespace {

// The error text in Validate spells out this value, so the two must change together.
constexpr int kMaxViewport = 1 << 15;

bool Finite(double v) {
  return std::isfinite(v);
}

}  // namespace

Camera Camera::Planar(const Frame& frame, double visible_height, int width, int height,
                      double depth_half_range) {
  Camera c;
  c.projection = Projection::kOrthographic;
  c.width = width;
  c.height = height;
  c.ortho_height = visible_height;
  const Vec3 x = Normalized(frame.x_axis);
  const Vec3 z = Normalized(Cross(frame.x_axis, frame.y_axis));
  // Rebuilt from z and x to remove any skew: axes (1, 0, 0) and (1, 1, 0) give y = (0, 1, 0).
  const Vec3 y = Normalized(Cross(z, x));
  c.target = frame.origin;
  c.up = y;
  if (z == Vec3{0, 0, 0} || !(depth_half_range > 0)) {
    c.eye = frame.origin;  // refused by Validate()
  } else {
    c.eye = frame.origin + z * depth_half_range;
  }
  // With the eye depth_half_range in front of the frame, this range is centred on it: a half range
  // of 1 gives near 0, far 2 and depth 0.5 on the frame plane.
  c.near_distance = 0;
  c.far_distance = 2 * depth_half_range;
  return c;
}

Status Camera::Validate() const {
  if (!IsFinite(eye) || !IsFinite(target) || !IsFinite(up) || !Finite(fov_y_degrees) ||
      !Finite(ortho_height) || !Finite(near_distance) || !Finite(far_distance))
    return Status::Error("camera has non-finite values");
  if (width < 1 || height < 1 || width > kMaxViewport || height > kMaxViewport)
    return Status::Error("camera viewport size must be between 1 and 32768 pixels");
  const Vec3 s = Normalized(target - eye);
  if (s == Vec3{0, 0, 0}) return Status::Error("camera eye and target coincide");
  const Vec3 u = Normalized(up);
  // The cross product of unit vectors is the sine of their angle. A zero up also ends here, since
  // it normalises to zero.
  if (Length(Cross(s, u)) < 1e-9) return Status::Error("camera up is parallel to the sight");
  if (!(far_distance > near_distance)) return Status::Error("camera far must be beyond near");
  if (projection == Projection::kPerspective) {
    if (!(fov_y_degrees > 1e-3 && fov_y_degrees < 179))
      return Status::Error("camera field of view must be in (0, 179) degrees");
    if (!(near_distance > 0)) return Status::Error("perspective camera near must be positive");
    // Far 1000 with near 0.1 is a ratio of 1e4 and passes; far 10000 with near 0.0001 is 1e8 and
    // is refused.
    if (far_distance / near_distance > 1e7)
      return Status::Error("camera far/near ratio is too large for the depth buffer");
  } else if (!(ortho_height > 0)) {
    return Status::Error("orthographic camera height must be positive");
  }
  return Status::Ok();
}

Vec3 Camera::Sight() const {
  return Normalized(target - eye);
}
Vec3 Camera::Right() const {
  return Normalized(Cross(Sight(), up));
}
Vec3 Camera::TrueUp() const {
  // Needs no normalising, as the two factors are perpendicular unit vectors.
  return Cross(Right(), Sight());
}

Mat4 Camera::ViewMatrix() const {
  const Vec3 s = Sight(), r = Right(), u = TrueUp();
  Mat4 m;
  const Vec3 rows[3] = {r, u, -s};
  for (int i = 0; i < 3; ++i) {
    m(i, 0) = rows[i].x;
    m(i, 1) = rows[i].y;
    m(i, 2) = rows[i].z;
    // Moves the eye to the origin. For the default eye (0, 0, 10) the third row is (0, 0, 1) with
    // offset -10, so the target lands at z = -10.
    m(i, 3) = -Dot(rows[i], eye);
  }
  return m;
}

Mat4 Camera::ProjectionMatrix() const {
  Mat4 p;
  const double n = near_distance, f = far_distance;
  if (projection == Projection::kPerspective) {
    // Dividing by 360 instead of 180 converts to radians and halves the angle at once.
    const double fy = 1.0 / std::tan(fov_y_degrees * std::numbers::pi / 360.0);
    p(0, 0) = fy / Aspect();
    p(1, 1) = fy;
    // With w equal to the eye distance, depth is 0 at n and 1 at f but not linear between: for n =
    // 1 and f = 3, distance 2 gives 1.5 / 2 = 0.75.
    p(2, 2) = f / (n - f);
    p(2, 3) = n * f / (n - f);
    p(3, 2) = -1;
    p(3, 3) = 0;
  } else {
    const double hh = ortho_height / 2, hw = hh * Aspect();
    p(0, 0) = 1 / hw;
    p(1, 1) = 1 / hh;
    p(2, 2) = -1 / (f - n);
    p(2, 3) = -n / (f - n);
  }
  return p;
}

std::optional<Vec3> Camera::WorldToPixel(const Vec3& p) const {
  if (!Validate()) return std::nullopt;
  const Vec4 c = ViewProjection() * Vec4{p.x, p.y, p.z, 1};
  // In an orthographic view w is 1, so this rejects points for perspective cameras alone.
  if (!(c.w > 0)) return std::nullopt;
  const double x = c.x / c.w, y = c.y / c.w, z = c.z / c.w;
  // Flips y because clip space points up and rows count down; the target of a 640 by 480 camera
  // lands on (320, 240).
  return Vec3{(x + 1) * 0.5 * width, (1 - y) * 0.5 * height, z};
}

std::optional<Vec3> Camera::PixelToWorld(double x, double y, double depth) const {
  if (!Validate()) return std::nullopt;
  Mat4 inv;
  if (!ViewProjection().Inverse(&inv)) return std::nullopt;
  const Vec4 ndc{2 * x / width - 1, 1 - 2 * y / height, depth, 1};
  const Vec4 w = inv * ndc;
  if (!(std::abs(w.w) > 0)) return std::nullopt;
  const Vec3 r{w.x / w.w, w.y / w.w, w.z / w.w};
  if (!IsFinite(r)) return std::nullopt;
  return r;
}

std::optional<Ray> Camera::PixelToRay(double x, double y) const {
  const auto a = PixelToWorld(x, y, 0);
  const auto b = PixelToWorld(x, y, 1);
  if (!a || !b) return std::nullopt;
  const Vec3 d = Normalized(*b - *a);
  if (d == Vec3{0, 0, 0}) return std::nullopt;
  return Ray{*a, d};
}

std::optional<Vec3> Camera::PixelOnPlane(double x, double y, const Vec3& point,
                                         const Vec3& normal) const {
  const auto ray = PixelToRay(x, y);
  const Vec3 n = Normalized(normal);
  if (!ray || n == Vec3{0, 0, 0}) return std::nullopt;
  const double denom = Dot(ray->direction, n);
  if (std::abs(denom) < 1e-12) return std::nullopt;
  // Distance from the near plane along the unit ray, negative on the eye's side. Reversing the
  // normal flips both terms and leaves t unchanged.
  const double t = Dot(point - ray->origin, n) / denom;
  // An orthographic pixel sees its whole line; a perspective one only what is ahead of the eye.
  if (projection == Projection::kPerspective && t < -near_distance) return std::nullopt;
  return ray->origin + ray->direction * t;
}

double Camera::PixelSize(const Vec3& p) const {
  if (height < 1) return 0;
  if (projection == Projection::kOrthographic) return ortho_height / height;
  // Points level with or behind the eye give size 0. At distance 10, with 30 degrees and 480 rows,
  // a pixel covers about 0.011.
  const double d = Dot(p - eye, Sight());
  return 2 * std::max(d, 0.0) * std::tan(fov_y_degrees * std::numbers::pi / 360.0) / height;
}

bool Camera::LookAtBox(const Box3& box, const Vec3& direction, double margin) {
  if (box.IsEmpty() || !IsFinite(box.min) || !IsFinite(box.max)) return false;
  const Vec3 s = Normalized(direction);
  if (s == Vec3{0, 0, 0} || !(margin > 0) || !Finite(margin)) return false;
  const Vec3 c = box.Center();
  double r = box.Diagonal() / 2;
  // A single-point box has no radius; 1 keeps the distance and depth range positive.
  if (!(r > 0)) r = 1;
  Vec3 new_up = Normalized(up);
  if (Length(Cross(s, new_up)) < 1e-6) {
    const Vec3 axes[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    // Picks the axis least aligned with the sight, the first one on a tie: looking along -Z gives
    // (0, 1, 0).
    new_up = *std::min_element(std::begin(axes), std::end(axes), [&](const Vec3& a, const Vec3& b) {
      return std::abs(Dot(a, s)) < std::abs(Dot(b, s));
    });
  }
  const double rm = r * margin;
  double distance;
  if (projection == Projection::kPerspective) {
    const double half_y = fov_y_degrees * std::numbers::pi / 360.0;
    const double half_x = std::atan(std::tan(half_y) * Aspect());
    // The narrower half angle decides, so a portrait viewport moves the eye further back. The sine
    // makes the view cone touch the sphere: a half angle of 30 degrees gives 2 * rm.
    distance = rm / std::sin(std::min(half_y, half_x));
  } else {
    // Grows the height when the viewport is narrower than tall: rm = 3 at aspect 0.5 gives height
    // 12 and width 6, just the sphere's diameter.
    ortho_height = 2 * rm / std::min(1.0, Aspect());
    distance = 2 * rm;
  }
  target = c;
  eye = c - s * distance;
  up = new_up;
  // The depth range follows r, not the margin. For perspective, near is then raised to at least
  // far * 1e-4, which keeps it positive and within the ratio Validate accepts.
  near_distance = distance - 1.05 * r;
  far_distance = distance + 1.05 * r;
  if (projection == Projection::kPerspective)
    near_distance = std::max(near_distance, far_distance * 1e-4);
  return true;
}

bool Camera::FitDepth(const Box3& box) {
  if (box.IsEmpty() || !IsFinite(box.min) || !IsFinite(box.max)) return false;
  const Vec3 s = Sight();
  if (s == Vec3{0, 0, 0}) return false;
  double dmin = HUGE_VAL, dmax = -HUGE_VAL;
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: 5 takes max x, min y and max z.
    const Vec3 p{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                 (i & 4) ? box.max.z : box.min.z};
    const double d = Dot(p - eye, s);
    dmin = std::min(dmin, d);
    dmax = std::max(dmax, d);
  }
  // Pads by 2% of the depth span: corners from 5 to 15 give 4.8 to 15.2. The floor grows with the
  // distance, so a flat box seen face on still gets far beyond near.
  const double pad = 0.02 * std::max(dmax - dmin, 1e-9 * (1 + std::abs(dmax)));
  double n = dmin - pad, f = dmax + pad;
  if (projection == Projection::kPerspective) {
    // The box lies wholly behind the eye; returning here leaves near and far as they were.
    if (!(f > 0)) return false;
    n = std::max(n, f * 1e-4);
  }
  near_distance = n;
  far_distance = f;
  return true;
}

}  // namespace nuv::raster
