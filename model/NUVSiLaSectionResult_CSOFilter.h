// Clipboard commands on a section result: copy, cut and delete take the whole selection.
#pragma once

#include "NUVICSOFilter.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_CSOFilter : public NUVICSOFilter {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_CSOFilter() = default;
  // S_OK for exactly "Copy", "Cut" and "Delete".
  HRESULT CommandIsAvailable(const char* command) override;
  HRESULT AvailableElements(const char* command, NUVCSO* selection,
                            NUVListValNUVBaseUnknown_var* out) override;

 protected:
  ~NUVSiLaSectionResult_CSOFilter() override = default;
};
