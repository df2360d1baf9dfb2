// Track interface of the objects that simulation tracks drive: a track highlights the object it
// reaches, unhighlights it when it leaves, refreshes it after a step, and keeps the sample (the
// recorded state) that the step applies.
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVITrackable, "c4a71e92-3b05-4f6d-8e21-9d7b5a0c3f14");
class NUVITrackable : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVITrackable)
  // clang-format on
 public:
  virtual HRESULT Highlight() = 0;
  virtual HRESULT Unhighlight() = 0;
  virtual HRESULT Refresh() = 0;
  // Applies the sample at time (seconds from the track's start).
  virtual HRESULT ApplySample(double time) = 0;
  // sample: held by the object (a reference taken); null clears it.
  virtual HRESULT SetSample(NUVBaseUnknown* sample) = 0;
  // The held sample (null when none): S_OK, E_FAIL when none is held.
  virtual HRESULT GetSample(NUVBaseUnknown_var& sample) = 0;
};
NUVDeclareVar(NUVITrackable);
