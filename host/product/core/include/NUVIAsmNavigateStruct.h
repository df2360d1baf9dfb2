// Names of a product as the assembly navigation shows them. Products ("NUVProduct") answer it.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"

NUVDeclareIID(NUVIAsmNavigateStruct, "e1b76c38-52d9-4a0f-8c13-9a64f2d7b5e0");
class NUVIAsmNavigateStruct : public virtual NUVBaseUnknown {
 public:
  // A new list (delete) of the product's identificators: its part number, then its name as a
  // feature when that differs. Never null; empty when the product has neither.
  virtual NUVListValNUVUnicodeString* GetIdentificators() = 0;

  NUVDeclareInterface(NUVIAsmNavigateStruct)
};
NUVDeclareVar(NUVIAsmNavigateStruct);
