#include "NUVIPLVCopyData.h"
#include "NUVIZEBSnap.h"
#include "NUVIZEBViewModel.h"

NUVImplementInterface(NUVIZEBViewModel, NUVBaseUnknown);
NUVImplementInterface(NUVIPLVCopyData, NUVBaseUnknown);
NUVImplementInterface(NUVIZEBSnap, NUVBaseUnknown);

#include "NUVIZEBSelectMove3D.h"
NUVImplementInterface(NUVIZEBSelectMove3D, NUVBaseUnknown);
