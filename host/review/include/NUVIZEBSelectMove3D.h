// Objects that the immersive review moves in 3D: the same five operations as NUVISelectMove3D.
#pragma once

#include "NUVISelectMove3D.h"

NUVDeclareIID(NUVIZEBSelectMove3D, "7433455c-7b98-4a07-b94d-a30d58a3a2bb");
class NUVIZEBSelectMove3D : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIZEBSelectMove3D)
  // clang-format on
 public:
  NUVSelectMove3DOperations
};
NUVDeclareVar(NUVIZEBSelectMove3D);
