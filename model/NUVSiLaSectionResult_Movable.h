// A section result as a movable object: it stays where it is (moving a result moves its plane).
#pragma once

#include "NUVIMovable.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_Movable : public NUVIMovable {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_Movable() = default;
  NUVMathTransformation GetPositionRelativeTo(NUVMathTransformation& out,
                                              NUVIMovable* other) override;
  HRESULT GetPosition(NUVMathTransformation& out) override;
  // E_FAIL: a result never moves by itself.
  HRESULT SetPosition(const NUVMathTransformation& position) override;
  HRESULT SetPositionRelativeTo(const NUVMathTransformation& position, NUVIMovable* other) override;
  HRESULT GetAbsolutePosition(NUVMathTransformation& out) override;

 protected:
  ~NUVSiLaSectionResult_Movable() override = default;
};
