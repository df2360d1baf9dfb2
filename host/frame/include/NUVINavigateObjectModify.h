// Objects that the tree finds through the path of their representation.
#pragma once

#include "NUVBaseUnknown.h"

class NUVPathElement;

NUVDeclareIID(NUVINavigateObjectModify, "5d2f7c41-8e09-4b6a-93d4-1c7e0f5a8b26");
class NUVINavigateObjectModify : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVINavigateObjectModify)
  // clang-format on
 public:
  // A new path element (the caller deletes it), empty when the object has no representation
  // path; flag is set to 0.
  virtual NUVPathElement* GetPathElement(unsigned char& flag) = 0;
};
NUVDeclareVar(NUVINavigateObjectModify);
