// Dimensions (elements of measures that show a value between two points).
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVISiDimension, "a3e81c5d-2f64-47b0-9d1e-6c7b05f2e498");
class NUVISiDimension : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiDimension)
  // clang-format on
 public:
  // The value shown, in model units.
  virtual double GetValue() = 0;
};
NUVDeclareVar(NUVISiDimension);
