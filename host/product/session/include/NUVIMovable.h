// Objects with a position: the transformation that takes the host's default axis onto them.
// For a product it is its placement in its father product (the world for a root product).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathTransformation.h"

NUVDeclareIID(NUVIMovable, "7b41d0e2-93c6-4a58-b2f7-0d6e15c9a386");
class NUVIMovable : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIMovable)
 public:
  // The own position, seen from other when other is given: the inverse of other's position
  // times the own one (column vectors: the own position is applied first); the identity when
  // the object has none.
  virtual NUVMathTransformation GetPositionRelativeTo(NUVMathTransformation& out,
                                                      NUVIMovable* other) = 0;
  // S_OK with the position; E_FAIL (out unchanged) when the object has none.
  virtual HRESULT GetPosition(NUVMathTransformation& out) = 0;
  // Moves the object; E_FAIL when it cannot move or position is singular or not finite.
  virtual HRESULT SetPosition(const NUVMathTransformation& position) = 0;
  // Moves the object so that its position seen from other is position (SetPosition of other's
  // position times position). E_FAIL as SetPosition, or when other has no position.
  virtual HRESULT SetPositionRelativeTo(const NUVMathTransformation& position,
                                        NUVIMovable* other) = 0;
  // The position in the world: the father products' positions times the own one.
  virtual HRESULT GetAbsolutePosition(NUVMathTransformation& out) = 0;
};
NUVDeclareVar(NUVIMovable);
