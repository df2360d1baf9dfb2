/*
 * Chooses the icon of a section result's tree node from the update mode of its plane and the
 * result's own freeze mode, then loads that icon's name from the section editor's catalog.
 */
#include "NUVSiLaSectionResult_NodeExtension.h"

#include <string>

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVRscCatalog.h"

NUVOrvImplementClass(NUVSiLaSectionResult_NodeExtension, DataExtension, NUVNodeExtension,
                     "SECTION_RESULT_node");
NUVOrvTIERow(NUVINavigModify, NUVSiLaSectionResult_NodeExtension);

namespace {

const char* IconSuffix(NUVBaseUnknown* reference) {
  NUVISiSectionResult_var result(reference);
  NUVISiSectionPlane_var plane = result ? result->GetFather() : NUVISiSectionPlane_var();
  if (!plane) return ".IconName";
  const int mode = plane->GetUpdateMode();
  const int frozen = result->GetFreezeMode();
  // The combined case must be tested first. Mode 3 with a frozen result falls through to the next
  // line and shows only "not up to date", while mode 1 with a frozen result gives the key
  // "SECTIONPLANE.IconNameFreezed".
  if (mode == 2 && frozen == 1) return ".IconNameNotUpToDateANDFreezed";
  if (mode == 2 || mode == 3) return ".IconNameNotUpToDate";
  if (frozen == 1) return ".IconNameFreezed";
  return ".IconName";
}

}  // namespace

void NUVSiLaSectionResult_NodeExtension::UpdateGraphNode(NUVNavigInstance* instance) {
  NUVIGraphNode_var node(GetImpl());
  if (!node) return;
  node->ResetStates();
  node->SetHighlight(0);
  NUVBaseUnknown* reference = instance ? instance->GetReference() : nullptr;
  if (!NUVISpecObject_var(reference)) return;

  const std::string key = std::string("SECTIONPLANE") + IconSuffix(reference);
  NUVRscCatalog catalog;
  catalog.LoadRscCatalog("NUVSiLaSectionEditor");
  node->SetIconName(catalog.GetCatalogRsc(key.c_str()));
}
