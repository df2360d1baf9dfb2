/*
 * Defines the runtime side of the NUVIPathAccess interface, based on NUVBaseUnknown.
 */
#include "NUVIPathAccess.h"

NUVImplementInterface(NUVIPathAccess, NUVBaseUnknown);
