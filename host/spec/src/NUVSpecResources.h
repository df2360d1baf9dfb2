// The resources folder: NUV_RESOURCES when set, else ../resources (or
// ../share/nuvreview/resources) next to the executable, else the source tree's resources.
#pragma once

#include <string>

std::string NUVSpecResourcesFolder();
