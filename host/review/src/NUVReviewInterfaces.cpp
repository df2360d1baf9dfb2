#include "NUVIPLVCopyData.h"
#include "NUVIZEBSnap.h"
#include "NUVIZEBViewModel.h"

NUVImplementInterface(NUVIZEBViewModel, NUVBaseUnknown);
NUVImplementInterface(NUVIPLVCopyData, NUVBaseUnknown);
NUVImplementInterface(NUVIZEBSnap, NUVBaseUnknown);
