/*
 * Gives the interface its identifier and its meta class, with NUVIGenericFactory's meta class as
 * parent. MetaObject builds the meta class on its first call, enters it in the dictionary, and
 * returns the same object from then on.
 */
#include "NUVISiSecPlAttributEditorFactory.h"

#include "NUVOrvRegistration.h"

extern "C" const IID IID_NUVISiSecPlAttributEditorFactory =
    NUVGuidFromString("8635d91d-715f-0000-0280-020cbf000000");

static NUVMetaClass* nuv_meta_NUVISiSecPlAttributEditorFactory = nullptr;

NUVMetaClass* NUVISiSecPlAttributEditorFactory::MetaObject() {
  if (!nuv_meta_NUVISiSecPlAttributEditorFactory) {
    auto* meta =
        new NUVMetaClass(IID_NUVISiSecPlAttributEditorFactory, "NUVISiSecPlAttributEditorFactory",
                         NUVIGenericFactory::MetaObject(), nullptr, TypeOfClassInterface,
                         &NUVCastToInterface<NUVISiSecPlAttributEditorFactory>,
                         &NUVReleaseInterface<NUVISiSecPlAttributEditorFactory>);
    AddDictionary(IID_NUVISiSecPlAttributEditorFactory, CLSID_NUVMetaClass,
                  "NUVISiSecPlAttributEditorFactory", "MetaObject", meta, 1, 0, 2);
    meta->SetFWname(NUVOrvFrameworkName);
    nuv_meta_NUVISiSecPlAttributEditorFactory = meta;
  }
  return nuv_meta_NUVISiSecPlAttributEditorFactory;
}

// The comma expression calls MetaObject for its effect, so the dictionary entry is made at load.
// It must stay below the identifier, which MetaObject reads: initialisers in one file run from top
// to bottom.
static const bool nuv_interface_row_NUVISiSecPlAttributEditorFactory =
    (NUVISiSecPlAttributEditorFactory::MetaObject(), true);
