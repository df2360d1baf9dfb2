/*
 * Invokes NUVImplementInterface for NUVIGenericFactory, with NUVBaseUnknown as its second
 * argument.
 */
#include "NUVIGenericFactory.h"

NUVImplementInterface(NUVIGenericFactory, NUVBaseUnknown)
