// The module's exchange-format streamable component "NUVOrvSectioning_VZXMLStreamable_Impl" and
// the factory extension that makes it.
#pragma once

#include "NUVICreateInstance.h"
#include "NUVIVZXmlStream.h"
#include "NUVOrvRegistration.h"

class NUVSectionVZXmlStreamable : public NUVIVZXmlStreamable {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // The component is the implementation of its component name.
  const char* IsA() const override { return "NUVOrvSectioning_VZXMLStreamable_Impl"; }

 protected:
  ~NUVSectionVZXmlStreamable() override = default;
};

class NUVSectionVZXMLExtStreamable : public NUVICreateInstance {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // *out: a new NUVSectionVZXmlStreamable (as NUVBaseUnknown*, one reference for the caller).
  HRESULT CreateInstance(void** out) override;

 protected:
  ~NUVSectionVZXMLExtStreamable() override = default;
};
