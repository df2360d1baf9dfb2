// Exchange-format ("VZXML") streaming: the export manager collects the components that objects
// declare, and each component is then streamed into the exchange document.
#pragma once

#include <memory>
#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVLightXml.h"
#include "NUVList.h"
#include "NUVString.h"

class NUVDocument;

// A component that the exchange format can stream (a marker interface).
NUVDeclareIID(NUVIVZXmlStreamable, "c1a7e2f0-6b3d-4a59-8e21-5d0f9b7c3a41");
class NUVIVZXmlStreamable : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIVZXmlStreamable)
  // clang-format on
};
NUVDeclareVar(NUVIVZXmlStreamable);

// The export manager of one exchange-format write.
NUVDeclareIID(NUVIVZXmlExportManager, "c1a7e2f0-6b3d-4a59-8e21-5d0f9b7c3a42");
class NUVIVZXmlExportManager : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIVZXmlExportManager)
  // clang-format on
 public:
  // Adds component to the components to stream; declaring the same object twice keeps one entry.
  // E_INVALIDARG for null, S_FALSE when it was already declared.
  virtual HRESULT DeclareComponent(NUVBaseUnknown* component) = 0;
  // The components declared so far, in declaration order (no reference added).
  virtual const std::vector<NUVBaseUnknown_var>& GetDeclaredComponents() const = 0;
};
NUVDeclareVar(NUVIVZXmlExportManager);

// What an object answers to be written to the exchange format.
NUVDeclareIID(NUVIVZXmlStream, "c1a7e2f0-6b3d-4a59-8e21-5d0f9b7c3a43");
class NUVIVZXmlStream : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIVZXmlStream)
  // clang-format on
 public:
  // Declares to manager the components that stand for this object.
  virtual HRESULT DeclareComponents(NUVIVZXmlExportManager* manager) = 0;
  // Streams one component from the object / into an exchange element; the host's exchange
  // writer calls them for declared components.
  virtual HRESULT StreamComponentFrom(NUVIVZXmlExportManager* manager, NUVBaseUnknown* object,
                                      int flags) = 0;
  virtual HRESULT StreamComponentInto(NUVIVZXmlExportManager* manager, void* element) = 0;
  // Namespace of the object's elements; empty for the format's own.
  virtual NUVString GetXmlNameSpace() = 0;
};
NUVDeclareVar(NUVIVZXmlStream);

// Host base of stream extensions: declares the extended object itself as its component, and
// streams nothing on its own (E_NOTIMPL) until a derived class does.
class NUVExtIVZXmlStream : public NUVIVZXmlStream {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  HRESULT DeclareComponents(NUVIVZXmlExportManager* manager) override;
  HRESULT StreamComponentFrom(NUVIVZXmlExportManager*, NUVBaseUnknown*, int) override {
    return E_NOTIMPL;
  }
  HRESULT StreamComponentInto(NUVIVZXmlExportManager*, void*) override { return E_NOTIMPL; }
  NUVString GetXmlNameSpace() override { return NUVString(); }

 protected:
  ~NUVExtIVZXmlStream() override = default;
};

// The export manager of one write of document (null: any document): a new one starts empty.
// It keeps the feature nodes that writers make; only registered ones go into the file, in the
// order of their registration.
class NUVVZXmlExportManager : public NUVIVZXmlExportManager {
 public:
  explicit NUVVZXmlExportManager(NUVDocument* document = nullptr) : document_(document) {}
  HRESULT DeclareComponent(NUVBaseUnknown* component) override;
  const std::vector<NUVBaseUnknown_var>& GetDeclaredComponents() const override {
    return components_;
  }
  NUVDocument* GetDocument() const { return document_; }

  // A new node named name of technology techno; identifier: its number in the write.
  NUVLightXmlElement* NewNode(const std::string& name, const char* techno, std::string& identifier);
  // S_OK; S_FALSE when object already has a node under father; E_INVALIDARG for an element
  // the manager did not make or one already registered.
  virtual HRESULT RegisterNode(NUVBaseUnknown* object, NUVBaseUnknown* father,
                               NUVLightXmlElement* element);
  // The nodes of the exported structure under which object's blocks go: the document it lives
  // in when that is the exported one. S_OK; E_FAIL when object lives in no document.
  virtual HRESULT GetFathersOf(NUVBaseUnknown* object, NUVListValNUVBaseUnknown_var& out);
  bool IsRegistered(NUVBaseUnknown* object, NUVBaseUnknown* father) const;
  // Names of the nodes registered under father.
  std::vector<std::string> NamesUnder(NUVBaseUnknown* father) const;
  // The exchange document: "vzxml" format 1 holding the registered nodes.
  NUVLightXmlElement BuildDocument() const;

 protected:
  ~NUVVZXmlExportManager() override = default;

 private:
  struct Node {
    std::unique_ptr<NUVLightXmlElement> element;
    // Identities only (implementation objects), never dereferenced.
    const void* object = nullptr;
    const void* father = nullptr;
    int order = 0;  // 0 while not registered
  };
  NUVDocument* document_ = nullptr;
  std::vector<NUVBaseUnknown_var> components_;
  std::vector<Node> nodes_;
  int registered_ = 0;
};

// A new component of the given component name ("NUVOrvSectioning_VZXMLStreamable_Impl"), made
// by the NUVICreateInstance extension registered for that name; null when none is registered.
NUVBaseUnknown_var NUVVZXmlCreateComponent(const char* componentName);

// A plain object of late type lateType (one reference for the caller), to query the extensions
// registered for that type.
NUVBaseUnknown* NUVVZXmlNewTypeObject(const char* lateType);
