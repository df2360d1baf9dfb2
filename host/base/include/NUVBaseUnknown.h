// The host object model: reference-counted objects that answer interfaces by identifier, and
// extensions that the interface dictionary attaches to objects of a late type.
//
// Identity: an extension object is part of the object it extends. Its QueryInterface, AddRef and
// Release go to that object, so holding any interface of an object keeps the whole object alive,
// and the object destroys its extensions when it dies. Querying an object for an interface that
// its own class does not implement looks up the dictionary row (late type, interface); the
// implementation object of the row is created once per (object, implementation class) and kept.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "NUVTypes.h"

class NUVMetaClass;
class NUVBaseUnknown;
using IUnknown = NUVBaseUnknown;

// Interface caster: turns an object into a pointer to one interface (null when not implemented).
using NUVInterfaceCaster = void* (*)(NUVBaseUnknown*);
// Interface releaser: releases a reference held through a pointer to one interface (as
// QueryInterface gives it). An interface pointer is not a NUVBaseUnknown pointer: with virtual
// bases the two differ, so an untyped pointer is released only through its interface's releaser.
using NUVInterfaceReleaser = uint32_t (*)(void*);
// Adapter creator of a dictionary row: (queried object, unused) -> the object answering the row.
using NUVAdapterCreator = IUnknown* (*)(NUVBaseUnknown* object, NUVBaseUnknown* unused);
// Creation function of an implementation class.
using NUVImplCreationFn = NUVBaseUnknown* (*)();
// Command creation functions registered by class name.
using NUVCommandCreationFn = NUVBaseUnknown* (*)(void* argument);
using NUVCommandCreationFn0 = NUVBaseUnknown* (*)();

extern const IID IID_NUVBaseUnknown;
extern const IID IID_IUnknown;
extern const CLSID CLSID_NUVMetaClass;

class NUVBaseUnknown {
 public:
  NUVBaseUnknown();
  NUVBaseUnknown(const NUVBaseUnknown&) = delete;
  NUVBaseUnknown& operator=(const NUVBaseUnknown&) = delete;

  // S_OK with an added reference in *out, or E_NOINTERFACE (and *out null); E_POINTER for null out.
  virtual HRESULT QueryInterface(const IID& iid, void** out);
  virtual uint32_t AddRef();
  virtual uint32_t Release();

  static const IID& ClassId() { return IID_NUVBaseUnknown; }
  static NUVMetaClass* MetaObject();
  // Meta class of the object's implementation class.
  virtual NUVMetaClass* GetMetaObject() const;

  // Late type of the object: for features their type ("SECTIONPLANE"), for other objects their
  // class name. An extension answers with the type of the object it extends.
  virtual const char* IsA() const;
  // True when IsA() is name, or the implementation's meta class chain names it (class or type).
  virtual int IsAKindOf(const char* name) const;
  // The object behind an extension (the extended object), or this object itself.
  NUVBaseUnknown* GetImpl(int = 0);
  const NUVBaseUnknown* GetImpl(int = 0) const;

  // Extension attached to this object for an implementation class, null when none yet.
  NUVBaseUnknown* FindExtension(const NUVMetaClass* implementation) const;
  // Attaches a new extension (this object takes ownership; the extension forwards its identity).
  void AttachExtension(NUVBaseUnknown* extension, const NUVMetaClass* implementation);
  // Destroys every extension now (used before the code behind them is unloaded).
  void DropExtensions();

  uint32_t RefCount() const { return refs_.load(); }

 protected:
  virtual ~NUVBaseUnknown();
  // Returns the interface pointer when this object's own class implements iid (default: through
  // the interface's caster). Overridable for objects that answer by delegation.
  virtual void* CastTo(const IID& iid);

 private:
  struct ExtensionEntry {
    const NUVMetaClass* meta;
    NUVBaseUnknown* object;
  };
  std::atomic<uint32_t> refs_{1};
  NUVBaseUnknown* owner_ = nullptr;
  std::unique_ptr<std::vector<ExtensionEntry>> extensions_;
};

// Kinds of classes in the dictionary.
enum ENUMTypeOfClass {
  Implementation = 1,         // the implementation of its own late type or component
  DataExtension = 2,          // extension that may carry members of its own
  CodeExtension = 3,          // forwarding extension without members
  TransientExtension = 4,     // direct extension without members
  ReaderExtension = 5,        // second-generation exchange reader
  TypeOfClassInterface = 8,   // an interface
  TypeOfClassLateType = 9,    // the meta class standing for a late type name
  TypeOfClassHostClass = 10,  // a host class used as a base
};

class NUVMetaClass : public NUVBaseUnknown {
 public:
  // Interface meta class.
  NUVMetaClass(const IID& iid, const char* name, NUVMetaClass* base, NUVMetaClass* secondBase,
               int kind, NUVInterfaceCaster caster = nullptr,
               NUVInterfaceReleaser releaser = nullptr);
  // Implementation or late type meta class.
  NUVMetaClass(const char* name, int kind, NUVMetaClass* base, const char* lateType,
               const char* fwName, size_t size);

  const char* GetClassName() const { return name_.c_str(); }
  const IID& GetClassId() const { return iid_; }
  int GetTypeOfClass() const { return kind_; }
  NUVMetaClass* GetBaseMetaObject() const { return base_; }
  const char* GetLateType() const { return lateType_.c_str(); }
  const char* GetFWname() const { return fw_.c_str(); }
  size_t GetSize() const { return size_; }
  NUVInterfaceCaster GetCaster() const { return caster_; }
  void SetCaster(NUVInterfaceCaster c) { caster_ = c; }
  NUVInterfaceReleaser GetReleaser() const { return releaser_; }
  void SetReleaser(NUVInterfaceReleaser r) { releaser_ = r; }
  // Releases what QueryInterface gave for this interface; false (nothing released) when the
  // interface has no releaser or the pointer is null.
  bool ReleaseInterface(void* interfacePointer) const;

  void SetFWname(const char* name) { fw_ = name ? name : ""; }
  // Declares that the class also extends the late type of lateTypeMeta.
  void SetExtensionOf(NUVMetaClass* lateTypeMeta);
  const std::vector<std::string>& GetExtendedLateTypes() const { return extends_; }
  // True when this class, a base, or an extended late type is called name.
  bool IsAKindOfName(const char* name) const;

  const void* LibraryBase() const { return library_; }
  void SetLibraryBase(const void* b) { library_ = b; }

 private:
  IID iid_{};
  std::string name_;
  int kind_ = 0;
  NUVMetaClass* base_ = nullptr;
  NUVMetaClass* secondBase_ = nullptr;
  std::string lateType_;
  std::string fw_;
  size_t size_ = 0;
  NUVInterfaceCaster caster_ = nullptr;
  NUVInterfaceReleaser releaser_ = nullptr;
  std::vector<std::string> extends_;
  const void* library_ = nullptr;
};

// ---- Interface dictionary -------------------------------------------------------------------

// Meta class of an implementation class, created on the first call (by class name).
NUVMetaClass* fct_RetrieveMetaObject(const char* className, int kind, NUVMetaClass* base,
                                     const char* lateType, const char* fwName, size_t size);
// Meta class standing for a late type (created on demand).
NUVMetaClass* fct_FindMetaObject(const char* lateType);

// Adapter row: objects of implementation's late type (or one it extends) answer interface.
void NUVFillDictionary(NUVMetaClass* implementation, NUVMetaClass* interfaceMeta,
                       NUVAdapterCreator creator, void* reserved, int flags);
// Command row by class name.
void NUVFillDictionary(const char* className, NUVCommandCreationFn creator);
void NUVFillDictionary(const char* className, NUVCommandCreationFn0 creator);
// Interface row: the interface's meta class reachable by identifier.
void NUVFillDictionary(const IID& iid, const CLSID& metaClassId, NUVMetaClass* interfaceMeta,
                       void* reserved);
void AddDictionary(const IID& iid, const CLSID& metaClassId, const char* interfaceName,
                   const char* accessorName, NUVMetaClass* interfaceMeta, int f1, int f2, int f3);

// Interface meta class by identifier, null when unknown.
NUVMetaClass* NUVFindInterface(const IID& iid);
NUVMetaClass* NUVFindInterface(const char* name);
// Dictionary row lookup for an object: its late type first, then classes that extend it.
struct NUVDictionaryRow {
  NUVMetaClass* implementation = nullptr;
  NUVMetaClass* interfaceMeta = nullptr;
  NUVAdapterCreator creator = nullptr;
};
const NUVDictionaryRow* NUVFindDictionaryRow(const char* lateType, const IID& iid);
std::vector<NUVDictionaryRow> NUVListDictionaryRows();
std::vector<std::string> NUVListCommandNames();

// Companion interfaces: an object without a row of its own for companion answers it through the
// object of its row for carrier, when that object implements companion too (the host base class
// of visual properties answers both of its interfaces so). Declared once, at load.
void NUVDeclareCompanionInterface(const IID& companion, const IID& carrier);
// The carrier of a companion interface, null when iid is none.
const IID* NUVFindCompanionCarrier(const IID& companion);

// Creates a command registered under className (argument passed to one-argument creators).
NUVBaseUnknown* NUVCreateCommandByName(const char* className, void* argument = nullptr);

// Adapter creation used by the CreateTIE / CreateBOA creators: reuses the implementation object
// already attached to the queried object, or makes one with fn and attaches it.
IUnknown* NUVCreateTIEAdapter(NUVBaseUnknown* object, NUVMetaClass* implementation, const IID& iid,
                              NUVImplCreationFn fn);
IUnknown* ToCreateBOA(NUVBaseUnknown* object, NUVMetaClass* implementation, const IID& iid,
                      NUVImplCreationFn fn);

// Forgets every row, meta class and command registered from the shared library that contains
// address. Called by the session before it unloads a library.
void NUVDictionaryForgetLibrary(const void* addressInLibrary);
// Base address of the shared object that contains address (null when unknown).
const void* NUVLibraryBaseOf(const void* address);

// ---- Smart pointers ---------------------------------------------------------------------------

// Counted reference to interface I. Built from a pointer of another type, it queries for I.
template <class I>
class NUVVar {
 public:
  NUVVar() = default;
  NUVVar(std::nullptr_t) {}
  NUVVar(I* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  template <class J, class = std::enable_if_t<!std::is_base_of_v<I, J> &&
                                              std::is_base_of_v<NUVBaseUnknown, J>>>
  explicit NUVVar(J* p) {
    Query(p);
  }
  NUVVar(const NUVVar& o) : NUVVar(o.p_) {}
  NUVVar(NUVVar&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class J>
  NUVVar(const NUVVar<J>& o) {
    if constexpr (std::is_base_of_v<I, J>) {
      p_ = o.get();
      if (p_) p_->AddRef();
    } else {
      Query(o.get());
    }
  }
  ~NUVVar() { reset(); }

  NUVVar& operator=(const NUVVar& o) {
    NUVVar(o).swap(*this);
    return *this;
  }
  NUVVar& operator=(NUVVar&& o) noexcept {
    NUVVar(std::move(o)).swap(*this);
    return *this;
  }
  NUVVar& operator=(I* p) {
    NUVVar(p).swap(*this);
    return *this;
  }
  NUVVar& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  template <class J>
  NUVVar& operator=(const NUVVar<J>& o) {
    NUVVar(o).swap(*this);
    return *this;
  }

  I* operator->() const { return p_; }
  I& operator*() const { return *p_; }
  operator I*() const { return p_; }
  I* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  int operator!() const { return p_ == nullptr; }
  bool operator==(const NUVVar& o) const { return p_ == o.p_; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }
  bool operator!=(std::nullptr_t) const { return p_ != nullptr; }

  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  // Takes over a reference the caller already owns.
  static NUVVar Adopt(I* p) {
    NUVVar v;
    v.p_ = p;
    return v;
  }
  I* Detach() { return std::exchange(p_, nullptr); }
  void swap(NUVVar& o) noexcept { std::swap(p_, o.p_); }

 private:
  void Query(NUVBaseUnknown* src) {
    if (!src) return;
    void* out = nullptr;
    if (SUCCEEDED(src->QueryInterface(I::ClassId(), &out))) p_ = static_cast<I*>(out);
  }
  I* p_ = nullptr;
};

using NUVBaseUnknown_var = NUVVar<NUVBaseUnknown>;

// Same object behind two pointers (identity of the extended object).
bool NUVIsSameObject(NUVBaseUnknown* a, NUVBaseUnknown* b);

template <class I>
void* NUVCastToInterface(NUVBaseUnknown* p) {
  return static_cast<void*>(dynamic_cast<I*>(p));
}

template <class I>
uint32_t NUVReleaseInterface(void* p) {
  return static_cast<I*>(p)->Release();
}

// ---- Declaration macros -----------------------------------------------------------------------

// In an interface's header, inside the class.
#define NUVDeclareInterface(I)  \
 public:                        \
  static const IID& ClassId() { \
    return IID_##I;             \
  }                             \
  static NUVMetaClass* MetaObject();

// In an interface's .cpp: its meta class, created once and entered in the dictionary at load.
#define NUVImplementInterface(I, BASE)                                                           \
  NUVMetaClass* I::MetaObject() {                                                                \
    static NUVMetaClass* meta = [] {                                                             \
      auto* m = new NUVMetaClass(IID_##I, #I, BASE::MetaObject(), nullptr, TypeOfClassInterface, \
                                 &NUVCastToInterface<I>, &NUVReleaseInterface<I>);               \
      NUVFillDictionary(IID_##I, CLSID_NUVMetaClass, m, nullptr);                                \
      return m;                                                                                  \
    }();                                                                                         \
    return meta;                                                                                 \
  }                                                                                              \
  static const bool nuv_interface_registered_##I = (I::MetaObject(), true);

#define NUVDeclareIID(I, GUIDTEXT) inline constexpr IID IID_##I = NUVGuidFromString(GUIDTEXT)

// Smart pointer alias of an interface: I_var.
#define NUVDeclareVar(I) using I##_var = NUVVar<I>

// In an implementation class (extension or host class), inside the class.
#define NUVDeclareClass                         \
 public:                                        \
  static NUVMetaClass* MetaObject();            \
  NUVMetaClass* GetMetaObject() const override; \
  static NUVBaseUnknown* CreateItself();

// A host class used as a base (kind TypeOfClassHostClass), without dictionary rows.
#define NUVImplementHostClass(C, BASE)                                                           \
  NUVMetaClass* C::MetaObject() {                                                                \
    static NUVMetaClass* meta =                                                                  \
        fct_RetrieveMetaObject(#C, TypeOfClassHostClass, BASE::MetaObject(), "", "", sizeof(C)); \
    return meta;                                                                                 \
  }                                                                                              \
  NUVMetaClass* C::GetMetaObject() const {                                                       \
    return MetaObject();                                                                         \
  }                                                                                              \
  NUVBaseUnknown* C::CreateItself() {                                                            \
    return nullptr;                                                                              \
  }

// A host extension class of a late type, with its creation function (its dictionary rows are
// entered by the layer that owns the late type).
#define NUVImplementExtensionClass(C, KIND, BASE, LATETYPE)                            \
  NUVMetaClass* C::MetaObject() {                                                      \
    static NUVMetaClass* meta =                                                        \
        fct_RetrieveMetaObject(#C, KIND, BASE::MetaObject(), LATETYPE, "", sizeof(C)); \
    return meta;                                                                       \
  }                                                                                    \
  NUVMetaClass* C::GetMetaObject() const {                                             \
    return MetaObject();                                                               \
  }                                                                                    \
  NUVBaseUnknown* C::CreateItself() {                                                  \
    return new C();                                                                    \
  }
