/*
 * Toggles the 3D cut mode of a result's plane, after rewriting the plane's axis with unit
 * directions and, for style 1, turning it to follow the line of sight. ApplyToResult changes the
 * plane and remembers it with its result. AfterWalk then applies the cut to the display and sends
 * the 3D change events for the remembered pair, so it must run after ApplyToResult and does
 * nothing when no plane was met.
 */
#include "NUVSiLaSectionPlane_ADSectionCutCmd.h"

#include <cmath>
#include <memory>

#include "NUVFrmLayout.h"
#include "NUVMathAxis.h"
#include "NUVOrvRegistration.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

NUVImplementHostClass(NUVSiLaSectionPlane_ADSectionCutCmd, NUVSiLaResultCommand);

NUVBaseUnknown* fctCreateNUVSiLaSectionPlane_ADSectionCutCmd() {
  return new NUVSiLaSectionPlane_ADSectionCutCmd();
}
NUVOrvRegisterCommand(NUVSiLaSectionPlane_ADSectionCutCmd)

    NUVSiLaSectionPlane_ADSectionCutCmd::NUVSiLaSectionPlane_ADSectionCutCmd()
    : NUVSiLaResultCommand("NUVSiLaSectionPlane_ADSectionCutCmd",
                           "NUVSiLaSectionResult_ExportToPartCmd",
                           "NUVSiLaSectionPlane_ADSectionCutCmd") {}

namespace {

// A null vector, or one whose squared length is NaN or overflows, becomes (1, 0, 0) instead of
// being divided. (3, 0, 4) has the squared length 25 and gives (0.6, 0, 0.8).
NUVMathVector Normalised(const NUVMathVector& v) {
  const double x = v.GetX(), y = v.GetY(), z = v.GetZ();
  const double sq = x * x + y * y + z * z;
  if (sq == 1.0) return v;
  if (sq == 0.0 || !std::isfinite(sq)) return NUVMathVector(1, 0, 0);
  const double len = std::sqrt(sq);
  return NUVMathVector(x / len, y / len, z / len);
}

}  // namespace

void NUVSiLaSectionPlane_ADSectionCutCmd::ApplyToResult(NUVISiSectionResult* result) {
  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return;
  _LastResult = result;
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  if (axis) {
    NUVMathVector x = axis->GetFirstDirection(), y = axis->GetSecondDirection(),
                  n = axis->GetThirdDirection();
    const NUVMathPoint o = axis->GetOrigin();
    NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout();
    NUVFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
    NUVViewer* viewer = window ? window->GetViewer() : nullptr;
    NUV3DViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
    if (viewpoint && plane->GetSectionStyle() == 1) {
      const NUVMathVector& s = viewpoint->GetSightDirection();
      // Negative when the normal runs against the sight direction. For s = (0, 0, -1) and n = (0,
      // 0, 1) it is -1, so n becomes (0, 0, -1) and x = (1, 0, 0) becomes (-1, 0, 0), while y
      // stays.
      const double dot = s.GetX() * n.GetX() + s.GetY() * n.GetY() + s.GetZ() * n.GetZ();
      // Turning N and X together keeps the frame right-handed.
      if (dot < 0) {
        n = NUVMathVector(-n.GetX(), -n.GetY(), -n.GetZ());
        x = NUVMathVector(-x.GetX(), -x.GetY(), -x.GetZ());
      }
    }
    plane->SetPosition(NUVMathAxis(o, Normalised(x), Normalised(y), Normalised(n)), 0);
  }
  // Swaps 0 and 1, and happens even when the plane had no axis to rewrite.
  plane->Set3DCutMode(1 - plane->Get3DCutMode());
  _LastPlane = plane;
}

void NUVSiLaSectionPlane_ADSectionCutCmd::AfterWalk() {
  if (!_LastPlane) return;
  if (NUVSiLaSectionPlane_3DGeoVisu* visu =
          NUVSiLaSectionPlane_3DGeoVisu::Of(_LastPlane->GetImpl()))
    visu->Apply3DCut(1);
  if (_LastResult) NUVSiMuModify3DRepEvent(_LastResult->GetImpl());
  NUVSiMuModify3DRepEvent(_LastPlane->GetImpl());
}
