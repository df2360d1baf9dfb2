/*
 * Gathers the implementation macros of several frame interfaces, each based directly on
 * NUVBaseUnknown, and of one host class.
 */
#include "IDMPlane.h"
#include "NUVICSOFilter.h"
#include "NUVIPlaneForNormalView.h"
#include "NUVISelectMoveSelector.h"

NUVImplementInterface(NUVICSOFilter, NUVBaseUnknown);
NUVImplementInterface(NUVISelectMoveSelector, NUVBaseUnknown);
NUVImplementInterface(NUVIPlaneForNormalView, NUVBaseUnknown);
NUVImplementInterface(IDMPlane, NUVBaseUnknown);

#include "NUVIContextualSubMenu.h"
NUVImplementInterface(NUVIContextualSubMenu, NUVBaseUnknown);
NUVImplementHostClass(NUVExtIContextualSubMenu, NUVBaseUnknown);

#include "NUVI3DCompassSnap.h"
#include "NUVISelectMove3D.h"
// The operations come from NUVSelectMove3DOperations and are pure virtual, so no method bodies
// follow here.
NUVImplementInterface(NUVISelectMove3D, NUVBaseUnknown);
NUVImplementInterface(NUVI3DCompassSnap, NUVBaseUnknown);

#include "NUVINavigateObjectModify.h"
NUVImplementInterface(NUVINavigateObjectModify, NUVBaseUnknown);
