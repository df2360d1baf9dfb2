// Live dialog objects without parent, in creation order (not owned).
#pragma once

#include <vector>

class NUVDialog;
std::vector<NUVDialog*>& NUVDlgTopDialogs();
