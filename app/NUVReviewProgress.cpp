/*
 * Prints progress lines on standard error by installing itself as the progress sink for its
 * lifetime. The sink captures this object, so the destructor has to remove it, and does so only
 * when the constructor installed it.
 */
#include "NUVReviewProgress.h"

#include <cstdio>

#include "NUVProgress.h"

NUVReviewProgress::NUVReviewProgress(bool quiet) : start_(Clock::now()), last_(start_) {
  if (quiet) return;
  active_ = true;
  NUVSetProgressSink([this](const char* phase, double fraction, const char* detail) {
    Show(phase, fraction, detail);
  });
}

NUVReviewProgress::~NUVReviewProgress() {
  if (active_) NUVSetProgressSink({});
}

void NUVReviewProgress::Show(const char* phase, double fraction, const char* detail) {
  if (!phase) return;
  const Clock::time_point now = Clock::now();
  // A new phase prints at once, whatever the time since the last line.
  const bool start = phase_ != phase;
  // Within a phase: a line every half second at most, and only for visible steps.
  if (!start && (now - last_ < std::chrono::milliseconds(500) || fraction < fraction_ + 0.1))
    return;
  const double t = std::chrono::duration<double>(now - start_).count();
  if (start) {
    std::fprintf(stderr, "nuvreview: %.2f s %s%s%s\n", t, phase, detail ? " " : "",
                 detail ? detail : "");
  } else {
    std::fprintf(stderr, "nuvreview: %.2f s %s %3.0f%%\n", t, phase, 100.0 * fraction);
  }
  std::fflush(stderr);
  // The state changes only when a line is printed, so small steps add up: after a line at 30% the
  // next waits for about 40%.
  phase_ = phase;
  fraction_ = fraction;
  last_ = now;
}
