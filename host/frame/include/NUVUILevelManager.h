// What the user-interface level of the application enables.
#pragma once

class NUVUILevelManager {
 public:
  // True when the level lets a section plane mask the 3D view instead of cutting it (the 3D
  // viewer's mask). On unless the frame switched it off.
  static bool SA_MASK3D();
  static void SetMask3D(bool on);
};
