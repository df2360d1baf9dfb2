/*
 * Turns an element with encoded section data into a plane of the receiving document. The document
 * is looked up first and kept in the manager for the elements that follow, then the data is
 * decoded and its id compared with the sections already read. The definition is read twice: once
 * as a trial that makes nothing, then again with the real container. The result, or the plane if
 * it has none, is registered with the manager at the end.
 */
#include "NUVSiLaSectionPlane_VZXmlUnstream.h"

#include <climits>
#include <new>

#include "NUVDocument.h"
#include "NUVILinkableObject.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionExchange.h"
#include "NUVSiMuSpecServices.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_VZXmlUnstream, Implementation, NUVBaseUnknown,
                     "VZXMLNUVNull");
NUVOrvTIERow(NUVIVZXmlUnstream, NUVSiLaSectionPlane_VZXmlUnstream);
NUVOrvTIERow(NUVICreateInstance, NUVSiLaSectionPlane_VZXmlUnstream);

HRESULT NUVSiLaSectionPlane_VZXmlUnstream::CreateInstance(void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  auto* reader = new (std::nothrow) NUVSiLaSectionPlane_VZXmlUnstream();
  if (!reader) return E_FAIL;
  *out = static_cast<NUVBaseUnknown*>(static_cast<NUVICreateInstance*>(reader));
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_VZXmlUnstream::Unstream(const NUVLightXmlElementItf* element,
                                                    NUVBaseUnknown* target,
                                                    NUVIVZXmlImportManager* manager) {
  if (!element || !manager) return E_INVALIDARG;
  auto fail = [&](const std::string& why) {
    manager->SetError(why);
    return E_FAIL;
  };
  // The receiving document, shared by every element of one import.
  NUVBaseUnknown_var global;
  // A target is needed only until one element has stored the document. If none is found here the
  // error waits, since a section already read needs no document.
  if (FAILED(manager->GetEntry("GlobalReview", 1, global)) && target) {
    if (NUVDocument* doc = nuv_orv::DocumentOf(target))
      global = NUVBaseUnknown_var(static_cast<NUVILinkableObject*>(doc));
    if (global) manager->SetEntry("GlobalReview", 1, global.get());
  }
  NUVLightXmlElement decoded;
  std::string error;
  if (FAILED(NUVOrvVZXmlEncodeDecodeImpl::DecodeData(element, decoded,
                                                     NUVOrvVZXmlEncodeDecodeImpl::SECTION, error)))
    return fail(error);
  long long id = 0;
  // The id serves as an unsigned key in the manager, hence the upper bound UINT_MAX. A missing
  // attribute counts as 0.
  if (!nuv::lightxml::ParseInt(decoded.GetAttributeOr("id", "0"), 0, UINT_MAX, id, error))
    return fail("section id: " + error);
  if (manager->HasEntry("SpecificExtensionSet", unsigned(id))) return S_OK;
  if (!global) return fail("no document to receive the section");

  NUVIContainer_var none;
  NUVISpecObject_var plane;
  NUVString identifier;
  // The check pass ends here, before a container is looked for or made.
  if (manager->IsCheckPass())
    return nuv_orv::ReadPlaneDefinition(&decoded, none, plane, identifier, error, true) == S_OK
               ? S_OK
               : fail(error);
  // Checked before the container is looked for, so that a refused section makes nothing.
  if (FAILED(nuv_orv::ReadPlaneDefinition(&decoded, none, plane, identifier, error, true)))
    return fail(error);
  NUVBaseUnknown_var applicative;
  NUVIContainer_var sections;
  if (FAILED(NUVZEBVZXmlServices::Ph2_Unstream_GetPLV(manager, global.get(), applicative)) ||
      FAILED(NUVSiMuFindElseCreateContainer(sections, applicative.get(), "contsectionplane", 1)))
    return fail("no section-plane container in the receiving document");
  // The same definition is read again, now with the container and the last argument false, which
  // makes the plane.
  if (FAILED(nuv_orv::ReadPlaneDefinition(&decoded, sections, plane, identifier, error, false)))
    return fail(error);
  NUVISiSectionPlane_var p(plane.get());
  NUVISiSectionResult_var result = p ? p->GetSectionResult() : nullptr;
  if (result) {
    // Storing the result under the section id is what lets a later element with the same id return
    // early above.
    manager->SetEntry("SpecificExtensionSet", unsigned(id), result.get());
    NUVZEBVZXmlServices::Ph2_Unstream_Register(manager, element, result->GetImpl(), target);
  } else {
    NUVZEBVZXmlServices::Ph2_Unstream_Register(manager, element, plane->GetImpl(), target);
  }
  return S_OK;
}
