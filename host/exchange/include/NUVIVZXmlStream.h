// Exchange-format ("VZXML") streaming: the export manager collects the components that objects
// declare, and each component is then streamed into the exchange document.
#pragma once

#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVString.h"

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

// The export manager of one write: a new one starts empty.
class NUVVZXmlExportManager : public NUVIVZXmlExportManager {
 public:
  HRESULT DeclareComponent(NUVBaseUnknown* component) override;
  const std::vector<NUVBaseUnknown_var>& GetDeclaredComponents() const override {
    return components_;
  }

 protected:
  ~NUVVZXmlExportManager() override = default;

 private:
  std::vector<NUVBaseUnknown_var> components_;
};

// A new component of the given component name ("NUVOrvSectioning_VZXMLStreamable_Impl"), made
// by the NUVICreateInstance extension registered for that name; null when none is registered.
NUVBaseUnknown_var NUVVZXmlCreateComponent(const char* componentName);
