// Aligning a view with a section result: the plane where it was at the result's last build.
#pragma once

#include "NUVIPlaneForNormalView.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_NUVNormalView : public NUVIPlaneForNormalView {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_NUVNormalView() = default;
  void GetOriginAndNormal(double origin[3], double normal[3]) override;
  // A plane of zeros when no position is stored.
  void GetPlane(NUVMathPlane& plane) override;

 protected:
  ~NUVSiLaSectionResult_NUVNormalView() override = default;
};
