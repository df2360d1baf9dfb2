// A section result as a plane: its plane where it is now.
#pragma once

#include "IDMPlane.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_IDMPlane : public IDMPlane {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_IDMPlane() = default;
  HRESULT GetPlane(double origin[3], double normal[3]) override;

 protected:
  ~NUVSiLaSectionResult_IDMPlane() override = default;
};
