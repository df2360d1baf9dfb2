// Documents: the compound container holds the document's containers, the containers hold the
// features. A document is created open (NUVDocument::Create, NUVDocumentServices::Open) and held
// by the list of open documents until NUVDocumentServices::Remove closes it.
#pragma once

#include <string>
#include <vector>

#include "NUVIContainer.h"
#include "NUVIDocRoots.h"
#include "NUVILinkableObject.h"
#include "NUVIModelEvents.h"
#include "NUVList.h"

class NUVSpecContainerImpl;
class NUVSpecObjectImpl;

// Identifier of a document: its type ("NUVPart", "NUVDrawing", "NUVProduct", ...) and name.
class NUVDocumentId {
 public:
  const char* GetType() const { return type_.CastToCharPtr(); }
  void GetType(NUVString& type) const { type = type_; }
  const NUVUnicodeString& GetName() const { return name_; }

 private:
  friend class NUVDocument;
  NUVString type_;
  NUVUnicodeString name_;
};

class NUVDocument : public NUVModelEvents, public NUVILinkableObject, public NUVIDocRoots {
 public:
  // A new open document of that type (not empty) and name; null for an empty type. The list of
  // open documents holds it: the caller gets no reference of its own.
  static NUVDocument* Create(const char* type, const NUVUnicodeString& name = NUVUnicodeString());

  // Late type "NUVDocument", whatever the document type.
  const char* IsA() const override { return "NUVDocument"; }
  const NUVDocumentId* GetDocId() const { return &id_; }
  const char* GetType() const { return id_.GetType(); }
  // The file name of the document's storage when it has one (as "Section1.vzxml"), else its name.
  NUVUnicodeString displayName() const;
  // The path it was last saved to or loaded from in the native format; "" when none.
  const char* GetStoragePath() const { return path_.c_str(); }
  int IsOpen() const { return open_ ? 1 : 0; }

  // The compound container (no reference added): it answers NUVIContainer (its members are the
  // document's containers), NUVISpecObject and NUVIModelEvents. Null once closed.
  NUVBaseUnknown* GetCompoundContainer();
  // A new container of late type type, named name (its type when empty); its NUVInit runs when
  // its late type has a NUVInit row. Null for an empty type or a closed document.
  NUVIContainer_var CreateContainer(const char* type, const NUVUnicodeString& name = "");
  // The first container of late type type, null when none.
  NUVIContainer_var FindContainer(const char* type);
  void ListContainers(NUVListValNUVBaseUnknown_var& out);

  // Clipboard documents are clip sources: their containers answer NUVSpecIsClipSource.
  void SetClipSource(int on) { clipSource_ = on != 0; }
  int IsClipSource() const { return clipSource_ ? 1 : 0; }
  // Native formats bound by SpecBindNativeFormat while the document initialised its objects.
  int IsNativeFormatBound(const char* format) const;
  const std::vector<std::string>& GetNativeFormats() const { return nativeFormats_; }

  NUVDocument* GetDocument() override { return open_ ? this : nullptr; }
  NUVListValNUVBaseUnknown_var* GiveDocRoots() override;
  HRESULT AddRoot(NUVBaseUnknown* root) override;
  HRESULT RemoveRoot(NUVBaseUnknown* root) override;

 protected:
  ~NUVDocument() override;

 private:
  friend class NUVDocumentServices;
  friend class NUVDocumentStore;
  friend class NUVSpecObjectImpl;
  friend class NUVSpecContainerImpl;
  friend HRESULT SpecBindNativeFormat(const char*, void*);
  NUVDocument(const char* type, const NUVUnicodeString& name);
  int NewObjectId() { return nextId_++; }
  void Close();
  void RunInit(NUVSpecObjectImpl* object);

  NUVDocumentId id_;
  std::string path_;
  NUVSpecContainerImpl* compound_ = nullptr;  // one reference
  std::vector<NUVBaseUnknown_var> roots_;
  std::vector<std::string> nativeFormats_;
  int nextId_ = 1;
  bool clipSource_ = false;
  bool open_ = false;
};
