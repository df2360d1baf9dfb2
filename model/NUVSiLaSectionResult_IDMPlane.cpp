/*
 * Answers a plane query on a section result with the position its father plane has at the time of
 * the call. The axis origin becomes the plane's origin and the axis's third direction its normal.
 * Without a father, an axis or one of the arrays the call fails and writes nothing.
 */
#include "NUVSiLaSectionResult_IDMPlane.h"

#include <memory>

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathAxis.h"

NUVOrvImplementClass(NUVSiLaSectionResult_IDMPlane, TransientExtension, IDMPlane, "SECTION_RESULT");
NUVOrvBOARow(IDMPlane, NUVSiLaSectionResult_IDMPlane);

HRESULT NUVSiLaSectionResult_IDMPlane::GetPlane(double origin[3], double normal[3]) {
  NUVISiSectionResult_var result(GetImpl());
  NUVISiSectionPlane_var plane = result ? result->GetFather() : nullptr;
  std::unique_ptr<NUVMathAxis> axis(plane ? plane->GetPosition() : nullptr);
  if (!axis || !origin || !normal) return E_FAIL;
  const NUVMathPoint& o = axis->GetOrigin();
  const NUVMathVector& n = axis->GetThirdDirection();
  origin[0] = o.GetX(), origin[1] = o.GetY(), origin[2] = o.GetZ();
  normal[0] = n.GetX(), normal[1] = n.GetY(), normal[2] = n.GetZ();
  return S_OK;
}
