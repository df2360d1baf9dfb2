/*
 * Turns the host's move calls into positions of the section plane and keeps the explicit
 * recomputation for the end of the move. BeginMove takes the manipulation axis and the controller;
 * every later move places the plane and raises movedSinceUpdate_, which MoveAndUpdate or EndMove
 * clears by updating. MoveFromCurrent stores its starting position in reference_, and the two
 * other moves start from that same base, so their transformations replace one another instead of
 * adding up.
 */
#include "NUVSiLaSectionPlane_SelectMove3D.h"

#include <cstring>

#include "NUVI3DCompassSnap.h"
#include "NUVISiManipulable.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVIZEBSnap.h"
#include "NUVPathElement.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_SelectMove3D, DataExtension, NUVBaseUnknown,
                     "SECTIONPLANE");
NUVOrvTIERow(NUVIZEBSelectMove3D, NUVSiLaSectionPlane_SelectMove3D);
NUVOrvTIERow(NUVISelectMove3D, NUVSiLaSectionPlane_SelectMove3D);

HRESULT NUVSiLaSectionPlane_SelectMove3D::BeginMove(NUVBaseUnknown** caller) {
  NUVBaseUnknown* plane = GetImpl();
  if (NUVI3DCompassSnap_var compass{plane}) {
    NUVPathElement path(plane);
    NUVMathAxis axis;
    if (compass->GetSnapAxis(&path, 0, &axis) == S_OK) manipulationAxis_ = axis;
  }
  NUVBaseUnknown* by = caller ? *caller : nullptr;
  // Cleared first, so that the controller of an earlier move is not kept when this caller is of
  // another class.
  controller_ = nullptr;
  if (by && std::strcmp(by->IsA(), "NUVSiMuManipController") == 0)
    controller_ = dynamic_cast<NUVSiMuManipController*>(by);
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SelectMove3D::EndMove() {
  // After MoveAndUpdate the flag is already down, so the same move is not recomputed twice.
  if (movedSinceUpdate_) UpdateAtEnd();
  controller_ = nullptr;
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SelectMove3D::Move(const NUVMathTransformation* t, bool fromCurrent) {
  NUVISiManipulable_var manipulable(GetImpl());
  if (!manipulable) return E_FAIL;
  if (fromCurrent) manipulable->GetPosition(reference_);
  // With reference_ at x = 10, a translation of 5 from the reference gives 15 and a following one
  // of 8 gives 18, not 23. A null t puts the plane on reference_ itself.
  const NUVMathAxis moved = t ? *t * reference_ : reference_;
  manipulable->SetPosition(moved);
  movedSinceUpdate_ = true;
  if (!nuv_orv::AlternativeLookOn()) return S_OK;
  if (NUVIZEBSnap_var snap{GetImpl()}) {
    int snapped = 0;
    // Snapping works on a copy of the moved axis and leaves reference_ alone, so the next move
    // from the reference starts from the same base. The plane is placed a second time only when
    // snapped comes back as 1.
    const NUVMathAxis onto = snap->Snap(NUVMathAxis(moved), snapped);
    if (snapped == 1) manipulable->SetPosition(onto);
  }
  return S_OK;
}

// Runs after the plane has moved, and only for MoveFromCurrent. The emptied interferences are
// filled again by UpdateAtEnd, from the contours of the final position.
void NUVSiLaSectionPlane_SelectMove3D::HideCutWhileDragged() {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane || plane->GetDynamicUpdate() != 0) return;
  NUVISiSectionResult_var result = plane->GetSectionResult();
  // A frozen result's interferences are its only copy of the section.
  if (!result || result->GetFreezeMode() != 0) return;
  result->ReplaceInterferences(NUVListValNUVISpecObject_var(), 1);
}

void NUVSiLaSectionPlane_SelectMove3D::UpdateAtEnd() {
  // Lowered before the plane is looked up, so EndMove does not try again when there is none.
  movedSinceUpdate_ = false;
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return;
  if (plane->GetDynamicUpdate() == 0) {
    // The update must precede the contour count and the conversion below, which would otherwise
    // work on the section of the earlier position.
    if (NUVISpecObject_var spec{plane->GetImpl()}) spec->Update();
    if (NUVISiSectionResult_var result = plane->GetSectionResult()) {
      NUVSiMuModify3DRepEvent(result->GetImpl());
      if (result->GetFreezeMode() == 0 && result->GetNbContours() != 0) {
        result->CreateInterferencesFromContours();
        NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane);
      }
    }
  }
  // Sent for every dynamic update value: a plane that recomputes itself is announced here too.
  NUVSiMuModifyModelEvent(plane->GetImpl(), nullptr);
}

void NUVSiLaSectionPlane_SelectMove3D::FollowController() {
  // Without a controller the axis keeps its last value.
  if (controller_) manipulationAxis_ = controller_->GetPosition();
}

HRESULT NUVSiLaSectionPlane_SelectMove3D::MoveFromCurrent(const NUVMathTransformation* t) {
  const HRESULT hr = Move(t, true);
  if (FAILED(hr)) return hr;
  if (nuv_orv::AlternativeLookOn()) HideCutWhileDragged();
  FollowController();
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SelectMove3D::MoveFromReference(const NUVMathTransformation* t) {
  const HRESULT hr = Move(t, false);
  if (FAILED(hr)) return hr;
  FollowController();
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SelectMove3D::MoveAndUpdate(const NUVMathTransformation* t) {
  const HRESULT hr = Move(t, false);
  if (FAILED(hr)) return hr;
  UpdateAtEnd();
  FollowController();
  return S_OK;
}
