#pragma once
// NUVMathPoint2D is defined with its 2D siblings.
#include "NUVMath2DCoordinates.h"
