// Start-up catalogs: the data files (resources/startup/<name>) that declare, per start-up, the
// late type of the features made from it and their attributes with type and default value.
// Attribute keys come from here; a key is the handle by which an attribute is read and written.
#pragma once

#include <vector>

#include "NUVString.h"
#include "NUVTypes.h"

enum class NUVSpecAttrType { Integer = 1, Double = 2, String = 3, Link = 4 };

// Key of an attribute: its name, value type and whether it is a list. Keys live as long as the
// process; the same (start-up, name, type, list) always gives the same key object.
class NUVSpecAttrKey {
 public:
  const char* GetName() const { return name_.CastToCharPtr(); }
  NUVSpecAttrType GetType() const { return type_; }
  int IsList() const { return list_ ? 1 : 0; }
  const char* GetStartUp() const { return startUp_.CastToCharPtr(); }

  // The key of (start-up, name, type, list), made on first use.
  static const NUVSpecAttrKey* Intern(const char* startUp, const char* name, NUVSpecAttrType type,
                                      bool list);

 private:
  NUVSpecAttrKey(const char* startUp, const char* name, NUVSpecAttrType type, bool list)
      : startUp_(startUp), name_(name), type_(type), list_(list) {}
  NUVString startUp_, name_;
  NUVSpecAttrType type_;
  bool list_;
};

// One attribute of a start-up with its default (scalars: at most one value; links: none).
struct NUVSpecAttrDecl {
  NUVString name;
  NUVSpecAttrType type = NUVSpecAttrType::Integer;
  bool list = false;
  bool hasDefault = false;  // scalars without default start unvaluated
  std::vector<int> ints;
  std::vector<double> doubles;
  std::vector<NUVUnicodeString> strings;
  const NUVSpecAttrKey* key = nullptr;
};

struct NUVSpecStartUpDecl {
  NUVString name;
  NUVString lateType;
  NUVUnicodeString autoName;                // base of automatic names ("Section" gives "Section.1")
  std::vector<NUVSpecAttrDecl> attributes;  // in declaration order
  const NUVSpecAttrDecl* FindAttribute(const char* attribute) const;
};

class NUVSpecCatalog {
 public:
  const char* GetName() const { return name_.CastToCharPtr(); }
  const NUVSpecStartUpDecl* FindStartUp(const char* startUp) const;
  const std::vector<NUVSpecStartUpDecl>& GetStartUps() const { return startUps_; }

  // The catalog called name ("NUVSiMuStUpDocument.feat"), read on first use from the resources
  // folder's startup/ (the folder named by NUV_RESOURCES, else ../resources next to the
  // executable, else the source tree's resources). Null when it cannot be read or is invalid:
  // GetLastError says why.
  static const NUVSpecCatalog* Find(const char* name);
  // Reads (or reads again) the catalog name from a file or a text. E_FAIL with GetLastError on
  // a missing file or a syntax error; the previous catalog of that name stays in use then.
  static HRESULT Load(const char* name, const char* path);
  static HRESULT LoadText(const char* name, const char* text);
  // Key of attribute of start-up in catalog; null when the catalog, the start-up or the
  // attribute is missing (the attribute then cannot be read or written).
  static const NUVSpecAttrKey* FindKey(const char* catalog, const char* startUp,
                                       const char* attribute);
  static NUVString GetLastError();

 private:
  NUVString name_;
  std::vector<NUVSpecStartUpDecl> startUps_;
};
