/*
 * Serves one integer setting of the "Quorlet" repository through a single shared controller.
 * Reading gives 1 and still S_OK when the repository is missing or the key does not read as an
 * integer; writing creates the repository when needed and passes its failures on.
 */
#include "NUVZEBNQuorletSettingCtrl.h"

#include "NUVSettingRepository.h"

NUVImplementInterface(NUVIZEBNQuorletSettingAtt, NUVBaseUnknown);
NUVImplementHostClass(NUVZEBNQuorletSettingCtrl, NUVIZEBNQuorletSettingAtt);

namespace {
constexpr const char* kRepository = "Quorlet";
constexpr const char* kKey = "ProductLinksDeclaration";
}  // namespace

NUVZEBNQuorletSettingCtrl* NUVZEBNQuorletSettingCtrl::GetSettingCtrl() {
  // Never deleted, so the pointer stays valid during static destruction.
  static auto* ctrl = new NUVZEBNQuorletSettingCtrl();
  return ctrl;
}

HRESULT NUVZEBNQuorletSettingCtrl::GetProductLinksDeclaration(int& value) {
  value = 1;
  if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository(kRepository, 1)) {
    int v = 0;
    if (SUCCEEDED(repo->ReadSetting(kKey, &v, 1))) value = v;
  }
  return S_OK;
}

HRESULT NUVZEBNQuorletSettingCtrl::SetProductLinksDeclaration(int value) {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository(kRepository, 0, 1);
  if (!repo) return E_FAIL;
  return repo->WriteSetting(kKey, value);
}
