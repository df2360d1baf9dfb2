// Replaying a shipped journal with the runtime and reading the snapshots it writes.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace nuv_test {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The text of "key": "value" in the first object of the list named list ("planes", "results").
inline std::string Field(const std::string& json, const std::string& list, const std::string& key) {
  const size_t at = json.find("\"" + list + "\": [");
  if (at == std::string::npos) return "";
  const size_t end = json.find(']', at);
  std::smatch m;
  const std::string part = json.substr(at, end - at);
  if (!std::regex_search(part, m, std::regex("\"" + key + "\": \"([^\"]*)\""))) return "";
  return m[1];
}

inline std::array<double, 3> Vec(const std::string& text) {
  std::array<double, 3> v{NAN, NAN, NAN};
  std::sscanf(text.c_str(), "%lf,%lf,%lf", &v[0], &v[1], &v[2]);
  return v;
}

// Runs data/journals/NAME with settings of its own under scratch, writing into scratch/out.
// The runtime's exit code, -1 when it did not exit.
inline int ReplayJournal(const std::string& name, const std::filesystem::path& scratch) {
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch / "settings");
  const std::filesystem::path journal =
      std::filesystem::path(NUV_SOURCE_DIR) / "data" / "journals" / name;
  const std::string cmd = "NUV_SETTINGS_DIR=" + (scratch / "settings").string() + " " +
                          NUV_RUNTIME + " run '" + journal.string() + "' --out '" +
                          (scratch / "out").string() + "' >/dev/null 2>" +
                          (scratch / "stderr").string();
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace nuv_test
