#include "NUVSiLaPlaneInfoGP.h"

#include <cmath>
#include <cstdio>

#include "NUV3DPrimitives.h"

NUVOrvImplementClass(NUVSiLaPlaneInfoGP, Implementation, NUVDynamicGP, "");

NUVSiLaPlaneInfoGP::NUVSiLaPlaneInfoGP(const NUVMathPointf& anchor, NUVIZEBSnap_var snap)
    : anchor_(anchor), snap_(std::move(snap)) {}

std::string NUVSiLaPlaneInfoGP::CurrentText() const {
  double x = 0, y = 0, z = 0;
  if (!snap_ || snap_->GetSnappedPoint(x, y, z) != 1) return {};
  // Values beyond an int's range (or not finite) would make the truncation undefined.
  auto whole = [](double v) {
    return std::isfinite(v) && std::abs(v) < 2e9 ? static_cast<int>(v) : 0;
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
