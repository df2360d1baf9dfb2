// A product of the product structure as the review session sees it: its instance name, its
// shape (the part it instantiates) and its representation.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVString.h"

class NUVRep;

NUVDeclareIID(NUVIProductInSession, "7b41d0e2-93c6-4a58-b2f7-0d6e15c9a384");
class NUVIProductInSession : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIProductInSession)
 public:
  // The instance name (the product's part number when the file gave no instance name).
  virtual NUVUnicodeString GetInstanceName() = 0;
  // shape := the part the product instantiates (it answers NUVIPrtPart and NUVISpecEvents).
  // E_FAIL, shape null, for an assembly product or a product without geometry.
  virtual HRESULT GetShapeOfProduct(NUVBaseUnknown_var& shape) = 0;
  // The product's own representation (the bag that places it in its father), no reference
  // added; null when it has none.
  virtual NUVRep* GetProductRep() = 0;
};
NUVDeclareVar(NUVIProductInSession);
