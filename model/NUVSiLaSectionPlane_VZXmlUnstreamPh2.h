// Second-generation exchange-format reader: a section block ("NUV_HXT_SECTION") becomes a plane
// with its result in the receiving document's section-plane container.
#pragma once

#include "NUVOrvRegistration.h"
#include "NUVVZXmlServices.h"

class NUVSiLaSectionPlane_VZXmlUnstreamPh2 : public NUVExtIVZXmlUnstream {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // The whole block is checked before anything is made: a refusal (E_FAIL, the reason in the
  // manager) leaves the document as it was. E_INVALIDARG for a null argument. In the manager's
  // check pass nothing is made. On success the result is registered with the manager.
  HRESULT Unstream(const NUVLightXmlElementItf* element, NUVBaseUnknown* target,
                   NUVIVZXmlImportManager* manager) override;

 protected:
  ~NUVSiLaSectionPlane_VZXmlUnstreamPh2() override = default;
};
