// Camera of the offscreen renderer: where the eye is, what it looks at and how the scene is
// projected onto a viewport of width × height pixels.
//
// Pixel coordinates: x to the right, y downwards, (0, 0) is the top-left corner of the image and
// the centre of pixel (i, j) is (i + 0.5, j + 0.5). Depth is 0 on the near plane and 1 on the far
// plane (linear in the eye distance for orthographic views, 1/distance-like for perspective ones).
#pragma once

#include <optional>

#include "nuv/raster/types.h"

namespace nuv::raster {

enum class Projection { kPerspective, kOrthographic };

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

struct Camera {
  Vec3 eye{0, 0, 10};
  Vec3 target{0, 0, 0};
  Vec3 up{0, 1, 0};  // need not be orthogonal to the sight; must not be parallel to it
  Projection projection = Projection::kPerspective;
  double fov_y_degrees = 30;   // perspective: vertical field of view, in (0, 180)
  double ortho_height = 10;    // orthographic: model height visible across the viewport
  double near_distance = 0.1;  // distances from the eye along the sight, 0 < near < far
  double far_distance = 1000;  // (orthographic views also accept near = 0 or below)
  int width = 640;
  int height = 480;

  // Orthographic camera looking along -Z of the frame (Z = x_axis × y_axis), frame X to the right
  // and frame Y up in the image, with the frame origin at the image centre. Model points within
  // depth_half_range of the frame plane are visible. The axes are orthonormalised (Y is made
  // orthogonal to X); a degenerate frame gives a camera that fails Validate().
  static Camera Planar(const Frame& frame, double visible_height, int width, int height,
                       double depth_half_range = 1.0);

  // Ok, or the reason why this camera cannot project (zero sight, up parallel to the sight,
  // bad field of view, near/far, viewport size, non-finite values).
  Status Validate() const;

  double Aspect() const { return height > 0 ? double(width) / double(height) : 1.0; }
  Vec3 Sight() const;   // unit direction from eye to target
  Vec3 Right() const;   // unit, image x direction in the model
  Vec3 TrueUp() const;  // unit, image y direction in the model

  Mat4 ViewMatrix() const;        // model -> eye space (eye at origin, looking along -Z)
  Mat4 ProjectionMatrix() const;  // eye space -> clip space, depth in [0, w]
  Mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

  // Pixel position (x, y) and depth (z) of a model point; empty if the point is at or behind the
  // eye of a perspective camera or the camera is invalid. Points outside the viewport or the
  // depth range still project (x, y outside [0, size], depth outside [0, 1]).
  std::optional<Vec3> WorldToPixel(const Vec3& p) const;
  // Model point at pixel position (x, y) and depth; inverse of WorldToPixel.
  std::optional<Vec3> PixelToWorld(double x, double y, double depth) const;
  // Ray through a pixel position: starts on the near plane, points away from the eye.
  std::optional<Ray> PixelToRay(double x, double y) const;
  // Where the line of sight through (x, y) meets a plane; empty if parallel to it or, for a
  // perspective camera, if the meeting point is behind the eye.
  std::optional<Vec3> PixelOnPlane(double x, double y, const Vec3& point, const Vec3& normal) const;
  // Model length of one pixel at model point p (on the viewport's vertical axis).
  double PixelSize(const Vec3& p) const;

  // Frames the box: target at its centre, sight along direction, the whole box (its bounding
  // sphere times margin) visible, near/far around it. Keeps up unless it is parallel to the new
  // sight. False (camera untouched) for an empty or non-finite box or a zero direction.
  bool LookAtBox(const Box3& box, const Vec3& direction, double margin = 1.05);
  // Sets near/far so that the box lies between them, without moving the eye.
  bool FitDepth(const Box3& box);
};

}  // namespace nuv::raster
