/*
 * Declares the service interface that the plugin implements and the session test queries.
 */
#pragma once
#include "NUVBaseUnknown.h"

NUVDeclareIID(ITestPluginService, "33333333-0000-0000-0000-000000000001");
class ITestPluginService : public virtual NUVBaseUnknown {
  NUVDeclareInterface(ITestPluginService)
 public:
  virtual int Answer() = 0;
};
NUVDeclareVar(ITestPluginService);
