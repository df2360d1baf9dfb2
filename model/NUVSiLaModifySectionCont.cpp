/*
 * Gives the notification the runtime type name that ModifyRep compares with IsA().
 */
#include "NUVSiLaModifySectionCont.h"

NUVOrvImplementClass(NUVSiLaModifySectionCont, Implementation, NUVNotification, "NUVNull");
