// Moving a section result moves its plane.
#pragma once

#include "NUVISelectMoveSelector.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_NUVISelectMoveSelector : public NUVISelectMoveSelector {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_NUVISelectMoveSelector() = default;
  HRESULT GetObjectToMove(NUVBaseUnknown* picked, NUVBaseUnknown*& object) override;

 protected:
  ~NUVSiLaSectionResult_NUVISelectMoveSelector() override = default;
};
