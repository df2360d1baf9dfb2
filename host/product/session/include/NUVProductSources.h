// Where a document's products came from, so that a reopened document gets its geometry back.
//
// Every file loaded by NUVLoadProducts leaves one source record in the document (a feature of
// type "NUVPrtSource" in the container "NUVSourceCont"), saved and loaded with it:
//   "SourcePath"    the file as loaded, made absolute
//   "RelativePath"  the file relative to the folder the document is saved in (set by
//                   NUVSetProductSourceFolder before a save; empty until then)
//   "ContentHash"   "xxh3:" and 16 hex digits: the XXH3 64-bit hash of the file's bytes
//   "NodeCount", "RepCount"   the size of the file's assembly (nodes, distinct shapes)
//   "Products" / "NodeIndices"  the product made for each node, and the node's index
//   "Parts" / "RepIndices"      the part made for each distinct shape, and the shape's index
// The geometry itself is never stored: reopening reads the files again.
#pragma once

#include <string>
#include <vector>

#include "NUVList.h"
#include "NUVProductLoader.h"
#include "NUVTypes.h"

class NUVDocument;

// Sets every source's "RelativePath" relative to folder, the folder the document is about to be
// saved in (its final place, not a temporary one).
void NUVSetProductSourceFolder(NUVDocument* document, const std::string& folder);

struct NUVProductSourceInfo {
  std::string sourcePath, relativePath, contentHash;
};
// The source records of document, in the order the files were loaded.
std::vector<NUVProductSourceInfo> NUVListProductSources(NUVDocument* document);

struct NUVProductReloadResult {
  // S_OK: every source reloaded; S_FALSE: some are missing (see missing); E_FAIL: no open
  // document.
  HRESULT status = S_OK;
  std::vector<std::string> missing;     // one line per source not reloaded: the file and why
  std::vector<std::string> warnings;    // e.g. a file whose content changed since it was recorded
  NUVListValNUVBaseUnknown_var leaves;  // products that got their geometry back
  std::size_t files = 0;                // sources reloaded
};

// Reads each source of document again and gives its products and parts their geometry back,
// placing the existing features (their links stay valid). A source is looked for first at its
// "RelativePath" from the document's folder (so a folder moved with its files still opens), then
// at its "SourcePath". A file whose hash differs is loaded with a warning when its assembly still
// has the recorded shape; a file that is not found, does not load or no longer matches is listed
// in missing and its products stay without geometry.
NUVProductReloadResult NUVReloadProducts(NUVDocument* document,
                                         const NUVProductLoadOptions& options = {});

// The content hash of a file as the records hold it ("xxh3:…"), or empty when it cannot be read.
std::string NUVProductFileHash(const std::string& path);
