/*
 * Keeps a document's objects alive from creation to close. Each document owns one compound
 * container that holds its other containers, and a process-wide list names the open documents.
 * Creating a container adopts it into the compound and then runs its initialisation, during which
 * a shared slot names the document concerned. Closing first cuts links and roots in the other open
 * documents, then detaches the document's own objects, and only then releases them.
 */
#include "NUVDocument.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "NUVInit.h"
#include "NUVSpecModel.h"
#include "NUVSpecObjectImpl.h"

std::vector<NUVDocument*>& NUVSpecOpenDocuments() {
  static auto* docs = new std::vector<NUVDocument*>();  // open documents may outlive exit
  return *docs;
}

NUVDocument*& NUVSpecInitialisingDocument() {
  static NUVDocument* current = nullptr;
  return current;
}

// Copied into each document by its constructor, so a name added later doesn't reach documents that
// already exist.
std::vector<std::string>& NUVSpecGlobalNativeFormats() {
  static auto* formats = new std::vector<std::string>();
  return *formats;
}

void NUVSpecForEachObject(NUVDocument* document,
                          const std::function<void(NUVSpecObjectImpl*)>& fn) {
  NUVSpecContainerImpl* compound =
      document ? dynamic_cast<NUVSpecContainerImpl*>(
                     NUVSpecObjectImpl::From(document->GetCompoundContainer()))
               : nullptr;
  if (!compound) return;
  // The objects are gathered as plain pointers before the first call, so fn may change membership
  // without upsetting the walk, but it must not cause an object still to be visited to be
  // destroyed.
  std::vector<NUVSpecObjectImpl*> all;
  compound->CollectSubtree(all);
  for (NUVSpecObjectImpl* o : all) fn(o);
}

NUVDocument::NUVDocument(const char* type, const NUVUnicodeString& name) {
  id_.type_ = type ? type : "";
  id_.name_ = name;
  // No container adopts the compound, so its document and identifier are set here directly.
  compound_ = new NUVSpecContainerImpl("NUVCompoundContainer", NUVUnicodeString());
  compound_->doc_ = this;
  compound_->id_ = NewObjectId();
  for (const auto& f : NUVSpecGlobalNativeFormats()) nativeFormats_.push_back(f);
}

NUVDocument::~NUVDocument() {
  Close();
}

NUVDocument* NUVDocument::Create(const char* type, const NUVUnicodeString& name) {
  if (!type || !*type) return nullptr;
  auto* d = new NUVDocument(type, name);
  d->open_ = true;
  NUVSpecOpenDocuments().push_back(d);  // the list takes the creation reference
  return d;
}

// The part of the path after the last '/', so "/work/a.nuvdoc" shows as "a.nuvdoc"; without a
// path, the stored name.
NUVUnicodeString NUVDocument::displayName() const {
  if (path_.empty()) return id_.name_;
  size_t slash = path_.rfind('/');
  return NUVUnicodeString(slash == std::string::npos ? path_ : path_.substr(slash + 1));
}

NUVBaseUnknown* NUVDocument::GetCompoundContainer() {
  return compound_ ? static_cast<NUVBaseUnknown*>(compound_) : nullptr;
}

NUVIContainer_var NUVDocument::CreateContainer(const char* type, const NUVUnicodeString& name) {
  if (!type || !*type || !compound_ || !open_) return nullptr;
  auto* c = new NUVSpecContainerImpl(type, name.IsEmpty() ? NUVUnicodeString(type) : name);
  compound_->Adopt(c);
  c->Release();  // the compound holds it
  // This reference keeps the container valid for the caller even if its initialisation removes it
  // from the compound.
  NUVIContainer_var result(static_cast<NUVIContainer*>(c));
  RunInit(c);
  return result;
}

NUVIContainer_var NUVDocument::FindContainer(const char* type) {
  if (!type || !compound_) return nullptr;
  for (const auto& m : compound_->Members())
    if (NUVSpecContainerImpl* c = m->AsContainer())
      if (std::strcmp(c->IsA(), type) == 0)
        return NUVIContainer_var(static_cast<NUVIContainer*>(c));
  return nullptr;
}

void NUVDocument::ListContainers(NUVListValNUVBaseUnknown_var& out) {
  out.RemoveAll();
  if (!compound_) return;
  for (const auto& m : compound_->Members())
    if (m->AsContainer()) out.Append(NUVBaseUnknown_var(static_cast<NUVBaseUnknown*>(m.get())));
}

int NUVDocument::IsNativeFormatBound(const char* format) const {
  if (!format) return 0;
  return std::find(nativeFormats_.begin(), nativeFormats_.end(), format) != nativeFormats_.end();
}

NUVListValNUVBaseUnknown_var* NUVDocument::GiveDocRoots() {
  if (roots_.empty()) return nullptr;
  auto* list = new NUVListValNUVBaseUnknown_var();
  for (const auto& r : roots_) list->Append(r);
  return list;
}

HRESULT NUVDocument::AddRoot(NUVBaseUnknown* root) {
  if (!root || !open_) return E_INVALIDARG;
  // Roots are compared by implementation, so one object passed through two different interfaces is
  // still added once.
  NUVBaseUnknown* impl = root->GetImpl();
  NUVILinkableObject_var linkable(impl);
  if (!linkable || !linkable->GetDocument()) return E_INVALIDARG;
  for (const auto& r : roots_)
    if (r.get() == impl) return S_FALSE;
  roots_.emplace_back(impl);
  return S_OK;
}

HRESULT NUVDocument::RemoveRoot(NUVBaseUnknown* root) {
  if (!root) return E_INVALIDARG;
  NUVBaseUnknown* impl = root->GetImpl();
  auto before = roots_.size();
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(),
                              [&](const NUVBaseUnknown_var& r) { return r.get() == impl; }),
               roots_.end());
  return roots_.size() < before ? S_OK : S_FALSE;
}

void NUVDocument::RunInit(NUVSpecObjectImpl* object) {
  if (!object || !NUVFindDictionaryRow(object->IsA(), IID_NUVInit)) return;
  NUVInit_var init(static_cast<NUVBaseUnknown*>(object));
  if (!init) return;
  // The slot is restored afterwards, so when an initialisation creates a container in another
  // document, the outer one continues with its own document current.
  NUVDocument*& current = NUVSpecInitialisingDocument();
  NUVDocument* previous = current;
  current = this;
  init->Init(0);
  current = previous;
}

// A second call returns at once because compound_ is null by then, which lets the destructor call
// this after an explicit close.
void NUVDocument::Close() {
  if (!compound_) return;
  const bool wasOpen = open_;
  // From here on CreateContainer and AddRoot refuse, so nothing new joins while the objects are
  // being detached.
  open_ = false;
  std::vector<NUVSpecObjectImpl*> all;
  compound_->CollectSubtree(all);
  if (wasOpen) {
    std::unordered_set<const NUVBaseUnknown*> targets;
    // The set holds base-class addresses because links and roots are compared as NUVBaseUnknown
    // pointers.
    for (NUVSpecObjectImpl* o : all) targets.insert(static_cast<NUVBaseUnknown*>(o));
    for (NUVDocument* d : NUVSpecOpenDocuments()) {
      if (d == this) continue;
      NUVSpecForEachObject(d, [&](NUVSpecObjectImpl* o) { o->DropLinksTo(targets); });
      d->roots_.erase(
          std::remove_if(d->roots_.begin(), d->roots_.end(),
                         [&](const NUVBaseUnknown_var& r) { return targets.count(r.get()); }),
          d->roots_.end());
    }
  }
  roots_.clear();
  // Takes over the members' references so that no object dies while the plain pointers in all are
  // still being walked; they are dropped together after the loop.
  std::vector<NUVVar<NUVSpecObjectImpl>> released;
  for (NUVSpecObjectImpl* o : all) {
    o->ClearLinks();
    o->doc_ = nullptr;
    o->container_ = nullptr;
    if (NUVSpecContainerImpl* c = o->AsContainer()) {
      for (auto& m : c->members_) released.push_back(std::move(m));
      c->members_.clear();
    }
  }
  NUVSpecContainerImpl* compound = compound_;
  // Cleared before the releases, so code run by a destructor finds no compound container here.
  compound_ = nullptr;
  released.clear();
  compound->Release();
  if (wasOpen) {
    auto& docs = NUVSpecOpenDocuments();
    docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
  }
}
