#include "NUVISiInterference.h"
#include "NUVISpecObject.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

int NUVSiLaSectionEditor::TurnSectionViewer(NUV3DViewer* viewer, int code) {
  if (code != 2 && code != 1 && code != -1 && code != -2) return 0;
  NUV3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!vp) return 0;
  const NUVMathVector up = vp->GetUpDirection();
  const NUVMathVector sight = vp->GetSightDirection();
  const NUVMathPoint target = vp->GetTarget();
  const double focus = vp->GetFocusDistance();
  vp->BeginModification();
  if (code == 2 || code == 1) {
    const NUVMathVector turned = NormalizeVector(up ^ sight);
    vp->SetUpDirection(code == 2 ? turned : -turned);
  } else {
    // The eye goes to the far side of the target along the old sight, so that a second flip
    // brings it back.
    vp->SetSightDirection(-sight);
    if (code == -1) vp->SetUpDirection(-up);
    vp->SetOrigin(target + focus * sight);
  }
  vp->EndModification(1);
  viewer->SetGround(vp->GetUpDirection(), vp->GetSightDirection());
  return 1;
}

void NUVSiLaSectionEditor::ApplyFillToInterferences(NUVISiSectionResult* result) {
  // Only a frozen result without contour records keeps its section in interference objects.
  if (!result || result->GetNbContours() != 0) return;
  NUVListValNUVISpecObject_var list;
  int count = 0;
  if (FAILED(result->GetInterferences(list, count))) return;
  for (int i = 1; i <= list.Size(); ++i) {
    NUVISiInterference_var interference(list.Get(i).get());
    if (!interference) continue;
    // State 14 is the interference's own and must survive fill toggles; every other state
    // becomes 13, drawn filled or as contours by the result's fill flag.
    if (interference->GetState() != 14) interference->SetState(13);
    NUVSiMuModifyModelEvent(list.Get(i).get(), nullptr);
  }
}
