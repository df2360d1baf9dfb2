// Meta classes of the interfaces shared across the module's subsystems.
#include "NUVISiInterference.h"
#include "NUVISiInterferenceFactory.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISiSectionResultFactory.h"
#include "NUVISiSubInterference.h"
#include "NUVISiSubInterferenceFactory.h"

// All eight interfaces name NUVBaseUnknown as their base, so their meta classes are siblings and
// none is reached through another. The factories are registered in the same way as the objects
// they make, and a further interface needs its header included above too.
NUVImplementInterface(NUVISiSectionPlane, NUVBaseUnknown);
NUVImplementInterface(NUVISiSectionResult, NUVBaseUnknown);
NUVImplementInterface(NUVISiSectionPlaneFactory, NUVBaseUnknown);
NUVImplementInterface(NUVISiSectionResultFactory, NUVBaseUnknown);
NUVImplementInterface(NUVISiInterference, NUVBaseUnknown);
NUVImplementInterface(NUVISiInterferenceFactory, NUVBaseUnknown);
NUVImplementInterface(NUVISiSubInterference, NUVBaseUnknown);
NUVImplementInterface(NUVISiSubInterferenceFactory, NUVBaseUnknown);
