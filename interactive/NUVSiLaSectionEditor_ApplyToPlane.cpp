// Pushing the editor's matrix and recorded sizes into the plane, and what follows the plane.
#include <cstdio>
#include <memory>

#include "NUVISpecObject.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

namespace {

// v is passed by value, so the caller's vector stays as it was. A nonzero return from Normalize
// counts as failure and gives the X axis instead.
NUVMathVector UnitOr(NUVMathVector v) {
  if (v.Normalize() != 0) return NUVMathVector(1, 0, 0);
  return v;
}

}  // namespace

void NUVSiLaSectionEditor::UpdateAfterMatrixChange() {
  if (_Plane) {
    NUVMathVector u, v, n;
    NUVMathPoint o;
    _PlaneMatrix.GetComponents(u, v, n, o);
    _Plane->SetPosition(NUVMathAxis(o, UnitOr(u), UnitOr(v), UnitOr(n)), 1);
    // Sent after SetPosition so that the result is redrawn for the new position; a result whose
    // freeze mode is not 0 gets no event.
    if (_Result && _Result->GetFreezeMode() == 0) NUVSiMuModify3DRepEvent(_Result.get());
    PlaceManipulators();
  }
  ViewAlignmentStep();
  if (_SectionViewer) {
    if (_ViewerReframe == 0)
      _SectionViewer->Reframe();
    else if (NUVViewer* v = _SectionViewer->GetViewer())
      v->Draw();
  }
  UpdateSectionGrid();
}

void NUVSiLaSectionEditor::UpdatePlane() {
  if (!_ReferenceMatrix) return;
  const NUV4x4Matrix reference = *_ReferenceMatrix;
  SetPlaneMatrix(&reference);
  UpdateAfterMatrixChange();
  // Update is called explicitly only when the plane's dynamic update is off, and only after the
  // new position is set.
  if (_Plane && _Plane->GetDynamicUpdate() == 0) {
    std::printf("Calling build on plane obj...\n");
    if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
  }
}

void NUVSiLaSectionEditor::ApplyThicknessToPlane() {
  if (_Plane) _Plane->SetThickness(_CommittedThickness, 1);
}

void NUVSiLaSectionEditor::ApplySizeToPlane() {
  if (!_Plane) return;
  _Plane->SetHeight(_CommittedHeight, 1);
  _Plane->SetWidth(_CommittedWidth, 1);
}

// Keeps the plane's origin and turns its axes to the main viewpoint: U is up, V is sight x up, the
// normal is the sight. With sight (0,0,-1) and up (0,1,0), V is (1,0,0), and U x V gives the sight
// again.
void NUVSiLaSectionEditor::AlignPlaneWithView() {
  NUV3DViewer* viewer = GetViewer3D();
  NUV3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!_Plane || !vp) return;
  std::unique_ptr<NUVMathAxis> a(_Plane->GetPosition());
  const NUVMathPoint O = a ? a->GetOrigin() : NUVMathPoint(0, 0, 0);
  const NUVMathVector S = vp->GetSightDirection(), Up = vp->GetUpDirection();
  _Plane->SetPosition(NUVMathAxis(O, UnitOr(Up), UnitOr(S.Cross(Up)), UnitOr(S)), 1);
}

void NUVSiLaSectionEditor::ViewAlignmentStep() {
  if (!_SectionViewer || _SectionViewer->IsLocked() != 0) AlignViewpointOnPlane(nullptr);
}
