// A section result in the simulation framework's information lists: its name, its parents (the
// plane's product list, measures) and its children (plane, attached objects).
#pragma once

#include "NUVISiInfos.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_SiInfos : public NUVISiInfos {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_SiInfos() = default;
  void GetName(NUVUnicodeString& name) override;
  // Editing goes through the section command, which this library does not offer: 0, nothing
  // started.
  HRESULT Edit(NUVPathElement* path) override;
  NUVListValNUVBaseUnknown_var* GetParents() override;
  NUVListValNUVBaseUnknown_var* GetChildren() override;

 protected:
  ~NUVSiLaSectionResult_SiInfos() override = default;
};
