#pragma once
// NUVMathPoint is defined with its double/float and point/vector siblings.
#include "NUVMath3DCoordinates.h"
