// Objects a view can be aligned with: the view looks along the plane's normal.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathPlane.h"

NUVDeclareIID(NUVIPlaneForNormalView, "e07b4d62-91c8-4a3f-b5d0-7a2c6f1e9b43");
class NUVIPlaneForNormalView : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIPlaneForNormalView)
  // clang-format on
 public:
  // Both left untouched when the object has no plane.
  virtual void GetOriginAndNormal(double origin[3], double normal[3]) = 0;
  virtual void GetPlane(NUVMathPlane& plane) = 0;
};
NUVDeclareVar(NUVIPlaneForNormalView);
