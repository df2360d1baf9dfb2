// What the loader sets on the session's extensions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVProductLoader.h"
#include "nuv/import/Model.h"

class NUVDocument;
class NUVRep;

namespace nuv_product_session {

inline constexpr const char* kPartCatalog = "NUVPrtStUp.feat";
inline constexpr const char* kPartType = "NUVPrtPart";
inline constexpr const char* kPartContainer = "NUVPartCont";

// The part's representation and the face colours of its bodies.
HRESULT SetPartData(NUVBaseUnknown* part, NUVRep* rep,
                    std::vector<std::vector<nuv::import::Colour>> bodies);
// Reads (set false) or sets (set true) whether the product is in visualisation mode.
HRESULT SetProductVisuMode(NUVBaseUnknown* product, bool* visuMode, bool set);
// The part a product instantiates (null: none).
HRESULT SetProductPart(NUVBaseUnknown* product, NUVBaseUnknown* part);

// Reads path into assembly with the options' settings; status, message and warnings of the
// read in the result.
NUVProductLoadResult ReadProducts(const std::string& path, const NUVProductLoadOptions& options,
                                  nuv::import::Assembly& assembly);
// Places the assembly's products and parts in document: the features given (one per node and
// per distinct shape; empty vectors: none) are the document's own and get their geometry back,
// missing ones are made and returned. Nothing is left made when it fails.
// meshes[s] is the shared mesh of shape s (TakeMeshes), or null to copy it from the assembly.
NUVProductLoadResult PlaceProducts(NUVDocument* document, const nuv::import::Assembly& assembly,
                                   std::vector<std::shared_ptr<const nuv::geom::SharedMesh>> meshes,
                                   std::vector<NUVBaseUnknown_var>& products,
                                   std::vector<NUVBaseUnknown_var>& parts);
// Moves the assembly's meshes into shared holders (keeping the face colours in the assembly).
std::vector<std::shared_ptr<const nuv::geom::SharedMesh>> TakeMeshes(
    nuv::import::Assembly& assembly);
// The source record of a file just placed (NUVProductSources.h).
HRESULT RecordProductSource(NUVDocument* document, const std::string& path, const std::string& hash,
                            const nuv::import::Assembly& assembly,
                            const std::vector<NUVBaseUnknown_var>& products,
                            const std::vector<NUVBaseUnknown_var>& parts);

}  // namespace nuv_product_session
