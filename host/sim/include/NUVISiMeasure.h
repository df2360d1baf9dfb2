// Measures ("MEASURE" features): a measure lists the elements it is made of (points, dimensions).
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVISiMeasure, "5f0c3b1e-8a47-4d29-b6e1-90a2c7d4e331");
class NUVISiMeasure : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiMeasure)
  // clang-format on
 public:
  virtual int GetNbElements() = 0;
  // Element index (0-based); null out of range.
  virtual NUVBaseUnknown_var GetElement(int index) = 0;
  // Appends an element (an object of a document); E_INVALIDARG otherwise.
  virtual HRESULT AddElement(NUVBaseUnknown* element) = 0;
};
NUVDeclareVar(NUVISiMeasure);
