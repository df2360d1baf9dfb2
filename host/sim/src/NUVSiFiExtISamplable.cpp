/*
 * Holds one reference to a sample; after a null is stored, GetSample hands out null with E_FAIL.
 */
#include "NUVSiFiExtISamplable.h"

NUVImplementInterface(NUVITrackable, NUVBaseUnknown);
NUVImplementHostClass(NUVSiFiExtISamplable, NUVITrackable);

HRESULT NUVSiFiExtISamplable::SetSample(NUVBaseUnknown* sample) {
  sample_ = NUVBaseUnknown_var(sample);
  return S_OK;
}

HRESULT NUVSiFiExtISamplable::GetSample(NUVBaseUnknown_var& sample) {
  sample = sample_;
  return sample_ ? S_OK : E_FAIL;
}
