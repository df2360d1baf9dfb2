// Registration of the simulation framework's extensions (private).
#pragma once

#include "NUVBaseUnknown.h"

// Makes an extension class known to the framework: one macro defines its meta object and its
// creation, the other enters it in the dictionary for a single interface. The meta object is built
// on the first call of MetaObject and kept in a local static, so rows may ask for it in any order
// during static initialisation. The class needs a default constructor.
#define NUVSimImplementExtension(C, BASE, LATETYPE)                                             \
  NUVMetaClass* C::MetaObject() {                                                               \
    static NUVMetaClass* meta =                                                                 \
        fct_RetrieveMetaObject(#C, DataExtension, BASE::MetaObject(), LATETYPE, "", sizeof(C)); \
    return meta;                                                                                \
  }                                                                                             \
  NUVMetaClass* C::GetMetaObject() const {                                                      \
    return MetaObject();                                                                        \
  }                                                                                             \
  NUVBaseUnknown* C::CreateItself() {                                                           \
    return new C();                                                                             \
  }

#define NUVSimRow(I, C)                                                              \
  static const bool nuv_sim_row_##I##_##C = [] {                                     \
    NUVFillDictionary(                                                               \
        C::MetaObject(), I::MetaObject(),                                            \
        [](NUVBaseUnknown* o, NUVBaseUnknown*) -> IUnknown* {                        \
          return NUVCreateTIEAdapter(o, C::MetaObject(), IID_##I, &C::CreateItself); \
        },                                                                           \
        nullptr, 1);                                                                 \
    return true;                                                                     \
  }();
