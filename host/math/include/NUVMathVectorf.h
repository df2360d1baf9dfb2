#pragma once
// NUVMathVectorf is defined with its double/float and point/vector siblings.
#include "NUVMath3DCoordinates.h"
