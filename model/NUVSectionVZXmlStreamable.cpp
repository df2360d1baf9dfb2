/*
 * Registers the streamable component and the extension that creates it on request, each with its
 * own meta class and TIE row.
 */
#include "NUVSectionVZXmlStreamable.h"

#include <new>

NUVOrvImplementClass(NUVSectionVZXmlStreamable, Implementation, NUVBaseUnknown,
                     "NUVOrvSectioning_VZXMLStreamable_Impl");
NUVOrvTIERow(NUVIVZXmlStreamable, NUVSectionVZXmlStreamable);

NUVOrvImplementClass(NUVSectionVZXMLExtStreamable, CodeExtension, NUVBaseUnknown,
                     "NUVOrvSectioning_VZXMLStreamable_Impl");
NUVOrvTIERow(NUVICreateInstance, NUVSectionVZXMLExtStreamable);

// A null out fails before anything is written; otherwise *out is null on failure.
HRESULT NUVSectionVZXMLExtStreamable::CreateInstance(void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  // The nothrow form turns a lack of memory into E_FAIL.
  auto* component = new (std::nothrow) NUVSectionVZXmlStreamable();
  if (!component) return E_FAIL;
  *out = static_cast<NUVBaseUnknown*>(component);
  return S_OK;
}
