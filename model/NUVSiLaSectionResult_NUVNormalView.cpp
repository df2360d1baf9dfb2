/*
 * Supplies the plane for a normal view from the father position stored on the result, not from
 * where the plane is now. Both queries fetch the axis through StoredPosition and free it on
 * return.
 */
#include "NUVSiLaSectionResult_NUVNormalView.h"

#include <memory>

#include "NUVISiSectionResult.h"
#include "NUVMathAxis.h"

NUVOrvImplementClass(NUVSiLaSectionResult_NUVNormalView, TransientExtension, NUVIPlaneForNormalView,
                     "SECTION_RESULT");
NUVOrvBOARow(NUVIPlaneForNormalView, NUVSiLaSectionResult_NUVNormalView);

namespace {
std::unique_ptr<NUVMathAxis> StoredPosition(NUVBaseUnknown* object) {
  NUVISiSectionResult_var result(object);
  // GetFatherPosition returns a new axis or null, and the unique_ptr takes over its deletion.
  return std::unique_ptr<NUVMathAxis>(result ? result->GetFatherPosition() : nullptr);
}
}  // namespace

void NUVSiLaSectionResult_NUVNormalView::GetOriginAndNormal(double origin[3], double normal[3]) {
  std::unique_ptr<NUVMathAxis> axis = StoredPosition(GetImpl());
  // No status tells the caller that nothing was written, so the arrays need preset values if a
  // position may be missing.
  if (!axis || !origin || !normal) return;
  const NUVMathPoint& o = axis->GetOrigin();
  const NUVMathVector& n = axis->GetThirdDirection();
  origin[0] = o.GetX(), origin[1] = o.GetY(), origin[2] = o.GetZ();
  normal[0] = n.GetX(), normal[1] = n.GetY(), normal[2] = n.GetZ();
}

void NUVSiLaSectionResult_NUVNormalView::GetPlane(NUVMathPlane& plane) {
  std::unique_ptr<NUVMathAxis> axis = StoredPosition(GetImpl());
  if (!axis) {
    plane = NUVMathPlane(NUVMathPoint(0, 0, 0), NUVMathVector(0, 0, 0), NUVMathVector(0, 0, 0));
    return;
  }
  plane = NUVMathPlane(axis->GetOrigin(), axis->GetFirstDirection(), axis->GetSecondDirection());
}
