// Generic factory interface: creates objects on request.
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVIGenericFactory, "5b0e7a11-3c2f-4d0a-8e61-7f2a9c4b1d01");
class NUVIGenericFactory : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIGenericFactory)
 public:
  // Creates a new object; the caller owns the reference in *out.
  virtual HRESULT Create(NUVBaseUnknown** out) = 0;
};
NUVDeclareVar(NUVIGenericFactory);
