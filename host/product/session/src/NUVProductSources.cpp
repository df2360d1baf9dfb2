/*
 * Keeps a record of placed product files inside the document and uses it to load their geometry
 * again. RecordProductSource writes the path, a content hash, the node and shape counts, and links
 * that tie indices to features; NUVSetProductSourceFolder adds a path relative to a folder.
 * NUVReloadProducts finds the file through either path, reads it, rebuilds the vectors of features
 * from the record and hands them to PlaceProducts for reuse. A file whose counts no longer agree
 * with its record is reported in missing.
 */
#include "NUVProductSources.h"

#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "NUVDocument.h"
#include "NUVIContainer.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVOsmSUHandler.h"
#include "NUVProductSessionPrivate.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSpecCatalog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSourceCatalog = "NUVPrtSourceStUp.feat";
constexpr const char* kSourceType = "NUVPrtSource";
constexpr const char* kSourceContainer = "NUVSourceCont";
// Holds two pairs of parallel lists: entry k of Products belongs to node NodeIndices[k], and entry
// k of Parts to shape RepIndices[k].
const char* const kSourceCatalogText = R"(
startup NUVPrtSource
  autoname "Source"
  string SourcePath = ""
  string RelativePath = ""
  string ContentHash = ""
  int NodeCount = 0
  int RepCount = 0
  link[] Products
  int[] NodeIndices
  link[] Parts
  int[] RepIndices
end
)";
const bool nuv_source_catalog =
    (NUVSpecCatalog::LoadText(kSourceCatalog, kSourceCatalogText), true);

const NUVSpecAttrKey* Key(const char* name) {
  return NUVSpecCatalog::FindKey(kSourceCatalog, kSourceType, name);
}

std::string Text(NUVISpecAttrAccess* a, const char* key) {
  NUVUnicodeString s;
  a->GetString(Key(key), s);
  return s.str();
}

int Int(NUVISpecAttrAccess* a, const char* key) {
  int v = 0;
  a->GetInteger(Key(key), v);
  return v;
}

// A document without the source container yields an empty list. Members of another type, or
// without attribute access, are skipped.
std::vector<NUVISpecAttrAccess_var> Sources(NUVDocument* document) {
  std::vector<NUVISpecAttrAccess_var> out;
  NUVIContainer_var container = NUVSiMuFindContainers(document, "", kSourceContainer, 0);
  if (!container) return out;
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members);
  for (const auto& m : members) {
    NUVISpecObject_var spec(m.get());
    if (!spec || std::string(spec->GetType()) != kSourceType) continue;
    if (NUVISpecAttrAccess_var a{m.get()}) out.push_back(a);
  }
  return out;
}

}  // namespace

// Returns an empty string when the file cannot be opened or read, or the hash state cannot be set
// up.
std::string NUVProductFileHash(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                 &XXH3_freeState);
  if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) return {};
  std::vector<char> buffer(std::size_t(1) << 20);
  while (in) {
    in.read(buffer.data(), std::streamsize(buffer.size()));
    // The last read is usually short and ends the loop, but its bytes still count: a file of 2.5
    // MiB is hashed as 1, 1 and 0.5 MiB.
    if (in.gcount() > 0) XXH3_64bits_update(state.get(), buffer.data(), std::size_t(in.gcount()));
  }
  // Reaching the end of the file sets eof and fail, which is normal; bad means a read error, and a
  // partial hash must not pass for the whole.
  if (in.bad()) return {};
  char text[32];
  std::snprintf(text, sizeof text, "xxh3:%016llx",
                static_cast<unsigned long long>(XXH3_64bits_digest(state.get())));
  return text;
}

namespace nuv_product_session {

HRESULT RecordProductSource(NUVDocument* document, const std::string& path, const std::string& hash,
                            const nuv::import::Assembly& assembly,
                            const std::vector<NUVBaseUnknown_var>& products,
                            const std::vector<NUVBaseUnknown_var>& parts) {
  NUVIContainer_var container = NUVSiMuFindContainers(document, "", kSourceContainer, 1);
  if (!container) return E_FAIL;
  NUVISpecObject_var feature;
  NUVOsmSUHandler handler(kSourceType, "", kSourceCatalog);
  const std::string name = fs::path(path).filename().string();
  if (FAILED(handler.Instanciate(feature, container.get(), NUVUnicodeString(name))) || !feature)
    return E_FAIL;
  NUVISpecAttrAccess_var a(feature.get());
  if (!a) return E_FAIL;
  std::error_code ec;
  // Made absolute so that a reload does not depend on the current directory: cad/../gear.step seen
  // from /work becomes /work/gear.step. If that fails, the path is stored as given.
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  a->SetString(Key("SourcePath"), NUVUnicodeString(ec ? path : absolute.string()));
  a->SetString(Key("ContentHash"), NUVUnicodeString(hash));
  a->SetInteger(Key("NodeCount"), int(assembly.nodes.size()));
  a->SetInteger(Key("RepCount"), int(assembly.reps.size()));
  // Empty slots are left out, so the index is stored beside each link: {P0, null, P2} gives two
  // links with indices 0 and 2.
  for (std::size_t i = 0; i < products.size(); ++i) {
    if (!products[i]) continue;
    a->AppendLink(Key("Products"), products[i].get());
    a->AppendInteger(Key("NodeIndices"), int(i));
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i]) continue;
    a->AppendLink(Key("Parts"), parts[i].get());
    a->AppendInteger(Key("RepIndices"), int(i));
  }
  return S_OK;
}

}  // namespace nuv_product_session

void NUVSetProductSourceFolder(NUVDocument* document, const std::string& folder) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  for (const auto& a : Sources(document)) {
    const fs::path source(Text(a.get(), "SourcePath"));
    std::error_code e2;
    const fs::path real = fs::weakly_canonical(source, e2);
    // The comparison is by text, hence the canonical form on both sides. From /work/review,
    // /work/cad/gear.step becomes ../cad/gear.step. An empty result, as for paths on different
    // drives, leaves a reload with just the recorded path.
    const fs::path relative = (ec || e2) ? fs::path() : real.lexically_relative(base);
    a->SetString(Key("RelativePath"), NUVUnicodeString(relative.string()));
  }
}

std::vector<NUVProductSourceInfo> NUVListProductSources(NUVDocument* document) {
  std::vector<NUVProductSourceInfo> out;
  for (const auto& a : Sources(document))
    out.push_back(
        {Text(a.get(), "SourcePath"), Text(a.get(), "RelativePath"), Text(a.get(), "ContentHash")});
  return out;
}

// Each source is handled on its own: a failure adds a line to missing and the loop goes on. The
// record is not rewritten here, so a changed file warns again at the next reload.
NUVProductReloadResult NUVReloadProducts(NUVDocument* document,
                                         const NUVProductLoadOptions& options) {
  NUVProductReloadResult r;
  if (!document || !document->IsOpen()) {
    r.status = E_FAIL;
    r.missing.push_back("no open document");
    return r;
  }
  const fs::path folder = fs::path(document->GetStoragePath()).parent_path();
  for (const auto& a : Sources(document)) {
    const std::string recorded = Text(a.get(), "SourcePath");
    const std::string relative = Text(a.get(), "RelativePath");
    std::vector<fs::path> candidates;
    // Tried first, so that a document moved together with its files finds the copies near it
    // before the old place.
    if (!relative.empty()) candidates.push_back((folder / relative).lexically_normal());
    if (!recorded.empty()) candidates.push_back(recorded);
    fs::path found;
    for (const auto& c : candidates) {
      std::error_code ec;
      if (fs::is_regular_file(c, ec)) {
        found = c;
        break;
      }
    }
    const std::string shown = recorded.empty() ? relative : recorded;
    if (found.empty()) {
      r.missing.push_back(shown + ": not found" +
                          (relative.empty() ? std::string() : " (nor at " + relative + ")"));
      continue;
    }
    const std::string hash = NUVProductFileHash(found.string());
    // A different hash is just a warning; whether the file can be used is decided by the structure
    // check below.
    if (hash != Text(a.get(), "ContentHash"))
      r.warnings.push_back(found.string() + ": changed since the document recorded it");

    NUVProductLoadResult loaded;
    nuv::import::Assembly assembly;
    {
      NUVProductLoadOptions own = options;
      loaded = nuv_product_session::ReadProducts(found.string(), own, assembly);
    }
    if (FAILED(loaded.status)) {
      r.missing.push_back(found.string() + ": " + loaded.message);
      continue;
    }
    const int nodeCount = Int(a.get(), "NodeCount"), repCount = Int(a.get(), "RepCount");
    NUVListValNUVBaseUnknown_var productLinks, partLinks;
    NUVRawCollint nodeIndices, repIndices;
    a->GetLinkList(Key("Products"), productLinks);
    a->GetLinkList(Key("Parts"), partLinks);
    a->GetIntegerList(Key("NodeIndices"), nodeIndices);
    a->GetIntegerList(Key("RepIndices"), repIndices);
    std::vector<NUVBaseUnknown_var> products(assembly.nodes.size()), parts(assembly.reps.size());
    // The counts are compared before an index is used, so the vectors, sized from the file, also
    // fit the recorded range.
    bool matches =
        int(assembly.nodes.size()) == nodeCount && int(assembly.reps.size()) == repCount &&
        productLinks.Size() == nodeIndices.Size() && partLinks.Size() == repIndices.Size();
    // The lists count from 1 and the vectors from 0. An index out of range, or one whose slot is
    // already taken, means the record does not fit the file.
    for (int k = 1; matches && k <= nodeIndices.Size(); ++k) {
      const int i = nodeIndices[k];
      matches = i >= 0 && i < nodeCount && !products[std::size_t(i)];
      if (matches) products[std::size_t(i)] = productLinks[k];
    }
    for (int k = 1; matches && k <= repIndices.Size(); ++k) {
      const int i = repIndices[k];
      matches = i >= 0 && i < repCount && !parts[std::size_t(i)];
      if (matches) parts[std::size_t(i)] = partLinks[k];
    }
    if (!matches) {
      r.missing.push_back(found.string() + ": no longer matches the products of the document");
      continue;
    }
    auto meshes = nuv_product_session::TakeMeshes(assembly);
    // With products filled, PlaceProducts reuses the features; a node or shape it reaches without
    // one makes it fail rather than create it.
    NUVProductLoadResult placed =
        nuv_product_session::PlaceProducts(document, assembly, std::move(meshes), products, parts);
    if (FAILED(placed.status)) {
      r.missing.push_back(found.string() + ": " + placed.message);
      continue;
    }
    for (const auto& w : loaded.warnings) r.warnings.push_back(found.string() + ": " + w);
    for (const auto& l : placed.leaves) r.leaves.Append(l);
    ++r.files;
  }
  // S_FALSE still passes SUCCEEDED, so a caller that must notice a partial reload has to compare
  // with S_OK or look at missing. A document without sources gives S_OK.
  r.status = r.missing.empty() ? S_OK : S_FALSE;
  return r;
}
