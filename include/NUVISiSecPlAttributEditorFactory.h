// The module's own interface: the factory of the section planes' property-page editor.
#pragma once

#include "NUVEditProperties.h"
#include "NUVIGenericFactory.h"

extern "C" const IID IID_NUVISiSecPlAttributEditorFactory;

// It offers Support then Create (NUVIEditorFactory) besides the generic Create.
class NUVISiSecPlAttributEditorFactory : public NUVIGenericFactory, public NUVIEditorFactory {
 public:
  static const IID& ClassId() { return IID_NUVISiSecPlAttributEditorFactory; }
  // Created once, on first request, and entered in the host dictionary.
  static NUVMetaClass* MetaObject();
};
NUVDeclareVar(NUVISiSecPlAttributEditorFactory);
