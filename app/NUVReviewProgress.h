// The runtime's progress lines on standard error, from the first phase of a job to the last.
//
// A line when a phase starts ("nuvreview: 0.42 s cut"), then at most one every half second
// within a long phase, with its fraction. Nothing when quiet.
#pragma once

#include <chrono>
#include <string>

class NUVReviewProgress {
 public:
  explicit NUVReviewProgress(bool quiet);
  ~NUVReviewProgress();
  NUVReviewProgress(const NUVReviewProgress&) = delete;
  NUVReviewProgress& operator=(const NUVReviewProgress&) = delete;

 private:
  using Clock = std::chrono::steady_clock;
  void Show(const char* phase, double fraction, const char* detail);

  bool active_ = false;
  Clock::time_point start_, last_;
  std::string phase_;
  double fraction_ = 0.0;
};
