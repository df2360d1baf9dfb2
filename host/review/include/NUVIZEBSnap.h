// Snap of a review object: while the user moves it in snapping mode, the object turns and moves
// its position onto nearby axes and a grid, and keeps a snap state and the point it snapped to.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathAxis.h"

NUVDeclareIID(NUVIZEBSnap, "6b1d4e93-2c7a-4f08-b5e6-81a3c9d0f274");
class NUVIZEBSnap : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIZEBSnap)
  // clang-format on
 public:
  // 1 after a snap that snapped, 0 after one that did not.
  virtual void SetSnapState(int state) = 0;
  virtual int GetSnapState() = 0;
  // An optional frame whose axes are further targets and whose grid is used (a copy is kept).
  virtual void SetReferenceAxis(const NUVMathAxis& axis) = 0;
  // The kept copy (owned by the object), null when none.
  virtual NUVMathAxis* GetReferenceAxis() = 0;
  // The snapped position of position; snapped := 1 when it snapped, else 0 (position returned).
  virtual NUVMathAxis Snap(const NUVMathAxis& position, int& snapped) = 0;
  // 1 with the point of the last snap while the snap state is 1; 0 and nothing written
  // otherwise.
  virtual int GetSnappedPoint(double& x, double& y, double& z) = 0;
  virtual void SetSnapOption(int option) = 0;
  // option := the stored option, which is also returned.
  virtual int GetSnapOption(int& option) = 0;
};
NUVDeclareVar(NUVIZEBSnap);
