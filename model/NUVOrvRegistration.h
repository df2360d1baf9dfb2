// Registration of the module's classes with the host at load.
//
// Each class gets one meta class, created by its accessor on first use and shared by every
// dictionary row, creator and accessor of the class. Each row is a static object in the .cpp of
// the class it registers, so a row exists exactly when its class is built into the library.
#pragma once

#include <initializer_list>

#include "NUVBaseUnknown.h"

#define NUVOrvFrameworkName "Orvane"

// Inside the class declaration.
#define NUVOrvDeclareClass NUVDeclareClass

// In the class's .cpp: meta class accessor, creation function. Further late types follow the
// late type, in table order.
#define NUVOrvImplementClass(C, KIND, BASE, LATETYPE, ...)                                     \
  static NUVMetaClass* nuv_meta_##C = nullptr;                                                  \
  NUVMetaClass* C::MetaObject() {                                                               \
    if (!nuv_meta_##C) {                                                                        \
      nuv_meta_##C = fct_RetrieveMetaObject(#C, KIND, BASE::MetaObject(), LATETYPE,             \
                                            NUVOrvFrameworkName, sizeof(C));                    \
      for (const char* t : std::initializer_list<const char*>{__VA_ARGS__})                     \
        nuv_meta_##C->SetExtensionOf(fct_FindMetaObject(t));                                    \
    }                                                                                           \
    return nuv_meta_##C;                                                                        \
  }                                                                                             \
  NUVMetaClass* C::GetMetaObject() const { return MetaObject(); }                               \
  NUVBaseUnknown* C::CreateItself() { return new C(); }

// One adapter row: the row object enters (class, interface) in the dictionary at load.
struct NUVOrvAdapterRow {
  NUVOrvAdapterRow(NUVMetaClass* (*implementation)(), NUVMetaClass* (*interfaceMeta)(),
                   NUVAdapterCreator creator) {
    NUVFillDictionary(implementation(), interfaceMeta(), creator, nullptr, 1);
  }
};

// TIE row: the creator reuses the implementation object already attached to the queried object.
#define NUVOrvTIERow(I, C)                                                                      \
  extern "C" IUnknown* CreateTIE##I##C(NUVBaseUnknown* object, NUVBaseUnknown*) {              \
    return NUVCreateTIEAdapter(object, C::MetaObject(), IID_##I, &C::CreateItself);           \
  }                                                                                             \
  static const NUVOrvAdapterRow nuv_row_TIE_##I##_##C(&C::MetaObject, &I::MetaObject,         \
                                                      &CreateTIE##I##C);

// BOA row: the class derives from the interface; the host makes the adapter.
#define NUVOrvBOARow(I, C)                                                                      \
  extern "C" IUnknown* CreateBOA##I##C(NUVBaseUnknown* object, NUVBaseUnknown*) {              \
    return ToCreateBOA(object, C::MetaObject(), IID_##I, &C::CreateItself);                    \
  }                                                                                             \
  static const NUVOrvAdapterRow nuv_row_BOA_##I##_##C(&C::MetaObject, &I::MetaObject,         \
                                                      &CreateBOA##I##C);

// Command row by class name; FN is fctCreate<class>.
struct NUVOrvCommandRow {
  NUVOrvCommandRow(const char* name, NUVCommandCreationFn fn) { NUVFillDictionary(name, fn); }
  NUVOrvCommandRow(const char* name, NUVCommandCreationFn0 fn) { NUVFillDictionary(name, fn); }
};
#define NUVOrvRegisterCommand(C) static const NUVOrvCommandRow nuv_command_row_##C(#C, &fctCreate##C);
