// Objects that carry data of their own through copy and paste in a review.
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVIPLVCopyData, "c2a95e1b-07d4-4f38-b6a1-8e4d7c3f0a92");
class NUVIPLVCopyData : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIPLVCopyData)
  // clang-format on
 public:
  // Copies the object's data onto target; E_FAIL when it has none.
  virtual HRESULT CopyData(NUVBaseUnknown* target) = 0;
  virtual int GetCopyDataCount() = 0;
  // 1 when the copy needs the data of the object's father.
  virtual int NeedsFatherData() = 0;
  // Takes the data of source after a paste; E_FAIL when there is none.
  virtual HRESULT PasteData(NUVBaseUnknown* source) = 0;
};
NUVDeclareVar(NUVIPLVCopyData);
