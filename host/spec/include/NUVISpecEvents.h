// Events of a feature: a feature is a publisher (NUVCallbackManager); subscribe to the object that
// answers this interface with the event names below.
#pragma once

#include "NUVBaseUnknown.h"

// Event names dispatched by every feature (no notification object; the feature is the sender).
struct NUVSpecNewEvents {
  // After each update of the feature (its build has run).
  static const char* UpdateStampEvent() { return "NUVSpecUpdateStamp"; }
  // After its name changed.
  static const char* RenameEvent() { return "NUVSpecRename"; }
  // When it is removed from its container, before its links are cleared.
  static const char* DeleteEvent() { return "NUVSpecDelete"; }
};

NUVDeclareIID(NUVISpecEvents, "d4b0a835-2e6c-4f80-83f9-1a5d4e7b9c64");
class NUVISpecEvents : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVISpecEvents) public : virtual const char* GetUpdateStampEvent() = 0;
  virtual const char* GetRenameEvent() = 0;
  virtual const char* GetDeleteEvent() = 0;
};
NUVDeclareVar(NUVISpecEvents);
