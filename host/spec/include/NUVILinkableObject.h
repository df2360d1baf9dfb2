// The document an object lives in.
#pragma once

#include "NUVBaseUnknown.h"

class NUVDocument;

NUVDeclareIID(NUVILinkableObject, "b8e2d513-0c4a-4f6e-a1d7-9e3b2c5f7a42");
class NUVILinkableObject : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVILinkableObject) public :
      // The document (no reference added), null when the object lives in none (a removed feature, a
      // closed document's objects). A document answers itself.
      virtual NUVDocument* GetDocument() = 0;
};
NUVDeclareVar(NUVILinkableObject);
