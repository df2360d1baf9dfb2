// The host's compass snaps onto a section plane: it takes the plane's position.
#pragma once

#include "NUVI3DCompassSnap.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionPlane_3DCompassSnap : public NUVI3DCompassSnap {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_3DCompassSnap() = default;
  // S_OK with the plane's position when the plane nearest the leaf of path is this plane;
  // S_FALSE for another plane, a path without a plane, or no axis to write.
  HRESULT GetSnapAxis(NUVPathElement* path, int option, NUVMathAxis* axis) override;

 protected:
  ~NUVSiLaSectionPlane_3DCompassSnap() override = default;
};
