// Objects the host's 3D compass may snap onto.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathAxis.h"

class NUVPathElement;

NUVDeclareIID(NUVI3DCompassSnap, "ff1a00ff-ee8b-4cf7-b16a-8e09b759adab");
class NUVI3DCompassSnap : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVI3DCompassSnap)
  // clang-format on
 public:
  // S_OK (0) with the axis the compass takes when path designates this object and axis is
  // given; 1 (S_FALSE) otherwise, axis untouched. option is not read.
  virtual HRESULT GetSnapAxis(NUVPathElement* path, int option, NUVMathAxis* axis) = 0;
};
NUVDeclareVar(NUVI3DCompassSnap);
