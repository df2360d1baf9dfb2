/*
 * Turns a catalog name and a key into a message text or a resource value. Both catalog classes
 * take the same path: the name is checked and placed under the resources folder, a Store for that
 * file comes from the process-wide registry, and each lookup asks that Store, which notices
 * changes on disk. Load must come before a lookup can succeed. A miss ends in a visible
 * placeholder for messages and in an empty value or 0 for resources.
 */
#include "NUVKeyFile.h"
#include "NUVMsgCatalog.h"
#include "NUVResources.h"
#include "NUVRscCatalog.h"

namespace {

// What sets the two sorts of catalog apart: the subfolder and extension that form the path, and
// the wording of the reports.
struct Kind {
  const char* folder;
  const char* extension;
  const char* what;
};
const Kind kMsg{"msg", ".msg", "message catalog"};
const Kind kRsc{"rsc", ".rsc", "resource catalog"};

NUVString PathOf(const Kind& kind, const char* name) {
  // A valid name holds no '/' and is not "..", so the path cannot leave the catalog folder.
  if (!name || !nuv_keyfile::IsValidName(name)) return NUVString();
  NUVString res = NUVGetResourcesFolder();
  if (res.IsEmpty()) return NUVString();
  return res + "/" + kind.folder + "/" + name + kind.extension;
}

// The store of catalog name, null when it cannot be located. Misses are reported once.
std::shared_ptr<nuv_keyfile::Store> Locate(const Kind& kind, const char* name) {
  std::string n = name ? name : "";
  NUVString path = PathOf(kind, name);
  // An empty path has two causes; testing the name again picks the right report.
  if (path.IsEmpty()) {
    if (!nuv_keyfile::IsValidName(n))
      nuv_keyfile::ReportOnce(std::string(kind.what) + " name \"" + n + "\" is not valid");
    else
      nuv_keyfile::ReportOnce("no resources folder found for " + std::string(kind.what) + " \"" +
                              n + "\" (set NUV_RESOURCES)");
    return nullptr;
  }
  // The path is also the registry id, so catalog objects for one file share one Store.
  auto store =
      nuv_keyfile::GetStore(path.str(), path.str(), kind.what, "", nuv_keyfile::Syntax::kCatalog);
  // The Store is returned even without a file, so a file that appears later is found by the next
  // lookup.
  if (!store->FileExists())
    nuv_keyfile::ReportOnce(std::string(kind.what) + " \"" + n + "\" not found: no file " +
                            path.str());
  return store;
}

// The text of key, or nothing when the catalog or the key is missing (reported once).
std::optional<std::string> Lookup(const Kind& kind, const std::string& name,
                                  const std::shared_ptr<nuv_keyfile::Store>& store,
                                  const char* key) {
  // Null after a failed Locate, which has already reported it, or when no catalog was loaded.
  if (!store) return std::nullopt;
  if (key) {
    if (auto items = store->Find(key)) {
      std::string text;
      // Several items become one text: items a and b give "a, b".
      for (size_t i = 0; i < items->size(); ++i) text += (i ? ", " : "") + (*items)[i];
      return text;
    }
  }
  if (store->FileExists())
    nuv_keyfile::ReportOnce(std::string(kind.what) + " \"" + name + "\" (" + store->Path() +
                            ") has no key \"" + (key ? key : "") + "\"");
  else
    nuv_keyfile::ReportOnce(std::string(kind.what) + " \"" + name + "\" not found: no file " +
                            store->Path());
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

NUVMsgCatalog::NUVMsgCatalog() = default;
NUVMsgCatalog::NUVMsgCatalog(const char* name) {
  LoadMsgCatalog(name);
}
NUVMsgCatalog::~NUVMsgCatalog() = default;
// A copy shares the Store with its source, so both see the same file contents.
NUVMsgCatalog::NUVMsgCatalog(const NUVMsgCatalog&) = default;
NUVMsgCatalog& NUVMsgCatalog::operator=(const NUVMsgCatalog&) = default;

int NUVMsgCatalog::LoadMsgCatalog(const char* name) {
  // Kept even when loading fails, because the placeholder message shows it.
  name_ = name ? name : "";
  store_ = Locate(kMsg, name);
  return IsLoaded();
}

int NUVMsgCatalog::IsLoaded() const {
  return store_ && store_->FileExists() ? 1 : 0;
}

int NUVMsgCatalog::HasMsg(const char* key) const {
  // Asks the Store directly, not through Lookup, so testing for an absent key does not report it
  // as missing.
  return store_ && key && store_->Find(key) ? 1 : 0;
}

NUVString NUVMsgCatalog::GetCatalogPath(const char* name) {
  return PathOf(kMsg, name);
}

NUVUnicodeString NUVMsgCatalog::GetCatalogMsg(const char* key) const {
  return GetCatalogMsg(key, 0, nullptr);
}

NUVUnicodeString NUVMsgCatalog::GetCatalogMsg(const char* key,
                                              const NUVListValNUVUnicodeString& params) const {
  return GetCatalogMsg(key, params.Size(), params.Values().data());
}

NUVUnicodeString NUVMsgCatalog::GetCatalogMsg(const char* key, int paramCount,
                                              const NUVUnicodeString* params) const {
  // Without an array the count must be 0, or the fallback below would index a null pointer.
  if (!params || paramCount < 0) paramCount = 0;
  if (auto text = Lookup(kMsg, name_, store_, key))
    return NUVMsg::Substitute(NUVUnicodeString(*text), paramCount, params);
  std::string s = "[" + name_ + "." + (key ? key : "") + "]";
  if (paramCount > 0) {
    s += "(";
    for (int i = 0; i < paramCount; ++i) s += (i ? ", " : "") + params[i].str();
    s += ")";
  }
  return NUVUnicodeString(s);
}

NUVUnicodeString NUVMsg::BuildMessage(const char* catalog, const char* key) {
  // The catalog object is temporary but its Store stays in the registry, so repeated calls do not
  // parse an unchanged file again.
  return NUVMsgCatalog(catalog).GetCatalogMsg(key, 0, nullptr);
}

NUVUnicodeString NUVMsg::BuildMessage(const char* catalog, const char* key,
                                      const NUVListValNUVUnicodeString& params) {
  return NUVMsgCatalog(catalog).GetCatalogMsg(key, params);
}

NUVUnicodeString NUVMsg::BuildMessage(const char* catalog, const char* key, int paramCount,
                                      const NUVUnicodeString* params) {
  return NUVMsgCatalog(catalog).GetCatalogMsg(key, paramCount, params);
}

// Scans the text once and appends parameters straight to the output, so a "/p1" inside a
// parameter's own text is not replaced in turn.
NUVUnicodeString NUVMsg::Substitute(const NUVUnicodeString& text, int paramCount,
                                    const NUVUnicodeString* params) {
  if (!params) paramCount = 0;
  const std::string& t = text.str();
  std::string out;
  out.reserve(t.size());
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] == '/' && i + 1 < t.size() && t[i + 1] == 'p') {
      size_t j = i + 2;
      long long n = 0;
      // The cap ends the loop before n can overflow: the largest value reached is 1000000 * 10 +
      // 9.
      while (j < t.size() && t[j] >= '0' && t[j] <= '9' && n <= 1000000)
        n = n * 10 + (t[j++] - '0');
      // With two parameters, "/p12" gives n = 12, fails this test and is copied as it stands; it
      // is not read as parameter 1 followed by "2".
      if (j > i + 2 && n >= 1 && n <= paramCount) {
        out += params[n - 1].str();
        i = j;
        continue;
      }
    }
    out += t[i++];
  }
  return NUVUnicodeString(out);
}

// ---------------------------------------------------------------------------------------------

NUVRscCatalog::NUVRscCatalog() = default;
NUVRscCatalog::NUVRscCatalog(const char* name) {
  LoadRscCatalog(name);
}
NUVRscCatalog::~NUVRscCatalog() = default;
NUVRscCatalog::NUVRscCatalog(const NUVRscCatalog&) = default;
NUVRscCatalog& NUVRscCatalog::operator=(const NUVRscCatalog&) = default;

int NUVRscCatalog::LoadRscCatalog(const char* name) {
  name_ = name ? name : "";
  store_ = Locate(kRsc, name);
  return IsLoaded();
}

int NUVRscCatalog::IsLoaded() const {
  return store_ && store_->FileExists() ? 1 : 0;
}

NUVString NUVRscCatalog::GetCatalogPath(const char* name) {
  return PathOf(kRsc, name);
}

NUVString NUVRscCatalog::GetCatalogRsc(const char* key) const {
  // Stays empty on a miss, since the call below then leaves it alone.
  NUVString v;
  GetCatalogRsc(key, v);
  return v;
}

int NUVRscCatalog::GetCatalogRsc(const char* key, NUVString& value) const {
  auto text = Lookup(kRsc, name_, store_, key);
  if (!text) return 0;
  value = NUVString(*text);
  return 1;
}
