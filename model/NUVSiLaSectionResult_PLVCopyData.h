// A section result carries no data of its own through copy and paste.
#pragma once

#include "NUVIPLVCopyData.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_PLVCopyData : public NUVIPLVCopyData {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_PLVCopyData() = default;
  HRESULT CopyData(NUVBaseUnknown*) override { return E_FAIL; }
  int GetCopyDataCount() override { return 0; }
  int NeedsFatherData() override { return 0; }
  HRESULT PasteData(NUVBaseUnknown*) override { return E_FAIL; }

 protected:
  ~NUVSiLaSectionResult_PLVCopyData() override = default;
};
