// Loading products from files into a document: the file's assembly becomes products of the
// product structure (NUVIProduct), each placed by its own bag representation, with one part
// (NUVIPrtPart) and one surfacic representation per distinct shape of the file: a shape used by
// several instances is loaded, meshed and represented once and shared.
//
// Representations: a product's bag carries its placement in its father product and holds its
// children's bags, then, for a product that instantiates a shape, the shape's surfacic
// representation. A product colour from the file is the bag's own colour; face colours are the
// faces' attributes. Faces keep the model positions in double.
//
// Formats and failures as nuv::import::Load (nuv/import/Load.h): nothing is added to the document
// unless the whole file loaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "NUVList.h"
#include "NUVTypes.h"
#include "nuv/import/Load.h"

class NUVDocument;
class NUVSurfacicRep;

struct NUVProductLoadOptions {
  // Linear deflection (mm) of the B-rep mesher. Negative: the setting "MeshDeflection" of
  // "SectioningRepository" (a double; 0, also when missing, meshes each part relative to its size).
  double deflection = -1.0;
  nuv::import::ProgressFn progress;  // as nuv::import::LoadOptions::progress
  unsigned threads = 0;
  // Budget of the reader process (nuv::import::LoadOptions). Negative: the settings
  // "ImportTimeLimit" (seconds) and "ImportMemoryLimit" (megabytes) of "SectioningRepository";
  // 0, also when missing, the loader's defaults.
  double timeLimit = -1.0;
  double memoryLimitMB = -1.0;
};

struct NUVProductLoadResult {
  HRESULT status = S_OK;  // E_FAIL when nothing was added
  nuv::import::LoadStatus loadStatus = nuv::import::LoadStatus::Ok;
  std::string message;  // why it failed
  std::vector<std::string> warnings;
  NUVListValNUVBaseUnknown_var roots;   // the root products added
  NUVListValNUVBaseUnknown_var leaves;  // products that instantiate a part, in file order
  std::size_t parts = 0;                // distinct shapes (parts) made
  std::size_t triangles = 0;            // triangles of the parts, each part counted once
};

NUVProductLoadResult NUVLoadProducts(NUVDocument* document, const std::string& path,
                                     const NUVProductLoadOptions& options = {});
// Starts reading path now (nuv::import::Prefetch), for an NUVLoadProducts of it with the same
// options soon after: its reader then works while this process gets ready.
void NUVPrefetchProducts(const std::string& path, const NUVProductLoadOptions& options = {});
// The colour given to the leaf product number leaf (0-based, in the order products are added)
// when the file gives it none: a fixed palette of ten distinct colours, none white, repeated.
nuv::import::Colour NUVDefaultProductColour(std::size_t leaf);

// The same from an assembly already read: the const form copies its meshes, the other takes
// them (the assembly's meshes are left empty).
NUVProductLoadResult NUVAddProducts(NUVDocument* document, const nuv::import::Assembly& assembly);
NUVProductLoadResult NUVAddProducts(NUVDocument* document, nuv::import::Assembly&& assembly);

// The surfacic representation of one imported shape: one face primitive per source face (B-rep
// face, mesh primitive, or the whole mesh when the file has no faces), with the face's colour
// when the file gave one, all over the one shared mesh (GetSharedMesh), which holds the arrays;
// the faces make their drawing arrays on first use. A new representation with one reference for
// the caller.
NUVSurfacicRep* NUVMakeSurfacicRep(std::shared_ptr<const nuv::geom::SharedMesh> mesh);
// The same from a copy of representation's mesh.
NUVSurfacicRep* NUVMakeSurfacicRep(const nuv::import::Representation& representation);
