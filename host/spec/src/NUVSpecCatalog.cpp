/*
 * Loads start-up catalogs on demand and answers lookups of start-ups, attributes and keys. Find
 * returns a loaded catalog or reads startup/<name> in the resources folder through Load and
 * LoadText, which parses the text and turns the result into declarations. One process-wide
 * Catalogs object holds the loaded and replaced catalogs, the remembered failures, the interned
 * keys and the last error text.
 */
#include "NUVSpecCatalog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

#include "NUVSpecCatalogParser.h"
#include "NUVSpecResources.h"
#include "NUVSystem.h"

namespace {

struct Catalogs {
  std::map<std::string, std::unique_ptr<NUVSpecCatalog>> byName;
  // Replaced catalogs stay alive: callers may still hold their start-up declarations.
  std::vector<std::unique_ptr<NUVSpecCatalog>> retired;
  std::map<std::string, std::string> failed;  // name -> reason, so a bad file is read once
  // One key object for each start-up, attribute, type and list flag, so a reloaded catalog yields
  // the same pointers and features can match keys by address.
  std::map<std::tuple<std::string, std::string, int, bool>, std::unique_ptr<NUVSpecAttrKey>> keys;
  std::string lastError;
};

Catalogs& catalogs() {
  static auto* c = new Catalogs();  // keys must outlive every feature, also during exit
  return *c;
}

bool IsFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string NUVSpecResourcesFolder() {
  // The environment variable wins and is returned without a check that the folder exists.
  const char* env = NUVGetEnv("NUV_RESOURCES");
  if (env && *env) return env;
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string exe(buf, size_t(n));
    // For /opt/app/bin/tool, dir is /opt/app/bin and the first candidate
    // /opt/app/bin/../resources.
    std::string dir = exe.substr(0, exe.rfind('/'));
    for (const char* rel : {"/../resources", "/../share/nuvreview/resources"}) {
      struct stat st;
      std::string p = dir + rel;
      if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return p;
    }
  }
#ifdef NUV_DEFAULT_RESOURCES_DIR
  return NUV_DEFAULT_RESOURCES_DIR;
#else
  return std::string();
#endif
}

const NUVSpecAttrKey* NUVSpecAttrKey::Intern(const char* startUp, const char* name,
                                             NUVSpecAttrType type, bool list) {
  if (!startUp || !name) return nullptr;
  // Type and list flag belong to the identity: an attribute changed from double to double[] gets a
  // new key, and the old one stays valid for features that hold it.
  auto k = std::make_tuple(std::string(startUp), std::string(name), int(type), list);
  auto& keys = catalogs().keys;
  auto it = keys.find(k);
  if (it != keys.end()) return it->second.get();
  auto* key = new NUVSpecAttrKey(startUp, name, type, list);
  keys.emplace(k, std::unique_ptr<NUVSpecAttrKey>(key));
  return key;
}

const NUVSpecAttrDecl* NUVSpecStartUpDecl::FindAttribute(const char* attribute) const {
  if (!attribute) return nullptr;
  for (const auto& a : attributes)
    if (a.name == attribute) return &a;
  return nullptr;
}

const NUVSpecStartUpDecl* NUVSpecCatalog::FindStartUp(const char* startUp) const {
  if (!startUp) return nullptr;
  for (const auto& s : startUps_)
    if (s.name == startUp) return &s;
  return nullptr;
}

HRESULT NUVSpecCatalog::LoadText(const char* name, const char* text) {
  Catalogs& c = catalogs();
  if (!name || !*name || !text) {
    c.lastError = "catalog name or text missing";
    return E_FAIL;
  }
  std::vector<nuv_spec::ParsedStartUp> parsed;
  std::string error;
  // Parsed in full before the table is touched, so a bad text leaves a loaded catalog of that name
  // in use.
  if (!nuv_spec::ParseCatalog(text, parsed, error)) {
    c.lastError = std::string("start-up catalog ") + name + ": " + error;
    return E_FAIL;
  }
  auto cat = std::make_unique<NUVSpecCatalog>();
  cat->name_ = name;
  for (const auto& p : parsed) {
    NUVSpecStartUpDecl s;
    s.name = p.name;
    s.lateType = p.lateType;
    s.autoName = p.autoName;
    for (const auto& pa : p.attrs) {
      NUVSpecAttrDecl a;
      a.name = pa.name;
      // The cast needs ParsedType and NUVSpecAttrType to keep the same numeric values.
      a.type = static_cast<NUVSpecAttrType>(pa.type);
      a.list = pa.list;
      a.hasDefault = pa.hasDefault;
      a.ints = pa.ints;
      a.doubles = pa.doubles;
      for (const auto& str : pa.strings) a.strings.emplace_back(str);
      a.key = NUVSpecAttrKey::Intern(p.name.c_str(), pa.name.c_str(), a.type, a.list);
      s.attributes.push_back(std::move(a));
    }
    cat->startUps_.push_back(std::move(s));
  }
  auto it = c.byName.find(name);
  if (it != c.byName.end()) {
    c.retired.push_back(std::move(it->second));
    it->second = std::move(cat);
  } else {
    c.byName.emplace(name, std::move(cat));
  }
  c.failed.erase(name);
  return S_OK;
}

HRESULT NUVSpecCatalog::Load(const char* name, const char* path) {
  Catalogs& c = catalogs();
  if (!path || !IsFile(path)) {
    c.lastError =
        std::string("start-up catalog ") + (name ? name : "") + ": no file " + (path ? path : "");
    return E_FAIL;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) {
    c.lastError = std::string("start-up catalog ") + path + ": read error";
    return E_FAIL;
  }
  return LoadText(name, text.str().c_str());
}

const NUVSpecCatalog* NUVSpecCatalog::Find(const char* name) {
  if (!name || !*name) return nullptr;
  Catalogs& c = catalogs();
  auto it = c.byName.find(name);
  if (it != c.byName.end()) return it->second.get();
  // A failed name is not retried, even if its file appears later; a successful Load or LoadText
  // under that name makes it available.
  auto bad = c.failed.find(name);
  if (bad != c.failed.end()) {
    c.lastError = bad->second;
    return nullptr;
  }
  std::string folder = NUVSpecResourcesFolder();
  if (folder.empty()) {
    c.lastError = std::string("start-up catalog ") + name + ": no resources folder";
  } else if (SUCCEEDED(Load(name, (folder + "/startup/" + name).c_str()))) {
    // Load has just entered this name, so operator[] finds it and inserts nothing.
    return c.byName[name].get();
  }
  c.failed[name] = c.lastError;
  return nullptr;
}

const NUVSpecAttrKey* NUVSpecCatalog::FindKey(const char* catalog, const char* startUp,
                                              const char* attribute) {
  // Only a missing catalog sets the last error; an unknown start-up or attribute gives null
  // without a message.
  const NUVSpecCatalog* cat = Find(catalog);
  const NUVSpecStartUpDecl* s = cat ? cat->FindStartUp(startUp) : nullptr;
  const NUVSpecAttrDecl* a = s ? s->FindAttribute(attribute) : nullptr;
  return a ? a->key : nullptr;
}

// Success does not clear the text, so it is meaningful only right after a failure.
NUVString NUVSpecCatalog::GetLastError() {
  return NUVString(catalogs().lastError);
}
