// The section editor's activation notification: sent to the section command each time the user
// activates the editor's product list, so that the command switches between its main state and
// the product-selection state.
#pragma once

#include "NUVNotification.h"
#include "NUVOrvRegistration.h"

class NUVSiLaActiveNotification : public NUVNotification {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaActiveNotification() = default;

 protected:
  ~NUVSiLaActiveNotification() override = default;
};
