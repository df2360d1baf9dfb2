/*
 * Keeps the dlopen handles of the loaded modules in load order and closes them last first, at the
 * latest when the static session is destroyed. Symbol lookups walk the same list in load order.
 */
#include "NUVSession.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "NUVBaseUnknown.h"
#include "NUVSystem.h"

NUVSession& NUVSession::Get() {
  static NUVSession session;
  return session;
}

NUVSession::~NUVSession() {
  UnloadAll();
}

bool NUVSession::LoadModule(const std::string& path, std::string& error) {
  // Paths are compared as text. A path already in the list succeeds without a second dlopen, so
  // one dlclose per entry is enough.
  for (const auto& m : modules_)
    if (m.path == path) return true;
  if (!std::filesystem::exists(path)) {
    error = "module not found: " + path;
    return false;
  }
  // Clears an older error, so that the dlerror() below speaks of this dlopen.
  dlerror();
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = "cannot load module " + path + ": " + (why ? why : "unknown reason");
    return false;
  }
  modules_.push_back({path, handle});
  return true;
}

bool NUVSession::UnloadModule(const std::string& path) {
  auto it = std::find_if(modules_.begin(), modules_.end(),
                         [&](const Module& m) { return m.path == path; });
  if (it == modules_.end()) return false;
  // Hooks stay registered, so they run again for each module that is unloaded.
  for (auto h = hooks_.rbegin(); h != hooks_.rend(); ++h) h->second();
  link_map* map = nullptr;
  // The map belongs to the loaded library, so its base address must be read before dlclose.
  if (dlinfo(it->handle, RTLD_DI_LINKMAP, &map) == 0 && map)
    NUVDictionaryForgetLibrary(reinterpret_cast<const void*>(map->l_addr));
  dlclose(it->handle);
  modules_.erase(it);
  return true;
}

void NUVSession::UnloadAll() {
  while (!modules_.empty()) UnloadModule(modules_.back().path);
}

void* NUVSession::FindSymbol(const char* name) const {
  if (!name) return nullptr;
  for (const auto& m : modules_)
    if (void* p = dlsym(m.handle, name)) return p;
  return nullptr;
}

std::vector<std::string> NUVSession::LoadedModules() const {
  std::vector<std::string> out;
  for (const auto& m : modules_) out.push_back(m.path);
  return out;
}

int NUVSession::AddBeforeUnloadHook(std::function<void()> hook) {
  hooks_.emplace_back(nextHook_, std::move(hook));
  return nextHook_++;
}

void NUVSession::RemoveBeforeUnloadHook(int id) {
  hooks_.erase(
      std::remove_if(hooks_.begin(), hooks_.end(), [id](const auto& h) { return h.first == id; }),
      hooks_.end());
}

std::string NUVDefaultModulePath(const std::string& libraryName, const char* argv0) {
  namespace fs = std::filesystem;
  if (const char* dir = NUVGetEnv("NUV_MODULE_DIR"); dir && *dir)
    return (fs::path(dir) / libraryName).string();
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0) exe = fs::absolute(argv0, ec);
  // Dropping the file name and its folder turns /opt/x/bin/app into /opt/x, which gives
  // /opt/x/lib/<libraryName>.
  return (exe.parent_path().parent_path() / "lib" / libraryName).string();
}
