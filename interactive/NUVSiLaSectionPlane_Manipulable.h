// The section plane as a manipulable object: its position and the sphere around its
// representation, for the host's select-and-move.
#pragma once

#include "NUVISiManipulable.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionPlane_Manipulable : public NUVISiManipulable {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_Manipulable() = default;
  void GetBoundingSphere(double centre[3], double& radius) override;
  int IsManipulable() override { return 1; }
  NUVI3DGeoVisu_var GetGeoVisu(int which) override;
  // out untouched when the plane has no position.
  NUVMathAxis GetPosition(NUVMathAxis& out) override;
  // Sets the plane's position with notification.
  HRESULT SetPosition(const NUVMathAxis& axis) override;

 protected:
  ~NUVSiLaSectionPlane_Manipulable() override = default;
};
