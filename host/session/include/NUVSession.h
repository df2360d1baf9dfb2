// The host session: loads modules (shared libraries whose static objects register their classes)
// and tears everything down in a safe order.
#pragma once

#include <functional>
#include <string>
#include <vector>

class NUVSession {
 public:
  // The process-wide session.
  static NUVSession& Get();

  // Loads a module; its registrations run during the load. On failure returns false and sets
  // error to a message naming the library and the loader's reason.
  bool LoadModule(const std::string& path, std::string& error);
  // Unloads a module: first the before-unload hooks run (documents close while the module's code
  // is still there), then the dictionary forgets the module's rows, then the library goes.
  bool UnloadModule(const std::string& path);
  void UnloadAll();
  std::vector<std::string> LoadedModules() const;
  // An exported symbol of a loaded module (the first module that has it), null when none.
  void* FindSymbol(const char* name) const;

  // Hooks run before any module is unloaded, most recent first (the document layer closes its
  // documents here). Returns an id for RemoveBeforeUnloadHook.
  int AddBeforeUnloadHook(std::function<void()> hook);
  void RemoveBeforeUnloadHook(int id);

  ~NUVSession();

 private:
  NUVSession() = default;
  struct Module {
    std::string path;
    void* handle = nullptr;
  };
  std::vector<Module> modules_;
  std::vector<std::pair<int, std::function<void()>>> hooks_;
  int nextHook_ = 1;
};

// Default location of a module: next to the runtime, in ../lib, unless the environment variable
// "NUV_MODULE_DIR" names another folder.
std::string NUVDefaultModulePath(const std::string& libraryName, const char* argv0);
