// The section plane moved by the host (its compass, its manipulation controller, the immersive
// review): one object answering both select-and-move interfaces.
//
// The plane moves through its manipulable interface. In snapping mode (NUVSiLaModelTools.h) each
// move is snapped (NUVSiLaSectionPlane_ZEBSnap.h), and a plane that recomputes only at the end of
// moves (dynamic update 0) has its result emptied while it is dragged, unless the result is
// frozen: a frozen result keeps every interference, always.
//
// The end of a move (MoveAndUpdate, or EndMove after moves that no MoveAndUpdate closed)
// recomputes a plane whose dynamic update is 0 and stores its section as interferences, in every
// mode; a plane with dynamic update 1 recomputes itself at each move.
#pragma once

#include "NUVISelectMove3D.h"
#include "NUVIZEBSelectMove3D.h"
#include "NUVMathAxis.h"
#include "NUVOrvRegistration.h"
#include "NUVSiMuSimulation.h"

class NUVSiLaSectionPlane_SelectMove3D : public NUVISelectMove3D, public NUVIZEBSelectMove3D {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_SelectMove3D() = default;
  // Manipulation axis := the plane's compass axis; the caller is held as the controller when it
  // is a manipulation controller (a counted reference until EndMove or the next BeginMove).
  HRESULT BeginMove(NUVBaseUnknown** caller) override;
  HRESULT EndMove() override;
  // E_FAIL (nothing changed) when the plane has no manipulable interface.
  HRESULT MoveFromCurrent(const NUVMathTransformation* t) override;
  HRESULT MoveFromReference(const NUVMathTransformation* t) override;
  HRESULT MoveAndUpdate(const NUVMathTransformation* t) override;

  // The compass axis taken by BeginMove, then the controller's position after every move; the
  // plane's drivable object reads and writes it.
  const NUVMathAxis& GetManipulationAxis() const { return manipulationAxis_; }
  void SetManipulationAxis(const NUVMathAxis& axis) { manipulationAxis_ = axis; }
  // The controller of the current move, null when none.
  NUVSiMuManipController* GetController() const { return controller_.get(); }
  // The plane's position before the last MoveFromCurrent: the base of the two other moves.
  const NUVMathAxis& GetReferenceAxis() const { return reference_; }

 protected:
  ~NUVSiLaSectionPlane_SelectMove3D() override = default;

 private:
  // Places the plane at t applied to the base (the current position first stored as the
  // reference when fromCurrent), snapped in snapping mode.
  HRESULT Move(const NUVMathTransformation* t, bool fromCurrent);
  // In snapping mode, a plane recomputed only at the end of moves shows no cut while dragged.
  void HideCutWhileDragged();
  // The end of a move: recomputes a plane whose dynamic update is 0, then announces the plane.
  void UpdateAtEnd();
  void FollowController();

  NUVMathAxis manipulationAxis_;
  NUVVar<NUVSiMuManipController> controller_;
  NUVMathAxis reference_;
  bool movedSinceUpdate_ = false;
};
