// A private settings world per test: temporary user, system and resources folders named through
// the environment, and helpers to read and write files there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Saves the named environment variables and puts them back when destroyed. A variable that was not
// set is kept as an empty optional and unset again, which is not the same as setting it to an
// empty text.
class EnvGuard {
 public:
  explicit EnvGuard(std::vector<const char*> names) {
    for (const char* n : names) {
      // The value is copied at once, since a later setenv may invalidate the pointer.
      const char* v = std::getenv(n);
      saved_[n] = v ? std::optional<std::string>(v) : std::nullopt;
    }
  }
  ~EnvGuard() {
    for (auto& [n, v] : saved_) {
      if (v)
        setenv(n.c_str(), v->c_str(), 1);
      else
        unsetenv(n.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "nuv_settings_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    user_ = root_ / "user";
    system_ = root_ / "system";
    // The user folder is only named, not created, so the tests also cover a first write into a
    // missing folder.
    fs::create_directories(system_);
    setenv("NUV_SETTINGS_DIR", user_.c_str(), 1);
    setenv("NUV_SYS_SETTINGS_DIR", system_.c_str(), 1);
  }
  void TearDown() override {
    // With an error code, remove_all does not throw during the clean-up.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void WriteFile(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  static std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A missing folder gives an empty list.
  static std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir))
      for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Built with the fixture, before SetUp changes the environment, and destroyed after TearDown.
  EnvGuard env_{
      {"NUV_SETTINGS_DIR", "NUV_SYS_SETTINGS_DIR", "NUV_RESOURCES", "XDG_CONFIG_HOME", "HOME"}};
  fs::path root_, user_, system_;
};
