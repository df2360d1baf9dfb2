/*
 * Implements three navigation interfaces, each based directly on NUVBaseUnknown.
 */
#include "NUVINavigateObject.h"

NUVImplementInterface(NUVIAlias, NUVBaseUnknown);
NUVImplementInterface(NUVINavigateObject, NUVBaseUnknown);
NUVImplementInterface(NUVINavigateObjectPPR, NUVBaseUnknown);
