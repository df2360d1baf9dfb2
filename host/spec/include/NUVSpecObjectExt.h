// Base of the extensions that answer NUVISpecObject for a late type. A module class derives from
// it, overrides Build (and only what it needs), and is registered as the late type's
// NUVISpecObject extension; every other operation reaches the feature it extends.
#pragma once

#include "NUVISpecObject.h"

class NUVCallbackManager;

class NUVSpecObjectExt : public NUVISpecObject {
  NUVDeclareClass public : NUVSpecObjectExt();
  ~NUVSpecObjectExt() override;

  NUVUnicodeString GetName() override;
  HRESULT SetName(const NUVUnicodeString& name) override;
  NUVUnicodeString GetDisplayName() override;
  const char* GetType() override;
  NUVISpecObject_var GetFather() override;
  NUVIContainer_var GetFeatContainer() override;
  HRESULT SetAutoNameFather(NUVBaseUnknown* father) override;
  HRESULT Update(NUVBaseUnknown* domain = nullptr) override;
  int IsUpToDate() override;
  void MarkForRebuild() override;
  // Nothing to build: 1.
  int Build() override;
  int BuildShape() override;

  // The callback manager of the feature (its publisher); null when not attached to a feature.
  NUVCallbackManager* GetCallbackManager();
};
