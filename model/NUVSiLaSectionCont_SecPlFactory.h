// The section-plane factory, answered by section-plane containers and by documents.
#pragma once

#include "NUVISiSectionPlaneFactory.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionCont_SecPlFactory : public NUVISiSectionPlaneFactory {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionCont_SecPlFactory() = default;
  NUVISpecObject_var CreateSectionPlane(const NUVUnicodeString& name, NUVBaseUnknown_var axis,
                                        NUVBaseUnknown_var productList, const int* modes,
                                        NUVBaseUnknown_var container) override;
  // A document without section-plane container has nothing to list (none is made for it).
  void ListSectionPlanes(NUVListValNUVBaseUnknown_var& out) override;
  void ListSectionResults(NUVListValNUVBaseUnknown_var& out) override;
  void NotifyCreation(NUVISpecObject_var object) override;

 protected:
  ~NUVSiLaSectionCont_SecPlFactory() override = default;

 private:
  void ListMembers(NUVListValNUVBaseUnknown_var& out, const char* interfaceName);
};
