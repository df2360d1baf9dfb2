#include "NUVIVZXmlStream.h"

#include <string>

#include "NUVICreateInstance.h"

NUVImplementInterface(NUVIVZXmlStreamable, NUVBaseUnknown)
    NUVImplementInterface(NUVIVZXmlExportManager, NUVBaseUnknown)
        NUVImplementInterface(NUVIVZXmlStream, NUVBaseUnknown)
            NUVImplementHostClass(NUVExtIVZXmlStream, NUVBaseUnknown)

                HRESULT NUVExtIVZXmlStream::DeclareComponents(NUVIVZXmlExportManager* manager) {
  if (!manager) return E_INVALIDARG;
  return manager->DeclareComponent(GetImpl());
}

HRESULT NUVVZXmlExportManager::DeclareComponent(NUVBaseUnknown* component) {
  if (!component) return E_INVALIDARG;
  for (const auto& c : components_)
    if (NUVIsSameObject(c.get(), component)) return S_FALSE;
  components_.emplace_back(component);
  return S_OK;
}

namespace {
// The object that stands for a component name while its factory extension is asked.
class ComponentType : public NUVBaseUnknown {
 public:
  explicit ComponentType(const char* name) : name_(name) {}
  const char* IsA() const override { return name_.c_str(); }

 private:
  std::string name_;
};
}  // namespace

NUVBaseUnknown_var NUVVZXmlCreateComponent(const char* componentName) {
  if (!componentName) return nullptr;
  auto* type = new ComponentType(componentName);
  NUVBaseUnknown_var result;
  {
    NUVICreateInstance_var factory(static_cast<NUVBaseUnknown*>(type));
    void* created = nullptr;
    if (factory && SUCCEEDED(factory->CreateInstance(&created)) && created)
      result = NUVBaseUnknown_var::Adopt(static_cast<NUVBaseUnknown*>(created));
  }
  type->Release();
  return result;
}
