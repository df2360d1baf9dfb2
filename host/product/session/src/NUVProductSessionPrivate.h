// What the loader sets on the session's extensions.
#pragma once

#include <vector>

#include "NUVBaseUnknown.h"
#include "nuv/import/Model.h"

class NUVRep;

namespace nuv_product_session {

inline constexpr const char* kPartCatalog = "NUVPrtStUp.feat";
inline constexpr const char* kPartType = "NUVPrtPart";
inline constexpr const char* kPartContainer = "NUVPartCont";

// The part's representation and the face colours of its bodies.
HRESULT SetPartData(NUVBaseUnknown* part, NUVRep* rep,
                    std::vector<std::vector<nuv::import::Colour>> bodies);
// The part a product instantiates (null: none).
HRESULT SetProductPart(NUVBaseUnknown* product, NUVBaseUnknown* part);

}  // namespace nuv_product_session
