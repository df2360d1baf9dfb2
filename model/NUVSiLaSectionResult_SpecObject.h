// The build hook of a section result: keeps the plane position the result was built at and tells
// the result's listeners.
#pragma once

#include "NUVOrvRegistration.h"
#include "NUVSpecObjectExt.h"

class NUVSiLaSectionResult_SpecObject : public NUVSpecObjectExt {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_SpecObject() = default;
  // Always 1.
  int Build() override;

 protected:
  ~NUVSiLaSectionResult_SpecObject() override = default;
};
