/*
 * Keeps recently used paths, newest first and without duplicates: a path set again moves to the
 * front, and the oldest drop out beyond GetMaxSize.
 */
#include "NUVMRUManager.h"

#include <algorithm>

NUVMRUManager* NUVMRUManager::GetMRUManager() {
  static auto* manager = new NUVMRUManager();
  return manager;
}

void NUVMRUManager::SetMRU(const NUVUnicodeString& path) {
  const std::string p = path.str();
  if (p.empty()) return;
  paths_.erase(std::remove(paths_.begin(), paths_.end(), p), paths_.end());
  paths_.insert(paths_.begin(), p);
  if (int(paths_.size()) > GetMaxSize()) paths_.resize(std::size_t(GetMaxSize()));
}
