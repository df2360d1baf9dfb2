// The model events that announce changes of model objects to the rest of the host (the
// visualisation, the feature tree, listeners). Each builds its notification and
// dispatches it through the object's own model events (when it answers NUVIModelEvents), then on
// the process-wide model-events publisher under the notification's class name:
//
//   NUVSiMuCreateModelEvent        NUVCreate (object, father)
//   NUVSiMuModifyModelEvent        NUVModify (object, aspect NUVBaseUnknown, flag 1, related)
//   NUVSiMuDeleteModelEvent        NUVDelete (object, father)
//   NUVSiMuModify3DRepEvent        NUVModifyRep (object)
//   NUVSiMuModifSpecEvent          NUVModifySpec (object)
//   NUVSiMuModifyMatrixModelEvent  NUVModifyMatrix (object, 12 doubles)
//
// A null second object is allowed and is handed on as null (listeners that need the father of a
// feature ask the feature for it). All return S_OK, or E_INVALIDARG for a null object (nothing is
// sent). Delayed destructions requested by listeners run once the whole event is dispatched.
#pragma once

#include "NUVBaseUnknown.h"

class NUVEventPublisher;

HRESULT NUVSiMuCreateModelEvent(NUVBaseUnknown* object, NUVBaseUnknown* father);
HRESULT NUVSiMuModifyModelEvent(NUVBaseUnknown* object, NUVBaseUnknown* related);
HRESULT NUVSiMuDeleteModelEvent(NUVBaseUnknown* object, NUVBaseUnknown* father);
HRESULT NUVSiMuModify3DRepEvent(NUVBaseUnknown* object);
HRESULT NUVSiMuModifSpecEvent(NUVBaseUnknown* object);
// matrix: first, second, third direction and origin (12 doubles; null counts as zeros).
HRESULT NUVSiMuModifyMatrixModelEvent(NUVBaseUnknown* object, const double* matrix);

// The process-wide publisher of every model event above (never destroyed). Subscribe with a null
// event name to receive all of them, or with a notification class name ("NUVDelete").
NUVEventPublisher* NUVGetModelEventsPublisher();
