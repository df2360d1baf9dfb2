// Review-controller listener of a section result: recomputes, marks out of date or redraws the
// result when its products change or a light transaction completes, following its plane's
// update mode.
#pragma once

#include "NUVIZEBController.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_ZEBListener : public NUVIZEBListener {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_ZEBListener() = default;
  HRESULT OnModification(int flags) override;
  // E_FAIL when the "Quorlet" repository is missing or, with "MarkerAutoUpdate" on, when the
  // names do not hold "DynamicLightTransaction".
  HRESULT OnTransaction(NUVListValNUVString* transactionNames) override;

 protected:
  ~NUVSiLaSectionResult_ZEBListener() override = default;
};
