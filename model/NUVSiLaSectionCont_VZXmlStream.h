// The section-plane container's exchange-format writer: it only hands the container's section
// results to the export manager (each result is written with its plane by the plane's writer).
#pragma once

#include "NUVIVZXmlStream.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionCont_VZXmlStream : public NUVExtIVZXmlStream {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // E_FAIL in every case, also after handing the results to the manager.
  HRESULT DeclareComponents(NUVIVZXmlExportManager* manager) override;

 protected:
  ~NUVSiLaSectionCont_VZXmlStream() override = default;
};
