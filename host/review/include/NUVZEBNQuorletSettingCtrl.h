// Settings of the review navigator ("NUVZEBNQuorletSettingCtrl"), kept in the repository
// "Quorlet".
//
// "ProductLinksDeclaration" (int, default 1): whether objects declared to a document's review
// controller are also linked to the products they depend on, so that only changes of those
// products reach them; 0 leaves them declared without links (they then hear every change).
#pragma once

#include "NUVBaseUnknown.h"

NUVDeclareIID(NUVIZEBNQuorletSettingAtt, "e1d7c5a4-2b9f-4c61-8a03-7f5e9b2d1c43");
class NUVIZEBNQuorletSettingAtt : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIZEBNQuorletSettingAtt)
  // clang-format on
 public:
  // value := the setting (the default when the repository or the key is missing); S_OK.
  virtual HRESULT GetProductLinksDeclaration(int& value) = 0;
  // Writes the setting to the user's repository; E_FAIL when it cannot be written.
  virtual HRESULT SetProductLinksDeclaration(int value) = 0;
};
NUVDeclareVar(NUVIZEBNQuorletSettingAtt);

class NUVZEBNQuorletSettingCtrl : public NUVIZEBNQuorletSettingAtt {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // The process-wide settings component (never destroyed; the caller does not release it).
  static NUVZEBNQuorletSettingCtrl* GetSettingCtrl();

  HRESULT GetProductLinksDeclaration(int& value) override;
  HRESULT SetProductLinksDeclaration(int value) override;

 private:
  NUVZEBNQuorletSettingCtrl() = default;
  ~NUVZEBNQuorletSettingCtrl() override = default;
};
