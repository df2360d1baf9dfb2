// The review's view model adds objects to a section result and removes them from it.
#pragma once

#include "NUVIZEBViewModel.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_ZEBViewModel : public NUVIZEBViewModel {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_ZEBViewModel() = default;
  void InitViewModel() override {}
  // Only features are attached.
  void AddToViewModel(NUVBaseUnknown_var object) override;
  void RemoveFromViewModel(NUVBaseUnknown_var object) override;
  int IsViewModelModified() override { return 0; }

 protected:
  ~NUVSiLaSectionResult_ZEBViewModel() override = default;
};
