// Manipulators: commands that turn the user's pointer actions on one representation into
// notifications. The pointer moving over the representation sends NUVMove, a click NUVActivate,
// a double click NUVEdit, opening the contextual menu on it NUVContext (with the menu) and its
// closing NUVEndContext. SendCommandSpecificObject hands out the point of the last action.
#pragma once

#include <memory>
#include <vector>

#include "NUVCommand.h"
#include "NUVMathAxis.h"
#include "NUVMathLine.h"
#include "NUVMathPlane.h"
#include "NUVMathPoint.h"
#include "NUVMathTransformation.h"
#include "NUVMathVector.h"
#include "NUVNotification.h"
#include "NUVPickPath.h"

class NUVRep;
class NUVViewer;
class NUVDlgContextualMenu;
class NUVContext;
class NUVEndContext;

// The device state behind a pointer event: its modifier flags (kShift, kControl).
class NUVDeviceEvent {
 public:
  static constexpr int kShift = 1;
  static constexpr int kControl = 4;
  explicit NUVDeviceEvent(int modifiers = 0) : modifiers_(modifiers) {}
  int GetModifierFlags() const { return modifiers_; }

 private:
  int modifiers_;
};

// A pointer event in a viewer: the device event and the viewer (not held).
class NUVViewerEvent : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVViewerEvent(NUVViewer* viewer, int modifiers) : viewer_(viewer), device_(modifiers) {}
  const NUVDeviceEvent* GetDeviceEvent() const { return &device_; }
  NUVViewer* GetViewer() const { return viewer_; }

 protected:
  ~NUVViewerEvent() override = default;

 private:
  NUVViewer* viewer_;
  NUVDeviceEvent device_;
};

// Pointer notifications of manipulators laid on paths carry the pick that made them: its pick
// path and the viewer event (GetDataNotification). Both are null for actions that come without a
// pick (NUV3DManipulator::PointerMove) and once the dispatch is over.
class NUVVueNotification : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVVueNotification();
  NUVNotification* GetDataNotification() const { return event_; }
  NUVPickPath* GetPickPath() const { return path_.get(); }
  // Copies path (null: none).
  void SetPointerEvent(const NUVPickPath* path, NUVViewer* viewer, int modifiers);
  void ClearPointerEvent();

 protected:
  ~NUVVueNotification() override;

 private:
  std::unique_ptr<NUVPickPath> path_;
  NUVViewerEvent* event_ = nullptr;  // counted
};

class NUVMove : public NUVVueNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVMove() override = default;
};
class NUVActivate : public NUVVueNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVActivate() override = default;
};
class NUVEdit : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVEdit() override = default;
};

// Drag notifications: the pointer comes over a handle (NUVPreactivate), presses on it
// (NUVBeginManipulate), moves while pressed (NUVManipulate, carrying the increment since the last
// one) and releases it (NUVEndManipulate).
class NUVPreactivate : public NUVVueNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVPreactivate() override = default;
};
// The pointer left the representations of a manipulator laid on paths.
class NUVEndPreactivate : public NUVVueNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVEndPreactivate() override = default;
};
class NUVBeginManipulate : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVBeginManipulate() override = default;
};
class NUVManipulate : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // The motion since the previous manipulate notification of the same drag.
  const NUVMathTransformation& GetTransformation() const { return increment_; }
  void SetTransformation(const NUVMathTransformation& t) { increment_ = t; }

 protected:
  ~NUVManipulate() override = default;

 private:
  NUVMathTransformation increment_;
};
class NUVEndManipulate : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVEndManipulate() override = default;
};

// Where a pointer action met a representation: the point (world coordinates) and the normal.
class NUVGraphicElementIntersection : public NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVGraphicElementIntersection(const NUVMathPoint& point, const NUVMathVector& normal)
      : point(point), normal(normal) {}
  NUVMathPoint point;
  NUVMathVector normal;

 protected:
  ~NUVGraphicElementIntersection() override = default;
};

class NUVManipulator : public NUVCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVManipulator(NUVCommand* father, const NUVString& name);
  // The notifications (owned by the manipulator).
  NUVMove* GetRURMove() { return move_; }
  NUVActivate* GetRURActivate() { return activate_; }
  NUVEdit* GetRUREdit() { return edit_; }
  NUVContext* GetRURContext() { return context_; }
  NUVEndContext* GetRUREndContext() { return endContext_; }
  NUVPreactivate* GetRURPreactivate() { return preactivate_; }
  NUVBeginManipulate* GetRURBeginManipulate() { return begin_; }
  NUVManipulate* GetRURManipulate() { return manipulate_; }
  NUVEndManipulate* GetRUREndManipulate() { return end_; }
  NUVEndPreactivate* GetRUREndPreactivate() { return endPreactivate_; }

  // A pointer action of the user picked in viewer (NUVPointerEvents.h): notification, one of
  // this manipulator's pointer notifications (move, activate, preactivate, end preactivate),
  // is sent carrying path (may be null) and the modifiers; the pick leaves it afterwards.
  // E_INVALIDARG for another notification, E_FAIL once destroyed.
  HRESULT SendPointerEvent(NUVVueNotification* notification, const NUVPickPath* path,
                           NUVViewer* viewer, int modifiers);
  int IsDestroyed() const { return destroyed_ ? 1 : 0; }

  // Feedback mode (kept; 1 shows the handle highlighted while held).
  void SetFeedbackMode(int mode) { feedback_ = mode; }
  int GetFeedbackMode() const { return feedback_; }

  // Representations whose picking starts a drag of this manipulator (counted references, each at
  // most once). Null is ignored; removing one that is not held does nothing.
  void AddRepToManipulate(NUVRep* rep);
  void RemoveRepToManipulate(NUVRep* rep);
  bool IsManipulating(const NUVRep* rep) const;
  const std::vector<NUVRep*>& GetRepsToManipulate() const { return reps_; }

  // Ends the manipulator: the held representations are released, later drags are refused, and
  // it is handed to delayed destruction (safe inside one of its own dispatches). Subscribers drop
  // their own subscriptions first.
  void Destroy();

 protected:
  ~NUVManipulator() override;
  // Dispatches notification (kept alive across the dispatch, like the manipulator).
  void Send(NUVNotification* notification);
  NUVPreactivate* preactivate_;
  NUVBeginManipulate* begin_;
  NUVManipulate* manipulate_;
  NUVEndManipulate* end_;
  NUVEndPreactivate* endPreactivate_;
  std::vector<NUVRep*> reps_;
  int feedback_ = 0;
  bool destroyed_ = false;
  NUVMove* move_;
  NUVActivate* activate_;
  NUVEdit* edit_;
  NUVContext* context_ = nullptr;
  NUVEndContext* endContext_ = nullptr;
};

class NUV3DManipulator : public NUVManipulator {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // rep: the representation acted on (the manipulator keeps a counted reference). The styles
  // are kept.
  NUV3DManipulator(NUVCommand* father, const NUVString& name, NUVRep* rep, int style1, int style2);
  NUVRep* GetRep() const;

  // User actions at a world point on the representation.
  void PointerMove(const NUVMathPoint& point);
  void PointerClick(const NUVMathPoint& point);
  void DoubleClick();
  void OpenContext(NUVDlgContextualMenu* menu);
  void EndContext();
  // The pointer at a screen position of viewer (pixels from the bottom-left corner): when the
  // nearest pick there goes through the manipulator's representation, or else the line of sight
  // meets the flat outline of the representation inside its box (a grid drawn at draw time),
  // PointerMove (click 0) or PointerClick (click 1) at that point and S_OK; S_FALSE otherwise.
  HRESULT PointerAt(NUVViewer* viewer, double x, double y, int click);

  // For className "NUVGraphicElementIntersection" and a move or activate notification of this
  // manipulator: a new intersection at the last point (the caller releases it); else null.
  NUVBaseUnknown* SendCommandSpecificObject(const char* className, NUVNotification* notification);

  // Styles given at construction: 1 translation along a direction, 2 translation in a plane,
  // 4 rotation about a line, 0 none.
  int GetStyle(int i) const { return i == 0 || i == 1 ? styles_[i] : 0; }
  bool HasStyle(int style) const { return styles_[0] == style || styles_[1] == style; }

  // Placement moved by the drags.
  void SetPosition(const NUVMathAxis& axis) { position_ = axis; }
  const NUVMathAxis& GetPosition() const { return position_; }
  // Constraints of the drags (a zero direction or an invalid line constrains nothing).
  void SetTranslationDirection(const NUVMathVector& direction) { direction_ = direction; }
  const NUVMathVector& GetTranslationDirection() const { return direction_; }
  void SetTranslationPlane(const NUVMathPlane& plane);
  const NUVMathVector& GetTranslationPlaneNormal() const { return planeNormal_; }
  void SetRotationLine(const NUVMathLine& line) { line_ = line; }
  const NUVMathLine& GetRotationLine() const { return line_; }

  // Simulated pointer drags. Preactivate: the pointer over the handle. BeginDrag: pressed at
  // picked (a world point: the intersection that the begin notification hands out). DragBy: the
  // pointer moved by delta (world) while pressed; the motion kept is delta on the translation
  // direction (style 1 alone), in the translation plane (style 2 alone) or the whole delta
  // (both); the position moves by it and one manipulate notification carries it. RotateBy: the
  // same for a turn of degrees about the rotation line (style 4). EndDrag: released. A move or a
  // release without a begin does nothing; S_FALSE then.
  HRESULT Preactivate();
  HRESULT BeginDrag(const NUVMathPoint& picked);
  HRESULT DragBy(const NUVMathVector& delta);
  HRESULT RotateBy(double degrees);
  HRESULT EndDrag();
  bool IsDragging() const { return dragging_; }

 protected:
  ~NUV3DManipulator() override;
  void SendManipulate(const NUVMathTransformation& increment);

 private:
  bool FlatHit(NUVViewer* viewer, double x, double y, NUVMathPoint& hit,
               NUVMathVector& normal) const;

 private:
  NUVRep* rep_;  // counted reference
  int styles_[2];
  bool hasPoint_ = false;
  NUVMathPoint point_;
  NUVMathVector normal_{0, 0, 1};
  NUVMathAxis position_;
  NUVMathVector direction_{0, 0, 0};
  NUVMathVector planeNormal_{0, 0, 0};
  NUVMathLine line_{NUVMathPoint(0, 0, 0), NUVMathVector(0, 0, 0)};
  bool dragging_ = false;
  bool pickedForBegin_ = false;
};

// A manipulator without representation of its own, laid on the paths of products
// (NUVAddManipulatorOnPath, NUVVisManager.h): the pointer over and the clicks on what those
// products show reach it as pointer notifications (NUVPointerEvents.h).
class NUVSelector : public NUVManipulator {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSelector(NUVCommand* father, const NUVString& name) : NUVManipulator(father, name) {}

 protected:
  ~NUVSelector() override = default;
};
