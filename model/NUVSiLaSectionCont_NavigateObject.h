// The section-plane container in the feature tree: its display name and its children (its
// section results, but those named "FreeSpace").
#pragma once

#include "NUVINavigateObject.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionCont_NavigateObject : public NUVIAlias,
                                          public NUVINavigateObject,
                                          public NUVINavigateObjectPPR {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionCont_NavigateObject() = default;
  // The alias cannot be changed: the text is ignored.
  void SetAlias(const NUVUnicodeString&) override {}
  // "SECTIONPLANE.TypeName" of the catalog "NUVSiMuTypes" for a "contsectionplane" container,
  // otherwise the late type.
  NUVUnicodeString GetAlias() override;
  NUVListValNUVUnicodeString* GetIdentificators() override;
  NUVListValNUVBaseUnknown_var* GetChildren() override;

 protected:
  ~NUVSiLaSectionCont_NavigateObject() override = default;
};

// Condition of the host on a container: 1 when it holds a section result not named "FreeSpace".
extern "C" int NUVSiLaSectionCont_Cond_Visible(NUVBaseUnknown* object);
