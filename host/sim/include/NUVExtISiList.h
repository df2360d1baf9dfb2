// Base of the extensions that answer NUVISiList for a late type. The base keeps a name and a type
// with the extension and lists nothing; a derived class overrides what it knows (an interference
// lists its two products).
#pragma once

#include "NUVISiList.h"

class NUVExtISiList : public NUVISiList {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVExtISiList() = default;
  ~NUVExtISiList() override = default;

  NUVUnicodeString GetListName() override { return name_; }
  HRESULT SetListName(const NUVUnicodeString& name) override;
  void GetListOfObjects(NUVListValNUVBaseUnknown_var& out) override;
  // The roots of the extended object's document that GetListOfObjects does not give.
  void GetComplementaryListOfObjects(NUVListValNUVBaseUnknown_var& out) override;
  HRESULT MarkForRebuild(int immediate) override { return S_OK; }
  int GetType() override { return type_; }
  HRESULT SetType(int type) override;
  const char* GetModifyNotification() override { return ModifyEvent(); }
  const char* GetModifyNoValidateNotification() override { return ModifyNoValidateEvent(); }

  static const char* ModifyEvent() { return "NUVSiListModify"; }
  static const char* ModifyNoValidateEvent() { return "NUVSiListModifyNoValidate"; }

 protected:
  // Dispatches the list's change events on the extended object (both when validated).
  void NotifyListChange(bool validated);

 private:
  NUVUnicodeString name_;
  int type_ = NUVSiListExplicitType;
};
