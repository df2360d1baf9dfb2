// The editor's plane matrix, its saved positions, the frozen-result copies and the view
// alignment on the plane.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "NUVDlgControls.h"
#include "NUVISpecObject.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuMovePanel.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "NUVZEBPreview.h"

namespace {

// Unit directions, a zero one replaced by (1, 0, 0), then made orthonormal when they can be.
NUVMathAxis SoundAxis(const NUV4x4Matrix& m) {
  // Callers take the result as it comes, but it is orthonormal only when the test at the end
  // passes. Otherwise they get unit directions that may still be skewed.
  NUVMathVector u, v, n;
  NUVMathPoint o;
  m.GetComponents(u, v, n, o);
  for (NUVMathVector* d : {&u, &v, &n})
    if (d->Normalize() != 0) *d = NUVMathVector(1, 0, 0);
  NUVMathAxis axis(o, u, v, n);
  NUVMathAxis ortho = axis;
  // The third direction has to stay on the side of the given normal. An orthonormal frame that had
  // turned it over would swap the two sides of the plane, so the merely normalized axis is
  // returned instead.
  if (ortho.Orthonormalize() == 0 && ortho.GetThirdDirection().Dot(n) > 0) return ortho;
  return axis;
}

}  // namespace

// Changes the editor's own matrix and the controls that show it, but not the section plane object.
// That is why the callers go on to UpdateAfterMatrixChange. A null matrix changes nothing.
void NUVSiLaSectionEditor::SetPlaneMatrix(const NUV4x4Matrix* matrix) {
  if (!matrix) return;
  // Kept in doubles and orthonormal, so that repeated placements do not drift.
  _PlaneMatrix = NUV4x4Matrix(SoundAxis(*matrix));
  NUVMathVector u, v, n;
  NUVMathPoint o;
  _PlaneMatrix.GetComponents(u, v, n, o);
  int index = 0;
  // A normal counts as lying along an axis when that component is within 1e-5 of 1 in size,
  // whatever its sign: (0, 0, -1) gives 3, while (0, 0.6, 0.8) gives 0.
  if (1 - std::abs(n.x) <= 1e-5)
    index = 1;
  else if (1 - std::abs(n.y) <= 1e-5)
    index = 2;
  else if (1 - std::abs(n.z) <= 1e-5)
    index = 3;
  auto* rx = dynamic_cast<NUVDlgRadioButton*>(FindDialog("PlaneNormaleX"));
  auto* ry = dynamic_cast<NUVDlgRadioButton*>(FindDialog("PlaneNormaleY"));
  auto* rz = dynamic_cast<NUVDlgRadioButton*>(FindDialog("PlaneNormaleZ"));
  if (rx && ry && rz) {
    // All three go off first, so a button left on by the previous normal does not stay on when
    // index is 0.
    rx->SetState(0, 0), ry->SetState(0, 0), rz->SetState(0, 0);
    if (index == 1) rx->SetState(1, 0);
    if (index == 2) ry->SetState(1, 0);
    if (index == 3) rz->SetState(1, 0);
  }
  _NormalAxis = index;
  if (_MovePanel) _MovePanel->SetCurrentMatrix(_PlaneMatrix);
}

// The move panel holds the addresses of these arrays and of the count, handed over in
// ToggleMovePanel, so their storage must stay in place while the panel exists.
void NUVSiLaSectionEditor::SavePosition(const NUV4x4Matrix* matrix) {
  if (!matrix) return;
  // A full list loses its oldest entry after the start. With a maximum of 5, entries 2 to 4 move
  // down to 1 to 3, the count drops to 4, and the new matrix goes into entry 4.
  if (_SavedPositionCount >= kSavedPositionMax) {
    // Entry 0, the starting position, is never dropped.
    for (int i = 1; i + 1 < kSavedPositionMax; ++i) {
      _SavedPositions[size_t(i)] = _SavedPositions[size_t(i + 1)];
      _SavedPositionMarks[size_t(i)] = _SavedPositionMarks[size_t(i + 1)];
    }
    _SavedPositionCount = kSavedPositionMax - 1;
  }
  _SavedPositions[size_t(_SavedPositionCount)] = *matrix;
  _SavedPositionMarks[size_t(_SavedPositionCount)] = 1;
  ++_SavedPositionCount;
}

// The pointer leads into the array itself, so a later save or reset can change the matrix behind
// it. An index outside the filled part gives null.
const NUV4x4Matrix* NUVSiLaSectionEditor::GetSavedPosition(int index) const {
  return index >= 0 && index < _SavedPositionCount ? &_SavedPositions[size_t(index)] : nullptr;
}

int NUVSiLaSectionEditor::GetSavedPositionMark(int index) const {
  return index >= 0 && index < _SavedPositionCount ? _SavedPositionMarks[size_t(index)] : 0;
}

// Leaves the start and a copy of it, so the next save goes into entry 2. Older entries stay in the
// array but lie beyond the count, where the getters do not reach.
void NUVSiLaSectionEditor::ResetSavedPositions() {
  if (_SavedPositionCount < 1) return;
  _SavedPositions[1] = _SavedPositions[0];
  _SavedPositionMarks[1] = 1;
  _SavedPositionCount = 2;
}

void NUVSiLaSectionEditor::SetPlaneMatrices(const NUV4x4Matrix& matrix) {
  // Made on first use, so that a call before the result was ever frozen is not lost.
  if (!_ReferenceMatrix) _ReferenceMatrix = std::make_unique<NUV4x4Matrix>();
  if (!_CurrentMatrix) _CurrentMatrix = std::make_unique<NUV4x4Matrix>();
  *_ReferenceMatrix = matrix;
  *_CurrentMatrix = matrix;
}

void NUVSiLaSectionEditor::ResetPlanePosition() {
  if (!_CurrentMatrix) return;
  // One copy feeds both calls below, and both pass it through SoundAxis, so the plane and
  // _PlaneMatrix end up with the same frame.
  const NUV4x4Matrix current = *_CurrentMatrix;
  if (_Plane) _Plane->SetPosition(SoundAxis(current), 0);
  SetPlaneMatrix(&current);
  UpdateAfterMatrixChange();
}

// Pushes the editor's sizes to the plane and then notes them as committed, whereas
// SetRecordedSizes only changes the editor's values and expects the caller to have set the plane,
// as OnPanelNewDimensions does.
void NUVSiLaSectionEditor::CommitSizeToPlane() {
  if (!_Plane) return;
  _Plane->SetHeight(_Height, 1);
  _Plane->SetWidth(_Width, 1);
  _CommittedHeight = _Height;
  _CommittedWidth = _Width;
}

void NUVSiLaSectionEditor::CommitThicknessToPlane() {
  if (!_Plane) return;
  _Plane->SetThickness(_Thickness, 1);
  _CommittedThickness = _Thickness;
}

void NUVSiLaSectionEditor::SetRecordedSizes(double height, double width, double thickness) {
  _Height = _CommittedHeight = height;
  _Width = _CommittedWidth = width;
  _Thickness = _CommittedThickness = thickness;
}

void NUVSiLaSectionEditor::SetViewer3D(NUV3DViewer* viewer) {
  // The new viewer gets its reference before the old one loses its own, so passing the current
  // viewer again cannot drop its last reference. EndViewerUpdate has to run while _Viewer3D is
  // still the old viewer.
  if (viewer) viewer->AddRef();
  if (_Viewer3D) {
    EndViewerUpdate();
    _Viewer3D->Release();
  }
  _Viewer3D = viewer;
}

NUV3DViewer* NUVSiLaSectionEditor::GetViewer3D() const {
  return dynamic_cast<NUV3DViewer*>(_Viewer3D);
}

void NUVSiLaSectionEditor::AlignViewpointOnPlane(const NUVMathPointf* focus) {
  if (!_Result) return;
  // The window that shows the section: never the user's own 3D window, which keeps its view.
  NUV3DViewer* viewer = nullptr;
  if (_SectionViewer)
    viewer = dynamic_cast<NUV3DViewer*>(_SectionViewer->GetViewer());
  else if (NUVZEBPreview* preview = GetPreview())
    viewer = preview->Get3DViewer();
  if (!viewer) return;
  NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  if (!vp) return;
  const NUVMathVector S = vp->GetSightDirection();
  const NUVMathPoint T = vp->GetTarget();
  const double f = vp->GetFocusDistance();
  std::unique_ptr<NUVMathAxis> frame(_Result->GetFatherPosition());
  if (!frame) return;
  const NUVMathAxis axis = SoundAxis(NUV4x4Matrix(*frame));
  const NUVMathVector V = axis.GetSecondDirection(), N = axis.GetThirdDirection();
  // Without a focus or a pending request, a view already along the normal from either side is left
  // alone. For unit vectors the limit is a dot product of 0.98 in size, about 11.5 degrees: -0.99
  // keeps the view, 0.95 turns it.
  if (!focus && !_ForceViewReorientation && !_FlipInProgress && !_FlippedViewWanted &&
      std::abs(1 - std::abs(N.Dot(S))) <= 0.02)
    return;
  const char* flippedEnv = std::getenv("VOLUME_CUT_FLIPPEDVIEW");
  const bool flipped =
      flippedEnv && std::strcmp(flippedEnv, "1") == 0 && _Plane && _Plane->Get3DCutMode() != 0;
  // Normally the view looks against the normal. With N = (0, 0, 1), a target at the origin and a
  // focus distance of 100, the sight is (0, 0, -1) and the eye stands at (0, 0, 100).
  const NUVMathVector sight = flipped ? N : N * -1.0;
  const NUVMathPoint at = focus ? NUVMathPoint(focus->x, focus->y, focus->z) : T;
  vp->BeginModification();
  vp->SetSightDirection(sight);
  vp->SetUpDirection(V);
  // The eye stands back from the aimed point against the sight, in both views.
  vp->SetOrigin(at - sight * f);
  vp->EndModification(1);
  viewer->SetGround(V, N);
  // Cleared only once the view has been turned, so a request that met one of the early returns
  // stays pending for the next call.
  _ForceViewReorientation = 0;
}

void NUVSiLaSectionEditor::ResetPosition() {
  if (_SavedPositionCount < 1) return;
  const NUV4x4Matrix start = _SavedPositions[0];
  if (_Plane && _Plane->Get3DCutMode() == 1) {
    if (!(_Result && _Result->GetFreezeMode() != 0)) {
      // Looked at from the cut side: the start turned half about its second direction.
      NUVMathVector u, v, n;
      NUVMathPoint o;
      start.GetComponents(u, v, n, o);
      // Turning two directions over keeps the frame right-handed, which negating the normal alone
      // would not.
      const NUV4x4Matrix turned(u * -1.0, v, n * -1.0, o);
      SetPlaneMatrix(&turned);
    } else {
      // With a frozen result the saved start is not applied; the plane is brought up to date from
      // the editor's state instead.
      UpdatePlane();
      ApplyThicknessToPlane();
      ApplySizeToPlane();
    }
  } else {
    SetPlaneMatrix(&start);
  }
  UpdateAfterMatrixChange();
  ResetSavedPositions();
  if (_Plane && _Plane->GetDynamicUpdate() == 0)
    if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
}
