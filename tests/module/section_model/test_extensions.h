// Extensions that the test suite registers for late types whose real extensions belong to other
// work (3D visuals, tree nodes, visual properties), so that the container and the factory can be
// exercised through the interfaces they query.
#pragma once

#include "NUVBaseUnknown.h"

namespace nuv_test {

// Number of representations the test visuals built so far.
int TestVisuBuildCount();
// Registers the test rows once (any test calling it first).
void RegisterTestExtensions();

}  // namespace nuv_test
