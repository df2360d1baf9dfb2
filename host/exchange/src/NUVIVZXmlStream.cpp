/*
 * Collects the nodes of one exchange-format export and builds the document element from them.
 * NewNode makes a feature node that the manager owns, the caller fills it, and RegisterNode then
 * ties it to an object and a father. BuildDocument copies the registered nodes into the root in
 * the order of their registration; a node that was made but not registered stays out. The last two
 * functions work from a component name: a temporary object answers with that name as its type, and
 * its factory extension creates the component.
 */
#include "NUVIVZXmlStream.h"

#include <string>

#include "NUVICreateInstance.h"

NUVImplementInterface(NUVIVZXmlStreamable, NUVBaseUnknown)
    NUVImplementInterface(NUVIVZXmlExportManager, NUVBaseUnknown)
        NUVImplementInterface(NUVIVZXmlStream, NUVBaseUnknown)
            NUVImplementHostClass(NUVExtIVZXmlStream, NUVBaseUnknown)

                HRESULT NUVExtIVZXmlStream::DeclareComponents(NUVIVZXmlExportManager* manager) {
  if (!manager) return E_INVALIDARG;
  // Passes GetImpl() and not this, the same identity by which RegisterNode compares objects.
  return manager->DeclareComponent(GetImpl());
}

HRESULT NUVVZXmlExportManager::DeclareComponent(NUVBaseUnknown* component) {
  if (!component) return E_INVALIDARG;
  for (const auto& c : components_)
    if (NUVIsSameObject(c.get(), component)) return S_FALSE;
  components_.emplace_back(component);
  return S_OK;
}

NUVLightXmlElement* NUVVZXmlExportManager::NewNode(const std::string& name, const char* techno,
                                                   std::string& identifier) {
  Node node;
  node.element = std::make_unique<NUVLightXmlElement>("feature");
  // Counts every node made, registered or not, so identifiers can have gaps in the file: with the
  // second of three nodes unregistered, "1" and "3" are written.
  identifier = std::to_string(nodes_.size() + 1);
  node.element->SetAttribute("techno", techno ? techno : "");
  node.element->SetAttribute("id", identifier);
  node.element->SetAttribute("name", name);
  nodes_.push_back(std::move(node));
  // The element lives on the heap behind its own pointer, so this address stays valid when nodes_
  // grows.
  return nodes_.back().element.get();
}

HRESULT NUVVZXmlExportManager::RegisterNode(NUVBaseUnknown* object, NUVBaseUnknown* father,
                                            NUVLightXmlElement* element) {
  if (!object || !element) return E_INVALIDARG;
  const void* o = object->GetImpl();
  const void* f = father ? father->GetImpl() : nullptr;
  Node* mine = nullptr;
  for (auto& n : nodes_) {
    // Order 0 marks an unregistered node. A null father is a key of its own and matches nodes
    // registered without a father.
    if (n.order && n.object == o && n.father == f) return S_FALSE;
    if (n.element.get() == element) mine = &n;
  }
  // Refuses an element that NewNode did not make, and one already registered for another object or
  // father: a node holds one such pair.
  if (!mine || mine->order) return E_INVALIDARG;
  mine->object = o;
  mine->father = f;
  mine->order = ++registered_;
  return S_OK;
}

bool NUVVZXmlExportManager::IsRegistered(NUVBaseUnknown* object, NUVBaseUnknown* father) const {
  if (!object) return false;
  const void* o = object->GetImpl();
  const void* f = father ? father->GetImpl() : nullptr;
  for (const auto& n : nodes_)
    if (n.order && n.object == o && n.father == f) return true;
  return false;
}

std::vector<std::string> NUVVZXmlExportManager::NamesUnder(NUVBaseUnknown* father) const {
  const void* f = father ? father->GetImpl() : nullptr;
  std::vector<std::string> out;
  // A name counts as taken only after RegisterNode, not from NewNode on.
  for (const auto& n : nodes_)
    if (n.order && n.father == f) out.push_back(n.element->GetAttributeOr("name", ""));
  return out;
}

NUVLightXmlElement NUVVZXmlExportManager::BuildDocument() const {
  NUVLightXmlElement root("vzxml");
  root.SetAttribute("format", "1");
  // Orders run from 1 to registered_ without gaps, so order n goes to slot n - 1 and no sort is
  // needed.
  std::vector<const Node*> order(static_cast<std::size_t>(registered_), nullptr);
  for (const auto& n : nodes_)
    if (n.order) order[static_cast<std::size_t>(n.order - 1)] = &n;
  for (const Node* n : order)
    if (n) root.AddChild(std::make_unique<NUVLightXmlElement>(*n->element));
  return root;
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

NUVBaseUnknown* NUVVZXmlNewTypeObject(const char* lateType) {
  return new ComponentType(lateType ? lateType : "");
}

NUVBaseUnknown_var NUVVZXmlCreateComponent(const char* componentName) {
  if (!componentName) return nullptr;
  auto* type = new ComponentType(componentName);
  NUVBaseUnknown_var result;
  {
    // The inner block ends the life of the factory handle before type is released below.
    NUVICreateInstance_var factory(static_cast<NUVBaseUnknown*>(type));
    void* created = nullptr;
    // A cast from void* adjusts no address, so the factory must have stored a NUVBaseUnknown
    // pointer. Adopt takes over the reference that comes with it.
    if (factory && SUCCEEDED(factory->CreateInstance(&created)) && created)
      result = NUVBaseUnknown_var::Adopt(static_cast<NUVBaseUnknown*>(created));
  }
  type->Release();
  return result;
}
