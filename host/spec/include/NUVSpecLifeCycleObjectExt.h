// Base of the extensions that answer LifeCycleObject for a late type. Its remove is the host
// base removal: the feature leaves its container and every link that held it; a removed
// container takes its members along. Extensions override remove and end with
// NUVSpecLifeCycleObjectExt::remove(mode).
#pragma once

#include "LifeCycleObject.h"

class NUVSpecLifeCycleObjectExt : public LifeCycleObject {
  NUVDeclareClass public : NUVSpecLifeCycleObjectExt();
  ~NUVSpecLifeCycleObjectExt() override;
  void remove(int mode = 0) override;
};
