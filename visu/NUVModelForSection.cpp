/*
 * Registers the two model classes and the display-text extension, and builds the text of a picked
 * curve: the extension reaches its model through GetImpl, takes the product held there and joins
 * the identificators from that product's navigation.
 */
#include "NUVModelForSection.h"

#include <memory>

#include "NUVIAsmNavigateStruct.h"
#include "NUVINavigateObject.h"
#include "NUVIProduct.h"

NUVOrvImplementClass(NUVModelForSection, Implementation, NUVModelForRep3D, "")
    NUVOrvImplementClass(NUVModelForGrid, Implementation, NUVModelForRep3D, "")
        NUVOrvImplementClass(NUVModelForSection_GraphicDisplay, TransientExtension,
                             NUVIGraphicDisplay, "NUVModelForSection")
            NUVOrvBOARow(NUVIGraphicDisplay, NUVModelForSection_GraphicDisplay)

                NUVUnicodeString& NUVModelForSection_GraphicDisplay::GetDisplayText(
                    NUVUnicodeString& text) {
  // Cleared first, so an early return gives an empty text and not the caller's old one.
  text = NUVUnicodeString();
  auto* model = dynamic_cast<NUVModelForSection*>(GetImpl());
  if (!model || !model->GetProduct()) return text;
  NUVIProduct_var product(model->GetProduct());
  NUVBaseUnknown* object = product ? product->GetImpl() : nullptr;
  // The tree's navigation interface, or the product structure's own.
  std::unique_ptr<NUVListValNUVUnicodeString> ids;
  if (NUVINavigateObject_var navigation(object); navigation)
    ids.reset(navigation->GetIdentificators());
  else if (NUVIAsmNavigateStruct_var assembly(object); assembly)
    ids.reset(assembly->GetIdentificators());
  if (!ids) return text;
  NUVUnicodeString joined;
  // The list counts from 1, and the separator precedes each entry but the first: A, B, C gives "A
  // / B / C".
  for (int i = 1; i <= ids->Size(); ++i) {
    if (i > 1) joined += " / ";
    joined += (*ids)[i];
  }
  text = joined;
  return text;
}
