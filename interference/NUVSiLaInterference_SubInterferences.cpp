// NUVSiLaInterference: its sub-interferences (contact loops of entry 0), made when the
// environment variable "ORV_KORM_SUBINTERF" is exactly "TRUE" and the "Clash" setting
// "ModeOfSubInterf" is not 0.
#include <cstring>

#include "LifeCycleObject.h"
#include "NUVISiSubInterferenceFactory.h"
#include "NUVISpecObject.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaInterfLayout.h"
#include "NUVSiLaInterference.h"
#include "NUVSystem.h"

using namespace nuv_interf;

namespace {

void RemoveFeature(NUVBaseUnknown* feature, int mode) {
  if (LifeCycleObject_var lc{feature}) lc->remove(mode);
}

}  // namespace

void NUVSiLaInterference::RemoveSubInterferences() {
  NUVISpecAttrAccess_var a = Access();
  const NUVSpecAttrKey* key = Keys::GetKeyINTERFERENCEListOfSubInterfs();
  NUVListValNUVBaseUnknown_var subs;
  if (!ReadLinks(a, key, subs)) return;
  for (int i = subs.Size(); i >= 1; --i)
    if (NUVISpecObject_var s{subs[i].get()}) RemoveFeature(s.get(), 0);
  // Removed features leave every link; whatever is left (an element that is no feature) goes too.
  a->Unset(key);
}

HRESULT NUVSiLaInterference::ComputeSubInterferences(int pointCount, const double* points) {
  NUVSysSettingRepository* repository = NUVSysSettingRepository::GetRepository("Clash", 0);
  const char* env = NUVGetEnv("ORV_KORM_SUBINTERF");
  if (!env || !repository || std::strcmp(env, "TRUE") != 0) return E_FAIL;
  int mode = 0;
  if (repository->ReadAttr("ModeOfSubInterf", &mode, 1) < 0) mode = 0;
  NUVISiSubInterferenceFactory_var factory(GetImpl());
  if (mode == 0 || !factory) return E_FAIL;

  RemoveSubInterferences();
  NUVListValNUVISpecObject_var made;
  HRESULT hr = factory->CreateSubInterferences(made, pointCount, points);
  if (FAILED(hr)) return hr;
  NUVISpecAttrAccess_var a = Access();
  const NUVSpecAttrKey* key = Keys::GetKeyINTERFERENCEListOfSubInterfs();
  hr = a && key ? S_OK : E_FAIL;
  for (const NUVISpecObject_var& s : made) {
    if (!s) continue;
    if (SUCCEEDED(hr)) hr = a->AppendLink(key, s->GetImpl());
    // One that cannot be listed would be an orphan of the container.
    if (FAILED(hr)) RemoveFeature(s.get(), 1);
  }
  return hr;
}
