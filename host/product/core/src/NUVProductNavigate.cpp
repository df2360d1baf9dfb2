// Names of products for the assembly navigation, answered by "NUVProduct" features.
#include "NUVIAsmNavigateStruct.h"
#include "NUVIProduct.h"
#include "NUVISpecObject.h"

NUVImplementInterface(NUVIAsmNavigateStruct, NUVBaseUnknown);

namespace {
class NUVProductNavigate : public NUVIAsmNavigateStruct {
  NUVDeclareClass
 public:
  // The part number goes first and the name follows only if it differs: "P1" and "P1" give one
  // entry, "P1" and "Bracket" give two. Without a part number, a non-empty name stands alone. The
  // caller owns the list.
  NUVListValNUVUnicodeString* GetIdentificators() override {
    auto* out = new NUVListValNUVUnicodeString();
    NUVIProduct_var product(GetImpl());
    NUVUnicodeString partNumber;
    if (product) partNumber = product->GetPartNumber();
    if (!partNumber.IsEmpty()) out->Append(partNumber);
    if (NUVISpecObject_var spec{GetImpl()}) {
      const NUVUnicodeString name = spec->GetName();
      if (!name.IsEmpty() && name != partNumber) out->Append(name);
    }
    return out;
  }
};

}  // namespace

NUVImplementExtensionClass(NUVProductNavigate, CodeExtension, NUVIAsmNavigateStruct, "NUVProduct")

    static const bool nuv_product_navigate_row = [] {
      // Runs as the initialiser of a static constant, while the program or library loads. The row
      // ties the class to its interface and supplies the function that makes an adapter for a
      // given object.
      NUVFillDictionary(
          NUVProductNavigate::MetaObject(), NUVIAsmNavigateStruct::MetaObject(),
          [](NUVBaseUnknown* object, NUVBaseUnknown*) -> IUnknown* {
            return NUVCreateTIEAdapter(object, NUVProductNavigate::MetaObject(),
                                       IID_NUVIAsmNavigateStruct,
                                       &NUVProductNavigate::CreateItself);
          },
          nullptr, 1);
      return true;
    }();
