// Snap of a review object: the point on the object that the pointer snaps to.
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVIZEBSnap, "6b1d4e93-2c7a-4f08-b5e6-81a3c9d0f274");
class NUVIZEBSnap : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIZEBSnap)
  // clang-format on
 public:
  // 1 with the snap point (model coordinates, mm) while the object snaps; 0 and nothing written
  // otherwise.
  virtual int GetSnapPoint(double& x, double& y, double& z) = 0;
};
NUVDeclareVar(NUVIZEBSnap);
