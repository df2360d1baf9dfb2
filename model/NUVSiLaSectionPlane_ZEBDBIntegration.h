// Database integration of section planes: a plane's definition written to and read from an XML
// file of the module's own vocabulary ("sec:Section"). Answered by planes and by the section-plane
// container (which can only read).
#pragma once

#include "NUVOrvRegistration.h"
#include "NUVVZXmlServices.h"

class NUVSiLaSectionPlane_ZEBDBIntegration : public NUVIZEBDBIntegration {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  // An empty element; writes nothing.
  DOM_Element ExportElement(DOM_Document document, NUVString text) override;
  // Writes the plane's definition (identifier "10") into file, atomically. A new empty document;
  // a null one when this is no plane or the file cannot be written (the reason in
  // NUVZEBDBIntegrationGetError), the file then unchanged.
  DOM_Document ExportFile(NUVString file, NUVString text) override;
  // E_FAIL.
  HRESULT ImportText(void* data, NUVString text) override;
  // Reads a definition from file into a new plane of the container (this container, or the
  // plane's). S_OK; E_FAIL with nothing made when the file cannot be read or is no sound
  // definition (the reason in NUVZEBDBIntegrationGetError).
  HRESULT ImportFile(NUVString file) override;
  // E_FAIL.
  HRESULT ImportElement(DOM_Element element) override;

 protected:
  ~NUVSiLaSectionPlane_ZEBDBIntegration() override = default;
};
