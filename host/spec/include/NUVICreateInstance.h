// Creation of an object on request (exchange-format components).
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVICreateInstance, "07e3db68-5b9f-42b3-b6c2-4d8a7bae2f97");
class NUVICreateInstance : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVICreateInstance) public :
      // *out receives a new object with one reference for the caller. E_FAIL for a null out or
      // when nothing can be created.
      virtual HRESULT CreateInstance(void** out) = 0;
};
NUVDeclareVar(NUVICreateInstance);
