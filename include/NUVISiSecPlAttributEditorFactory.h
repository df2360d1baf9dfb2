// The module's own interface: the factory of the section planes' property-page editor.
#pragma once

#include "NUVIGenericFactory.h"

extern "C" const IID IID_NUVISiSecPlAttributEditorFactory;

class NUVISiSecPlAttributEditorFactory : public NUVIGenericFactory {
 public:
  static const IID& ClassId() { return IID_NUVISiSecPlAttributEditorFactory; }
  // Created once, on first request, and entered in the host dictionary.
  static NUVMetaClass* MetaObject();
};
NUVDeclareVar(NUVISiSecPlAttributEditorFactory);
