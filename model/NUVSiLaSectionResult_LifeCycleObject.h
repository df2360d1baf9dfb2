// Removal of a section result: takes its attached objects along, unlinks it from its plane and
// removes the plane too unless the plane is the one being removed.
#pragma once

#include "NUVOrvRegistration.h"
#include "NUVSpecLifeCycleObjectExt.h"

class NUVSiLaSectionResult_LifeCycleObject : public NUVSpecLifeCycleObjectExt {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_LifeCycleObject() = default;
  // mode 0: an ordinary deletion; any other mode goes to the host removal only.
  void remove(int mode = 0) override;

 protected:
  ~NUVSiLaSectionResult_LifeCycleObject() override = default;
};
