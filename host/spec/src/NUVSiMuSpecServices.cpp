/*
 * Finds or creates containers, numbers unnamed features, binds native formats, strips an object
 * from links and roots, and resolves links by domain. Objects come in as plain NUVBaseUnknown
 * pointers and are first taken to their document or their NUVSpecObjectImpl. The resolver table
 * lives here for the whole process, while the open documents and global formats are reached
 * through NUVSpecModel.h.
 */
#include "NUVSiMuSpecServices.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "NUVDocument.h"
#include "NUVISpecObject.h"
#include "NUVSpecModel.h"
#include "NUVSpecObjectImpl.h"

namespace {

NUVDocument* DocumentOf(NUVBaseUnknown* object) {
  if (!object) return nullptr;
  NUVILinkableObject_var l(object);
  return l ? l->GetDocument() : nullptr;
}

bool Answers(NUVBaseUnknown* object, const IID& iid) {
  void* p = nullptr;
  if (object->QueryInterface(iid, &p) != S_OK) return false;
  object->Release();  // the reference counts on the object itself
  return true;
}

std::map<std::string, NUVSpecLinkResolver>& resolvers() {
  // Not deleted at exit, so static destructors can still look up or erase resolvers.
  static auto* r = new std::map<std::string, NUVSpecLinkResolver>();
  return *r;
}

}  // namespace

NUVIContainer_var NUVSiMuFindContainers(NUVDocument* document, const char* interfaceName,
                                        const char* containerType, int create) {
  if (!document || !document->IsOpen() || !containerType || !*containerType) return nullptr;
  const IID* iid = nullptr;
  if (interfaceName && *interfaceName) {
    NUVMetaClass* meta = NUVFindInterface(interfaceName);
    // An unknown interface name ends the search even when create is set, so no container is made
    // that could not be checked.
    if (!meta) return nullptr;
    iid = &meta->GetClassId();
  }
  NUVListValNUVBaseUnknown_var all;
  document->ListContainers(all);
  for (const auto& c : all)
    if (std::strcmp(c->IsA(), containerType) == 0 && (!iid || Answers(c.get(), *iid)))
      return NUVIContainer_var(c.get());
  if (!create) return nullptr;
  NUVIContainer_var made = document->CreateContainer(containerType);
  if (made && iid && !Answers(made.get(), *iid)) {
    NUVSpecObjectImpl* impl = NUVSpecObjectImpl::From(made.get());
    made = nullptr;
    // A new container without the wanted interface is taken out again, so the failed call leaves
    // no stray one in the document.
    if (impl && impl->Container()) impl->Container()->Discard(impl);
    return nullptr;
  }
  return made;
}

NUVIContainer_var NUVSiMuFindStartUpCont(NUVDocument* document, int create, int) {
  return NUVSiMuFindContainers(document, nullptr, "NUVStartUpCont", create);
}

HRESULT NUVSiMuFindElseCreateContainer(NUVIContainer_var& out, NUVBaseUnknown* applicativeContainer,
                                       const char* containerType, int create) {
  out = NUVSiMuFindContainers(DocumentOf(applicativeContainer), nullptr, containerType, create);
  return out ? S_OK : E_FAIL;
}

HRESULT NUVSiMuManageAutoNaming(NUVBaseUnknown* feature, NUVBaseUnknown*) {
  NUVSpecObjectImpl* f = NUVSpecObjectImpl::From(feature);
  if (!f) return E_FAIL;
  // S_FALSE means a name was there and is kept, S_OK that one was given.
  if (!f->Name().IsEmpty()) return S_FALSE;
  NUVUnicodeString base = f->AutoNameBase();
  std::vector<std::string> used;
  if (NUVSpecContainerImpl* c = f->Container())
    for (const auto& m : c->Members())
      if (m.get() != f) used.push_back(m->Name().str());
  // Takes the smallest free number: beside Section.1 and Section.3 the new name is Section.2.
  // Without a container there are no names to avoid and the number is 1.
  for (int n = 1;; ++n) {
    std::string candidate = base.str() + "." + std::to_string(n);
    if (std::find(used.begin(), used.end(), candidate) == used.end()) {
      f->Rename(NUVUnicodeString(candidate));
      return S_OK;
    }
  }
}

int NUVSpecIsClipSource(NUVBaseUnknown* container) {
  NUVDocument* d = DocumentOf(container);
  return d && d->IsClipSource() ? 1 : 0;
}

HRESULT SpecBindNativeFormat(const char* format, void*) {
  if (!format || !*format) return E_INVALIDARG;
  // During the initialisation of a document the format goes to that document alone, otherwise to
  // the global list.
  NUVDocument* d = NUVSpecInitialisingDocument();
  std::vector<std::string>& formats = d ? d->nativeFormats_ : NUVSpecGlobalNativeFormats();
  if (std::find(formats.begin(), formats.end(), format) != formats.end()) return S_FALSE;
  formats.emplace_back(format);
  return S_OK;
}

void NUVSpecRemoveFromLinks(NUVBaseUnknown* object) {
  if (!object) return;
  // Links store implementations, so the target is GetImpl() and not the interface pointer passed
  // in.
  std::unordered_set<const NUVBaseUnknown*> targets{object->GetImpl()};
  for (NUVDocument* d : NUVSpecOpenDocuments()) {
    NUVSpecForEachObject(d, [&](NUVSpecObjectImpl* o) { o->DropLinksTo(targets); });
    d->RemoveRoot(object);
  }
}

void NUVSpecRegisterLinkResolver(const char* domain, NUVSpecLinkResolver resolver) {
  if (!domain) return;
  // A null resolver unregisters the domain; a second one for the same domain replaces the first.
  if (resolver)
    resolvers()[domain] = resolver;
  else
    resolvers().erase(domain);
}

NUVBaseUnknown* NUVSpecResolveLink(const char* domain, NUVDocument* document,
                                   const char* identifier) {
  auto it = resolvers().find(domain ? domain : "");
  return it == resolvers().end() ? nullptr : it->second(document, identifier);
}
