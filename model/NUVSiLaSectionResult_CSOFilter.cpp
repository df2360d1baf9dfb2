/*
 * Lets a fixed set of clipboard commands through and passes the selection on unfiltered, without
 * looking at the command name again.
 */
#include "NUVSiLaSectionResult_CSOFilter.h"

#include <cstring>

#include "NUVCSO.h"

NUVOrvImplementClass(NUVSiLaSectionResult_CSOFilter, TransientExtension, NUVICSOFilter,
                     "SECTION_RESULT");
NUVOrvBOARow(NUVICSOFilter, NUVSiLaSectionResult_CSOFilter);

HRESULT NUVSiLaSectionResult_CSOFilter::CommandIsAvailable(const char* command) {
  if (!command) return E_FAIL;
  // The match is exact and case-sensitive, so "copy" gives E_FAIL.
  for (const char* allowed : {"Copy", "Cut", "Delete"})
    if (std::strcmp(command, allowed) == 0) return S_OK;
  return E_FAIL;
}

HRESULT NUVSiLaSectionResult_CSOFilter::AvailableElements(const char*, NUVCSO* selection,
                                                          NUVListValNUVBaseUnknown_var* out) {
  if (!selection || !out) return E_FAIL;
  out->RemoveAll();
  // Elements count from 1; an empty selection yields an empty list and S_OK.
  for (int i = 1; i <= selection->GetSize(); ++i)
    out->Append(NUVBaseUnknown_var(selection->GetElement(i)));
  return S_OK;
}
