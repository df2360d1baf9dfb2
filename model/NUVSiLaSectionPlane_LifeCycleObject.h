// Removal of a section plane: takes down its viewer clipping, its result, its temporary product
// list and its links, and announces the deletion before the host removes the feature.
#pragma once

#include "NUVOrvRegistration.h"
#include "NUVSpecLifeCycleObjectExt.h"

class NUVSiLaSectionPlane_LifeCycleObject : public NUVSpecLifeCycleObjectExt {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_LifeCycleObject() = default;
  // mode 0: an ordinary deletion; any other mode goes to the host removal only.
  void remove(int mode = 0) override;

 protected:
  ~NUVSiLaSectionPlane_LifeCycleObject() override = default;
};
