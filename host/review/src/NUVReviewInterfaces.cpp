#include "NUVIPLVCopyData.h"
#include "NUVIZEBViewModel.h"

NUVImplementInterface(NUVIZEBViewModel, NUVBaseUnknown);
NUVImplementInterface(NUVIPLVCopyData, NUVBaseUnknown);
