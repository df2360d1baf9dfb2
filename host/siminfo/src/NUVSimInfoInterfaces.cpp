// Meta class of the framework's information interface, entered at load.
#include "NUVISiInfos.h"

NUVImplementInterface(NUVISiInfos, NUVBaseUnknown);
