// Meta classes of the interfaces shared across the module's subsystems.
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"

NUVImplementInterface(NUVISiSectionPlane, NUVBaseUnknown)
NUVImplementInterface(NUVISiSectionResult, NUVBaseUnknown)
