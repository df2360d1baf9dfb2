// Initialisation of an object of a document: the document calls Init on every container and
// feature whose late type has a NUVInit row, once the document is loaded, and on a container
// when it is created.
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVInit, "e5c1b946-3f7d-4091-94a0-2b6e5f8c0d75");
class NUVInit : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVInit) public : virtual void Init(int mode = 0) = 0;
  // The object the initialisation hangs on (no reference added); null for most.
  virtual NUVBaseUnknown* GetInitRoot() = 0;
};
NUVDeclareVar(NUVInit);
