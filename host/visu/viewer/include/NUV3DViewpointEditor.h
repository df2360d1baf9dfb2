// Viewpoint editors: how the user's mouse and keyboard gestures move a 3D viewpoint.
//
// An editor works on one viewpoint (not owned; the viewer that installs it owns both). It keeps
// nine bindings; each binding ties two event codes (the host's gesture codes, kept as given) to
// four actions: start, drive (while the mouse moves), key (keyboard form) and stop. A gesture on
// binding e (Gesture) runs start, drive with the motion, then stop. The default bindings:
//   0 (1, 8):  Focus      (centres the view on the pointed point)
//   1 (4, 6):  translate  (pan)          3 (8, 11): rotate about the target
//   4 (5, 7):  zoom about the target     7 (9, 8):  rotate about the target
// and DoNothing elsewhere. SpaceMove moves the viewpoint by a translation (model units, along
// the screen's right, up and sight directions) and a rotation (radians about the same axes,
// about the target).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathVector.h"
#include "NUVString.h"

class NUV3DViewpoint;

// Actions of a binding. kUnchanged, given to SetBinding, keeps the action in place.
enum class NUVVPAction {
  kUnchanged,
  kDoNothing,
  kFocus,
  kStartAndDisplayTarget,
  kStopAndHideTarget,
  kMouseTranslate,
  kKeyboardTranslate,
  kMouseRotate,
  kKeyboardRotate,
  kDriveZoom,
  kKeyZoom,
};

// A gesture's motion: pointer displacement in pixels (x right, y up) and the model length of one
// pixel at the target.
struct NUVVPMotion {
  double dx = 0, dy = 0;
  double modelPerPixel = 1;
};

class NUV3DViewpointEditor : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  static constexpr int kBindingCount = 9;
  struct Binding {
    int code1 = 0, code2 = 0;
    NUVVPAction start = NUVVPAction::kDoNothing, drive = NUVVPAction::kDoNothing,
                key = NUVVPAction::kDoNothing, stop = NUVVPAction::kDoNothing;
  };

  NUV3DViewpointEditor(const NUVString& name, NUV3DViewpoint& viewpoint, int mode);
  const NUVString& GetName() const { return name_; }
  NUV3DViewpoint* GetViewpoint() const { return viewpoint_; }

  // The host's editor mode (kept; the restricted editors decide what it means for them).
  virtual void SetMode(int mode) { mode_ = mode; }
  int GetMode() const { return mode_; }
  // Clears the horizontal lock of the navigation.
  void UnlockHorizontal() { horizontalLocked_ = false; }
  bool IsHorizontalLocked() const { return horizontalLocked_; }

  // 0-based entry; out of range does nothing (or returns a binding of DoNothing).
  void SetBinding(int entry, int code1, int code2, NUVVPAction start, NUVVPAction drive,
                  NUVVPAction key, NUVVPAction stop);
  Binding GetBinding(int entry) const;

  // A mouse gesture on binding entry (start, drive, stop), or its keyboard form (key).
  void Gesture(int entry, const NUVVPMotion& motion);
  void KeyGesture(int entry, const NUVVPMotion& motion);
  // True between a start and a stop that show the target.
  bool IsTargetShown() const { return targetShown_; }

  virtual void SpaceMove(NUVMathVector& translation, NUVMathVector& rotation);

 protected:
  ~NUV3DViewpointEditor() override = default;
  void Run(NUVVPAction action, const NUVVPMotion& motion);

 private:
  NUVString name_;
  NUV3DViewpoint* viewpoint_;
  int mode_;
  bool horizontalLocked_ = true;
  bool targetShown_ = false;
  Binding bindings_[kBindingCount];
};

class NUVBasic3DViewpointEditor : public NUV3DViewpointEditor {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVBasic3DViewpointEditor(const NUVString& name, NUV3DViewpoint& viewpoint, int mode)
      : NUV3DViewpointEditor(name, viewpoint, mode) {}

 protected:
  ~NUVBasic3DViewpointEditor() override = default;
};
