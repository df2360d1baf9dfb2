// The text a viewer shows for a picked model object (in the pick's tooltip or status line).
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVString.h"

NUVDeclareIID(NUVIGraphicDisplay, "5e1a7c33-9b02-4d6f-a8e4-0c3b71d29f58");
class NUVIGraphicDisplay : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIGraphicDisplay)
 public:
  // Writes the text into text and returns it.
  virtual NUVUnicodeString& GetDisplayText(NUVUnicodeString& text) = 0;
};
NUVDeclareVar(NUVIGraphicDisplay);
