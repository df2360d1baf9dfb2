/*
 * Forwards view model additions and removals to the section result's AddObject and RemoveObject
 * with notify set to 1, after checking that the object is a feature; other objects are silently
 * ignored.
 */
#include "NUVSiLaSectionResult_ZEBViewModel.h"

#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"

NUVOrvImplementClass(NUVSiLaSectionResult_ZEBViewModel, TransientExtension, NUVIZEBViewModel,
                     "SECTION_RESULT");
NUVOrvBOARow(NUVIZEBViewModel, NUVSiLaSectionResult_ZEBViewModel);

void NUVSiLaSectionResult_ZEBViewModel::AddToViewModel(NUVBaseUnknown_var object) {
  if (!NUVISpecObject_var(object.get())) return;
  if (NUVISiSectionResult_var result{GetImpl()}) result->AddObject(object, 1);
}

void NUVSiLaSectionResult_ZEBViewModel::RemoveFromViewModel(NUVBaseUnknown_var object) {
  if (!NUVISpecObject_var(object.get())) return;
  if (NUVISiSectionResult_var result{GetImpl()}) result->RemoveObject(object, 1);
}
