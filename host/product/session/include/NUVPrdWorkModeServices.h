// The work mode of a product in the review session: "DesignMode" (the default: the product is
// reviewed through the part it instantiates) or "VisuMode" (the product is shown from its
// representation only; its shape is that representation, not a part).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVString.h"

class NUVEventPublisher;

// The product structure's root event dispatcher: one publisher for the process, made on first use
// and kept to its end (callers that keep it take a reference of their own). A changed work mode
// is dispatched on it as NUVPrdSetWorkModeNotification() with the product as sender.
NUVEventPublisher* NUVPrdGetRootEventDispatcher();
const char* NUVPrdSetWorkModeNotification();

class NUVPrdWorkModeServices {
 public:
  // mode := the product's work mode. E_FAIL (mode empty) when product is not a product of the
  // session.
  static HRESULT CurrentWorkMode(NUVBaseUnknown* product, NUVString& mode);
  // Sets the product's work mode: "DesignMode" or "VisuMode", and tells the root dispatcher.
  // E_INVALIDARG for another mode, E_FAIL when product is not a product of the session.
  static HRESULT SetWorkMode(NUVBaseUnknown* product, const NUVString& mode);
};
