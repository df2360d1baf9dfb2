// Viewers: a scene (the representations of the main viewpoint) seen through a camera, drawn
// offscreen into images and picked with rays. NUVViewer is the review viewer (the section
// window's own viewer is one); NUV3DViewer adds clipping planes, a mask and the ground.
//
// Screen coordinates and support units: see NUVViewpoint.h. Colours are floats 0 to 1.
//
// Drawing (RenderImage, WritePNG): depth-tested faces with headlight shading, lines, point
// marks and texts, every primitive with the attribute it inherits along its path (its own colour
// when its marker is 255, else the nearest colour above it, else the viewer's default: grey faces,
// lines in the line colour); hidden representations are left out; faces whose colour has an
// alpha below 255 are blended. Line widths are the thickness fields (0 is one pixel); line types
// 2 and above are dashed.
//
// Events (publisher: the viewer): VIEWER_UPDATE at every Draw, VIEWER_BACKGROUND_CHANGED when the
// background colour changes, VIEWER_DESTROYED when the viewer dies, KEYBD_EVENT for each key the
// user types in the viewer's window (the notification is the NUVKeybdEvent).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NUVCallbackManager.h"
#include "NUVMath2DCoordinates.h"
#include "NUVMathAxis.h"
#include "NUVNotification.h"
#include "NUVString.h"
#include "NUVViewpoint.h"
#include "nuv/raster/canvas.h"
#include "nuv/raster/image.h"

#include "NUVPickPath.h"

class NUV3DViewpointEditor;
class NUVDlgContextualMenu;
class NUVKeybdEvent;

// Notification of the viewer's context event (event name NUVContext::ClassName()): the user
// opened the viewer's contextual menu; subscribers add their items to GetContextualMenu.
// NUVEndContext follows when the menu closes.
class NUVContext : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  static const char* ClassName() { return "NUVContext"; }
  explicit NUVContext(NUVDlgContextualMenu* menu = nullptr) : menu_(menu) {}
  NUVDlgContextualMenu* GetContextualMenu() const { return menu_; }

 protected:
  ~NUVContext() override = default;

 private:
  NUVDlgContextualMenu* menu_;  // not owned
};

class NUVEndContext : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  static const char* ClassName() { return "NUVEndContext"; }
  explicit NUVEndContext(NUVDlgContextualMenu* menu = nullptr) : menu_(menu) {}
  NUVDlgContextualMenu* GetContextualMenu() const { return menu_; }

 protected:
  ~NUVEndContext() override = default;

 private:
  NUVDlgContextualMenu* menu_;  // not owned
};

// One set of clipping planes (model coordinates, normals into the part that stays).
struct NUVViewerClipSet {
  std::vector<nuv::raster::ClipPlane> planes;
  bool volume = true;  // keep the intersection of the kept half-spaces; false: their union
};

// The drawing support of a viewer: its graphic area in pixels, the pixel aspect r and the pixel
// size p (support units, millimetres of the screen, per pixel; 96 pixels per inch).
struct NUVViewerSupport {
  int width = 640;
  int height = 480;
  float ratio = 1.0f;
  float pixelSize = 25.4f / 96.0f;
};

class NUVViewer : public NUVEventPublisher {
  NUVDeclareClass
 public:
  static NUVCallbackEvent VIEWER_UPDATE();
  static NUVCallbackEvent VIEWER_BACKGROUND_CHANGED();
  static NUVCallbackEvent VIEWER_DESTROYED();
  static NUVCallbackEvent KEYBD_EVENT();

  // width x height pixels (each at least 1). The main 3D viewpoint is made with the viewer.
  explicit NUVViewer(const NUVString& name = NUVString(), int width = 640, int height = 480);

  // The viewer the user works in (set by the frame, the runtime or a test; not owned), or null.
  static NUVViewer* GetCurrentViewer();
  static void SetCurrentViewer(NUVViewer* viewer);

  const NUVString& GetName() const { return name_; }
  // Never null while the viewer lives.
  NUV3DViewpoint* GetMain3DViewpoint() const { return viewpoint_.get(); }

  void GetGraphicSize(int& width, int& height) const;
  // Sizes below 1 are taken as 1.
  void SetGraphicSize(int width, int height);
  NUVViewerSupport* GetSupport() { return &support_; }

  void GetBackgroundColor(float& red, float& green, float& blue) const;
  // Values are clamped to [0, 1]; flag is kept for callers that pass one (1 in every use).
  void SetBackgroundColor(float red, float green, float blue, int flag = 1);
  // Colour of lines that have no colour of their own.
  void GetDefaultLineColor(float& red, float& green, float& blue) const;
  void SetDefaultLineColor(float red, float green, float blue);

  // Host cursor number (kept; there is no screen to show it on).
  int GetCursor() const { return cursor_; }
  void SetCursor(int cursor) { cursor_ = cursor; }

  // Which visualisation interface builds and decodes this viewer's representations: the 3D
  // scene's NUVI3DGeoVisu (a 3D viewer's default) or the review viewers' NUVIZEBGeoVisu (a
  // review viewer's default).
  const IID& GetVisuInterface() const { return visuInterface_; }
  void SetVisuInterface(const IID& iid) { visuInterface_ = iid; }

  // ---- navigation ----
  // The viewpoint editor that turns the user's gestures into moves of the main viewpoint (a
  // NUVBasic3DViewpointEditor until one is installed). Never null while the viewer lives.
  NUV3DViewpointEditor* GetViewpointEditor() const { return editor_.get(); }
  // Installs editor (the viewer takes a reference) and hands back the one it replaces with the
  // viewer's reference: the caller releases it or installs it again. Null editor: nothing, null.
  NUV3DViewpointEditor* SetViewpointEditor(NUV3DViewpointEditor* editor);
  // A user's mouse gesture of dx, dy pixels on binding entry of the current editor.
  void Navigate(int entry, double dx, double dy);

  // A key the user typed in the viewer's window: sends KEYBD_EVENT with it. The number of
  // callbacks that heard it (0: nothing takes keys in this viewer).
  int KeyboardEvent(NUVKeybdEvent* event);

  // ---- contextual menu ----
  // The viewer's menu (made on first use, owned by the viewer; a top-level dialog named after
  // the viewer with "Menu" appended).
  NUVDlgContextualMenu* GetContextualMenu();
  // The user opens the menu: its items go, the context event is sent (subscribers add items),
  // and the menu is returned. CloseContextMenu sends NUVEndContext.
  NUVDlgContextualMenu* OpenContextMenu();
  void CloseContextMenu();

  // ---- scene (the main viewpoint's) ----
  HRESULT AddRep(NUVRep* rep) { return viewpoint_->AddRep(rep); }
  HRESULT RemoveRep(NUVRep* rep) { return viewpoint_->RemoveRep(rep); }
  // Keeps sight and up and frames the whole scene.
  void Reframe();
  // A redraw request: sends VIEWER_UPDATE.
  void Draw();

  // ---- drawing ----
  // The view as the graphic area shows it, antialiased with supersample x supersample samples
  // per pixel (1 to 4). E_FAIL with a reason when the view cannot be drawn.
  HRESULT RenderImage(nuv::raster::Image& out, std::string* reason = nullptr,
                      int supersample = 2) const;
  // RenderImage written as PNG, atomically. E_FAIL with a reason (bad folder, ...).
  HRESULT WritePNG(const std::string& path, std::string* reason = nullptr,
                   int supersample = 2) const;
  // Model length drawn one millimetre long on screen at a model point.
  double GetModelLengthPerMM(const NUVMathPoint& point) const;

  // ---- compass ----
  // The compass laid on the scene at axis: drawn over everything, its three directions from the
  // axis origin, kCompassPixels long on screen (x red, y green, z blue). The host's moves take
  // its axis as the snapping reference. RemoveCompass takes it off (not drawn).
  static constexpr int kCompassPixels = 60;
  void SetCompass(const NUVMathAxis& axis) { compass_ = axis, compassOn_ = true; }
  void RemoveCompass() { compassOn_ = false; }
  // Whether the compass lies on the scene; axis (untouched otherwise) where.
  bool GetCompass(NUVMathAxis& axis) const {
    if (compassOn_) axis = compass_;
    return compassOn_;
  }

  // ---- picking ----
  // The mouse position (screen coordinates, pixels) that the frame or a test last gave.
  const NUVMathPoint2D& GetMousePosition() const { return mouse_; }
  void SetMousePosition(const NUVMathPoint2D& position) { mouse_ = position; }
  // Side of the pick window in pixels (5 unless set; at least 1).
  int GetPickWindowSize() const { return pickWindow_; }
  void SetPickWindowSize(int pixels) { pickWindow_ = pixels < 1 ? 1 : pixels; }
  // Picks at a screen position: the ray through it meets faces, and lines and points that pass
  // within half the pick window (width x height pixels) of it; the nearest visible hit (not
  // clipped away) comes first; a line or point lying on a face wins over the face. Appends to
  // out one pick path per representation hit, nearest first, when style is 5 (all), else only
  // the nearest. filter and mode are kept for the callers that pass them. Returns the number of
  // paths appended.
  int Pick(const NUVMathPoint2D& position, int style, int width, int height, void* filter, int mode,
           NUVPickPathList& out);
  // The nearest pick at a screen position with the pick window (also made the mouse position),
  // or null.
  std::unique_ptr<NUVPickPath> PickAt(const NUVMathPoint2D& position);
  // The nearest path of the last Pick / PickAt (kept by the viewer), or null.
  NUVPickPath* GetCurrentPath() const { return current_.get(); }

  // Clipping applied to drawing and picking (none for a review viewer) and the mask planes
  // (normals towards the ghosted side).
  virtual std::vector<NUVViewerClipSet> GetClipSets() const { return {}; }
  virtual std::vector<nuv::raster::ClipPlane> GetMaskPlanes() const { return {}; }

 protected:
  ~NUVViewer() override;

 private:
  NUVString name_;
  NUVVar<NUV3DViewpoint> viewpoint_;
  NUVViewerSupport support_;
  float background_[3] = {0.2f, 0.2f, 0.4f};
  float lineColor_[3] = {1.0f, 1.0f, 1.0f};
  int cursor_ = 0;
  IID visuInterface_;
  NUVMathPoint2D mouse_;
  NUVMathAxis compass_;
  bool compassOn_ = false;
  int pickWindow_ = 5;
  std::unique_ptr<NUVPickPath> current_;
  NUVVar<NUV3DViewpointEditor> editor_;
  NUVDlgContextualMenu* menu_ = nullptr;  // counted reference
};

class NUV3DViewer : public NUVViewer {
  NUVDeclareClass
 public:
  static const char* ClassName() { return "NUV3DViewer"; }

  explicit NUV3DViewer(const NUVString& name = NUVString(), int width = 640, int height = 480);

  // Adds one clipping set of count planes (points and normals: 3 floats each); the normals point
  // into the part that stays. volume != 0 keeps what lies on the kept side of every plane of the
  // set; volume 0 keeps what lies on the kept side of any of them. Sets add up: what stays is
  // what every set keeps. count 0 adds nothing. E_FAIL for null arrays with count > 0, a zero or
  // non-finite normal, or more than six planes in all.
  HRESULT AddClippingPlane(int count, const float* points, const float* normals, int volume);
  // Removes every clipping plane.
  void RemoveClippingPlane();
  int GetClippingPlaneCount() const;

  // Mask: what lies on the side a normal points to of any of the count planes is drawn ghosted
  // (translucent grey) and cannot be picked. Replaces a previous mask. Same errors as
  // AddClippingPlane.
  HRESULT SetMask(int count, const float* points, const float* normals);
  void RemoveMask();
  int HasMask() const { return mask_.empty() ? 0 : 1; }

  // The horizontal of the navigation: up and the sight it was set with (unit vectors).
  void SetGround(const NUVMathVector& up, const NUVMathVector& sight);
  void GetGround(NUVMathVector& up, NUVMathVector& sight) const {
    up = groundUp_, sight = groundSight_;
  }

 protected:
  std::vector<NUVViewerClipSet> GetClipSets() const override { return clip_; }
  std::vector<nuv::raster::ClipPlane> GetMaskPlanes() const override { return mask_; }

 protected:
  ~NUV3DViewer() override;

 private:
  std::vector<NUVViewerClipSet> clip_;
  std::vector<nuv::raster::ClipPlane> mask_;
  NUVMathVector groundUp_{0.0, 0.0, 1.0}, groundSight_{0.0, 1.0, 0.0};
};
