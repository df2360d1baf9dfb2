// Interface of a section plane ("SECTIONPLANE" feature).
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVISiSectionPlane, "3f1c9a20-5e7b-4b61-9d2e-6a0c8f4e2b11");
class NUVISiSectionPlane : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVISiSectionPlane)
};
NUVDeclareVar(NUVISiSectionPlane);
