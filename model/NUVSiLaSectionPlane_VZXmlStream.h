// Exchange-format writer of section planes and results: a result hands the request to its father
// plane, and the plane writes one section block ("NUV_HXT_SECTION") for itself and its result
// under each father the export gives.
#pragma once

#include "NUVIVZXmlStream.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionPlane_VZXmlStream : public NUVExtIVZXmlStream {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // S_OK when every father got its block (or already had it); E_INVALIDARG for a null manager;
  // E_FAIL when the export option is off, the plane has no result, the result no father plane,
  // or the export gives no father; the failure code of a father whose block could not be made.
  HRESULT DeclareComponents(NUVIVZXmlExportManager* manager) override;
  HRESULT StreamComponentFrom(NUVIVZXmlExportManager*, NUVBaseUnknown*, int) override {
    return E_FAIL;
  }
  HRESULT StreamComponentInto(NUVIVZXmlExportManager*, void*) override { return E_FAIL; }

 protected:
  ~NUVSiLaSectionPlane_VZXmlStream() override = default;
};
