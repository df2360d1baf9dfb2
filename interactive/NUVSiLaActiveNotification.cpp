/*
 * Registers the activation notification's class, with NUVNotification as its base.
 */
#include "NUVSiLaActiveNotification.h"

NUVOrvImplementClass(NUVSiLaActiveNotification, Implementation, NUVNotification, "NUVNull");
