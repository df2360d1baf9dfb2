// Interface of a section result ("SECTION_RESULT" feature).
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVISiSectionResult, "3f1c9a20-5e7b-4b61-9d2e-6a0c8f4e2b12");
class NUVISiSectionResult : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVISiSectionResult)
};
NUVDeclareVar(NUVISiSectionResult);
