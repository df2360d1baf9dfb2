// Base of the extensions that answer NUVITrackable for a late type: keeps the sample and refuses
// the track operations (E_FAIL) until a derived class knows what they mean for its object.
#pragma once

#include "NUVITrackable.h"

class NUVSiFiExtISamplable : public NUVITrackable {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiFiExtISamplable() = default;

  HRESULT Highlight() override { return E_FAIL; }
  HRESULT Unhighlight() override { return E_FAIL; }
  HRESULT Refresh() override { return E_FAIL; }
  HRESULT ApplySample(double) override { return E_FAIL; }
  HRESULT SetSample(NUVBaseUnknown* sample) override;
  HRESULT GetSample(NUVBaseUnknown_var& sample) override;

 protected:
  ~NUVSiFiExtISamplable() override = default;

 private:
  NUVBaseUnknown_var sample_;
};
