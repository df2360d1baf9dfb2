/*
 * Adds a service that answers 42 to objects of type PLUGGED, and a command named PluginCommand.
 * Both are registered by a static initializer, so loading the module is enough and no entry point
 * has to be called. A query for the interface goes through CreateService, which ties a
 * PluginService to the queried object.
 */
#include "plugin_interface.h"

NUVImplementInterface(ITestPluginService, NUVBaseUnknown)

namespace {
class PluginService : public ITestPluginService {
 public:
  static NUVMetaClass* MetaObject() {
    static NUVMetaClass* m = fct_RetrieveMetaObject("PluginService", DataExtension,
                                                    NUVBaseUnknown::MetaObject(), "PLUGGED",
                                                    "Plugin", sizeof(PluginService));
    return m;
  }
  NUVMetaClass* GetMetaObject() const override { return MetaObject(); }
  static NUVBaseUnknown* CreateItself() { return new PluginService(); }
  int Answer() override { return 42; }
};

IUnknown* CreateService(NUVBaseUnknown* o, NUVBaseUnknown*) {
  return NUVCreateTIEAdapter(o, PluginService::MetaObject(), IID_ITestPluginService,
                             &PluginService::CreateItself);
}
NUVBaseUnknown* fctCreatePluginCommand() { return new NUVBaseUnknown(); }

// The variable exists so that its initializer runs at load time.
const bool registered = [] {
  NUVFillDictionary(PluginService::MetaObject(), ITestPluginService::MetaObject(), &CreateService,
                    nullptr, 1);
  NUVFillDictionary("PluginCommand", &fctCreatePluginCommand);
  return true;
}();
}  // namespace
