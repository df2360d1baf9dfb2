// Removal of a feature. Every feature answers it: with the extension registered for its late type
// (derived from NUVSpecLifeCycleObjectExt), else with NUVSpecLifeCycleObjectExt itself.
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(LifeCycleObject, "f6d2ca57-4a8e-41a2-a5b1-3c7f6a9d1e86");
class LifeCycleObject : public virtual NUVBaseUnknown {
  NUVDeclareInterface(LifeCycleObject) public :
      // mode 0: an ordinary deletion; the host base removal treats every mode alike.
      virtual void remove(int mode = 0) = 0;
};
NUVDeclareVar(LifeCycleObject);
