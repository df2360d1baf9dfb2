// Resource catalogs: icon names and other non-text resources of a class, by key.
//
// Catalog "Name" is the file <resources>/rsc/Name.rsc (resources folder: NUVGetResourcesFolder),
// in the settings file format (see NUVSettingRepository.h) with one value per key:
//     SECTIONPLANE.IconName = "I_SectionPlane"
// A line in error is reported once on stderr and skipped. A missing catalog or key reads as an
// empty value (the caller then shows no icon) and is reported once on stderr.
#pragma once

#include <memory>
#include <string>

#include "NUVString.h"

namespace nuv_keyfile {
class Store;
}

class NUVRscCatalog {
 public:
  NUVRscCatalog();
  explicit NUVRscCatalog(const char* name);
  ~NUVRscCatalog();
  NUVRscCatalog(const NUVRscCatalog&);
  NUVRscCatalog& operator=(const NUVRscCatalog&);

  // Selects the catalog called name. 1 when its file exists, 0 otherwise.
  int LoadRscCatalog(const char* name);
  const char* GetName() const { return name_.c_str(); }
  int IsLoaded() const;

  // The resource of key; empty when absent.
  NUVString GetCatalogRsc(const char* key) const;
  // 1 and value set when the key exists, 0 and value untouched otherwise.
  int GetCatalogRsc(const char* key, NUVString& value) const;

  // The catalog's file (it may not exist); empty without a resources folder.
  static NUVString GetCatalogPath(const char* name);

 private:
  std::string name_;
  std::shared_ptr<nuv_keyfile::Store> store_;
};
