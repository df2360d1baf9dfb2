/*
 * Registers a product feature's catalog text and two extensions during static initialization: one
 * answers NUVIProduct from the feature's attributes, the other answers NUVI3DGeoVisu from a shape
 * held in a member. NUVProductServices builds on both: CreateProduct instantiates the feature and
 * ties it into the tree, while SetShape and GetShape reach the held shape through VisuOf. A
 * parent-child relation is stored twice, as a link in the child and as a list entry in the father.
 */
#include <algorithm>
#include <vector>

#include "NUVDocument.h"
#include "NUVIProduct.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVOsmSUHandler.h"
#include "NUVSiMuSpecServices.h"

NUVImplementInterface(NUVIProduct, NUVBaseUnknown);

namespace {
constexpr const char* kCatalog = "NUVPrdStUp.feat";
const char* const kCatalogText = R"(
startup NUVProduct
  autoname "Product"
  string PartNumber = ""
  link FatherProduct
  link[] Children
end
)";
// The comma expression turns the load into a value, so that it runs as the initializer of a
// namespace constant. The lookups in Key depend on this text being loaded.
const bool nuv_product_catalog = (NUVSpecCatalog::LoadText(kCatalog, kCatalogText), true);

const NUVSpecAttrKey* Key(const char* attribute) {
  return NUVSpecCatalog::FindKey(kCatalog, "NUVProduct", attribute);
}

template <class C>
void RegisterRow(NUVMetaClass* interfaceMeta, const IID& iid) {
  // The lambda below captures nothing and reads the interface id from this static, which exists
  // once per class C and is set by the first call for that C. It keeps a pointer, so the id passed
  // in must live as long as the dictionary row.
  static const IID* rowIid = &iid;
  NUVFillDictionary(
      C::MetaObject(), interfaceMeta,
      [](NUVBaseUnknown* o, NUVBaseUnknown*) -> IUnknown* {
        return NUVCreateTIEAdapter(o, C::MetaObject(), *rowIid, &C::CreateItself);
      },
      nullptr, 1);
}

class NUVProductObject : public NUVIProduct {
  NUVDeclareClass
 public:
  NUVUnicodeString GetPartNumber() override {
    NUVISpecAttrAccess_var a(GetImpl());
    NUVUnicodeString s;
    if (a) a->GetString(Key("PartNumber"), s);
    return s;
  }
  NUVIProduct_var GetFatherProduct() override {
    NUVISpecAttrAccess_var a(GetImpl());
    NUVBaseUnknown_var f;
    if (!a || FAILED(a->GetLink(Key("FatherProduct"), f))) return nullptr;
    return NUVIProduct_var(f.get());
  }
  int GetChildrenCount() override {
    NUVISpecAttrAccess_var a(GetImpl());
    return a ? a->GetListSize(Key("Children")) : 0;
  }
  NUVIProduct_var GetChild(int index) override {
    NUVISpecAttrAccess_var a(GetImpl());
    NUVBaseUnknown_var c;
    // The index counts from 0 and the stored list from 1: child 0 is read at position 1, child 2
    // at position 3. A negative index is stopped before the shift; one past the end depends on
    // GetLink failing.
    if (!a || index < 0 || FAILED(a->GetLink(Key("Children"), c, index + 1))) return nullptr;
    return NUVIProduct_var(c.get());
  }
};
NUVImplementExtensionClass(NUVProductObject, DataExtension, NUVIProduct, "NUVProduct")

    // The product's 3D visualisation: its shape, placed as the shape places itself.
    class NUVProductVisu : public NUVExtIVisu {
  NUVDeclareClass
 public:
  NUVRep* BuildRep() override {
    if (!shape_) return nullptr;
    // The caller receives a reference of its own, so releasing the built representation does not
    // use up the one shape_ holds.
    shape_->AddRef();
    return shape_.get();
  }
  NUVVar<NUVRep> shape_;
};
NUVImplementExtensionClass(NUVProductVisu, DataExtension, NUVExtIVisu, "NUVProduct")

    const bool nuv_product_rows = [] {
      RegisterRow<NUVProductObject>(NUVIProduct::MetaObject(), IID_NUVIProduct);
      RegisterRow<NUVProductVisu>(NUVI3DGeoVisu::MetaObject(), IID_NUVI3DGeoVisu);
      return true;
    }();

// Null for an object that is not a product, and for a product whose NUVI3DGeoVisu answer is not a
// NUVProductVisu. SetShape and GetShape both come through here and so work on the same shape_.
NUVProductVisu* VisuOf(NUVBaseUnknown* product) {
  if (!NUVIProduct_var(product)) return nullptr;
  NUVI3DGeoVisu_var visu(product);
  return dynamic_cast<NUVProductVisu*>(visu.get());
}

}  // namespace

NUVIProduct_var NUVProductServices::CreateProduct(NUVDocument* document,
                                                  const NUVUnicodeString& partNumber,
                                                  NUVIProduct* father) {
  if (!document) return nullptr;
  NUVIContainer_var cont = NUVSiMuFindContainers(document, "", "NUVProductCont", 1);
  if (!cont) return nullptr;
  NUVISpecObject_var feature;
  NUVOsmSUHandler handler("NUVProduct", "", kCatalog);
  if (FAILED(handler.Instanciate(feature, cont.get(), partNumber)) || !feature) return nullptr;
  NUVISpecAttrAccess_var a(feature.get());
  if (a) a->SetString(Key("PartNumber"), partNumber);
  // Both directions are written, because GetFatherProduct reads the child's link and GetChild
  // reads the father's list. A product with a father is not added to the document's roots.
  if (father) {
    NUVISpecAttrAccess_var fa(father->GetImpl());
    if (a) a->SetLink(Key("FatherProduct"), father->GetImpl());
    if (fa) fa->AppendLink(Key("Children"), feature->GetImpl());
  } else {
    document->AddRoot(feature->GetImpl());
  }
  return NUVIProduct_var(feature.get());
}

HRESULT NUVProductServices::SetShape(NUVBaseUnknown* product, NUVRep* shape) {
  NUVProductVisu* visu = VisuOf(product);
  if (!visu) return E_FAIL;
  // The new shape is in place before the old representation is dropped and the update goes out, so
  // a listener that rebuilds on the update gets the new shape from BuildRep.
  visu->shape_ = shape;
  visu->UnreferenceRep();
  if (NUVISpecObject_var spec{product}) spec->Update();
  return S_OK;
}

NUVRep* NUVProductServices::GetShape(NUVBaseUnknown* product) {
  NUVProductVisu* visu = VisuOf(product);
  return visu ? visu->shape_.get() : nullptr;
}
