/*
 * Supplies the interface definition that ties NUVIGraphicDisplay to its base, NUVBaseUnknown.
 */
#include "NUVIGraphicDisplay.h"

NUVImplementInterface(NUVIGraphicDisplay, NUVBaseUnknown)
