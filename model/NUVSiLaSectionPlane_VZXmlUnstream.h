// First-generation exchange-format reader: a component carrying encoded section data, a plane
// definition ("sec:Section") once decoded, becomes a plane of the receiving document. The class is
// the implementation of the reader type "VZXMLNUVNull" and makes new readers on request.
#pragma once

#include "NUVICreateInstance.h"
#include "NUVOrvRegistration.h"
#include "NUVVZXmlServices.h"

class NUVSiLaSectionPlane_VZXmlUnstream : public NUVExtIVZXmlUnstream, public NUVICreateInstance {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // S_OK, also for a section whose identifier the manager already holds (nothing read then);
  // E_INVALIDARG for a null element or manager; E_FAIL (the reason in the manager) when the target
  // has no document, the data does not decode or is no sound plane definition: nothing is made.
  HRESULT Unstream(const NUVLightXmlElementItf* element, NUVBaseUnknown* target,
                   NUVIVZXmlImportManager* manager) override;
  // *out: a new reader (one reference for the caller).
  HRESULT CreateInstance(void** out) override;

 protected:
  ~NUVSiLaSectionPlane_VZXmlUnstream() override = default;
};
