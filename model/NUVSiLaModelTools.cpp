#include "NUVSiLaModelTools.h"

#include <cmath>

#include "NUVApplicationFrame.h"
#include "NUVILinkableObject.h"
#include "NUVSettingRepository.h"
#include "NUVSystem.h"

namespace nuv_orv {

NUVMathAxis AxisFromStoredValues(const double* v) {
  NUVMathVector d[3];
  for (int k = 0; k < 3; ++k) {
    double x = v[3 * k], y = v[3 * k + 1], z = v[3 * k + 2];
    double s = x * x + y * y + z * z;
    if (s == 1.0) {
      d[k] = NUVMathVector(x, y, z);
    } else if (s == 0.0 || !std::isfinite(s)) {
      d[k] = NUVMathVector(1.0, 0.0, 0.0);
    } else {
      double r = std::sqrt(s);
      d[k] = NUVMathVector(x / r, y / r, z / r);
    }
  }
  return NUVMathAxis(NUVMathPoint(v[9], v[10], v[11]), d[0], d[1], d[2]);
}

NUVDocument* DocumentOf(NUVBaseUnknown* object) {
  NUVILinkableObject_var linkable(object ? object->GetImpl() : nullptr);
  return linkable ? linkable->GetDocument() : nullptr;
}

NUVString CurrentWorkbenchName() {
  NUVApplicationFrame* frame = NUVApplicationFrame::GetFrame();
  NUVString shop = frame ? frame->GetCurrentWorkshop() : NUVString();
  for (NUVCmdAccess* a = NUVCmdWorkshop::GetGlobal(); a; a = a->GetNext()) {
    if (a->GetName() != shop) continue;
    auto* workshop = dynamic_cast<NUVCmdWorkshop*>(a);
    NUVCmdWorkbench* bench = workshop ? workshop->GetCurrentWorkbench() : nullptr;
    return bench ? bench->GetName() : NUVString();
  }
  return NUVString();
}

bool AlternativeLookOn() {
  const char* look = NUVGetEnv("NUV_LOOK_W6");
  if (look && *look) return true;
  return CurrentWorkbenchName() == "NUVZEBImmersiveReview";
}

unsigned char ReadVolumeCutMode() {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
  unsigned int value = 0;
  if (repo && SUCCEEDED(repo->ReadSetting("VolumeCutMode", &value, 1)))
    return static_cast<unsigned char>(value & 0xFFu);
  return 0;
}

}  // namespace nuv_orv
