// Manipulators: commands that turn the user's pointer actions on one representation into
// notifications. The pointer moving over the representation sends NUVMove, a click NUVActivate,
// a double click NUVEdit, opening the contextual menu on it NUVContext (with the menu) and its
// closing NUVEndContext. SendCommandSpecificObject hands out the point of the last action.
#pragma once

#include "NUVCommand.h"
#include "NUVMathPoint.h"
#include "NUVMathVector.h"
#include "NUVNotification.h"

class NUVRep;
class NUVViewer;
class NUVDlgContextualMenu;
class NUVContext;
class NUVEndContext;

class NUVMove : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVMove() override = default;
};
class NUVActivate : public NUVNotification {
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

 protected:
  ~NUVManipulator() override;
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

 protected:
  ~NUV3DManipulator() override;

 private:
  bool FlatHit(NUVViewer* viewer, double x, double y, NUVMathPoint& hit,
               NUVMathVector& normal) const;

 private:
  NUVRep* rep_;  // counted reference
  int styles_[2];
  bool hasPoint_ = false;
  NUVMathPoint point_;
  NUVMathVector normal_{0, 0, 1};
};
