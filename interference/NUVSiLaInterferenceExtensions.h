// Small extensions of interferences and sub-interferences for the feature modeler and the
// simulation framework: removal, information, object list and (no) move.
#pragma once

#include "NUVExtISiList.h"
#include "NUVIMovable.h"
#include "NUVISiInfos.h"
#include "NUVOrvRegistration.h"
#include "NUVSpecLifeCycleObjectExt.h"

// Removal of an interference: its sub-interferences first (last to first), then, for mode 0
// outside a clipboard, the delete event with its father, then the host removal.
class NUVSiLaInterference_LifeCycleObject : public NUVSpecLifeCycleObjectExt {
  NUVOrvDeclareClass
 public:
  void remove(int mode = 0) override;
  void RemoveSubInterferences(int unused);
};

// Name: the two products' names joined by " / ".
class NUVSiLaInterference_SiInfos : public NUVISiInfos {
  NUVOrvDeclareClass
 public:
  void GetName(NUVUnicodeString& name) override;
  HRESULT Edit(NUVPathElement*) override { return S_OK; }
  NUVListValNUVBaseUnknown_var* GetParents() override { return nullptr; }
  NUVListValNUVBaseUnknown_var* GetChildren() override { return nullptr; }
};

// Objects: the two products, each even when missing (then null).
class NUVSiLaInterference_SiList : public NUVExtISiList {
  NUVOrvDeclareClass
 public:
  void GetListOfObjects(NUVListValNUVBaseUnknown_var& out) override;
};

// An interference stays where it is: identity position, every change refused.
class NUVSiLaInterference_SiMovable : public NUVIMovable {
  NUVOrvDeclareClass
 public:
  NUVMathTransformation GetPositionRelativeTo(NUVMathTransformation& out,
                                              NUVIMovable* other) override;
  HRESULT GetPosition(NUVMathTransformation& out) override;
  HRESULT SetPosition(const NUVMathTransformation&) override { return E_FAIL; }
  HRESULT SetPositionRelativeTo(const NUVMathTransformation&, NUVIMovable*) override {
    return E_FAIL;
  }
  HRESULT GetAbsolutePosition(NUVMathTransformation&) override { return E_FAIL; }
};

// Removal of a sub-interference: for mode 0 outside a clipboard, the delete event with its
// father, then the host removal.
class NUVSiLaSubInterference_LifeCycleObject : public NUVSpecLifeCycleObjectExt {
  NUVOrvDeclareClass
 public:
  void remove(int mode = 0) override;
};
