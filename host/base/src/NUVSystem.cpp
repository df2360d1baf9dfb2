/*
 * Reads environment variables and keeps a table of live trace channels by name. A channel enters
 * itself on construction and leaves on destruction; the table does not own it, so a pointer from
 * Find is valid only while that channel lives.
 */
#include "NUVSystem.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

const char* NUVGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

namespace {
struct Channels {
  std::mutex mutex;
  std::map<std::string, NUVTrace*> byName;
};
Channels& channels() {
  // Never deleted, so channels with static lifetime can still remove themselves during exit.
  static Channels* c = new Channels();
  return *c;
}
}  // namespace

NUVTrace::NUVTrace(const char* name, const char* comment, int mode, const char* output,
                   int bufferSize)
    : name_(name ? name : ""),
      comment_(comment ? comment : ""),
      output_(output ? output : "STDERR"),
      mode_(mode),
      buffer_(bufferSize) {
  std::lock_guard lock(channels().mutex);
  channels().byName[name_] = this;
}

NUVTrace::~NUVTrace() {
  std::lock_guard lock(channels().mutex);
  auto it = channels().byName.find(name_);
  // A newer channel of the same name replaces the entry, so an older one must not remove it when
  // it dies.
  if (it != channels().byName.end() && it->second == this) channels().byName.erase(it);
}

void NUVTrace::Trace(const char* text) const {
  if (!mode_ || !text) return;
  // Any output name other than "STDOUT" goes to stderr.
  std::FILE* f = output_ == "STDOUT" ? stdout : stderr;
  std::fprintf(f, "%s: %s\n", name_.c_str(), text);
}

NUVTrace* NUVTrace::Find(const char* name) {
  if (!name) return nullptr;
  std::lock_guard lock(channels().mutex);
  auto it = channels().byName.find(name);
  return it == channels().byName.end() ? nullptr : it->second;
}
