/*
 * Holds the data of a feature: name, typed attributes and links, and for a container its members.
 * The value accessors find an attribute by key and share template helpers; links have their own
 * versions because their targets must be checked. A container holds a reference to each member:
 * Adopt brings one in, and Discard takes it out together with its subtree, the links to it and its
 * root entries. Renaming and discarding send events through the callback manager, while the
 * attribute setters send none.
 */
#include "NUVSpecObjectImpl.h"

#include <algorithm>
#include <cstring>

#include "LifeCycleObject.h"
#include "NUVDocument.h"
#include "NUVISpecObject.h"
#include "NUVSpecLifeCycleObjectExt.h"
#include "NUVSpecModel.h"
#include "NUVSpecObjectExt.h"

// ---- Attributes ---------------------------------------------------------------------------------

int NUVSpecAttribute::Size() const {
  // Only the vector that matches the key's type counts; the other three are not looked at.
  switch (Type()) {
    case NUVSpecAttrType::Integer:
      return int(ints.size());
    case NUVSpecAttrType::Double:
      return int(doubles.size());
    case NUVSpecAttrType::String:
      return int(strings.size());
    case NUVSpecAttrType::Link:
      return int(links.size());
  }
  return 0;
}

// Empties all four vectors, so it works without looking at the type. The key stays, so the
// attribute still exists but reads as unset.
void NUVSpecAttribute::Clear() {
  valuated = false;
  ints.clear();
  doubles.clear();
  strings.clear();
  links.clear();
}

namespace {

// Values picks the vector for a C++ type and TypeOf the matching tag. The accessors compare the
// tag first, so a key of another type does not reach the wrong vector. The primary templates have
// no body: a new value type needs a specialisation of both.
template <class T>
std::vector<T>& Values(NUVSpecAttribute& a);
template <>
std::vector<int>& Values<int>(NUVSpecAttribute& a) {
  return a.ints;
}
template <>
std::vector<double>& Values<double>(NUVSpecAttribute& a) {
  return a.doubles;
}
template <>
std::vector<NUVUnicodeString>& Values<NUVUnicodeString>(NUVSpecAttribute& a) {
  return a.strings;
}

template <class T>
constexpr NUVSpecAttrType TypeOf();
template <>
constexpr NUVSpecAttrType TypeOf<int>() {
  return NUVSpecAttrType::Integer;
}
template <>
constexpr NUVSpecAttrType TypeOf<double>() {
  return NUVSpecAttrType::Double;
}
template <>
constexpr NUVSpecAttrType TypeOf<NUVUnicodeString>() {
  return NUVSpecAttrType::String;
}

// The start-up name is left out of the comparison. A key interned for one start-up therefore also
// reaches the attribute of the same name, type and list flag in a feature of another.
bool SameKey(const NUVSpecAttrKey* a, const NUVSpecAttrKey* b) {
  return a == b || (a->GetType() == b->GetType() && a->IsList() == b->IsList() &&
                    std::strcmp(a->GetName(), b->GetName()) == 0);
}

// The implementation a link stores for object, null when object cannot be linked: it must be a
// feature of an open document or an object that lives in a document.
NUVBaseUnknown* LinkTarget(NUVBaseUnknown* object) {
  if (!object) return nullptr;
  if (NUVSpecObjectImpl* f = NUVSpecObjectImpl::From(object))
    return f->GetDocument() ? static_cast<NUVBaseUnknown*>(f) : nullptr;
  // The implementation is stored, not the interface passed in, so DropLinksTo can compare plain
  // addresses.
  NUVBaseUnknown* impl = object->GetImpl();
  NUVILinkableObject_var linkable(impl);
  return linkable && linkable->GetDocument() ? impl : nullptr;
}

}  // namespace

// ---- Feature
// --------------------------------------------------------------------------------------

NUVSpecObjectImpl::NUVSpecObjectImpl(const char* lateType, const char* startUp, const char* catalog)
    : lateType_(lateType ? lateType : ""),
      startUp_(startUp ? startUp : ""),
      catalog_(catalog ? catalog : "") {}

NUVSpecObjectImpl::~NUVSpecObjectImpl() {
  // Extensions go first, while the feature is still whole.
  DropExtensions();
}

// Accepts any interface or extension of a feature, since GetImpl leads to the implementation.
// Gives null for a null pointer and for objects that are not features. No reference is added.
NUVSpecObjectImpl* NUVSpecObjectImpl::From(NUVBaseUnknown* object) {
  return object ? dynamic_cast<NUVSpecObjectImpl*>(object->GetImpl()) : nullptr;
}

void* NUVSpecObjectImpl::CastTo(const IID& iid) {
  // These two are always extensions: the one registered for the late type, found by the
  // dictionary once this returns null, or the host's default.
  if (iid == IID_NUVISpecObject) {
    if (NUVFindDictionaryRow(IsA(), iid)) return nullptr;
    NUVMetaClass* meta = NUVSpecObjectExt::MetaObject();
    // One default extension per feature: the first query creates and attaches it, later ones find
    // it again and return the same pointer.
    auto* ext = dynamic_cast<NUVSpecObjectExt*>(FindExtension(meta));
    if (!ext) {
      ext = new NUVSpecObjectExt();
      AttachExtension(ext, meta);
    }
    return static_cast<NUVISpecObject*>(ext);
  }
  if (iid == IID_LifeCycleObject) {
    if (NUVFindDictionaryRow(IsA(), iid)) return nullptr;
    NUVMetaClass* meta = NUVSpecLifeCycleObjectExt::MetaObject();
    auto* ext = dynamic_cast<NUVSpecLifeCycleObjectExt*>(FindExtension(meta));
    if (!ext) {
      ext = new NUVSpecLifeCycleObjectExt();
      AttachExtension(ext, meta);
    }
    return static_cast<LifeCycleObject*>(ext);
  }
  return NUVBaseUnknown::CastTo(iid);
}

NUVSpecAttribute* NUVSpecObjectImpl::Find(const NUVSpecAttrKey* key) {
  if (!key) return nullptr;
  // Interned keys match by address in this first pass. The second pass serves keys of equal
  // content from another start-up; as AddAttribute keeps names unique within a feature, at most
  // one attribute can match.
  for (auto& a : attrs_)
    if (a.key == key) return &a;
  for (auto& a : attrs_)
    if (SameKey(a.key, key)) return &a;
  return nullptr;
}

NUVSpecAttribute* NUVSpecObjectImpl::AddAttribute(const NUVSpecAttrKey* key) {
  // The name alone must be unique: once a double x exists, a string x is refused as well. A null
  // result means nothing was added.
  if (!key || GetAttrKey(key->GetName())) return nullptr;
  attrs_.push_back({});
  attrs_.back().key = key;
  return &attrs_.back();
}

const NUVSpecAttrKey* NUVSpecObjectImpl::GetAttrKey(const char* name) {
  if (!name) return nullptr;
  for (auto& a : attrs_)
    if (std::strcmp(a.key->GetName(), name) == 0) return a.key;
  return nullptr;
}

int NUVSpecObjectImpl::HasAttribute(const char* name) {
  return GetAttrKey(name) ? 1 : 0;
}

int NUVSpecObjectImpl::IsValuated(const NUVSpecAttrKey* key) {
  NUVSpecAttribute* a = Find(key);
  if (!a) return 0;
  // A list counts as set by its entries and a scalar by its flag, so a list declared with an empty
  // default reads as not set.
  return (a->IsList() ? a->Size() > 0 : a->valuated) ? 1 : 0;
}

int NUVSpecObjectImpl::GetListSize(const NUVSpecAttrKey* key) {
  NUVSpecAttribute* a = Find(key);
  if (!a) return 0;
  // A scalar answers 1 or 0, an unknown key 0, so the caller cannot tell an unknown key from an
  // empty list.
  return a->IsList() ? a->Size() : (a->valuated ? 1 : 0);
}

HRESULT NUVSpecObjectImpl::Unset(const NUVSpecAttrKey* key) {
  NUVSpecAttribute* a = Find(key);
  if (!a) return E_FAIL;
  // Leaves the attribute empty; the default from the catalog is not brought back.
  a->Clear();
  return S_OK;
}

HRESULT NUVSpecObjectImpl::RemoveAt(const NUVSpecAttrKey* key, int index) {
  NUVSpecAttribute* a = Find(key);
  if (!a || !a->IsList() || index < 1 || index > a->Size()) return E_FAIL;
  // Indexes count from 1. Removing index 2 from 10, 20, 30 erases 20 and moves 30 to index 2, so
  // several entries are best removed from the back.
  size_t i = size_t(index - 1);
  switch (a->Type()) {
    case NUVSpecAttrType::Integer:
      a->ints.erase(a->ints.begin() + i);
      break;
    case NUVSpecAttrType::Double:
      a->doubles.erase(a->doubles.begin() + i);
      break;
    case NUVSpecAttrType::String:
      a->strings.erase(a->strings.begin() + i);
      break;
    case NUVSpecAttrType::Link:
      a->links.erase(a->links.begin() + i);
      break;
  }
  return S_OK;
}

namespace {

// Shared rules of the value accessors: scalars at index 0 only, list entries 1..size.
template <class T>
HRESULT GetValue(NUVSpecAttribute* a, T& value, int index) {
  // Reset before any check, so a failed read leaves zero or an empty text and not the caller's old
  // value.
  value = T();
  if (!a || a->Type() != TypeOf<T>()) return E_FAIL;
  std::vector<T>& v = Values<T>(*a);
  if (!a->IsList()) {
    if (index != 0 || !a->valuated || v.empty()) return E_FAIL;
    value = v[0];
    return S_OK;
  }
  if (index < 1 || index > int(v.size())) return E_FAIL;
  value = v[size_t(index - 1)];
  return S_OK;
}

template <class T>
HRESULT SetValue(NUVSpecAttribute* a, const T& value, int index) {
  if (!a || a->Type() != TypeOf<T>()) return E_FAIL;
  std::vector<T>& v = Values<T>(*a);
  if (!a->IsList()) {
    if (index != 0) return E_FAIL;
    // Leaves exactly one value, whether the scalar was set before or not.
    v.assign(1, value);
    a->valuated = true;
    return S_OK;
  }
  // Replaces existing entries only: a list of three refuses index 4, and growth goes through
  // AppendValue.
  if (index < 1 || index > int(v.size())) return E_FAIL;
  v[size_t(index - 1)] = value;
  return S_OK;
}

template <class T>
HRESULT AppendValue(NUVSpecAttribute* a, const T& value) {
  // A scalar refuses to be appended to, even when unset. The valuated flag is not touched, because
  // lists go by their size.
  if (!a || a->Type() != TypeOf<T>() || !a->IsList()) return E_FAIL;
  Values<T>(*a).push_back(value);
  return S_OK;
}

template <class T, class L>
HRESULT GetValues(NUVSpecAttribute* a, L& out) {
  // Emptied before the checks, so a failed call does not leave old entries in out.
  out.RemoveAll();
  if (!a || a->Type() != TypeOf<T>() || !a->IsList()) return E_FAIL;
  for (const T& x : Values<T>(*a)) out.Append(x);
  return S_OK;
}

template <class T, class L>
HRESULT SetValues(NUVSpecAttribute* a, const L& in) {
  if (!a || a->Type() != TypeOf<T>() || !a->IsList()) return E_FAIL;
  // Replaces the whole list; an empty input is accepted and makes the attribute read as not set.
  Values<T>(*a).assign(in.begin(), in.end());
  return S_OK;
}

}  // namespace

HRESULT NUVSpecObjectImpl::GetInteger(const NUVSpecAttrKey* key, int& value, int index) {
  // Find returns null for a null or unknown key, and the helper turns that into E_FAIL. The other
  // number and text accessors below rely on the same check.
  return GetValue(Find(key), value, index);
}
HRESULT NUVSpecObjectImpl::SetInteger(const NUVSpecAttrKey* key, int value, int index) {
  return SetValue(Find(key), value, index);
}
HRESULT NUVSpecObjectImpl::AppendInteger(const NUVSpecAttrKey* key, int value) {
  return AppendValue(Find(key), value);
}
HRESULT NUVSpecObjectImpl::GetIntegerList(const NUVSpecAttrKey* key, NUVRawCollint& values) {
  return GetValues<int>(Find(key), values);
}
HRESULT NUVSpecObjectImpl::SetIntegerList(const NUVSpecAttrKey* key, const NUVRawCollint& values) {
  return SetValues<int>(Find(key), values);
}

HRESULT NUVSpecObjectImpl::GetDouble(const NUVSpecAttrKey* key, double& value, int index) {
  return GetValue(Find(key), value, index);
}
HRESULT NUVSpecObjectImpl::SetDouble(const NUVSpecAttrKey* key, double value, int index) {
  return SetValue(Find(key), value, index);
}
HRESULT NUVSpecObjectImpl::AppendDouble(const NUVSpecAttrKey* key, double value) {
  return AppendValue(Find(key), value);
}
HRESULT NUVSpecObjectImpl::GetDoubleList(const NUVSpecAttrKey* key, NUVRawColldouble& values) {
  return GetValues<double>(Find(key), values);
}
HRESULT NUVSpecObjectImpl::SetDoubleList(const NUVSpecAttrKey* key,
                                         const NUVRawColldouble& values) {
  return SetValues<double>(Find(key), values);
}

HRESULT NUVSpecObjectImpl::GetString(const NUVSpecAttrKey* key, NUVUnicodeString& value,
                                     int index) {
  return GetValue(Find(key), value, index);
}
HRESULT NUVSpecObjectImpl::SetString(const NUVSpecAttrKey* key, const NUVUnicodeString& value,
                                     int index) {
  return SetValue(Find(key), value, index);
}
HRESULT NUVSpecObjectImpl::AppendString(const NUVSpecAttrKey* key, const NUVUnicodeString& value) {
  return AppendValue(Find(key), value);
}
HRESULT NUVSpecObjectImpl::GetStringList(const NUVSpecAttrKey* key,
                                         NUVListValNUVUnicodeString& values) {
  return GetValues<NUVUnicodeString>(Find(key), values);
}
HRESULT NUVSpecObjectImpl::SetStringList(const NUVSpecAttrKey* key,
                                         const NUVListValNUVUnicodeString& values) {
  return SetValues<NUVUnicodeString>(Find(key), values);
}

HRESULT NUVSpecObjectImpl::GetLink(const NUVSpecAttrKey* key, NUVBaseUnknown_var& value,
                                   int index) {
  // Cleared first, as in GetValue; the index rules are the same too: 0 for a scalar, 1 to size for
  // a list.
  value = nullptr;
  NUVSpecAttribute* a = Find(key);
  if (!a || a->Type() != NUVSpecAttrType::Link) return E_FAIL;
  if (!a->IsList()) {
    if (index != 0 || !a->valuated || a->links.empty()) return E_FAIL;
    value = a->links[0];
    return S_OK;
  }
  if (index < 1 || index > int(a->links.size())) return E_FAIL;
  value = a->links[size_t(index - 1)];
  return S_OK;
}

HRESULT NUVSpecObjectImpl::SetLink(const NUVSpecAttrKey* key, NUVBaseUnknown* value, int index) {
  NUVSpecAttribute* a = Find(key);
  if (!a || a->Type() != NUVSpecAttrType::Link) return E_FAIL;
  if (!a->IsList()) {
    if (index != 0) return E_FAIL;
    // Null unsets a scalar link. For a list entry it is refused below, since LinkTarget gives null
    // for it; RemoveAt is the way to drop an entry.
    if (!value) {
      a->Clear();
      return S_OK;
    }
    NUVBaseUnknown* target = LinkTarget(value);
    // E_INVALIDARG marks a target that cannot be linked, E_FAIL a wrong key or index. The old link
    // is kept in both cases.
    if (!target) return E_INVALIDARG;
    a->links.assign(1, NUVBaseUnknown_var(target));
    a->valuated = true;
    return S_OK;
  }
  if (index < 1 || index > int(a->links.size())) return E_FAIL;
  NUVBaseUnknown* target = LinkTarget(value);
  if (!target) return E_INVALIDARG;
  a->links[size_t(index - 1)] = target;
  return S_OK;
}

HRESULT NUVSpecObjectImpl::AppendLink(const NUVSpecAttrKey* key, NUVBaseUnknown* value) {
  NUVSpecAttribute* a = Find(key);
  if (!a || a->Type() != NUVSpecAttrType::Link || !a->IsList()) return E_FAIL;
  // Nothing prevents duplicates: appending the same target twice gives two entries.
  NUVBaseUnknown* target = LinkTarget(value);
  if (!target) return E_INVALIDARG;
  a->links.emplace_back(target);
  return S_OK;
}

HRESULT NUVSpecObjectImpl::GetLinkList(const NUVSpecAttrKey* key,
                                       NUVListValNUVBaseUnknown_var& values) {
  values.RemoveAll();
  NUVSpecAttribute* a = Find(key);
  if (!a || a->Type() != NUVSpecAttrType::Link || !a->IsList()) return E_FAIL;
  for (const auto& l : a->links) values.Append(l);
  return S_OK;
}

HRESULT NUVSpecObjectImpl::SetLinkList(const NUVSpecAttrKey* key,
                                       const NUVListValNUVBaseUnknown_var& values) {
  NUVSpecAttribute* a = Find(key);
  if (!a || a->Type() != NUVSpecAttrType::Link || !a->IsList()) return E_FAIL;
  // Collected aside and swapped in at the end, so one bad target in the middle leaves the old list
  // as it was.
  std::vector<NUVBaseUnknown_var> links;
  for (const auto& v : values) {
    NUVBaseUnknown* target = LinkTarget(v.get());
    if (!target) return E_INVALIDARG;
    links.emplace_back(target);
  }
  a->links.swap(links);
  return S_OK;
}

// Returns the number of links removed. targets must hold implementation pointers, because that is
// what the links store and what is compared.
int NUVSpecObjectImpl::DropLinksTo(const std::unordered_set<const NUVBaseUnknown*>& targets) {
  int dropped = 0;
  for (auto& a : attrs_) {
    if (a.Type() != NUVSpecAttrType::Link) continue;
    auto before = a.links.size();
    // With A as the target, the list A, B, A, C becomes B, C and counts 2. Later entries move
    // down, so indexes kept by a caller no longer fit.
    a.links.erase(
        std::remove_if(a.links.begin(), a.links.end(),
                       [&](const NUVBaseUnknown_var& l) { return targets.count(l.get()); }),
        a.links.end());
    dropped += int(before - a.links.size());
    // A scalar that lost its link must read as unset; otherwise IsValuated would report a value
    // that GetLink cannot deliver.
    if (!a.IsList() && a.links.empty()) a.valuated = false;
  }
  return dropped;
}

// Links hold references, so two features that link to each other would keep each other alive;
// Discard calls this to break such cycles.
void NUVSpecObjectImpl::ClearLinks() {
  for (auto& a : attrs_)
    if (a.Type() == NUVSpecAttrType::Link) a.Clear();
}

const char* NUVSpecObjectImpl::GetUpdateStampEvent() {
  return NUVSpecNewEvents::UpdateStampEvent();
}
const char* NUVSpecObjectImpl::GetRenameEvent() {
  return NUVSpecNewEvents::RenameEvent();
}
const char* NUVSpecObjectImpl::GetDeleteEvent() {
  return NUVSpecNewEvents::DeleteEvent();
}

void NUVSpecObjectImpl::Rename(const NUVUnicodeString& name) {
  // Setting the same name again sends no event.
  if (name == name_) return;
  name_ = name;
  // Sent after the name is stored, so a listener that asks for the name gets the new one.
  GetCallbackManager()->DispatchCallbacks(NUVSpecNewEvents::RenameEvent(), nullptr, this);
}

// Gives the automatic name from the catalog, or the late type when no catalog is named, it cannot
// be loaded or it lacks the start-up. Containers are built without a catalog and so take their
// type.
NUVUnicodeString NUVSpecObjectImpl::AutoNameBase() const {
  if (const NUVSpecCatalog* cat =
          catalog_.empty() ? nullptr : NUVSpecCatalog::Find(catalog_.c_str()))
    if (const NUVSpecStartUpDecl* s = cat->FindStartUp(startUp_.c_str())) return s->autoName;
  return NUVUnicodeString(lateType_);
}

// ---- Container
// -----------------------------------------------------------------------------------

NUVSpecContainerImpl::NUVSpecContainerImpl(const char* lateType, const NUVUnicodeString& name)
    : NUVSpecObjectImpl(lateType, "", "") {
  // Assigned directly and not through Rename, so construction sends no event.
  name_ = name;
}

// Counterpart of ListMembersHere: drops the reference held for each entry and then the list
// itself. The entries must not be used afterwards unless the caller holds references of its own.
void NUVReleaseMemberList(NUVListPtr<NUVBaseUnknown>* list) {
  if (!list) return;
  for (NUVBaseUnknown* p : *list)
    if (p) p->Release();
  delete list;
}

// Lists the direct members that answer iid, in the order of adoption and without the contents of
// nested containers. The caller owns the list and one reference per entry, and gives both back
// with NUVReleaseMemberList.
NUVListPtr<NUVBaseUnknown>* NUVSpecContainerImpl::ListMembersHere(const IID& iid) {
  auto* out = new NUVListPtr<NUVBaseUnknown>();
  for (const auto& m : members_) {
    void* p = nullptr;
    // p serves only as the test. The list gets the member pointer, so a caller that wants the
    // interface has to query for it.
    if (m->QueryInterface(iid, &p) != S_OK) continue;
    // The query's reference counts on the member itself: it goes to the caller with it.
    out->Append(m.get());
  }
  return out;
}

NUVListPtr<NUVBaseUnknown>* NUVSpecContainerImpl::ListMembersHere(const char* interfaceName) {
  if (!interfaceName || !*interfaceName) return ListMembersHere(IID_NUVBaseUnknown);
  NUVMetaClass* meta = NUVFindInterface(interfaceName);
  // An unknown name gives an empty list and not null, so ListMembers can walk the result without a
  // check.
  if (!meta) return new NUVListPtr<NUVBaseUnknown>();
  return ListMembersHere(meta->GetClassId());
}

void NUVSpecContainerImpl::ListMembers(NUVListValNUVBaseUnknown_var& out,
                                       const char* interfaceName) {
  out.RemoveAll();
  NUVListPtr<NUVBaseUnknown>* list = ListMembersHere(interfaceName);
  // Each entry of out takes its own reference here; the ones from the query are given back by the
  // release that follows.
  for (NUVBaseUnknown* p : *list) out.Append(NUVBaseUnknown_var(p));
  NUVReleaseMemberList(list);
}

// Sets the owner and document of member and keeps a reference to it. member should not be in a
// container yet, as nothing here takes it out of an earlier one. If member is itself a container,
// the document of its contents is not changed.
void NUVSpecContainerImpl::Adopt(NUVSpecObjectImpl* member) {
  if (!member) return;
  member->container_ = this;
  member->doc_ = doc_;
  // An id already set is kept. Without a document the id stays 0 and can still be given by a later
  // adoption.
  if (member->id_ == 0 && doc_) member->id_ = doc_->NewObjectId();
  members_.emplace_back(member);
}

// Walks depth first with a container ahead of its members: K holding A and B gives K, A, B. The
// pointers carry no references, so something else must keep the objects alive.
void NUVSpecContainerImpl::CollectSubtree(std::vector<NUVSpecObjectImpl*>& out) {
  out.push_back(this);
  for (const auto& m : members_) {
    if (NUVSpecContainerImpl* c = m->AsContainer())
      c->CollectSubtree(out);
    else
      out.push_back(m.get());
  }
}

void NUVSpecContainerImpl::Discard(NUVSpecObjectImpl* member) {
  auto it = std::find_if(members_.begin(), members_.end(),
                         [&](const NUVVar<NUVSpecObjectImpl>& m) { return m.get() == member; });
  // Only direct members are found; a feature inside a nested container has to be discarded through
  // that container.
  if (it == members_.end()) return;
  // Keeps member alive through the callbacks and after its entry in members_ is erased.
  NUVVar<NUVSpecObjectImpl> hold(member);
  std::vector<NUVSpecObjectImpl*> subtree;
  if (NUVSpecContainerImpl* c = member->AsContainer())
    c->CollectSubtree(subtree);
  else
    subtree.push_back(member);
  // The events go out while names, links, container and document are still in place, so listeners
  // can read them.
  for (NUVSpecObjectImpl* o : subtree)
    o->GetCallbackManager()->DispatchCallbacks(NUVSpecNewEvents::DeleteEvent(), nullptr, o);
  // A callback may have removed it already.
  it = std::find_if(members_.begin(), members_.end(),
                    [&](const NUVVar<NUVSpecObjectImpl>& m) { return m.get() == member; });
  // The new search also matters when member is still present: a sibling added or removed by a
  // callback can invalidate the earlier iterator.
  if (it == members_.end()) return;
  std::unordered_set<const NUVBaseUnknown*> targets;
  // The whole subtree goes in, so links to features inside a discarded container are dropped as
  // well.
  for (NUVSpecObjectImpl* o : subtree) targets.insert(static_cast<NUVBaseUnknown*>(o));
  // Links can cross documents, so each open one is searched and not just the document of member.
  for (NUVDocument* d : NUVSpecOpenDocuments()) {
    NUVSpecForEachObject(d, [&](NUVSpecObjectImpl* o) { o->DropLinksTo(targets); });
    d->roots_.erase(
        std::remove_if(d->roots_.begin(), d->roots_.end(),
                       [&](const NUVBaseUnknown_var& r) { return targets.count(r.get()); }),
        d->roots_.end());
  }
  // Takes over the nested members' references while the loop runs. If clear() dropped the last
  // one, a feature could be freed while subtree still holds its plain pointer for a later step.
  std::vector<NUVVar<NUVSpecObjectImpl>> released;
  for (NUVSpecObjectImpl* o : subtree) {
    o->ClearLinks();
    // An object kept alive from outside now has no document and no container, so LinkTarget
    // refuses it and a second remove does nothing.
    o->doc_ = nullptr;
    o->container_ = nullptr;
    if (NUVSpecContainerImpl* c = o->AsContainer()) {
      for (auto& m : c->members_) released.push_back(std::move(m));
      c->members_.clear();
    }
  }
  members_.erase(it);
  // Nested members can be freed from here on, when the loop no longer needs them; hold keeps
  // member itself until the return.
  released.clear();
}
