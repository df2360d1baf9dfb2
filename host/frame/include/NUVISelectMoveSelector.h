// Objects that hand the selection-move machinery another object to move in their place.
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVISelectMoveSelector, "4c1a7e93-d65b-4f02-8b3e-e29f0a6d7c58");
class NUVISelectMoveSelector : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISelectMoveSelector)
  // clang-format on
 public:
  // object := what moves when picked is moved (no reference added); E_FAIL when nothing can.
  virtual HRESULT GetObjectToMove(NUVBaseUnknown* picked, NUVBaseUnknown*& object) = 0;
};
NUVDeclareVar(NUVISelectMoveSelector);
