#include "NUVSiLaPlaneInfoGP.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "NUV3DPrimitives.h"
#include "NUVSiLaSectionPlane_ZEBSnap.h"

NUVOrvImplementClass(NUVSiLaPlaneInfoGP, Implementation, NUVDynamicGP, "");

NUVSiLaPlaneInfoGP::NUVSiLaPlaneInfoGP(const NUVMathPointf& anchor, NUVIZEBSnap_var snap)
    : anchor_(anchor), readout_(NUVSiLaSectionPlane_ZEBSnap::ReadoutOf(snap.get())) {}

std::string NUVSiLaPlaneInfoGP::CurrentText() const {
  double x = 0, y = 0, z = 0;
  if (!readout_ || readout_->state != 1) return {};
  x = readout_->point[0], y = readout_->point[1], z = readout_->point[2];
  // Truncated towards zero; a value beyond an int's range shows as the nearest int (the
  // conversion itself would be undefined), one that is not a number as 0.
  auto whole = [](double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
  };
  char buf[96];
  std::snprintf(buf, sizeof buf, "X=%d Y=%d Z=%f", whole(x), whole(y), z);
  return buf;
}

void NUVSiLaPlaneInfoGP::ImmediateDraw(NUVRender& render, const NUVViewpoint*, const NUVViewport*) {
  const std::string text = CurrentText();
  if (text.empty()) return;
  NUVVar<NUV3DAnnotationTextGP> gp =
      NUVVar<NUV3DAnnotationTextGP>::Adopt(new NUV3DAnnotationTextGP(anchor_, text.c_str(), 3));
  render.DrawPrimitive(*gp);
}
