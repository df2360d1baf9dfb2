// Initialisation of a section plane of a document being loaded: review-controller declaration
// and product subscriptions.
#pragma once

#include "NUVInit.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionPlane_Init : public NUVInit {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_Init() = default;
  // Safe to run more than once: both the declaration and the subscriptions are made once.
  void Init(int mode = 0) override;
  NUVBaseUnknown* GetInitRoot() override { return nullptr; }

 protected:
  ~NUVSiLaSectionPlane_Init() override = default;
};
