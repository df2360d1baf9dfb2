#pragma once

#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>

#include <string>

#include "Progress.h"

namespace nuv::import::detail {

// Maps an Open CASCADE progress range onto [lo, hi] of the load's overall progress.
class OcctProgress : public Message_ProgressIndicator {
 public:
  OcctProgress(Progress& progress, double lo, double hi, std::string phase)
      : progress_(progress), lo_(lo), hi_(hi), phase_(std::move(phase)) {}

 protected:
  Standard_Boolean UserBreak() override { return progress_.Cancelled(); }
  void Show(const Message_ProgressScope&, const Standard_Boolean) override {
    progress_.Report(lo_ + (hi_ - lo_) * GetPosition(), phase_);
  }

 private:
  Progress& progress_;
  double lo_, hi_;
  std::string phase_;
};

}  // namespace nuv::import::detail
