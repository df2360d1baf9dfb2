// Simulation tracks on a section plane: a highlight shows the plane in red, an unhighlight hides
// it (the red stays), a refresh turns the result's contours into interference objects.
#pragma once

#include "NUVOrvRegistration.h"
#include "NUVSiFiExtISamplable.h"

class NUVSiLaSectionPlane_Trackable : public NUVSiFiExtISamplable {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_Trackable() = default;

  // E_FAIL when the object is no section plane.
  HRESULT Highlight() override;
  HRESULT Unhighlight() override;
  // Always S_OK.
  HRESULT Refresh() override;

 protected:
  ~NUVSiLaSectionPlane_Trackable() override = default;
};
