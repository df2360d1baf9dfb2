/*
 * Holds one process-wide mask switch, on until SetMask3D changes it.
 */
#include "NUVUILevelManager.h"

namespace {
bool g_mask3D = true;
}

bool NUVUILevelManager::SA_MASK3D() {
  return g_mask3D;
}

void NUVUILevelManager::SetMask3D(bool on) {
  g_mask3D = on;
}
