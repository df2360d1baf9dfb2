/*
 * Turns pointer and key gestures into camera moves on the viewpoint given to the constructor. A
 * table of bindings gives each gesture entry a start, drive, key and stop action; Gesture runs
 * start, drive and stop in that order, while KeyGesture runs the key action alone. Run converts an
 * action's pixel motion into a translation and a rotation in the camera's own frame, and SpaceMove
 * applies them inside one modification bracket. Rotation and zoom pivot on the target, which stays
 * in place.
 */
#include "NUV3DViewpointEditor.h"

#include <cmath>

#include "NUVViewpoint.h"

NUVImplementHostClass(NUV3DViewpointEditor, NUVBaseUnknown);
NUVImplementHostClass(NUVBasic3DViewpointEditor, NUV3DViewpointEditor);

using A = NUVVPAction;

NUV3DViewpointEditor::NUV3DViewpointEditor(const NUVString& name, NUV3DViewpoint& viewpoint,
                                           int mode)
    : name_(name), viewpoint_(&viewpoint), mode_(mode) {
  // Each entry holds two codes, then the start, drive, key and stop actions. Entries 2, 5 and 6
  // are not set here and keep Binding's defaults.
  bindings_[0] = {1, 8, A::kFocus, A::kDoNothing, A::kDoNothing, A::kDoNothing};
  bindings_[1] = {4,
                  6,
                  A::kStartAndDisplayTarget,
                  A::kMouseTranslate,
                  A::kKeyboardTranslate,
                  A::kStopAndHideTarget};
  bindings_[3] = {
      8, 11, A::kStartAndDisplayTarget, A::kMouseRotate, A::kKeyboardRotate, A::kStopAndHideTarget};
  bindings_[4] = {
      5, 7, A::kStartAndDisplayTarget, A::kDriveZoom, A::kKeyZoom, A::kStopAndHideTarget};
  bindings_[7] = {
      9, 8, A::kStartAndDisplayTarget, A::kMouseRotate, A::kKeyboardRotate, A::kStopAndHideTarget};
}

void NUV3DViewpointEditor::SetBinding(int entry, int code1, int code2, NUVVPAction start,
                                      NUVVPAction drive, NUVVPAction key, NUVVPAction stop) {
  if (entry < 0 || entry >= kBindingCount) return;
  Binding& b = bindings_[entry];
  // The codes are replaced on every call; kUnchanged protects the four actions only.
  b.code1 = code1, b.code2 = code2;
  if (start != A::kUnchanged) b.start = start;
  if (drive != A::kUnchanged) b.drive = drive;
  if (key != A::kUnchanged) b.key = key;
  if (stop != A::kUnchanged) b.stop = stop;
}

NUV3DViewpointEditor::Binding NUV3DViewpointEditor::GetBinding(int entry) const {
  if (entry < 0 || entry >= kBindingCount) return Binding{};
  return bindings_[entry];
}

void NUV3DViewpointEditor::Gesture(int entry, const NUVVPMotion& motion) {
  if (entry < 0 || entry >= kBindingCount) return;
  // Works on a copy: the drive action can send VIEWPOINT_MODIFIED, and a listener that calls
  // SetBinding must not change the stop action halfway.
  const Binding b = bindings_[entry];
  Run(b.start, motion);
  Run(b.drive, motion);
  Run(b.stop, motion);
}

void NUV3DViewpointEditor::KeyGesture(int entry, const NUVVPMotion& motion) {
  if (entry < 0 || entry >= kBindingCount) return;
  Run(bindings_[entry].key, motion);
}

void NUV3DViewpointEditor::Run(NUVVPAction action, const NUVVPMotion& m) {
  // A non-finite motion drops the action whatever it is, even one that would just switch
  // targetShown_.
  if (!std::isfinite(m.dx) || !std::isfinite(m.dy) || !std::isfinite(m.modelPerPixel)) return;
  NUVMathVector t(0, 0, 0), r(0, 0, 0);
  switch (action) {
    case A::kFocus:
    case A::kMouseTranslate:
    case A::kKeyboardTranslate:
      // The scene follows the pointer: the eye moves the other way.
      t = NUVMathVector(-m.dx * m.modelPerPixel, -m.dy * m.modelPerPixel, 0);
      SpaceMove(t, r);
      break;
    case A::kMouseRotate:
    case A::kKeyboardRotate:
      // 0.01 radian per pixel: a drag of 100 pixels to the right turns the camera by -1 radian,
      // about 57 degrees, around its up direction.
      r = NUVMathVector(m.dy * 0.01, -m.dx * 0.01, 0);
      SpaceMove(t, r);
      break;
    case A::kDriveZoom:
    case A::kKeyZoom: {
      // Upward motion zooms in, about the target.
      const double f = viewpoint_->GetFocusDistance() * std::exp(-m.dy * 0.01);
      // The exponential makes equal drags scale the distance by equal factors. With focus 1000 and
      // dy 100, f is about 368 and translation.z about 632, which SpaceMove subtracts from the
      // focus to get f back.
      t = NUVMathVector(0, 0, viewpoint_->GetFocusDistance() - f);
      SpaceMove(t, r);
      break;
    }
    case A::kStartAndDisplayTarget:
      targetShown_ = true;
      break;
    case A::kStopAndHideTarget:
      targetShown_ = false;
      break;
    case A::kUnchanged:
    case A::kDoNothing:
      break;
  }
}

namespace {
NUVMathVector Rotate(const NUVMathVector& v, const NUVMathVector& axis, double angle) {
  // Rodrigues' formula about a unit axis.
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}
}  // namespace

void NUV3DViewpointEditor::SpaceMove(NUVMathVector& translation, NUVMathVector& rotation) {
  NUV3DViewpoint& vp = *viewpoint_;
  NUVMathVector sight = vp.GetSightDirection(), up = vp.GetUpDirection();
  NUVMathVector right = sight.Cross(up);
  vp.BeginModification();
  const NUVMathPoint target = vp.GetTarget();
  const double focus = vp.GetFocusDistance();
  // Rotation about the target, axis by axis (right, up, sight).
  const double angles[3] = {rotation.x, rotation.y, rotation.z};
  // These are the axes from before the move; a turn about one does not carry the others along.
  const NUVMathVector axes[3] = {right, up, sight};
  bool turned = false;
  for (int i = 0; i < 3; ++i) {
    if (!(std::abs(angles[i]) > 0)) continue;
    sight = Rotate(sight, axes[i], angles[i]);
    up = Rotate(up, axes[i], angles[i]);
    turned = true;
  }
  if (turned) {
    // Sight goes first: setting it adjusts the up direction, which the next call then replaces
    // with the turned one.
    vp.SetSightDirection(sight);
    vp.SetUpDirection(up);
    // Puts the eye one focus distance before the old target, so that the turn pivots there and not
    // on the eye.
    vp.SetOrigin(target - vp.GetSightDirection() * focus);
  }
  // Read again after the turn, so that the translation follows the new screen axes.
  right = vp.GetSightDirection().Cross(vp.GetUpDirection());
  const NUVMathVector move = right * translation.x + vp.GetUpDirection() * translation.y;
  if (translation.x != 0 || translation.y != 0) vp.SetOrigin(vp.GetOrigin() + move);
  if (translation.z != 0) {
    // A step that would bring the focus distance to zero or below is dropped; the turn and shift
    // already made stay.
    const double f = focus - translation.z;
    if (f > 0) {
      const NUVMathPoint keep = vp.GetTarget();
      vp.SetFocusDistance(f);
      vp.SetOrigin(keep - vp.GetSightDirection() * f);
    }
  }
  vp.EndModification(1);
}
