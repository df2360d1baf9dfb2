/*
 * Moves a section plane between the model and an XML file by way of an element tree in memory:
 * export fills the tree and then writes it, import parses the file into a tree and then builds a
 * plane from it. Both file methods clear the shared error text on entry and set it before each
 * failing return, so a later call overwrites an earlier reason. The element and text variants do
 * no work.
 */
#include "NUVSiLaSectionPlane_ZEBDBIntegration.h"

#include "NUVIContainer.h"
#include "NUVISiSectionPlane.h"
#include "NUVISpecObject.h"
#include "NUVSiLaSectionExchange.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_ZEBDBIntegration, TransientExtension, NUVBaseUnknown,
                     "SECTIONPLANE", "contsectionplane");
NUVOrvBOARow(NUVIZEBDBIntegration, NUVSiLaSectionPlane_ZEBDBIntegration);

DOM_Element NUVSiLaSectionPlane_ZEBDBIntegration::ExportElement(DOM_Document, NUVString) {
  return DOM_Element();
}

DOM_Document NUVSiLaSectionPlane_ZEBDBIntegration::ExportFile(NUVString file, NUVString) {
  NUVZEBDBIntegrationSetError("");
  // The class is also registered for the container, where this handle is null and the export stops
  // before touching the file.
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) {
    NUVZEBDBIntegrationSetError("only a section plane has a definition to write");
    return DOM_Document();
  }
  NUVLightXmlElement root;
  nuv_orv::WritePlaneDefinition(plane, NUVString("10"), root);
  std::string error;
  if (!NUVLightXmlParser::WriteFile(root, file.str(), error)) {
    NUVZEBDBIntegrationSetError(error);
    return DOM_Document();
  }
  return DOM_Document::createDocument();
}

HRESULT NUVSiLaSectionPlane_ZEBDBIntegration::ImportText(void*, NUVString) {
  return E_FAIL;
}

HRESULT NUVSiLaSectionPlane_ZEBDBIntegration::ImportFile(NUVString file) {
  NUVZEBDBIntegrationSetError("");
  NUVLightXmlElement root;
  std::string error;
  if (!NUVLightXmlParser::ParseFile(file.str(), root, error)) {
    NUVZEBDBIntegrationSetError(error);
    return E_FAIL;
  }
  // The object itself is tried as container first; otherwise its spec object supplies the one it
  // lives in.
  NUVIContainer_var container(GetImpl());
  if (!container)
    if (NUVISpecObject_var spec{GetImpl()}) container = spec->GetFeatContainer();
  if (!container) {
    NUVZEBDBIntegrationSetError("no container to read the plane into");
    return E_FAIL;
  }
  NUVISpecObject_var plane;
  NUVString identifier;
  // The plane and identifier handed back go unused.
  if (FAILED(nuv_orv::ReadPlaneDefinition(&root, container, plane, identifier, error, false))) {
    NUVZEBDBIntegrationSetError(file.str() + ": " + error);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_ZEBDBIntegration::ImportElement(DOM_Element) {
  return E_FAIL;
}
