// Navigation interfaces of the feature tree.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVString.h"

// The display name of an object.
NUVDeclareIID(NUVIAlias, "b3a5f0c2-6d41-4e8a-9f17-2c8e0d4a7b61");
class NUVIAlias : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIAlias)
  // clang-format on
 public:
  virtual void SetAlias(const NUVUnicodeString& alias) = 0;
  virtual NUVUnicodeString GetAlias() = 0;
};
NUVDeclareVar(NUVIAlias);

// A node of the tree: its identificators (texts shown for it) and its children.
NUVDeclareIID(NUVINavigateObject, "b3a5f0c2-6d41-4e8a-9f17-2c8e0d4a7b62");
class NUVINavigateObject : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVINavigateObject)
  // clang-format on
 public:
  // A new list (the caller deletes it), never null.
  virtual NUVListValNUVUnicodeString* GetIdentificators() = 0;
  // A new list of the children (the caller deletes it), or null when there is none.
  virtual NUVListValNUVBaseUnknown_var* GetChildren() = 0;
};
NUVDeclareVar(NUVINavigateObject);

// The same node seen from the product tree; the same two operations.
NUVDeclareIID(NUVINavigateObjectPPR, "b3a5f0c2-6d41-4e8a-9f17-2c8e0d4a7b63");
class NUVINavigateObjectPPR : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVINavigateObjectPPR)
  // clang-format on
 public:
  virtual NUVListValNUVUnicodeString* GetIdentificators() = 0;
  virtual NUVListValNUVBaseUnknown_var* GetChildren() = 0;
};
NUVDeclareVar(NUVINavigateObjectPPR);
