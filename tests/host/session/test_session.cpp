/*
 * Loads the test plugin into the session, uses its service and its command, then unloads it and
 * checks that its registrations are gone. What the module created must be released before the
 * unload, because its code goes away with it. A second test covers files that cannot be loaded.
 */
#include <gtest/gtest.h>

#include "NUVSession.h"
#include "plugin_interface.h"

namespace {
// Extensions are found by this type name, which must match the one the plugin registers for.
class Plugged : public NUVBaseUnknown {
 public:
  const char* IsA() const override { return "PLUGGED"; }
};
}  // namespace

TEST(Session, LoadRegistersAndUnloadForgetsTheModuleRows) {
  NUVSession& s = NUVSession::Get();
  std::string error;
  ASSERT_TRUE(s.LoadModule(NUV_TEST_PLUGIN, error)) << error;
  int hookRuns = 0;
  int hook = s.AddBeforeUnloadHook([&] { ++hookRuns; });

  auto* obj = new Plugged();
  {
    void* out = nullptr;
    ASSERT_EQ(obj->QueryInterface(IID_ITestPluginService, &out), S_OK);
    auto* svc = static_cast<ITestPluginService*>(out);
    EXPECT_EQ(svc->Answer(), 42);
    svc->Release();
  }
  // The extension's code lives in the module: it goes before the module does.
  obj->DropExtensions();
  NUVBaseUnknown* cmd = NUVCreateCommandByName("PluginCommand");
  ASSERT_NE(cmd, nullptr);
  cmd->Release();

  EXPECT_TRUE(s.UnloadModule(NUV_TEST_PLUGIN));
  EXPECT_EQ(hookRuns, 1);
  s.RemoveBeforeUnloadHook(hook);
  void* out = nullptr;
  // The object's own class is part of the test program, so it outlives the module and simply no
  // longer finds the extension.
  EXPECT_EQ(obj->QueryInterface(IID_ITestPluginService, &out), E_NOINTERFACE);
  EXPECT_EQ(NUVCreateCommandByName("PluginCommand"), nullptr);
  EXPECT_EQ(NUVFindInterface(IID_ITestPluginService), nullptr);
  obj->Release();
}

TEST(Session, MissingOrBrokenModuleIsAClearError) {
  std::string error;
  EXPECT_FALSE(NUVSession::Get().LoadModule("/nonexistent/libX.so", error));
  // The message must name the path that failed.
  EXPECT_NE(error.find("/nonexistent/libX.so"), std::string::npos);
  EXPECT_FALSE(NUVSession::Get().LoadModule(NUV_SOURCE_DIR "/tests/host/session/test_session.cpp",
                                            error));  // not a shared object
  EXPECT_NE(error.find("cannot load module"), std::string::npos);
}
