// Products in the review session (NUVIProductInSession, NUVIMovable) and parts (NUVIPrtPart).
#include "NUVProductSession.h"

#include <cmath>
#include <memory>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUVCallbackManager.h"
#include "NUVILinkableObject.h"
#include "NUVIMmiGlobalListener.h"
#include "NUVIMovable.h"
#include "NUVIProduct.h"
#include "NUVIProductInSession.h"
#include "NUVIPrtPart.h"
#include "NUVISpecObject.h"
#include "NUVPrdWorkModeServices.h"
#include "NUVProductPaths.h"
#include "NUVProductSessionPrivate.h"
#include "NUVRepPath.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSpecCatalog.h"

NUVImplementInterface(NUVIProductInSession, NUVBaseUnknown)
    NUVImplementInterface(NUVIPrtPart, NUVBaseUnknown)
        NUVImplementInterface(NUVIMovable, NUVBaseUnknown)

            namespace {
  // The attribute names must match those MakePart looks up by text. ShapeIndex starts at -1, which
  // no shape has, as MakePart writes indices from 0.
  const char* const kPartCatalogText = R"(
startup NUVPrtPart
  autoname "Part"
  string PartName = ""
  string SourcePath = ""
  int ShapeIndex = -1
end
)";
  // The comma operator drops LoadText's result; the constant exists so that the catalogue is
  // loaded during static initialisation.
  const bool nuv_part_catalog =
      (NUVSpecCatalog::LoadText(nuv_product_session::kPartCatalog, kPartCatalogText), true);

  template <class C>
  void RegisterRow(NUVMetaClass * interfaceMeta, const IID& iid) {
    static const IID* rowIid = &iid;
    NUVFillDictionary(
        C::MetaObject(), interfaceMeta,
        [](NUVBaseUnknown* o, NUVBaseUnknown*) -> IUnknown* {
          return NUVCreateTIEAdapter(o, C::MetaObject(), *rowIid, &C::CreateItself);
        },
        nullptr, 1);
  }

  // Guards SetPosition. Rejects NaN and infinite coefficients, and a zero determinant, which has
  // no inverse: a scale of 0 along one axis is refused. A mirror with determinant -1 passes
  // because of the absolute value.
  bool Finite(const NUVMathTransformation& t) {
    double c[12];
    t.GetCoef(c);
    for (double v : c)
      if (!std::isfinite(v)) return false;
    return std::abs(t.GetDeterminant()) > 0.0;
  }

  NUV3DBagRep* BagOf(NUVBaseUnknown * product) {
    return dynamic_cast<NUV3DBagRep*>(NUVProductServices::GetShape(product));
  }

  // Carries the session state of a product: its part and its mode. The position is not held here
  // but in the matrix of the product's bag. PlaceProducts gives the product a new bag, so a reload
  // puts back the placement read from the file.
  class NUVProductSessionExt : public NUVIProductInSession, public NUVIMovable {
    NUVDeclareClass
   public:
    NUVUnicodeString GetInstanceName() override {
      NUVISpecObject_var spec(GetImpl());
      NUVUnicodeString name = spec ? spec->GetName() : NUVUnicodeString();
      if (name.GetLengthInChar() == 0)
        if (NUVIProduct_var p{GetImpl()}) name = p->GetPartNumber();
      return name;
    }
    // Gives the part feature in design mode and the part's representation in visualisation mode. A
    // product without a part, such as a pure assembly node, yields E_FAIL.
    HRESULT GetShapeOfProduct(NUVBaseUnknown_var& shape) override {
      shape = part_;
      // Shown from its representation only, the product has no design data to give.
      if (visuMode_) {
        NUVIPrtPart_var part(part_.get());
        NUVRep* rep = part ? part->GetPartRep() : nullptr;
        shape = rep;
      }
      return shape ? S_OK : E_FAIL;
    }
    NUVRep* GetProductRep() override { return NUVProductServices::GetShape(GetImpl()); }

    // Computes inverse(base) * own: own at x = 10 and other at x = 4 give x = 6. With no other, or
    // one whose position cannot be read or inverted, the own position is returned unchanged.
    // Fathers' matrices play no part.
    NUVMathTransformation GetPositionRelativeTo(NUVMathTransformation& out,
                                                NUVIMovable* other) override {
      NUVMathTransformation own;
      GetPosition(own);
      NUVMathTransformation base, inverse;
      if (other && SUCCEEDED(other->GetPosition(base)) && base.GetInverse(inverse) == 0)
        own = inverse * own;
      out = own;
      return out;
    }
    HRESULT GetPosition(NUVMathTransformation& out) override {
      NUV3DBagRep* bag = BagOf(GetImpl());
      if (!bag) return E_FAIL;
      // PlaceProducts sets no matrix for an identity placement, so a missing one is read as the
      // default transformation.
      out = bag->GetMatrix() ? bag->GetMatrix()->GetTransformation() : NUVMathTransformation();
      return S_OK;
    }
    HRESULT SetPosition(const NUVMathTransformation& position) override {
      NUV3DBagRep* bag = BagOf(GetImpl());
      // Checked before anything changes, so a refused position leaves the bag as it was and sends
      // no events.
      if (!bag || !Finite(position)) return E_FAIL;
      bag->SetMatrix(NUV4x4Matrix(position));
      double values[12];
      position.GetCoef(values);
      // The matrix is already in the bag when the events go out, so a listener that asks for the
      // position gets the new one.
      NUVSiMuModifyMatrixModelEvent(GetImpl(), values);
      NUVSiMuModify3DRepEvent(GetImpl());
      // The document's listeners hear that one of its products changed.
      if (NUVILinkableObject_var linkable{GetImpl()})
        NUVMmiSendGlobalEvent(linkable->GetDocument(), 2);
      return S_OK;
    }
    // The counterpart of GetPositionRelativeTo: other at x = 4 and position x = 6 put the product
    // at x = 10. Unlike there, an unreadable other is an error and nothing moves.
    HRESULT SetPositionRelativeTo(const NUVMathTransformation& position,
                                  NUVIMovable* other) override {
      NUVMathTransformation base;
      if (!other) return SetPosition(position);
      if (FAILED(other->GetPosition(base))) return E_FAIL;
      return SetPosition(base * position);
    }
    // Fathers' matrices first, own last: fathers at x = 100 and own at x = 5 give x = 105.
    HRESULT GetAbsolutePosition(NUVMathTransformation& out) override {
      NUVMathTransformation own;
      if (FAILED(GetPosition(own))) return E_FAIL;
      out = NUVSiMuGetAbsoluteFatherMatrix(GetImpl()).GetTransformation() * own;
      return S_OK;
    }

    NUVBaseUnknown_var part_;
    bool visuMode_ = false;
  };
  NUVImplementExtensionClass(NUVProductSessionExt, DataExtension, NUVIProductInSession,
                             "NUVProduct")

      class NUVPrtPartExt : public NUVIPrtPart {
    NUVDeclareClass
   public:
    NUVUnicodeString GetPartName() override {
      NUVISpecObject_var spec(GetImpl());
      return spec ? spec->GetName() : NUVUnicodeString();
    }
    int GetBodyCount() override { return int(bodies_.size()); }
    HRESULT GetColorsOnFaces(int body, NUVRawCollint& reds, NUVRawCollint& greens,
                             NUVRawCollint& blues) override {
      // Cleared before the index check, so a bad body index leaves three empty lists.
      reds.RemoveAll(), greens.RemoveAll(), blues.RemoveAll();
      if (body < 0 || body >= int(bodies_.size())) return E_FAIL;
      for (const auto& c : bodies_[std::size_t(body)]) {
        // Faces without a colour are skipped, so a position in the lists is not a face number:
        // set, unset, set gives two entries.
        if (!c.set) continue;
        reds.Append(c.r), greens.Append(c.g), blues.Append(c.b);
      }
      return S_OK;
    }
    NUVRep* GetPartRep() override { return rep_.get(); }

    NUVVar<NUVRep> rep_;
    std::vector<std::vector<nuv::import::Colour>> bodies_;
  };
  NUVMetaClass* NUVPrtPartExt::MetaObject() {
    // Built once, at the first call. The type it extends is kPartType, the same one MakePart
    // instantiates.
    static NUVMetaClass* meta =
        fct_RetrieveMetaObject("NUVPrtPartExt", DataExtension, NUVIPrtPart::MetaObject(),
                               nuv_product_session::kPartType, "", sizeof(NUVPrtPartExt));
    return meta;
  }
  NUVMetaClass* NUVPrtPartExt::GetMetaObject() const {
    return MetaObject();
  }
  NUVBaseUnknown* NUVPrtPartExt::CreateItself() {
    return new NUVPrtPartExt();
  }

  const bool nuv_session_rows = [] {
    RegisterRow<NUVProductSessionExt>(NUVIProductInSession::MetaObject(), IID_NUVIProductInSession);
    RegisterRow<NUVProductSessionExt>(NUVIMovable::MetaObject(), IID_NUVIMovable);
    RegisterRow<NUVPrtPartExt>(NUVIPrtPart::MetaObject(), IID_NUVIPrtPart);
    return true;
  }();

}  // namespace

namespace nuv_product_session {

HRESULT SetPartData(NUVBaseUnknown* part, NUVRep* rep,
                    std::vector<std::vector<nuv::import::Colour>> bodies) {
  NUVIPrtPart_var p(part);
  auto* ext = dynamic_cast<NUVPrtPartExt*>(p.get());
  if (!ext) return E_FAIL;
  ext->rep_ = rep;
  ext->bodies_ = std::move(bodies);
  return S_OK;
}

HRESULT SetProductVisuMode(NUVBaseUnknown* product, bool* visuMode, bool set) {
  NUVIProductInSession_var p(product);
  auto* ext = dynamic_cast<NUVProductSessionExt*>(p.get());
  if (!ext || !visuMode) return E_FAIL;
  if (set)
    ext->visuMode_ = *visuMode;
  else
    *visuMode = ext->visuMode_;
  return S_OK;
}

HRESULT SetProductPart(NUVBaseUnknown* product, NUVBaseUnknown* part) {
  NUVIProductInSession_var p(product);
  auto* ext = dynamic_cast<NUVProductSessionExt*>(p.get());
  if (!ext) return E_FAIL;
  ext->part_ = part ? part->GetImpl() : nullptr;
  return S_OK;
}

}  // namespace nuv_product_session

HRESULT NUVPrdWorkModeServices::CurrentWorkMode(NUVBaseUnknown* product, NUVString& mode) {
  mode = NUVString();
  bool visu = false;
  if (FAILED(nuv_product_session::SetProductVisuMode(product, &visu, false))) return E_FAIL;
  mode = visu ? "VisuMode" : "DesignMode";
  return S_OK;
}

namespace {

class RootDispatcher : public NUVEventPublisher {};

}  // namespace

NUVEventPublisher* NUVPrdGetRootEventDispatcher() {
  // Made at first use and not deleted, so it can still be used while other statics are being
  // destroyed.
  static NUVEventPublisher* const dispatcher = new RootDispatcher();
  return dispatcher;
}

const char* NUVPrdSetWorkModeNotification() {
  return "NUVPrdSetWorkModeNotification";
}

// Accepts these two names exactly; another text returns E_INVALIDARG with the mode unchanged.
// Callbacks run after the new mode is stored, and also when it equals the old one.
HRESULT NUVPrdWorkModeServices::SetWorkMode(NUVBaseUnknown* product, const NUVString& mode) {
  bool visu = mode.str() == "VisuMode";
  if (!visu && mode.str() != "DesignMode") return E_INVALIDARG;
  const HRESULT hr = nuv_product_session::SetProductVisuMode(product, &visu, true);
  if (SUCCEEDED(hr))
    NUVPrdGetRootEventDispatcher()->GetCallbackManager()->DispatchCallbacks(
        NUVPrdSetWorkModeNotification(), nullptr, product);
  return hr;
}

// Builds the path from the root's bag down to the product's own, then the shape: for Root, Sub,
// Bolt in design mode that is three bags and one shape, so a = 4. The caller owns the returned
// path. When null is returned, a is 0 while madeForCall is still 1.
NUVRepPath* GetRepPathFromSpecObject(NUVBaseUnknown* object, int& a, int& madeForCall) {
  a = 0;
  madeForCall = 1;
  std::unique_ptr<NUVPathElement> products(object ? GetPathElemFromProduct(object) : nullptr);
  if (!products || products->GetSize() == 0) return nullptr;
  auto path = std::make_unique<NUVRepPath>();
  for (int i = 0; i < products->GetSize(); ++i) {
    NUVRep* rep = NUVProductServices::GetShape(products->GetElement(i));
    if (!rep) return nullptr;
    path->AddRep(rep, 0);
  }
  // The shape the product instantiates ends the path, below the product's own bag.
  NUVBaseUnknown_var part;
  if (NUVIProductInSession_var p{products->GetLeafElement()})
    if (SUCCEEDED(p->GetShapeOfProduct(part)))
      if (NUVIPrtPart_var prt{part.get()})
        if (NUVRep* shape = prt->GetPartRep()) path->AddRep(shape, 0);
  a = path->GetSize();
  return path.release();
}

// Multiplies the bag matrices from the root down to the father, outermost on the left; the bound i
// + 1 leaves out the object itself. For a path A, B, C the result is A * B. A level without a bag
// or matrix is skipped, and a root or null object gives the default matrix.
NUV4x4Matrix NUVSiMuGetAbsoluteFatherMatrix(NUVBaseUnknown* object) {
  NUV4x4Matrix m;
  std::unique_ptr<NUVPathElement> products(object ? GetPathElemFromProduct(object) : nullptr);
  if (!products) return m;
  for (int i = 0; i + 1 < products->GetSize(); ++i)
    if (NUV3DBagRep* bag = BagOf(products->GetElement(i)))
      if (const NUV4x4Matrix* own = bag->GetMatrix()) m = m * *own;
  return m;
}
