// The product structure of a document: products ("NUVProduct" features of the start-up catalog
// "NUVPrdStUp.feat", in the document's container "NUVProductCont") form a tree; the roots are
// the document's roots (NUVIDocRoots). A product may carry a 3D representation (its shape), which
// it answers through NUVI3DGeoVisu; products are features, so they dispatch update stamps
// (NUVISpecEvents) when their shape changes.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVString.h"

class NUVDocument;
class NUVRep;

NUVDeclareIID(NUVIProduct, "2d7e4a91-c3b5-4f08-9e6a-71b0d5c8e401");
class NUVIProduct : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIProduct)
  // clang-format on
 public:
  virtual NUVUnicodeString GetPartNumber() = 0;
  // The product this one is an instance in; null for a root product.
  virtual NUVVar<NUVIProduct> GetFatherProduct() = 0;
  virtual int GetChildrenCount() = 0;
  // Child index (0-based); null out of range.
  virtual NUVVar<NUVIProduct> GetChild(int index) = 0;
};
NUVDeclareVar(NUVIProduct);

class NUVProductServices {
 public:
  // A new product of document named partNumber, below father (a root of the document when father
  // is null). Null when it cannot be made.
  static NUVIProduct_var CreateProduct(NUVDocument* document, const NUVUnicodeString& partNumber,
                                       NUVIProduct* father = nullptr);
  // Gives the product its shape (the product keeps a reference; null removes it), marks the
  // product's 3D representation for rebuild and dispatches the product's update stamp. E_FAIL
  // when product is no product.
  static HRESULT SetShape(NUVBaseUnknown* product, NUVRep* shape);
  // The product's shape, no reference added; null when none.
  static NUVRep* GetShape(NUVBaseUnknown* product);
};
