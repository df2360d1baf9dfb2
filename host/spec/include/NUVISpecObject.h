// A feature (spec object) as the rest of the system sees it. Querying a feature for this
// interface gives the extension registered for its late type (derived from NUVSpecObjectExt),
// or NUVSpecObjectExt itself when none is registered: the extension forwards these operations to
// the feature, except Build, which is the extension's own.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVIContainer.h"
#include "NUVString.h"

NUVDeclareIID(NUVISpecObject, "29a5fd8a-7db1-44d5-98e4-6fac9dc04b19");
class NUVISpecObject : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVISpecObject) public : virtual NUVUnicodeString GetName() = 0;
  // Renames and dispatches the feature's rename event when the name changed.
  virtual HRESULT SetName(const NUVUnicodeString& name) = 0;
  // The name, or the start-up's automatic-name base when the feature has no name.
  virtual NUVUnicodeString GetDisplayName() = 0;
  // Late type ("SECTIONPLANE").
  virtual const char* GetType() = 0;
  // The father feature: the container of a feature, the document's compound container of a
  // container; null for the compound container and for removed features.
  virtual NUVVar<NUVISpecObject> GetFather() = 0;
  // The container the feature lives in; null when removed.
  virtual NUVIContainer_var GetFeatContainer() = 0;
  // Names the feature automatically (as NUVSiMuManageAutoNaming) when it has no name yet,
  // relative to father; a feature that has a name keeps it.
  virtual HRESULT SetAutoNameFather(NUVBaseUnknown* father) = 0;
  // Runs the build of the extension currently registered for the feature's late type, marks the
  // feature up to date and dispatches its update-stamp event. S_OK; E_FAIL when the build
  // reports 0; S_FALSE, without building, when the feature is already being updated.
  virtual HRESULT Update(NUVBaseUnknown* domain = nullptr) = 0;
  virtual int IsUpToDate() = 0;
  virtual void MarkForRebuild() = 0;
  // The feature's build step; 1 when built. Called by Update.
  virtual int Build() = 0;
  virtual int BuildShape() = 0;
};
NUVDeclareVar(NUVISpecObject);
