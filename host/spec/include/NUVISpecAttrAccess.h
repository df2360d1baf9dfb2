// Typed attributes of a feature: integers, doubles, strings, links, and lists of each.
//
// Index rules: a scalar attribute is read and written at index 0; list entries are numbered from
// 1 to the list size. An index out of range reads as absent (the value is reset: 0, 0.0, "",
// null) with E_FAIL, and a write to an entry that does not exist writes nothing and returns
// E_FAIL. A null key, a key the feature does not carry, or a key of another value type also
// gives E_FAIL with nothing read or written. An unvaluated scalar reads as absent (E_FAIL).
//
// Links hold another feature, or any object that lives in a document (it answers
// NUVILinkableObject with a document). A feature that is removed from its container disappears
// from every link that held it: a scalar link reads as empty, a list loses the entry.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVSpecCatalog.h"

NUVDeclareIID(NUVISpecAttrAccess, "a41f6c02-5b8e-4d2a-9e3f-1c7d0b5a8e21");
class NUVISpecAttrAccess : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVISpecAttrAccess) public :
      // The key of the feature's attribute called name, null when it carries none.
      virtual const NUVSpecAttrKey* GetAttrKey(const char* name) = 0;
  virtual int HasAttribute(const char* name) = 0;
  // Scalars: 1 once a value is set (or the start-up gave a default). Lists: 1 when not empty.
  virtual int IsValuated(const NUVSpecAttrKey* key) = 0;
  // Number of entries of a list attribute (1 or 0 for a valuated or unvaluated scalar); 0 for a
  // key the feature does not carry.
  virtual int GetListSize(const NUVSpecAttrKey* key) = 0;
  // Scalars become unvaluated, lists empty.
  virtual HRESULT Unset(const NUVSpecAttrKey* key) = 0;
  // Removes list entry index (1-based); later entries move up.
  virtual HRESULT RemoveAt(const NUVSpecAttrKey* key, int index) = 0;

  virtual HRESULT GetInteger(const NUVSpecAttrKey* key, int& value, int index = 0) = 0;
  virtual HRESULT SetInteger(const NUVSpecAttrKey* key, int value, int index = 0) = 0;
  virtual HRESULT AppendInteger(const NUVSpecAttrKey* key, int value) = 0;
  virtual HRESULT GetIntegerList(const NUVSpecAttrKey* key, NUVRawCollint& values) = 0;
  virtual HRESULT SetIntegerList(const NUVSpecAttrKey* key, const NUVRawCollint& values) = 0;

  virtual HRESULT GetDouble(const NUVSpecAttrKey* key, double& value, int index = 0) = 0;
  virtual HRESULT SetDouble(const NUVSpecAttrKey* key, double value, int index = 0) = 0;
  virtual HRESULT AppendDouble(const NUVSpecAttrKey* key, double value) = 0;
  virtual HRESULT GetDoubleList(const NUVSpecAttrKey* key, NUVRawColldouble& values) = 0;
  virtual HRESULT SetDoubleList(const NUVSpecAttrKey* key, const NUVRawColldouble& values) = 0;

  virtual HRESULT GetString(const NUVSpecAttrKey* key, NUVUnicodeString& value, int index = 0) = 0;
  virtual HRESULT SetString(const NUVSpecAttrKey* key, const NUVUnicodeString& value,
                            int index = 0) = 0;
  virtual HRESULT AppendString(const NUVSpecAttrKey* key, const NUVUnicodeString& value) = 0;
  virtual HRESULT GetStringList(const NUVSpecAttrKey* key, NUVListValNUVUnicodeString& values) = 0;
  virtual HRESULT SetStringList(const NUVSpecAttrKey* key,
                                const NUVListValNUVUnicodeString& values) = 0;

  // value receives the linked object itself (the implementation, not an extension interface).
  virtual HRESULT GetLink(const NUVSpecAttrKey* key, NUVBaseUnknown_var& value, int index = 0) = 0;
  // A null value unsets a scalar link and is refused (E_INVALIDARG) for a list entry; an object
  // that does not live in a document is refused (E_INVALIDARG).
  virtual HRESULT SetLink(const NUVSpecAttrKey* key, NUVBaseUnknown* value, int index = 0) = 0;
  virtual HRESULT AppendLink(const NUVSpecAttrKey* key, NUVBaseUnknown* value) = 0;
  virtual HRESULT GetLinkList(const NUVSpecAttrKey* key, NUVListValNUVBaseUnknown_var& values) = 0;
  // Refused as a whole (nothing written) when an element is null or lives in no document.
  virtual HRESULT SetLinkList(const NUVSpecAttrKey* key,
                              const NUVListValNUVBaseUnknown_var& values) = 0;
};
NUVDeclareVar(NUVISpecAttrAccess);
