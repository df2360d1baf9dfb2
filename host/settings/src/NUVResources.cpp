/*
 * Works out which folders hold the program's resources, the user's settings and the system
 * settings. In each lookup a non-empty environment variable wins and is returned unchecked, so the
 * folder it names need not exist. Without it, resources are searched relative to the executable,
 * user settings follow the XDG convention, and system settings sit inside the resources folder. An
 * empty result means that no folder could be determined, and callers must test for it.
 */
#include "NUVResources.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "NUVSystem.h"

namespace {

bool IsFolder(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string NonEmptyEnv(const char* name) {
  const char* v = NUVGetEnv(name);
  return v ? std::string(v) : std::string();
}

const std::string& ExecutableFolder() {
  static const std::string folder = [] {
    // readlink adds no terminator, so the string is cut to the n bytes it reports;
    // "/opt/x/bin/app" then gives "/opt/x/bin".
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    buf.resize(size_t(n));
    size_t slash = buf.rfind('/');
    return slash == std::string::npos ? std::string() : buf.substr(0, slash);
  }();
  return folder;
}

}  // namespace

NUVString NUVGetResourcesFolder() {
  std::string env = NonEmptyEnv("NUV_RESOURCES");
  if (!env.empty()) return NUVString(env);
  const std::string& exe = ExecutableFolder();
  if (exe.empty()) return NUVString();
  for (const char* rel : {"/../resources", "/../share/nuvreview/resources"})
    if (IsFolder(exe + rel)) return NUVString(exe + rel);
  return NUVString();
}

NUVString NUVGetUserSettingsFolder() {
  std::string env = NonEmptyEnv("NUV_SETTINGS_DIR");
  if (!env.empty()) return NUVString(env);
  std::string xdg = NonEmptyEnv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules demand, and HOME is tried next.
  if (!xdg.empty() && xdg.front() == '/') return NUVString(xdg + "/nuvreview");
  std::string home = NonEmptyEnv("HOME");
  if (home.empty()) {
    // sysconf may return -1 for "no fixed limit"; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? size_t(size) : 16384, '\0');
    struct passwd pw, *found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty()) return NUVString();
  return NUVString(home + "/.config/nuvreview");
}

NUVString NUVGetSystemSettingsFolder() {
  std::string env = NonEmptyEnv("NUV_SYS_SETTINGS_DIR");
  if (!env.empty()) return NUVString(env);
  NUVString res = NUVGetResourcesFolder();
  if (res.IsEmpty()) return NUVString();
  return res + "/settings";
}
