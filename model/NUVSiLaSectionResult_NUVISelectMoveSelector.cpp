/*
 * Redirects a move of a section result to its father plane. The picked object is ignored, since
 * the plane is found from the result itself; without a father the output becomes null and the call
 * fails.
 */
#include "NUVSiLaSectionResult_NUVISelectMoveSelector.h"

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"

NUVOrvImplementClass(NUVSiLaSectionResult_NUVISelectMoveSelector, TransientExtension,
                     NUVISelectMoveSelector, "SECTION_RESULT");
NUVOrvBOARow(NUVISelectMoveSelector, NUVSiLaSectionResult_NUVISelectMoveSelector);

HRESULT NUVSiLaSectionResult_NUVISelectMoveSelector::GetObjectToMove(NUVBaseUnknown*,
                                                                     NUVBaseUnknown*& object) {
  NUVISiSectionResult_var result(GetImpl());
  NUVISiSectionPlane_var plane = result ? result->GetFather() : nullptr;
  // The plane feature lives in the document, which keeps it after this reference goes.
  object = plane ? plane->GetImpl() : nullptr;
  return object ? S_OK : E_FAIL;
}
