/*
 * Implements the core of the object model: reference counting, interface queries, class
 * descriptions and the process-wide dictionary that joins them. Libraries enter interfaces,
 * adapter rows and commands into a registry whose maps share one mutex. QueryInterface first tries
 * a direct cast, then finds a row by class name, lets its creator supply an adapter and casts that
 * to the interface. NUVCreateTIEAdapter attaches an adapter to its owner as an extension, so both
 * share one reference count and one identity. NUVDictionaryForgetLibrary must run while the
 * library is still loaded, because it resolves the library from an address.
 */
#include "NUVBaseUnknown.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

const IID IID_NUVBaseUnknown = NUVGuidFromString("00000000-0000-0000-c000-000000000046");
const IID IID_IUnknown = IID_NUVBaseUnknown;
const CLSID CLSID_NUVMetaClass = NUVGuidFromString("6e5f0b31-2a4d-4c8e-9b07-0c1e5a7d3f10");

std::string GUID::ToString() const {
  // The text takes 32 digits and 4 dashes, 36 characters plus the terminator, so 40 bytes are
  // enough.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", Data1, Data2,
                Data3, Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6],
                Data4[7]);
  return buf;
}

namespace {

// Each registration sets one of the two creators and leaves the other null; NUVCreateCommandByName
// picks the one that is set.
struct CommandRow {
  NUVCommandCreationFn withArgument = nullptr;
  NUVCommandCreationFn0 withoutArgument = nullptr;
  const void* library = nullptr;
};

// Stores the library of the creator function beside the row, since it can differ from the library
// recorded in the implementation's description. NUVDictionaryForgetLibrary tests both.
struct RowEntry {
  NUVDictionaryRow row;
  const void* library = nullptr;
};

// Process-wide registries. Registration happens while libraries load; lookups on the UI thread.
struct Registry {
  std::recursive_mutex mutex;
  std::map<std::string, NUVMetaClass*> classes;    // implementation and host classes by name
  std::map<std::string, NUVMetaClass*> lateTypes;  // late type meta classes by type name
  std::unordered_map<IID, NUVMetaClass*> interfaces;
  std::map<std::string, NUVMetaClass*> interfacesByName;
  std::unordered_map<IID, std::vector<RowEntry>> rows;  // by interface, in registration order
  std::map<std::string, CommandRow> commands;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: libraries may unload after exit starts
  return *r;
}

}  // namespace

// The load address serves as the identity of a library: two addresses belong to the same one when
// their bases are equal. Null when the address is null or dladdr finds no library for it.
const void* NUVLibraryBaseOf(const void* address) {
  Dl_info info{};
  if (address && dladdr(address, &info) != 0) return info.dli_fbase;
  return nullptr;
}

// ---- NUVBaseUnknown ---------------------------------------------------------------------------

NUVBaseUnknown::NUVBaseUnknown() = default;

NUVBaseUnknown::~NUVBaseUnknown() {
  DropExtensions();
}

void NUVBaseUnknown::DropExtensions() {
  if (!extensions_) return;
  // Extensions may query their owner while they die; detach the table first.
  auto table = std::move(extensions_);
  // Deletes in reverse order of attachment, so an extension can still rely on those attached
  // before it.
  for (auto it = table->rbegin(); it != table->rend(); ++it) {
    // Without this, a call such as IsA or Release from the extension's destructor would be
    // forwarded to the owner that is being destroyed.
    it->object->owner_ = nullptr;
    delete it->object;
  }
}

NUVMetaClass* NUVBaseUnknown::MetaObject() {
  // Built and registered once, on the first call; later calls return the same description, which
  // is never deleted here.
  static NUVMetaClass* meta = [] {
    auto* m = new NUVMetaClass(
        IID_NUVBaseUnknown, "NUVBaseUnknown", nullptr, nullptr, TypeOfClassInterface,
        [](NUVBaseUnknown* p) -> void* { return p; },
        [](void* p) { return static_cast<NUVBaseUnknown*>(p)->Release(); });
    NUVFillDictionary(IID_NUVBaseUnknown, CLSID_NUVMetaClass, m, nullptr);
    return m;
  }();
  return meta;
}
// Forces the registration during static initialization, so lookups by IID work even if nobody has
// called MetaObject.
static const bool nuv_base_registered = (NUVBaseUnknown::MetaObject(), true);

NUVMetaClass* NUVBaseUnknown::GetMetaObject() const {
  return MetaObject();
}

// An extension answers with its owner's class name, so dictionary lookups that start from an
// adapter use the class of the real object.
const char* NUVBaseUnknown::IsA() const {
  if (owner_) return owner_->IsA();
  return GetMetaObject()->GetClassName();
}

int NUVBaseUnknown::IsAKindOf(const char* name) const {
  if (!name) return 0;
  if (owner_) return owner_->IsAKindOf(name);
  // The name from IsA is compared first, then the names, late types and extended types along the
  // base classes.
  if (std::strcmp(IsA(), name) == 0) return 1;
  return GetMetaObject()->IsAKindOfName(name) ? 1 : 0;
}

NUVBaseUnknown* NUVBaseUnknown::GetImpl(int) {
  return owner_ ? owner_ : this;
}
const NUVBaseUnknown* NUVBaseUnknown::GetImpl(int) const {
  return owner_ ? owner_ : this;
}

// An extension has no count of its own in use: references taken through it keep the owner alive,
// and the owner deletes it.
uint32_t NUVBaseUnknown::AddRef() {
  if (owner_) return owner_->AddRef();
  return ++refs_;
}

uint32_t NUVBaseUnknown::Release() {
  if (owner_) return owner_->Release();
  // The count is copied because the member no longer exists after the delete.
  uint32_t n = --refs_;
  if (n == 0) delete this;
  return n;
}

// Looks up the description by IID and lets its caster convert this object. Takes no reference;
// null when the interface is unknown, has no caster or the caster rejects the object.
void* NUVBaseUnknown::CastTo(const IID& iid) {
  NUVMetaClass* meta = NUVFindInterface(iid);
  if (!meta || !meta->GetCaster()) return nullptr;
  return meta->GetCaster()(this);
}

// On success the caller holds one reference and must release it; on failure *out is null unless
// out itself was null. An extension passes the query to its owner, so each interface of an object
// gives the same answers.
HRESULT NUVBaseUnknown::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (owner_) return owner_->QueryInterface(iid, out);
  if (void* p = CastTo(iid)) {
    AddRef();
    *out = p;
    return S_OK;
  }
  // The name from IsA is tried first, then the class names from the most derived class upward, so
  // a row for a derived class wins over one for its base.
  auto findRow = [this](const IID& id) {
    const NUVDictionaryRow* row = NUVFindDictionaryRow(IsA(), id);
    // Host objects also answer rows entered for a class they derive from.
    for (NUVMetaClass* m = GetMetaObject(); m && !row; m = m->GetBaseMetaObject())
      row = NUVFindDictionaryRow(m->GetClassName(), id);
    return row;
  };
  const NUVDictionaryRow* row = findRow(iid);
  NUVInterfaceCaster caster = row && row->interfaceMeta ? row->interfaceMeta->GetCaster() : nullptr;
  if (!row) {
    // A companion interface is answered by the object of its carrier's row.
    const IID* carrier = NUVFindCompanionCarrier(iid);
    // The companion must itself be a registered interface: the carrier's row supplies the adapter,
    // but the companion's own caster converts it. Using the carrier's caster would return a
    // pointer to the wrong interface.
    NUVMetaClass* meta = carrier ? NUVFindInterface(iid) : nullptr;
    row = meta ? findRow(*carrier) : nullptr;
    caster = meta ? meta->GetCaster() : nullptr;
  }
  if (!row || !row->creator || !caster) return E_NOINTERFACE;
  IUnknown* adapter = row->creator(this, nullptr);
  if (!adapter) return E_NOINTERFACE;
  void* p = caster(adapter);
  if (!p) return E_NOINTERFACE;
  // The reference is counted on this object, not on the adapter. An attached adapter forwards
  // Release to its owner, so the caller's later Release balances this call.
  AddRef();
  *out = p;
  return S_OK;
}

// Matches by address of the description, not by name. The result is borrowed: no reference is
// added and the owner keeps it.
NUVBaseUnknown* NUVBaseUnknown::FindExtension(const NUVMetaClass* implementation) const {
  if (owner_) return owner_->FindExtension(implementation);
  if (!extensions_) return nullptr;
  for (const auto& e : *extensions_)
    if (e.meta == implementation) return e.object;
  return nullptr;
}

// Takes ownership of the extension. The same object must not be attached twice, since each table
// entry is deleted once; NUVCreateTIEAdapter checks FindExtension first.
void NUVBaseUnknown::AttachExtension(NUVBaseUnknown* extension,
                                     const NUVMetaClass* implementation) {
  if (owner_) return owner_->AttachExtension(extension, implementation);
  if (!extension) return;
  if (!extensions_) extensions_ = std::make_unique<std::vector<ExtensionEntry>>();
  // The extension's own reference is dropped: from now on it lives exactly as long as this object.
  extension->owner_ = this;
  extensions_->push_back({implementation, extension});
}

// Compares the owners, so an object and its adapters, or two adapters of one object, count as the
// same. Null equals only null.
bool NUVIsSameObject(NUVBaseUnknown* a, NUVBaseUnknown* b) {
  if (!a || !b) return a == b;
  return a->GetImpl() == b->GetImpl();
}

// ---- NUVMetaClass -----------------------------------------------------------------------------

NUVMetaClass::NUVMetaClass(const IID& iid, const char* name, NUVMetaClass* base,
                           NUVMetaClass* secondBase, int kind, NUVInterfaceCaster caster,
                           NUVInterfaceReleaser releaser)
    : iid_(iid),
      name_(name ? name : ""),
      kind_(kind),
      base_(base),
      secondBase_(secondBase),
      caster_(caster),
      releaser_(releaser) {}

// The pointer must be one obtained for this very interface, because a releaser such as the one for
// NUVBaseUnknown casts it back without a check. False means nothing was released.
bool NUVMetaClass::ReleaseInterface(void* interfacePointer) const {
  if (!interfacePointer || !releaser_) return false;
  releaser_(interfacePointer);
  return true;
}

NUVMetaClass::NUVMetaClass(const char* name, int kind, NUVMetaClass* base, const char* lateType,
                           const char* fwName, size_t size)
    : name_(name ? name : ""),
      kind_(kind),
      base_(base),
      lateType_(lateType ? lateType : ""),
      fw_(fwName ? fwName : ""),
      size_(size) {}

void NUVMetaClass::SetExtensionOf(NUVMetaClass* lateTypeMeta) {
  if (!lateTypeMeta) return;
  // Records the type by name and only once, so repeated calls have no further effect.
  std::string t = lateTypeMeta->GetLateType();
  if (std::find(extends_.begin(), extends_.end(), t) == extends_.end()) extends_.push_back(t);
}

// Follows the first base in the loop and the second base by recursion, testing class name, late
// type and extended types at each step. The base links must not form a cycle, or a failed search
// would not end.
bool NUVMetaClass::IsAKindOfName(const char* name) const {
  for (const NUVMetaClass* m = this; m; m = m->base_) {
    if (m->name_ == name || (!m->lateType_.empty() && m->lateType_ == name)) return true;
    for (const auto& t : m->extends_)
      if (t == name) return true;
    if (m->secondBase_ && m->secondBase_->IsAKindOfName(name)) return true;
  }
  return false;
}

// ---- Dictionary -------------------------------------------------------------------------------

NUVMetaClass* fct_RetrieveMetaObject(const char* className, int kind, NUVMetaClass* base,
                                     const char* lateType, const char* fwName, size_t size) {
  if (!className) return nullptr;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.classes.find(className);
  // The first registration of a name wins: later calls get the existing description and their
  // other arguments are ignored.
  if (it != r.classes.end()) return it->second;
  auto* m = new NUVMetaClass(className, kind, base, lateType, fwName, size);
  // The return address lies in the calling code, so the description is credited to the library
  // that asked for it.
  m->SetLibraryBase(NUVLibraryBaseOf(__builtin_return_address(0)));
  r.classes.emplace(className, m);
  return m;
}

NUVMetaClass* fct_FindMetaObject(const char* lateType) {
  if (!lateType) return nullptr;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.lateTypes.find(lateType);
  if (it != r.lateTypes.end()) return it->second;
  // Created on first mention, so a type can be extended before anything else describes it. Later
  // calls return the same pointer.
  auto* m = new NUVMetaClass(lateType, TypeOfClassLateType, nullptr, lateType, "", 0);
  r.lateTypes.emplace(lateType, m);
  return m;
}

void NUVFillDictionary(NUVMetaClass* implementation, NUVMetaClass* interfaceMeta,
                       NUVAdapterCreator creator, void*, int) {
  if (!implementation || !interfaceMeta || !creator) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Rows are grouped by interface, so a query only scans the classes that have an adapter for it.
  auto& v = r.rows[interfaceMeta->GetClassId()];
  for (const auto& e : v)
    if (e.row.implementation == implementation) return;  // one row per (class, interface)
  v.push_back({{implementation, interfaceMeta, creator},
               NUVLibraryBaseOf(reinterpret_cast<const void*>(creator))});
}

void NUVFillDictionary(const char* className, NUVCommandCreationFn creator) {
  if (!className || !creator) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The last registration of a name wins and replaces the whole row, including a creator of the
  // other form.
  r.commands[className] = {creator, nullptr,
                           NUVLibraryBaseOf(reinterpret_cast<const void*>(creator))};
}

void NUVFillDictionary(const char* className, NUVCommandCreationFn0 creator) {
  if (!className || !creator) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.commands[className] = {nullptr, creator,
                           NUVLibraryBaseOf(reinterpret_cast<const void*>(creator))};
}

void NUVFillDictionary(const IID& iid, const CLSID&, NUVMetaClass* interfaceMeta, void*) {
  if (!interfaceMeta) return;
  // Keeps a base that is already set; otherwise the immediate caller's library is taken as the
  // owner.
  if (!interfaceMeta->LibraryBase())
    interfaceMeta->SetLibraryBase(NUVLibraryBaseOf(__builtin_return_address(0)));
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.interfaces[iid] = interfaceMeta;
  r.interfacesByName[interfaceMeta->GetClassName()] = interfaceMeta;
}

void AddDictionary(const IID& iid, const CLSID& clsid, const char*, const char*,
                   NUVMetaClass* interfaceMeta, int, int, int) {
  // Must happen before the forwarding call: there the return address would point into this
  // function, and the interface would be credited to this library instead of the caller's.
  if (interfaceMeta && !interfaceMeta->LibraryBase())
    interfaceMeta->SetLibraryBase(NUVLibraryBaseOf(__builtin_return_address(0)));
  NUVFillDictionary(iid, clsid, interfaceMeta, nullptr);
}

NUVMetaClass* NUVFindInterface(const IID& iid) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.interfaces.find(iid);
  return it == r.interfaces.end() ? nullptr : it->second;
}

NUVMetaClass* NUVFindInterface(const char* name) {
  if (!name) return nullptr;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.interfacesByName.find(name);
  return it == r.interfacesByName.end() ? nullptr : it->second;
}

// Returns a pointer into the registry's own vector, so it holds only until rows for that interface
// are added or removed.
const NUVDictionaryRow* NUVFindDictionaryRow(const char* lateType, const IID& iid) {
  if (!lateType) return nullptr;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.rows.find(iid);
  if (it == r.rows.end()) return nullptr;
  // Rows whose own late type matches come first; only then are the extended types searched, so an
  // exact match wins regardless of registration order.
  for (const auto& e : it->second)
    if (std::strcmp(e.row.implementation->GetLateType(), lateType) == 0) return &e.row;
  for (const auto& e : it->second)
    for (const auto& t : e.row.implementation->GetExtendedLateTypes())
      if (t == lateType) return &e.row;
  return nullptr;
}

std::vector<NUVDictionaryRow> NUVListDictionaryRows() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<NUVDictionaryRow> out;
  for (const auto& [iid, v] : r.rows)
    for (const auto& e : v) out.push_back(e.row);
  // The rows come from an unordered map, so they are sorted by class name and then interface name
  // to give a stable listing.
  std::sort(out.begin(), out.end(), [](const NUVDictionaryRow& a, const NUVDictionaryRow& b) {
    int c = std::strcmp(a.implementation->GetClassName(), b.implementation->GetClassName());
    if (c != 0) return c < 0;
    return std::strcmp(a.interfaceMeta->GetClassName(), b.interfaceMeta->GetClassName()) < 0;
  });
  return out;
}

std::vector<std::string> NUVListCommandNames() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& [name, row] : r.commands) out.push_back(name);
  return out;
}

NUVBaseUnknown* NUVCreateCommandByName(const char* className, void* argument) {
  if (!className) return nullptr;
  // The row is copied so the lock is released before the creator runs; a slow creator then does
  // not block other threads' lookups.
  CommandRow row;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.commands.find(className);
    if (it == r.commands.end()) return nullptr;
    row = it->second;
  }
  if (row.withArgument) return row.withArgument(argument);
  return row.withoutArgument ? row.withoutArgument() : nullptr;
}

IUnknown* NUVCreateTIEAdapter(NUVBaseUnknown* object, NUVMetaClass* implementation, const IID&,
                              NUVImplCreationFn fn) {
  if (!object || !implementation || !fn) return nullptr;
  // Attaching to the real owner keeps the structure flat: an adapter requested through another
  // adapter still ends up on the main object.
  NUVBaseUnknown* owner = object->GetImpl();
  // At most one adapter is made per implementation and object, so repeated queries find the same
  // instance and its state. The returned pointer is borrowed from the owner.
  if (NUVBaseUnknown* existing = owner->FindExtension(implementation)) return existing;
  NUVBaseUnknown* created = fn();
  if (!created) return nullptr;
  owner->AttachExtension(created, implementation);
  return created;
}

IUnknown* ToCreateBOA(NUVBaseUnknown* object, NUVMetaClass* implementation, const IID& iid,
                      NUVImplCreationFn fn) {
  return NUVCreateTIEAdapter(object, implementation, iid, fn);
}

void NUVDictionaryForgetLibrary(const void* addressInLibrary) {
  const void* base = NUVLibraryBaseOf(addressInLibrary);
  if (!base) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Rows go first, because the test reads the implementation's description and the loop over
  // classes below deletes such descriptions.
  for (auto& [iid, v] : r.rows)
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const RowEntry& e) {
                             return e.library == base ||
                                    e.row.implementation->LibraryBase() == base;
                           }),
            v.end());
  for (auto it = r.commands.begin(); it != r.commands.end();)
    it = it->second.library == base ? r.commands.erase(it) : std::next(it);
  for (auto it = r.interfaces.begin(); it != r.interfaces.end();) {
    if (it->second->LibraryBase() == base) {
      // The name entry is erased before the delete, since the key is read from the description
      // itself.
      r.interfacesByName.erase(it->second->GetClassName());
      delete it->second;
      it = r.interfaces.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = r.classes.begin(); it != r.classes.end();) {
    if (it->second->LibraryBase() == base) {
      delete it->second;
      it = r.classes.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {
// Being created on first use, the table is ready for declarations made while other static objects
// are initialized.
std::vector<std::pair<IID, IID>>& Companions() {
  static std::vector<std::pair<IID, IID>> companions;
  return companions;
}
}  // namespace

// A companion has one carrier: a second declaration replaces the first.
void NUVDeclareCompanionInterface(const IID& companion, const IID& carrier) {
  for (auto& c : Companions())
    if (c.first == companion) {
      c.second = carrier;
      return;
    }
  Companions().emplace_back(companion, carrier);
}

// The pointer refers to the table's storage, so a later declaration that adds an entry may
// invalidate it.
const IID* NUVFindCompanionCarrier(const IID& companion) {
  for (const auto& c : Companions())
    if (c.first == companion) return &c.second;
  return nullptr;
}
