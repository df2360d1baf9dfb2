/*
 * Holds what one view needs (a 3D viewpoint, the support size, colours, an editor for navigation
 * and a context menu) and turns it into images. Navigation goes through the editor to the
 * viewpoint, and Reframe fits the camera to the scene's drawn extent. Draw just notifies
 * listeners; RenderImage does the drawing, building a camera from the viewpoint, drawing the scene
 * and then the compass on a canvas, and WritePNG saves the result. The 3D viewer adds clipping
 * planes, a mask and ground directions, each checked before the stored state changes.
 */
#include "NUVViewer.h"

#include "NUV3DViewpointEditor.h"
#include "NUVDlgControls.h"
#include "NUVKeybdEvent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "NUV3DFaceGP.h"
#include "NUVIVisu.h"
#include "NUVPickPath.h"
#include "NUVSceneTraversal.h"
#include "NUVViewerDrawer.h"

NUVImplementHostClass(NUVViewer, NUVBaseUnknown) NUVImplementHostClass(NUV3DViewer, NUVViewer)

    namespace {
  // Not a counted reference: the viewer's destructor clears it so that it does not dangle.
  NUVViewer* g_currentViewer = nullptr;

  // Clamps before scaling, so that out-of-range colours cannot wrap around in the byte; 0.5 gives
  // 127.5, rounded to 128.
  std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  }

  // Planes from the host's float arrays; false for bad input.
  bool ReadPlanes(int count, const float* points, const float* normals,
                  std::vector<nuv::raster::ClipPlane>& out) {
    out.clear();
    // No planes is good input, and the arrays may then be null.
    if (count <= 0) return true;
    if (!points || !normals) return false;
    for (int i = 0; i < count; ++i) {
      const nuv::raster::Vec3 p{points[3 * i], points[3 * i + 1], points[3 * i + 2]};
      const nuv::raster::Vec3 n =
          nuv::raster::Normalized({normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]});
      // On failure out may already hold the planes read so far, so callers read into a local and
      // store it only on success.
      if (!nuv::raster::IsFinite(p) || (n.x == 0 && n.y == 0 && n.z == 0)) return false;
      // Stored as a unit normal and an offset that make n.x + d zero on the plane: point (0, 0,
      // 10) with normal (0, 0, 2) gives n = (0, 0, 1) and d = -10.
      out.push_back({n, -nuv::raster::Dot(n, p)});
    }
    return true;
  }

}  // namespace

// ---- NUVViewer ------------------------------------------------------------------------------

NUVCallbackEvent NUVViewer::VIEWER_UPDATE() {
  return "NUVViewer_VIEWER_UPDATE";
}
NUVCallbackEvent NUVViewer::VIEWER_BACKGROUND_CHANGED() {
  return "NUVViewer_VIEWER_BACKGROUND_CHANGED";
}
NUVCallbackEvent NUVViewer::VIEWER_DESTROYED() {
  return "NUVViewer_VIEWER_DESTROYED";
}
NUVCallbackEvent NUVViewer::KEYBD_EVENT() {
  return "NUVViewer_KEYBD_EVENT";
}

int NUVViewer::KeyboardEvent(NUVKeybdEvent* event) {
  if (!event) return 0;
  NUVVar<NUVViewer> hold(this);  // a listener may close the window
  return GetCallbackManager()->DispatchCallbacks(KEYBD_EVENT(), event);
}

NUVViewer::NUVViewer(const NUVString& name, int width, int height)
    : name_(name),
      viewpoint_(NUVVar<NUV3DViewpoint>::Adopt(new NUV3DViewpoint())),
      visuInterface_(IID_NUVIZEBGeoVisu) {
  SetGraphicSize(width, height);
  editor_ =
      NUVVar<NUV3DViewpointEditor>::Adopt(new NUVBasic3DViewpointEditor("Default", *viewpoint_, 0));
}

NUVViewer::~NUVViewer() {
  // Sent first, while the viewpoint, editor and menu still exist; the NUV3DViewer part of a
  // derived viewer is already destroyed by then.
  GetCallbackManager()->DispatchCallbacks(VIEWER_DESTROYED(), nullptr);
  if (g_currentViewer == this) g_currentViewer = nullptr;
  if (menu_) menu_->Release();
}

NUVImplementHostClass(NUVContext, NUVNotification);
NUVImplementHostClass(NUVEndContext, NUVNotification);

// Null is refused and leaves the current editor in place. Otherwise Detach passes the viewer's
// reference on the old editor to the caller instead of releasing it.
NUV3DViewpointEditor* NUVViewer::SetViewpointEditor(NUV3DViewpointEditor* editor) {
  if (!editor) return nullptr;
  NUV3DViewpointEditor* old = editor_.Detach();
  editor_ = editor;
  return old;
}

void NUVViewer::Navigate(int entry, double dx, double dy) {
  NUVVPMotion m;
  m.dx = dx, m.dy = dy;
  // Model length covered by one pixel at the target. With focus 1000, a field angle of 30 degrees
  // and 500 pixels of height it is 535.9 / 500, about 1.07, so a 100 pixel drag shifts the view by
  // about 107. SetGraphicSize keeps the height at 1 or more, so the division holds.
  m.modelPerPixel = viewpoint_->GetVisibleHeight() / double(support_.height);
  // Keeps the editor alive through the gesture, since a listener to the camera change may replace
  // it with SetViewpointEditor.
  NUVVar<NUV3DViewpointEditor> hold(editor_);
  hold->Gesture(entry, m);
}

NUVDlgContextualMenu* NUVViewer::GetContextualMenu() {
  // Made on first use and kept for the viewer's life; callers get the pointer without a reference
  // of their own.
  if (!menu_) menu_ = new NUVDlgContextualMenu(nullptr, NUVString(name_.str() + "Menu"));
  return menu_;
}

NUVDlgContextualMenu* NUVViewer::OpenContextMenu() {
  NUVDlgContextualMenu* menu = GetContextualMenu();
  NUVEventScope event;
  // Emptied before the dispatch because the listeners fill the menu afresh at each opening;
  // otherwise the items of the last opening would pile up.
  menu->RemoveAllItems();
  NUVVar<NUVContext> note = NUVVar<NUVContext>::Adopt(new NUVContext(menu));
  GetCallbackManager()->DispatchCallbacks(NUVContext::ClassName(), note.get());
  return menu;
}

void NUVViewer::CloseContextMenu() {
  NUVEventScope event;
  // menu_ is passed as it stands, so the notification carries null when no menu was ever made.
  NUVVar<NUVEndContext> note = NUVVar<NUVEndContext>::Adopt(new NUVEndContext(menu_));
  GetCallbackManager()->DispatchCallbacks(NUVEndContext::ClassName(), note.get());
}

NUVViewer* NUVViewer::GetCurrentViewer() {
  return g_currentViewer;
}

void NUVViewer::SetCurrentViewer(NUVViewer* viewer) {
  g_currentViewer = viewer;
}

void NUVViewer::GetGraphicSize(int& width, int& height) const {
  width = support_.width;
  height = support_.height;
}

void NUVViewer::SetGraphicSize(int width, int height) {
  // At least one pixel each way, because the aspect ratio and the model length per pixel divide by
  // these values.
  support_.width = std::max(1, width);
  support_.height = std::max(1, height);
}

void NUVViewer::GetBackgroundColor(float& red, float& green, float& blue) const {
  red = background_[0], green = background_[1], blue = background_[2];
}

void NUVViewer::SetBackgroundColor(float red, float green, float blue, int) {
  const float c[3] = {std::clamp(red, 0.0f, 1.0f), std::clamp(green, 0.0f, 1.0f),
                      std::clamp(blue, 0.0f, 1.0f)};
  // Compared after clamping: setting red to 2 when it is already 1 is no change and sends no
  // event.
  if (std::equal(c, c + 3, background_)) return;
  // Stored before the dispatch, so that listeners read the new colour.
  std::copy(c, c + 3, background_);
  GetCallbackManager()->DispatchCallbacks(VIEWER_BACKGROUND_CHANGED(), nullptr);
}

void NUVViewer::GetDefaultLineColor(float& red, float& green, float& blue) const {
  red = lineColor_[0], green = lineColor_[1], blue = lineColor_[2];
}

// Unlike the background, a new line colour sends no event.
void NUVViewer::SetDefaultLineColor(float red, float green, float blue) {
  lineColor_[0] = std::clamp(red, 0.0f, 1.0f);
  lineColor_[1] = std::clamp(green, 0.0f, 1.0f);
  lineColor_[2] = std::clamp(blue, 0.0f, 1.0f);
}

void NUVViewer::Reframe() {
  // The extent of what is drawn, across and along the sight, so that wide or tall scenes fill
  // the graphic area and not only its shorter side.
  const NUVMathVector sight = viewpoint_->GetSightDirection(), up = viewpoint_->GetUpDirection();
  const NUVMathVector right = sight.Cross(up);
  // Starts inverted so that the first point sets both ends; if no point is added, lo stays above
  // hi and Reframe leaves the camera alone.
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  auto add = [&](const NUVMathPoint& p) {
    const double c[3] = {(p - NUVMathO).Dot(right), (p - NUVMathO).Dot(up),
                         (p - NUVMathO).Dot(sight)};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  };
  NUVPrimitiveGeometry g;
  for (NUVRep* rep : viewpoint_->GetReps())
    NUVTraverseScene(rep, [&](const NUVSceneItem& item) {
      // A face is bounded by its vertices, so they are read directly and GetGeometry is not called
      // for it.
      if (auto* face = dynamic_cast<const NUV3DFaceGP*>(item.primitive)) {
        for (int i = 0, n = face->GetNbVertices(); i < n; ++i)
          add(item.world.Apply(face->GetVertex(i)));
        return;
      }
      // g is shared by all items; without clearing, the previous item's points would be added
      // again under this item's matrix.
      g.Clear();
      item.primitive->GetGeometry(g);
      for (const NUVMathPoint& p : g.points) add(item.world.Apply(p));
      for (const auto& s : g.segments)
        for (const NUVMathPoint& p : s) add(item.world.Apply(p));
      for (const auto& t : g.triangles)
        for (const NUVMathPoint& p : t) add(item.world.Apply(p));
    });
  if (!(lo[0] <= hi[0])) return;
  const double width = hi[0] - lo[0], height = hi[1] - lo[1], depth = hi[2] - lo[2];
  const double aspect = double(support_.width) / double(support_.height);
  // Takes the larger of the height and the height needed to fit the width, plus 10 percent. On an
  // 800 x 400 support the aspect is 2, so a scene 300 wide and 100 high needs max(100, 150) * 1.1
  // = 165.
  double visible = std::max(height, width / aspect) * 1.1;
  // A single point, or a line along the sight, has no extent on screen; its depth serves instead,
  // with a minimum of 1.
  if (!(visible > 0.0)) visible = std::max(depth, 1.0);
  // Turns the middle of the extent back into a model point; this works because right, up and sight
  // are orthogonal unit vectors.
  const NUVMathPoint centre = NUVMathO + right * (0.5 * (lo[0] + hi[0])) +
                              up * (0.5 * (lo[1] + hi[1])) + sight * (0.5 * (lo[2] + hi[2]));
  // Dividing by 360 instead of 180 gives half the field angle in radians.
  const double t = std::tan(viewpoint_->GetFieldAngle() * std::numbers::pi / 360.0);
  // A parallel view sees the same height at any distance; a conic one needs its eye clear of the
  // scene's depth.
  double focus = visible / (2.0 * t);
  // Leaves the eye at least the visible height in front of the nearest point: with depth 1000 and
  // visible 165 the focus is at least 665, of which 500 lies inside the scene.
  if (viewpoint_->GetProjectionType() == NUV3DViewpoint::kConic)
    focus = std::max(focus, 0.5 * depth + visible);
  // The bracket makes listeners hear one event, after focus and eye agree, and not a half-moved
  // camera.
  viewpoint_->BeginModification();
  viewpoint_->SetFocusDistance(focus);
  viewpoint_->SetOrigin(centre - sight * focus);
  viewpoint_->EndModification(1);
}

// Paints nothing itself; whoever listens to VIEWER_UPDATE has to fetch or show the image.
void NUVViewer::Draw() {
  GetCallbackManager()->DispatchCallbacks(VIEWER_UPDATE(), nullptr);
}

double NUVViewer::GetModelLengthPerMM(const NUVMathPoint& point) const {
  const nuv::raster::Camera cam =
      viewpoint_->ToCamera(support_.width, support_.height, viewpoint_->GetSceneBoundingSphere());
  // Model length per pixel divided by screen millimetres per pixel: 0.5 over a pixel size of 0.25
  // gives 2 model units per screen millimetre.
  return cam.PixelSize(NUVToVec3(point)) / support_.pixelSize;
}

namespace {

// The compass's three directions drawn from its origin, a fixed length on screen, in front.
void DrawCompass(nuv::raster::Canvas& canvas, const nuv::raster::Camera& cam,
                 const NUVMathAxis& axis) {
  const NUVMathPoint& o = axis.GetOrigin();
  const auto a = cam.WorldToPixel(NUVToVec3(o));
  if (!a) return;
  // About one pixel's worth of model length at the origin, enough to find where each direction
  // points on screen.
  const double step = cam.PixelSize(NUVToVec3(o));
  const NUVMathVector dirs[3] = {axis.GetFirstDirection(), axis.GetSecondDirection(),
                                 axis.GetThirdDirection()};
  const nuv::raster::Rgba colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  // Nothing cuts the compass away.
  canvas.SetClipPlanes({});
  // The points drawn below are already in world coordinates.
  canvas.SetModelMatrix(nuv::raster::Mat4::Identity());
  for (int i = 0; i < 3; ++i) {
    const double n = dirs[i].Norm();
    if (!(n > 0.0)) continue;
    const auto b = cam.WorldToPixel(NUVToVec3(o + dirs[i] * (step / n)));
    if (!b) continue;
    const double dx = b->x - a->x, dy = b->y - a->y, len = std::hypot(dx, dy);
    // A direction along the sight shows as its origin only.
    if (!(len > 1e-9)) continue;
    // Stretches the short screen offset to kCompassPixels, so foreshortening does not change the
    // arm's length. Both ends use the origin's depth, which keeps the arm parallel to the screen.
    const double k = NUVViewer::kCompassPixels / len;
    const auto from = cam.PixelToWorld(a->x, a->y, a->z);
    const auto to = cam.PixelToWorld(a->x + dx * k, a->y + dy * k, a->z);
    if (!from || !to) continue;
    const double pts[6] = {from->x, from->y, from->z, to->x, to->y, to->z};
    nuv::raster::LineStyle style;
    style.color = colours[i];
    style.width = 3;
    // Without the depth test, scene geometry in front cannot hide the arms.
    style.depth_test = false;
    canvas.DrawLines(pts, style);
  }
}

}  // namespace

// Draws the current scene off screen; out is assigned on success only, and on failure reason, when
// given, receives the cause.
HRESULT NUVViewer::RenderImage(nuv::raster::Image& out, std::string* reason,
                               int supersample) const {
  auto fail = [&](const std::string& why) {
    if (reason) *reason = why;
    return E_FAIL;
  };
  nuv::raster::CanvasOptions options;
  options.supersample = std::clamp(supersample, 1, 4);
  nuv::raster::Canvas canvas(
      support_.width, support_.height,
      {ToByte(background_[0]), ToByte(background_[1]), ToByte(background_[2]), 255}, options);
  const nuv::raster::Camera cam =
      viewpoint_->ToCamera(support_.width, support_.height, viewpoint_->GetSceneBoundingSphere());
  if (nuv::raster::Status s = canvas.SetCamera(cam); !s)
    return fail("the viewpoint cannot be drawn: " + s.reason());
  NUVViewerDrawer drawer(*this, canvas, support_.pixelSize);
  std::string why;
  if (!drawer.DrawScene(why)) return fail(why);
  // Drawn after the scene so that it ends up on top.
  if (compassOn_) DrawCompass(canvas, cam, compass_);
  out = canvas.Snapshot();
  return S_OK;
}

HRESULT NUVViewer::WritePNG(const std::string& path, std::string* reason, int supersample) const {
  nuv::raster::Image image;
  // RenderImage has already filled reason here.
  if (FAILED(RenderImage(image, reason, supersample))) return E_FAIL;
  if (nuv::raster::Status s = nuv::raster::WritePNG(image, path); !s) {
    if (reason) *reason = s.reason();
    return E_FAIL;
  }
  return S_OK;
}

// ---- NUV3DViewer ----------------------------------------------------------------------------

NUV3DViewer::NUV3DViewer(const NUVString& name, int width, int height)
    : NUVViewer(name, width, height) {
  // Replaces the NUVIZEBGeoVisu interface that the base constructor sets.
  SetVisuInterface(IID_NUVI3DGeoVisu);
}

NUV3DViewer::~NUV3DViewer() = default;

int NUV3DViewer::GetClippingPlaneCount() const {
  int n = 0;
  for (const NUVViewerClipSet& s : clip_) n += static_cast<int>(s.planes.size());
  return n;
}

HRESULT NUV3DViewer::AddClippingPlane(int count, const float* points, const float* normals,
                                      int volume) {
  NUVViewerClipSet set;
  if (!ReadPlanes(count, points, normals, set.planes)) return E_FAIL;
  if (set.planes.empty()) return S_OK;
  // The limit covers the planes of all sets together, and a set is taken whole or not at all: with
  // one place left, a call with two planes adds neither.
  if (GetClippingPlaneCount() + static_cast<int>(set.planes.size()) > nuv::raster::kMaxClipPlanes)
    return E_FAIL;
  set.volume = volume != 0;
  clip_.push_back(std::move(set));
  return S_OK;
}

void NUV3DViewer::RemoveClippingPlane() {
  clip_.clear();
}

// Replaces the whole mask, and a count of zero or less empties it. Bad input or too many planes
// leave the old mask in place; the limit is checked apart from the clipping planes.
HRESULT NUV3DViewer::SetMask(int count, const float* points, const float* normals) {
  std::vector<nuv::raster::ClipPlane> planes;
  if (!ReadPlanes(count, points, normals, planes) ||
      planes.size() > std::size_t(nuv::raster::kMaxClipPlanes))
    return E_FAIL;
  mask_ = std::move(planes);
  return S_OK;
}

void NUV3DViewer::RemoveMask() {
  mask_.clear();
}

void NUV3DViewer::SetGround(const NUVMathVector& up, const NUVMathVector& sight) {
  NUVMathVector u = up, s = sight;
  // Both directions must normalise before either is stored, so a failed call keeps the old pair.
  if (u.Normalize() != 0 || s.Normalize() != 0) return;
  groundUp_ = u;
  groundSight_ = s;
}
