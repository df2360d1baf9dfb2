// The host's list of recently used files (the file menu's list), most recent first, for the
// process's life.
#pragma once

#include <string>
#include <vector>

#include "NUVString.h"

class NUVMRUManager {
 public:
  static NUVMRUManager* GetMRUManager();
  // Puts path first (a path already listed moves up); at most GetMaxSize paths are kept. An
  // empty path is ignored.
  void SetMRU(const NUVUnicodeString& path);
  const std::vector<std::string>& GetMRUList() const { return paths_; }
  int GetMaxSize() const { return 10; }
  void Clear() { paths_.clear(); }

 private:
  std::vector<std::string> paths_;
};
