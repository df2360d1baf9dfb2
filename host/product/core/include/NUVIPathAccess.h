// Objects that know the selection path that leads to them (from the top object down to
// themselves).
#pragma once

#include "NUVBaseUnknown.h"

class NUVPathElement;

NUVDeclareIID(NUVIPathAccess, "6d2f9a41-c83e-4b57-a0e4-1b97d3c5e826");
class NUVIPathAccess : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIPathAccess)
  // clang-format on
 public:
  // A new path (the caller deletes it), the object itself as its leaf.
  virtual NUVPathElement* GetPathElement() = 0;
};
NUVDeclareVar(NUVIPathAccess);
