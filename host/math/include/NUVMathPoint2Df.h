#pragma once
// NUVMathPoint2Df is defined with its 2D siblings.
#include "NUVMath2DCoordinates.h"
