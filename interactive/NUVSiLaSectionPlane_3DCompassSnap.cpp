/*
 * Answers the compass by searching the given path for a section plane and, if that is the very
 * object this extension sits on, writing its position to the caller's axis.
 */
#include "NUVSiLaSectionPlane_3DCompassSnap.h"

#include "NUVISiManipulable.h"
#include "NUVPathElement.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_3DCompassSnap, TransientExtension, NUVI3DCompassSnap,
                     "SECTIONPLANE");
NUVOrvBOARow(NUVI3DCompassSnap, NUVSiLaSectionPlane_3DCompassSnap);

HRESULT NUVSiLaSectionPlane_3DCompassSnap::GetSnapAxis(NUVPathElement* path, int,
                                                       NUVMathAxis* axis) {
  NUVBaseUnknown* found = path ? path->SearchObject("NUVISiSectionPlane") : nullptr;
  // Finding some plane is not enough, so object identity is compared.
  if (!found || !NUVIsSameObject(found, GetImpl())) return S_FALSE;
  NUVISiManipulable_var manipulable(GetImpl());
  if (!axis || !manipulable) return S_FALSE;
  manipulable->GetPosition(*axis);
  return S_OK;
}
