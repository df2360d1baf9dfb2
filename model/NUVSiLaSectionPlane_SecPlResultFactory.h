// The result factory of a section plane: makes the plane's "SECTION_RESULT" feature.
#pragma once

#include "NUVISiSectionResultFactory.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionPlane_SecPlResultFactory : public NUVISiSectionResultFactory {
  NUVOrvDeclareClass
 public:
  NUVSiLaSectionPlane_SecPlResultFactory() = default;

  // In the container of the plane this factory extends; the colour comes from
  // "PlaneDefaultsColor" (each value limited to 255; yellow when missing), the section window
  // size from "WindowWidth" and "WindowHeight" (200 when missing, a 0 keeps the start-up value).
  NUVISpecObject_var CreateSectionResult(NUVUnicodeString name, NUVBaseUnknown_var plane,
                                         const int* modes) override;
  void ListAnnotatedViews(NUVListValNUVBaseUnknown_var& out) override;
  void List3DMarkers(NUVListValNUVBaseUnknown_var& out) override;
  void NotifyCreation(NUVISpecObject_var object) override;

 protected:
  ~NUVSiLaSectionPlane_SecPlResultFactory() override = default;

 private:
  void ListMembers(NUVListValNUVBaseUnknown_var& out, const char* interfaceName);
};
