// Objects that the simulation's manipulation moves: their position as an axis and the sphere
// around their representation.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVIVisu.h"
#include "NUVMathAxis.h"

NUVDeclareIID(NUVISiManipulable, "be2eb9fa-2d0a-45f9-8d0e-2aca9fc21946");
class NUVISiManipulable : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiManipulable)
  // clang-format on
 public:
  // Centre (three doubles) and radius of the sphere around the object's representation; both
  // untouched when it has none.
  virtual void GetBoundingSphere(double centre[3], double& radius) = 0;
  // 1 when the object can be manipulated.
  virtual int IsManipulable() = 0;
  // The object's 3D visualisation for which 0; null for any other value.
  virtual NUVI3DGeoVisu_var GetGeoVisu(int which) = 0;
  // out := the object's position, which is also returned.
  virtual NUVMathAxis GetPosition(NUVMathAxis& out) = 0;
  // Places the object (with the change announced); S_OK.
  virtual HRESULT SetPosition(const NUVMathAxis& axis) = 0;
};
NUVDeclareVar(NUVISiManipulable);
