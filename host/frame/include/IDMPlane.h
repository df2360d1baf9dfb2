// Objects that stand for a plane (snapping, alignment).
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(IDMPlane, "93f6c0a8-2e5b-4d71-a4c9-58b1e7d20f36");
class IDMPlane : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(IDMPlane)
  // clang-format on
 public:
  // S_OK with the plane's origin and unit normal; E_FAIL (both untouched) without a plane.
  virtual HRESULT GetPlane(double origin[3], double normal[3]) = 0;
};
NUVDeclareVar(IDMPlane);
