/*
 * Walks the container's own members and declares the section results to the export manager, if
 * there is one.
 */
#include "NUVSiLaSectionCont_VZXmlStream.h"

#include "NUVIContainer.h"

NUVOrvImplementClass(NUVSiLaSectionCont_VZXmlStream, CodeExtension, NUVExtIVZXmlStream,
                     "contsectionplane");
NUVOrvTIERow(NUVIVZXmlStream, NUVSiLaSectionCont_VZXmlStream);

HRESULT NUVSiLaSectionCont_VZXmlStream::DeclareComponents(NUVIVZXmlExportManager* manager) {
  NUVIContainer_var container(GetImpl());
  if (!container) return E_FAIL;
  NUVListPtr<NUVBaseUnknown>* members = container->ListMembersHere("NUVIVZXmlStream");
  if (members) {
    // IsAKindOf also accepts types derived from "SECTION_RESULT", unlike a comparison of names.
    for (NUVBaseUnknown* m : *members)
      if (m && m->GetImpl()->IsAKindOf("SECTION_RESULT") && manager) manager->DeclareComponent(m);
  }
  // The list from ListMembersHere is released here whether or not a manager was given.
  NUVReleaseMemberList(members);
  return E_FAIL;
}
