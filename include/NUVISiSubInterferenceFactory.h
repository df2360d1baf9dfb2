// Creator of the sub-interferences of an interference, answered by "INTERFERENCE" features.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVOrvHostTypes.h"

NUVDeclareIID(NUVISiSubInterferenceFactory, "a93e1f57-2c08-4bd6-8e74-5f1a0b9c3d27");
class NUVISiSubInterferenceFactory : public virtual NUVBaseUnknown {
 public:
  // out is emptied, then receives one new "SUBINTERFERENCE" per contact loop of the pointCount
  // points (x, y, z each), named "<interference name> SubInterference <i>", linked to the
  // interference and filled from loop i - 1. A sub-interference that cannot be made or filled
  // is removed again and skipped. E_FAIL when the interference has no container or a point
  // argument is invalid, S_OK otherwise (also for no loop).
  virtual HRESULT CreateSubInterferences(NUVListValNUVISpecObject_var& out, int pointCount,
                                         const double* points) = 0;

  NUVDeclareInterface(NUVISiSubInterferenceFactory)
};
NUVDeclareVar(NUVISiSubInterferenceFactory);
