/*
 * Holds one process-wide progress callback and hands reports to it. The callback runs with the
 * mutex held, so it must not report progress or replace the sink itself, or it would deadlock.
 */
#include "NUVProgress.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {

struct Sink {
  std::mutex mutex;
  NUVProgressSink sink;
  std::atomic<bool> set{false};
};

Sink& Instance() {
  static Sink s;
  return s;
}

}  // namespace

NUVProgressSink NUVSetProgressSink(NUVProgressSink sink) {
  Sink& s = Instance();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::swap(s.sink, sink);
  s.set = static_cast<bool>(s.sink);
  // After the swap the parameter holds the previous sink, so a caller can restore it later.
  return sink;
}

void NUVReportProgress(const char* phase, double fraction, const char* detail) {
  Sink& s = Instance();
  // Skips the mutex when no sink is set; the sink is tested again under the lock because it may be
  // removed in between.
  if (!s.set.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.sink) s.sink(phase, fraction, detail);
}
