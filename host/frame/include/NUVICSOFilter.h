// Objects that decide which clipboard and edition commands apply to them, and which of the
// selected objects such a command takes.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"

class NUVCSO;

NUVDeclareIID(NUVICSOFilter, "b85e0c37-4a19-4f6d-9e21-d07a6c3f5b14");
class NUVICSOFilter : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVICSOFilter)
  // clang-format on
 public:
  // S_OK when command (its name) applies to the object.
  virtual HRESULT CommandIsAvailable(const char* command) = 0;
  // out := the elements of selection the command takes; E_FAIL when it takes none.
  virtual HRESULT AvailableElements(const char* command, NUVCSO* selection,
                                    NUVListValNUVBaseUnknown_var* out) = 0;
};
NUVDeclareVar(NUVICSOFilter);
