#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "nuv/import/Load.h"

namespace nuv::import::detail {

// Forwards progress to the caller's callback: clamps to a non-decreasing fraction, drops reports
// that move less than a percent within a phase, serialises calls and latches cancellation.
class Progress {
 public:
  explicit Progress(const ProgressFn& fn) : fn_(fn) {}

  // Returns false once the caller has asked to cancel.
  bool Report(double fraction, const std::string& phase) {
    if (cancelled_) return false;
    if (!fn_) return true;
    std::lock_guard lock(mutex_);
    if (fraction < last_) fraction = last_;
    if (fraction > 1) fraction = 1;
    if (phase == phase_ && fraction - last_ < 0.01 && fraction < 1) return true;
    last_ = fraction;
    phase_ = phase;
    bool goOn = false;
    try {
      goOn = fn_(fraction, phase);
    } catch (...) {
      goOn = false;  // a throwing callback stops the load rather than escaping through it
    }
    if (!goOn) cancelled_ = true;
    return goOn;
  }

  bool Cancelled() const { return cancelled_; }

 private:
  const ProgressFn& fn_;
  std::mutex mutex_;
  double last_ = 0;
  std::string phase_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace nuv::import::detail
