// Viewpoints: what a viewer looks at (its scene) and from where (its camera).
//
// Screen coordinates, as every viewer and viewpoint operation takes and gives them: x to the
// right, y upward, (0, 0) the bottom-left corner of the graphic area. A viewer's drawing support
// (NUVViewerSupport) measures them in support units: one pixel is p support units (the support's
// pixel size, millimetres of the screen), and r is the pixel's aspect (height over width, 1 on
// every screen this host draws on). Model lengths are millimetres.
//
// Modification events: a change of the camera sends VIEWPOINT_MODIFIED at once, or once at the
// outermost EndModification(1) when it happens between BeginModification and EndModification.
#pragma once

#include <vector>

#include "NUV3DBoundingSphere.h"
#include "NUVCallbackManager.h"
#include "NUVMath2DCoordinates.h"
#include "NUVMathPoint.h"
#include "NUVMathVector.h"
#include "NUVRep.h"
#include "nuv/raster/camera.h"

class NUVViewpoint : public NUVEventPublisher {
  NUVDeclareClass
 public:
  static NUVCallbackEvent VIEWPOINT_MODIFIED();

  NUVViewpoint();
  ~NUVViewpoint() override;

  // ---- scene ----
  // Appends rep (the viewpoint takes a reference): S_OK, S_FALSE when already there, E_FAIL for
  // null.
  HRESULT AddRep(NUVRep* rep);
  // E_FAIL when rep is not in the scene.
  HRESULT RemoveRep(NUVRep* rep);
  void RemoveAllReps();
  const std::vector<NUVRep*>& GetReps() const { return reps_; }
  // Sphere around everything the scene shows (hidden representations left out); empty for an
  // empty scene.
  NUV3DBoundingSphere GetSceneBoundingSphere() const;

  // ---- modification bracket ----
  void BeginModification();
  // Ends one bracket; at the outermost one, notify != 0 sends VIEWPOINT_MODIFIED.
  void EndModification(int notify = 1);

 protected:
  // To call after every change of the camera.
  void Modified();

 private:
  std::vector<NUVRep*> reps_;  // counted references
  int depth_ = 0;
};

class NUV3DViewpoint : public NUVViewpoint {
  NUVDeclareClass
 public:
  // Projection types.
  static constexpr int kParallel = 0;
  static constexpr int kConic = 1;

  // Eye at (0, 0, 1000) looking at the origin along -z, up +y, parallel projection, field angle
  // 30 degrees.
  NUV3DViewpoint();
  // Copies the camera (not the scene, not the subscriptions).
  NUV3DViewpoint(const NUV3DViewpoint& other);
  NUV3DViewpoint& operator=(const NUV3DViewpoint& other);
  ~NUV3DViewpoint() override;

  // Eye position.
  const NUVMathPoint& GetOrigin() const { return origin_; }
  void SetOrigin(const NUVMathPoint& origin);
  // Unit direction of sight. Setting it keeps the up direction as close as it can (made
  // orthogonal to the new sight); a zero or non-finite direction is refused.
  const NUVMathVector& GetSightDirection() const { return sight_; }
  void SetSightDirection(const NUVMathVector& sight);
  // Unit up direction, orthogonal to the sight. A direction parallel to the sight is refused.
  const NUVMathVector& GetUpDirection() const { return up_; }
  void SetUpDirection(const NUVMathVector& up);
  // Distance from the eye to the target along the sight (> 0).
  double GetFocusDistance() const { return focus_; }
  void SetFocusDistance(double distance);
  // origin + focus distance * sight.
  NUVMathPoint GetTarget() const { return origin_ + sight_ * focus_; }
  // Keeps the eye; the sight points at target, the focus distance becomes the distance to it.
  void SetTarget(const NUVMathPoint& target);
  // kParallel or kConic; other values are refused.
  int GetProjectionType() const { return projection_; }
  void SetProjectionType(int type);
  // Vertical field angle in degrees, in (0, 180). The model height visible at the target is
  // 2 * focus * tan(angle / 2) in both projections, so zooming changes the focus distance.
  double GetFieldAngle() const { return fieldAngle_; }
  void SetFieldAngle(double degrees);
  double GetVisibleHeight() const;

  // Keeps sight and up; target at the sphere's centre, focus distance so that the sphere fills
  // the height with a margin. Nothing for an empty sphere.
  void Reframe(const NUV3DBoundingSphere& sphere, double margin = 1.1);

  // Screen position, in support units, of a model point on a support of w x h pixels; 0 when the
  // point is at or behind the eye of a conic view (out untouched), else 1.
  int ComputePixelFromModel(const NUVMathPoint& model, int w, int h, float p, float r,
                            NUVMathPoint2D& out) const;
  // The line of sight through a screen position (support units): nearPoint on the plane through
  // the eye normal to the sight (a conic view: the eye itself), farPoint one focus distance
  // beyond it. 0 for a bad support size, else 1.
  int ComputeModelFromPixel(const NUVMathPoint2D& screen, int w, int h, float p, float r,
                            NUVMathPoint& nearPoint, NUVMathPoint& farPoint) const;

  // The renderer's camera for a w x h pixel image, seeing everything inside sphere.
  nuv::raster::Camera ToCamera(int w, int h, const NUV3DBoundingSphere& sphere) const;

 private:
  void CopyCamera(const NUV3DViewpoint& other);

  NUVMathPoint origin_{0.0, 0.0, 1000.0};
  NUVMathVector sight_{0.0, 0.0, -1.0};
  NUVMathVector up_{0.0, 1.0, 0.0};
  double focus_ = 1000.0;
  int projection_ = kParallel;
  double fieldAngle_ = 30.0;
};

// Flat view of a plane: the model point at the centre of the graphic area and a zoom in pixels
// per model unit.
class NUV2DViewpoint : public NUVViewpoint {
  NUVDeclareClass
 public:
  NUV2DViewpoint(const NUVMathPoint2D& centre = NUVMathPoint2D(), double zoom = 1.0);
  ~NUV2DViewpoint() override;

  const NUVMathPoint2D& GetCentre() const { return centre_; }
  void SetCentre(const NUVMathPoint2D& centre);
  double GetZoom() const { return zoom_; }
  // Refused unless positive and finite.
  void SetZoom(double zoom);

  // Model point of a pixel position (pixels from the bottom-left corner) of a w x h area.
  void ComputeModelFromPixel(const NUVMathPoint2D& pixel, int w, int h, float p, float r,
                             NUVMathPoint2D& model) const;
  void ComputePixelFromModel(const NUVMathPoint2D& model, int w, int h, float p, float r,
                             NUVMathPoint2D& pixel) const;

 private:
  NUVMathPoint2D centre_;
  double zoom_;
};
