// What a drag of each manipulator does to the plane, the editor's records and the view.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "NUV3DCustomRep.h"
#include "NUV3DManipulator.h"
#include "NUV3DPrimitives.h"
#include "NUVISpecObject.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionPlane_SpecObject.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuMovePanel.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

namespace {

// The variable is read again at each call, so a change takes effect at the next face step. Any
// value but exactly "1", such as "true" or "01", leaves the swap off.
bool SwapOn() {
  const char* v = std::getenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
  return v && std::strcmp(v, "1") == 0;
}

// A null notification matches no kind, so the handlers below fall through without touching the
// plane.
bool Is(NUVNotification* n, const char* kind) {
  return n && n->IsAKindOf(kind);
}

// Normalize returns non-zero when the vector has no usable length; the x axis then stands in, so
// callers get a direction in any case.
NUVMathVector UnitOr(NUVMathVector v) {
  if (v.Normalize() != 0) return NUVMathVector(1, 0, 0);
  return v;
}

void UpdateSpec(NUVISiSectionPlane* plane) {
  if (NUVISpecObject_var spec{plane}) spec->Update();
}

// The recompute that ends a face drag, in build mode 10 (the build hands it to the result).
void UpdateSpecAfterFaceDrag(NUVISiSectionPlane* plane) {
  // The build mode is a member of the implementation class, not of the interface, hence the cast;
  // a plane of another implementation just gets a plain update. The mode goes back to 0 straight
  // after, so that later updates do not run in mode 10.
  NUVISpecObject_var spec{plane};
  if (!spec) return;
  auto* build = dynamic_cast<NUVSiLaSectionPlane_SpecObject*>(spec.get());
  if (build) build->SetBuildMode(10);
  spec->Update();
  if (build) build->SetBuildMode(0);
}

}  // namespace

// One half of the drag throttle: the viewer's update raises the flag, and the next move step in
// OnMoveManipulator consumes it.
void NUVSiLaSectionEditor::OnViewerUpdate() {
  _RedrawPending = true;
}

// Can be called with no subscription. The id is cleared even when there is no viewer left to
// unsubscribe from, so a stale id is not used on a later viewer.
void NUVSiLaSectionEditor::EndViewerUpdate() {
  if (_ViewerUpdateCB && _Viewer3D)
    if (auto* pub = dynamic_cast<NUVEventPublisher*>(_Viewer3D))
      pub->GetCallbackManager()->RemoveCallback(_ViewerUpdateCB);
  _ViewerUpdateCB = 0;
}

// Moves the whole plane. A drag runs begin, any number of manipulate steps, then end; an edit
// notification is a separate one-shot flip. With a frozen result the plane still moves, but the
// result is not told and the matrix goes to _CurrentMatrix instead of the saved records.
void NUVSiLaSectionEditor::OnMoveManipulator(NUVBaseUnknown* sender, NUVNotification* n) {
  auto* man = dynamic_cast<NUV3DManipulator*>(sender);
  if (!man) return;
  const int frozen = _Result && _Result->GetFreezeMode() != 0;
  if (Is(n, "NUVEdit")) {
    if (man != _Manips[kRotY] || !_Plane) return;
    std::unique_ptr<NUVMathAxis> a(_Plane->GetPosition());
    if (!a) return;
    _FlipInProgress = 1;
    // Reversing the first and third directions together turns the plane half a turn about its
    // second one. Reversing the normal alone would make the frame left-handed: for u=(1,0,0),
    // w=(0,1,0), n=(0,0,1) the result is (-1,0,0), (0,1,0), (0,0,-1), still direct.
    const NUVMathAxis turned(a->GetOrigin(), UnitOr(a->GetFirstDirection() * -1.0),
                             UnitOr(a->GetSecondDirection()),
                             UnitOr(a->GetThirdDirection() * -1.0));
    const NUV4x4Matrix m(turned);
    SetPlaneMatrix(&m);
    UpdateAfterMatrixChange();
    ViewAlignmentStep();
    _FlipInProgress = 0;
    return;
  }
  if (Is(n, "NUVBeginManipulate")) {
    NUV3DViewer* viewer = GetViewer3D();
    if (!viewer) return;
    // Raised up front so that the first move step goes through without waiting for a redraw.
    _RedrawPending = true;
    EndViewerUpdate();  // a drag cut short leaves no subscription behind
    _ViewerUpdateCB = AddCallback(viewer, NUVViewer::VIEWER_UPDATE(),
                                  [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                         NUVSubscriberData, NUVCallback) { OnViewerUpdate(); });
    return;
  }
  if (Is(n, "NUVManipulate")) {
    // At most one plane move per redraw; without a viewer nothing throttles.
    if ((_RedrawPending || !GetViewer3D()) && _Plane) {
      // Lowered before the plane moves, so that a redraw caused by the calls below can raise it
      // again for the next step.
      _RedrawPending = false;
      const NUVMathAxis axis = man->GetPosition();
      _Plane->SetPosition(axis, 1);
      if (_MovePanel) _MovePanel->SetCurrentMatrix(NUV4x4Matrix(axis));
      // With the dynamic update the plane's update has rebuilt the result, which announced its
      // new representation itself: a second announcement would build the filled section and the
      // section window's representation twice a move.
      if (_Result && !frozen && _Plane->GetDynamicUpdate() == 0)
        NUVSiMuModify3DRepEvent(_Result.get());
      if (_Plane->GetDynamicUpdate() != 0 && !frozen) {
        const NUV4x4Matrix m(axis);
        SetPlaneMatrix(&m);
      }
    }
    ViewAlignmentStep();
    return;
  }
  if (Is(n, "NUVEndManipulate")) {
    if (!_Plane) {
      EndViewerUpdate();
      return;
    }
    // A last move held back by the throttle still reaches the plane.
    const NUVMathAxis axis = man->GetPosition();
    std::unique_ptr<NUVMathAxis> now(_Plane->GetPosition());
    if (!now || !now->IsEqual(axis, 1e-12)) _Plane->SetPosition(axis, 1);
    // A frozen result stops here: the drag's end is kept in _CurrentMatrix, while the saved
    // position and the plane matrix stay as they were.
    if (frozen) {
      if (!_CurrentMatrix) _CurrentMatrix = std::make_unique<NUV4x4Matrix>();
      *_CurrentMatrix = NUV4x4Matrix(axis);
      EndViewerUpdate();
      return;
    }
    if (_Result) {
      // Without the dynamic update the steps did not recompute the section, so it is done once
      // here, before the result announces its new representation.
      if (_Plane->GetDynamicUpdate() == 0) UpdateSpec(_Plane.get());
      NUVSiMuModify3DRepEvent(_Result.get());
    }
    EndViewerUpdate();
    PlaceManipulators();
    // The matrix the drag ended on, whatever the dynamic update: saving the one from before the
    // drag would bring the plane back there later.
    const NUV4x4Matrix m(axis);
    SetPlaneMatrix(&m);
    SavePosition(&_PlaneMatrix);
    SetPlaneMatrices(_PlaneMatrix);
    ViewAlignmentStep();
    UpdateSectionGrid();
  }
}

void NUVSiLaSectionEditor::BeginDragAnnotation(NUVBaseUnknown* sender, NUVNotification* n) {
  // Drops an annotation left by an earlier drag and puts the anchor back to the origin, where it
  // stays if no intersection is found below.
  EndDragAnnotation();
  _DragAnnotation = new NUV3DCustomRep();
  auto* text = new NUV3DAnnotationTextGP(NUVMathPointf(0, 0, 0), "", 3);
  _DragAnnotation->AddGP(text);
  // The representation holds its own reference to the text, so the one from new is given up here;
  // _DragAnnotation itself is released in EndDragAnnotation.
  text->Release();
  _DragAnnotation->SetControllerId(nullptr);
  if (NUV3DViewer* viewer = GetViewer3D()) viewer->AddRep(_DragAnnotation);
  if (auto* man = dynamic_cast<NUV3DManipulator*>(sender)) {
    NUVBaseUnknown* hit = man->SendCommandSpecificObject("NUVGraphicElementIntersection", n);
    if (auto* inter = dynamic_cast<NUVGraphicElementIntersection*>(hit))
      _AnchorPoint =
          NUVMathPointf(float(inter->point.x), float(inter->point.y), float(inter->point.z));
    if (hit) hit->Release();
  }
}

// The text is rebuilt at the current _AnchorPoint, so callers move the anchor first. Emptying the
// representation keeps the new text at index 0, where GetDragAnnotationText looks for it.
void NUVSiLaSectionEditor::SetDragAnnotationText(const char* text) {
  if (!_DragAnnotation) return;
  auto* gp = new NUV3DAnnotationTextGP(_AnchorPoint, text, 3);
  while (_DragAnnotation->GetGPSize() > 0) _DragAnnotation->RemoveGP(0);
  _DragAnnotation->AddGP(gp);
  gp->Release();
}

const char* NUVSiLaSectionEditor::GetDragAnnotationText() const {
  if (!_DragAnnotation) return nullptr;
  auto* gp = dynamic_cast<NUV3DAnnotationTextGP*>(_DragAnnotation->GetGP(0));
  return gp ? gp->GetText() : nullptr;
}

// Takes the representation out of the viewer before giving up the editor's reference. Without an
// annotation it just resets the anchor.
void NUVSiLaSectionEditor::EndDragAnnotation() {
  if (_DragAnnotation) {
    if (NUV3DViewer* viewer = GetViewer3D()) {
      viewer->RemoveRep(_DragAnnotation);
      viewer->Draw();
    }
    _DragAnnotation->Release();
    _DragAnnotation = nullptr;
  }
  _AnchorPoint = NUVMathPointf(0, 0, 0);
}

// Moves one face by d, signed along the plane's first or second direction, and keeps the opposite
// face in place. A positive d enlarges the plane at a front face and shrinks it at a back face.
void NUVSiLaSectionEditor::FaceStep(int manip, double d) {
  if (!_Plane) return;
  const bool swap = SwapOn();
  const bool alongU = manip == kBackX || manip == kFrontX;
  const bool front = manip == kFrontX || manip == kFrontY;
  // Without the swap the X faces change the height and the Y faces the width; with it, the other
  // way round.
  const bool height = alongU != swap;  // the dimension this face changes
  std::unique_ptr<NUVMathAxis> a(_Plane->GetPosition());
  if (!a) return;
  const double x = height ? _Plane->GetHeight() : _Plane->GetWidth();
  const double newX = front ? x + d : x - d;
  char text[64];
  // Written as a negation so that a NaN size is refused along with zero and negative ones.
  if (!(newX > 0)) {
    // Refused: the face stays, and so do the centre and the records.
    std::snprintf(text, sizeof text, "%g", x);
    SetDragAnnotationText(text);
    return;
  }
  const NUVMathVector D = UnitOr(alongU ? a->GetFirstDirection() : a->GetSecondDirection());
  // The centre takes half the step. With size 100 and d = 10 on a front face, the size becomes 110
  // and the centre moves 5: the front goes from 50 to 60, the back stays at -50.
  a->SetOrigin(a->GetOrigin() + D * (d / 2));
  _Plane->SetPosition(*a, 0);
  const int frozen = _Result && _Result->GetFreezeMode() != 0;
  const NUV4x4Matrix M(*a);
  // While the result is frozen, the plane matrix and the committed sizes keep their values;
  // _CurrentMatrix and the working sizes follow the drag regardless.
  if (!frozen) SetPlaneMatrix(&M);
  if (!_CurrentMatrix) _CurrentMatrix = std::make_unique<NUV4x4Matrix>();
  *_CurrentMatrix = M;
  if (height) {
    _Plane->SetHeight(newX, 0);
    _Height = newX;
    if (!frozen) _CommittedHeight = newX;
  } else {
    _Plane->SetWidth(newX, 0);
    _Width = newX;
    if (!frozen) _CommittedWidth = newX;
  }
  if (_MovePanel)
    _MovePanel->SetCurrentDimensions(_Plane->GetWidth(), _Plane->GetHeight(),
                                     _Plane->GetThickness());
  // The anchor takes the full step, not half, because it sits on the dragged face and not at the
  // centre.
  _AnchorPoint = _AnchorPoint + NUVMathVectorf(float(D.x * d), float(D.y * d), float(D.z * d));
  std::snprintf(text, sizeof text, "%g", height ? _Plane->GetHeight() : _Plane->GetWidth());
  SetDragAnnotationText(text);
}

// Resizes the plane by one of its four side faces, or, when the plane is seen nearly edge-on,
// moves it along its normal instead.
void NUVSiLaSectionEditor::OnFaceManipulator(NUVBaseUnknown* sender, NUVNotification* n) {
  auto* man = dynamic_cast<NUV3DManipulator*>(sender);
  if (!man) return;
  int manip = -1;
  for (int i = kBackX; i <= kFrontY; ++i)
    if (_Manips[size_t(i)] == man) manip = i;
  if (manip < 0) return;
  std::unique_ptr<NUVMathAxis> a(_Plane ? _Plane->GetPosition() : nullptr);
  const NUVMathVector N = a ? a->GetThirdDirection() : NUVMathVector(0, 0, 0);
  NUV3DViewer* viewer = GetViewer3D();
  NUV3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  bool edgeOn = false;
  if (vp) {
    const NUVMathVector S = vp->GetSightDirection();
    const float c = float(S.x) * float(N.x) + float(S.y) * float(N.y) + float(S.z) * float(N.z);
    // For unit vectors, below 0.1 means the sight lies within about 6 degrees of the plane itself.
    // A plane without a position has a zero N here and counts as edge-on too.
    edgeOn = c == 0.0f || std::abs(c) < 0.1f;
  }
  if (edgeOn) {
    if (Is(n, "NUVPreactivate")) {
      if (!a) return;
      for (int i = kBackX; i <= kFrontY; ++i)
        if (NUV3DManipulator* m = _Manips[size_t(i)]) {
          // The handles are set to slide along the normal from the plane's origin, so the drag
          // that follows is a plain move for OnMoveManipulator.
          m->SetTranslationDirection(N);
          m->SetPosition(*a);
        }
      return;
    }
    OnMoveManipulator(sender, n);
    return;
  }
  if (Is(n, "NUVPreactivate")) {
    PlaceManipulators();
  } else if (Is(n, "NUVBeginManipulate")) {
    DetachPlaneRepFromManipulators();
    _MovedDuringDrag = 0;
    BeginDragAnnotation(sender, n);
  } else if (Is(n, "NUVManipulate")) {
    _MovedDuringDrag = 1;
    auto* mn = dynamic_cast<NUVManipulate*>(n);
    const NUVMathVector T = mn ? mn->GetTransformation().GetVector() : NUVMathVector(0, 0, 0);
    // Relies on both X handles coming before the Y ones in the enumeration, and must agree with
    // the choice FaceStep makes.
    NUVMathVector D = a ? (manip <= kFrontX ? a->GetFirstDirection() : a->GetSecondDirection())
                        : NUVMathVector(0, 0, 0);
    D = UnitOr(D);
    // Just the part of the motion along D counts: T = (3, 4, 0) with D = (1, 0, 0) gives a step of
    // 3. FaceStep adds it to the current size, so T has to be the motion since the last
    // notification, not since the start of the drag.
    FaceStep(manip, T.Dot(D));
    if (_Plane) NUVSiMuModify3DRepEvent(_Plane.get());
  } else if (Is(n, "NUVEndManipulate")) {
    SavePosition(&_PlaneMatrix);
    if (_Plane) {
      UpdateSpecAfterFaceDrag(_Plane.get());
      if (_Result && _Result->GetFreezeMode() == 0) NUVSiMuModify3DRepEvent(_Result.get());
    }
    // The handles come back on the rebuilt representation, moved or not.
    AttachPlaneRepToManipulators();
    PlaceManipulators();
    EndDragAnnotation();
    UpdateSectionGrid();
  }
}

void NUVSiLaSectionEditor::OnThicknessManipulator(NUVBaseUnknown* sender, NUVNotification* n) {
  if (!sender || sender != _Manips[kThickness]) return;
  if (Is(n, "NUVBeginManipulate")) {
    DetachPlaneRepFromManipulators();
    _MovedDuringDrag = 0;
    BeginDragAnnotation(sender, n);
  } else if (Is(n, "NUVManipulate")) {
    _MovedDuringDrag = 1;
    auto* mn = dynamic_cast<NUVManipulate*>(n);
    if (!mn || !_Plane) return;
    const NUVMathVector T = mn->GetTransformation().GetVector();
    std::unique_ptr<NUVMathAxis> a(_Plane->GetPosition());
    const NUVMathVector N = a ? UnitOr(a->GetThirdDirection()) : NUVMathVector(0, 0, 1);
    // The whole length of the motion is used, with its sign taken from the normal: T = (0, 0, -3)
    // against N = (0, 0, 1) gives -3, and a thickness of 10 becomes 7.
    double delta = T.Norm();
    if (T.Dot(N) < 0) delta = -delta;
    const double t = _Plane->GetThickness() + delta;
    double shown = 0;
    // At 0.01 or less the plane keeps its last thickness and the annotation reads 0.
    if (t > 0.01) {
      _Plane->SetThickness(t, 0);
      _Thickness = t;
      if (!(_Result && _Result->GetFreezeMode() != 0)) _CommittedThickness = t;
      if (_MovePanel) _MovePanel->SetCurrentDimensions(_Plane->GetWidth(), _Plane->GetHeight(), t);
      if (a) _Plane->SetPosition(*a, 0);
      shown = t;
      // The annotation follows the far face only while the thickness follows the handle.
      _AnchorPoint =
          _AnchorPoint + NUVMathVectorf(float(N.x * delta), float(N.y * delta), float(N.z * delta));
    }
    char text[64];
    std::snprintf(text, sizeof text, "%g", shown);
    SetDragAnnotationText(text);
    NUVSiMuModify3DRepEvent(_Plane.get());
  } else if (Is(n, "NUVEndManipulate")) {
    // No position is saved here, unlike after a face drag: a thickness drag leaves the plane where
    // it was.
    if (_Plane) {
      UpdateSpec(_Plane.get());
      if (_Result && _Result->GetFreezeMode() == 0) NUVSiMuModify3DRepEvent(_Result.get());
    }
    AttachPlaneRepToManipulators();
    PlaceManipulators();
    EndDragAnnotation();
    UpdateSectionGrid();
  }
}
