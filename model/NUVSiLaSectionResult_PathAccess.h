// Selection path of a section interference: its father, when it has one, then itself.
#pragma once

#include "NUVIPathAccess.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_PathAccess : public NUVIPathAccess {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_PathAccess() = default;
  NUVPathElement* GetPathElement() override;

 protected:
  ~NUVSiLaSectionResult_PathAccess() override = default;
};
