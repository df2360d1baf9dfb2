// The features and containers of documents (private to the feature modeler).
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "NUVIContainer.h"
#include "NUVILinkableObject.h"
#include "NUVIModelEvents.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecEvents.h"
#include "NUVList.h"
#include "NUVSpecCatalog.h"

class NUVDocument;
class NUVSpecContainerImpl;

struct NUVSpecAttribute {
  const NUVSpecAttrKey* key = nullptr;
  bool valuated = false;  // scalars; a list is valuated when not empty
  std::vector<int> ints;
  std::vector<double> doubles;
  std::vector<NUVUnicodeString> strings;
  std::vector<NUVBaseUnknown_var> links;  // the linked objects' implementations

  bool IsList() const { return key->IsList() != 0; }
  NUVSpecAttrType Type() const { return key->GetType(); }
  int Size() const;
  void Clear();
};

// A feature: late type, name, attributes; it lives in one container of one document. Its
// NUVISpecObject and LifeCycleObject are extensions (registered or default).
class NUVSpecObjectImpl : public NUVModelEvents,
                          public NUVISpecAttrAccess,
                          public NUVILinkableObject,
                          public NUVISpecEvents {
 public:
  NUVSpecObjectImpl(const char* lateType, const char* startUp, const char* catalog);

  const char* IsA() const override { return lateType_.c_str(); }

  // NUVISpecAttrAccess
  const NUVSpecAttrKey* GetAttrKey(const char* name) override;
  int HasAttribute(const char* name) override;
  int IsValuated(const NUVSpecAttrKey* key) override;
  int GetListSize(const NUVSpecAttrKey* key) override;
  HRESULT Unset(const NUVSpecAttrKey* key) override;
  HRESULT RemoveAt(const NUVSpecAttrKey* key, int index) override;
  HRESULT GetInteger(const NUVSpecAttrKey* key, int& value, int index = 0) override;
  HRESULT SetInteger(const NUVSpecAttrKey* key, int value, int index = 0) override;
  HRESULT AppendInteger(const NUVSpecAttrKey* key, int value) override;
  HRESULT GetIntegerList(const NUVSpecAttrKey* key, NUVRawCollint& values) override;
  HRESULT SetIntegerList(const NUVSpecAttrKey* key, const NUVRawCollint& values) override;
  HRESULT GetDouble(const NUVSpecAttrKey* key, double& value, int index = 0) override;
  HRESULT SetDouble(const NUVSpecAttrKey* key, double value, int index = 0) override;
  HRESULT AppendDouble(const NUVSpecAttrKey* key, double value) override;
  HRESULT GetDoubleList(const NUVSpecAttrKey* key, NUVRawColldouble& values) override;
  HRESULT SetDoubleList(const NUVSpecAttrKey* key, const NUVRawColldouble& values) override;
  HRESULT GetString(const NUVSpecAttrKey* key, NUVUnicodeString& value, int index = 0) override;
  HRESULT SetString(const NUVSpecAttrKey* key, const NUVUnicodeString& value,
                    int index = 0) override;
  HRESULT AppendString(const NUVSpecAttrKey* key, const NUVUnicodeString& value) override;
  HRESULT GetStringList(const NUVSpecAttrKey* key, NUVListValNUVUnicodeString& values) override;
  HRESULT SetStringList(const NUVSpecAttrKey* key,
                        const NUVListValNUVUnicodeString& values) override;
  HRESULT GetLink(const NUVSpecAttrKey* key, NUVBaseUnknown_var& value, int index = 0) override;
  HRESULT SetLink(const NUVSpecAttrKey* key, NUVBaseUnknown* value, int index = 0) override;
  HRESULT AppendLink(const NUVSpecAttrKey* key, NUVBaseUnknown* value) override;
  HRESULT GetLinkList(const NUVSpecAttrKey* key, NUVListValNUVBaseUnknown_var& values) override;
  HRESULT SetLinkList(const NUVSpecAttrKey* key,
                      const NUVListValNUVBaseUnknown_var& values) override;

  // NUVILinkableObject
  NUVDocument* GetDocument() override { return doc_; }
  // NUVISpecEvents
  const char* GetUpdateStampEvent() override;
  const char* GetRenameEvent() override;
  const char* GetDeleteEvent() override;

  virtual NUVSpecContainerImpl* AsContainer() { return nullptr; }

  // Core of the NUVISpecObject extension.
  const NUVUnicodeString& Name() const { return name_; }
  void Rename(const NUVUnicodeString& name);
  NUVUnicodeString AutoNameBase() const;
  const std::string& StartUp() const { return startUp_; }
  const std::string& Catalog() const { return catalog_; }
  const std::string& ClientId() const { return clientId_; }
  void SetClientId(const char* id) { clientId_ = id ? id : ""; }
  NUVSpecContainerImpl* Container() const { return container_; }
  int Id() const { return id_; }
  bool upToDate = false;
  int updating = 0;

  // Attribute storage (declaration order), for the store.
  std::vector<NUVSpecAttribute>& Attributes() { return attrs_; }
  NUVSpecAttribute* AddAttribute(const NUVSpecAttrKey* key);
  // Drops every link to an object of targets; returns how many entries went.
  int DropLinksTo(const std::unordered_set<const NUVBaseUnknown*>& targets);
  void ClearLinks();

  // The implementation behind any interface pointer of a feature, null for other objects.
  static NUVSpecObjectImpl* From(NUVBaseUnknown* object);

 protected:
  ~NUVSpecObjectImpl() override;
  void* CastTo(const IID& iid) override;

 private:
  friend class NUVSpecContainerImpl;
  friend class NUVDocument;
  friend class NUVDocumentStore;
  NUVSpecAttribute* Find(const NUVSpecAttrKey* key);
  NUVSpecAttribute* FindScalar(const NUVSpecAttrKey* key, NUVSpecAttrType type, int index,
                               HRESULT& hr);

  std::string lateType_, startUp_, catalog_, clientId_;
  NUVUnicodeString name_;
  std::vector<NUVSpecAttribute> attrs_;
  NUVDocument* doc_ = nullptr;
  NUVSpecContainerImpl* container_ = nullptr;
  int id_ = 0;
};

class NUVSpecContainerImpl : public NUVSpecObjectImpl, public NUVIContainer {
 public:
  NUVSpecContainerImpl(const char* lateType, const NUVUnicodeString& name);

  NUVListPtr<NUVBaseUnknown>* ListMembersHere(const char* interfaceName) override;
  NUVListPtr<NUVBaseUnknown>* ListMembersHere(const IID& iid) override;
  void ListMembers(NUVListValNUVBaseUnknown_var& out, const char* interfaceName = nullptr) override;
  int GetMemberCount() override { return int(members_.size()); }
  NUVUnicodeString GetContainerName() override { return Name(); }

  NUVSpecContainerImpl* AsContainer() override { return this; }
  // Appends member (takes a reference), places it in this container's document.
  void Adopt(NUVSpecObjectImpl* member);
  // Takes member out of the model: it and, for a container, its members leave every link and
  // root that held them, lose their own links, leave the document; then it is released.
  void Discard(NUVSpecObjectImpl* member);
  const std::vector<NUVVar<NUVSpecObjectImpl>>& Members() const { return members_; }
  // This container and everything below it.
  void CollectSubtree(std::vector<NUVSpecObjectImpl*>& out);

 private:
  friend class NUVDocument;
  std::vector<NUVVar<NUVSpecObjectImpl>> members_;
};
