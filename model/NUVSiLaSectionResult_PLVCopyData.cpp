/*
 * Registers the copy and paste extension for section results, whose methods are inline.
 */
#include "NUVSiLaSectionResult_PLVCopyData.h"

NUVOrvImplementClass(NUVSiLaSectionResult_PLVCopyData, TransientExtension, NUVIPLVCopyData,
                     "SECTION_RESULT");
NUVOrvBOARow(NUVIPLVCopyData, NUVSiLaSectionResult_PLVCopyData);
