// Placement of the section plane by picked geometry: the position states, the checks of the
// picks and the plane through them.
#include <algorithm>
#include <cmath>

#include "NUV3DBagRep.h"
#include "NUVDlgControls.h"
#include "NUVFrmLayout.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVISpecObject.h"
#include "NUVMathLine.h"
#include "NUVMsgCatalog.h"
#include "NUVSiLaSectionCommand.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionGeomFilter.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVViewer.h"

namespace {

// Key used when a pick is refused and no check below has a more precise reason, for example a face
// picked after a point.
constexpr const char* kNotInterpreted = "Error not interpreted";

NUVMathPoint Pt(const double p[3]) {
  return NUVMathPoint(p[0], p[1], p[2]);
}

// A length tolerance for points spread over extent: absolute up to a metre, then relative, so
// that the checks do not depend on where the model sits or how big it is.
double LengthTolerance(double extent) {
  // With an extent of 500 the factor is max(1, 0.5) = 1, so the plain tolerance applies; with 5000
  // it is five times as large.
  return NUVSiLaSectionCommand::kPickTolerance * std::max(1.0, extent / 1000.0);
}

// Largest distance between two of the points, and 0 for a single point. It depends on their
// differences alone, so moving the model does not change the tolerance.
double Extent(std::initializer_list<NUVMathPoint> points) {
  double e = 0.0;
  for (const NUVMathPoint& a : points)
    for (const NUVMathPoint& b : points) e = std::max(e, a.DistanceTo(b));
  return e;
}

// Distance of p from the line through a and b (a and b apart).
double DistanceToLine(const NUVMathPoint& p, const NUVMathPoint& a, const NUVMathPoint& b) {
  return NUVMathLine(a, b).DistanceTo(p);
}

NUVMathVector Unit(const NUVMathVector& v) {
  // A zero vector comes back unchanged instead of being divided by zero. Callers therefore test
  // the norm of the result before using it as a direction.
  const double n = v.Norm();
  return n > 0.0 ? v / n : v;
}

}  // namespace

// Kinds are 0 for a point, 1 for a line and 2 for a plane. An empty slot gives -1, and so does an
// index outside 1 to 3.
int NUVSiLaSectionCommand::GetPickType(int index) const {
  return index == 1   ? _FirstPickType
         : index == 2 ? _SecondPickType
         : index == 3 ? _ThirdPickType
                      : -1;
}

NUVIMeasurable_var NUVSiLaSectionCommand::GetPickedMeasurable(NUVPathElementAgent* agent) {
  if (!agent || !agent->IsOutputSet() || !agent->GetValue()) return nullptr;
  return NUVSiLaSectionGeomFilter::PickedGeometry(agent->GetValue());
}

HRESULT NUVSiLaSectionCommand::StorePickPoint(const NUVMathPoint& point, int filled[3],
                                              NUVMathPoint points[3]) {
  // The first free slot is taken, so slots fill from 0 upwards without gaps. AddPickPoints relies
  // on this when it tests the first two only. A fourth point is refused with E_FAIL.
  for (int i = 0; i < 3; ++i)
    if (filled[i] == 0) {
      points[i] = point;
      filled[i] = 1;
      return S_OK;
    }
  return E_FAIL;
}

HRESULT NUVSiLaSectionCommand::AddPickPoints(int kind, const NUVIMeasurable_var& geometry,
                                             int filled[3], NUVMathPoint points[3]) {
  // Turns one pick into points that span the plane: a point gives one, a face three, a line two,
  // or one if two are already there. An empty slot (-1) adds nothing and still succeeds, so
  // callers can pass the slots without testing them.
  if (kind == -1) return S_OK;
  double a[3], d[3];
  if (kind == 0) {
    NUVIMeasurablePoint_var p(geometry.get());
    if (!p || FAILED(p->GetPoint(a))) return E_FAIL;
    return StorePickPoint(Pt(a), filled, points);
  }
  if (kind == 2) {
    NUVIMeasurablePlane_var p(geometry.get());
    NUVMathPlane plane;
    if (!p || FAILED(p->GetPlane(plane))) return E_FAIL;
    // In this order the plane's normal comes out as the face's: (S1 - S2) x (S3 - S2) = U x V.
    const NUVMathPoint& o = plane.GetOrigin();
    for (const NUVMathPoint& q : {o + plane.GetFirstDirection(), o, o + plane.GetSecondDirection()})
      if (FAILED(StorePickPoint(q, filled, points))) return E_FAIL;
    return S_OK;
  }
  NUVIMeasurableLine_var line(geometry.get());
  if (kind != 1 || !line || FAILED(line->GetOrigin(a)) || FAILED(line->GetDirection(d)))
    return E_FAIL;
  const NUVMathPoint o = Pt(a);
  const NUVMathVector dir = Unit(NUVMathVector(d[0], d[1], d[2]));
  // Written as a negated comparison so that a direction that is not a number is rejected along
  // with a zero one.
  if (!(dir.Norm() > 0.0)) return E_FAIL;
  if (filled[0] && filled[1]) {
    // One more point: the origin, unless it lies on the line through the two kept ones.
    const double tol = LengthTolerance(Extent({o, points[0], points[1]}));
    const bool onKeptLine = o.DistanceTo(points[0]) < tol || o.DistanceTo(points[1]) < tol ||
                            DistanceToLine(o, points[0], points[1]) < tol;
    // Example: with (0,0,0) and (1,0,0) kept, a line from (5,0,0) along y has its origin on the
    // kept line, so (5,1,0) is stored. From (0,3,0) the origin itself would do. Without this
    // choice, crossing lines could yield three points in a row and no normal.
    return StorePickPoint(onKeptLine ? o + dir : o, filled, points);
  }
  if (FAILED(StorePickPoint(o, filled, points))) return E_FAIL;
  return StorePickPoint(o + dir, filled, points);
}

// Judges a new pick against the kept ones: 0 refuses it with a warning, 1 accepts it but needs
// more, 2 means the plane is defined. The new pick is not stored here, so the check can be
// repeated with the same outcome.
int NUVSiLaSectionCommand::CheckPicks(int kind, const NUVIMeasurable_var& geometry) {
  const char* key = kNotInterpreted;
  int result = 0;
  int filled[3] = {0, 0, 0};
  NUVMathPoint s[3];
  // Counts points, not picks: a single kept line already counts as 2, just like two kept points.
  // The branches below therefore treat both cases alike.
  auto kept = [&] { return filled[0] + filled[1] + filled[2]; };
  if (geometry && SUCCEEDED(AddPickPoints(_FirstPickType, _FirstPick, filled, s)) &&
      SUCCEEDED(AddPickPoints(_SecondPickType, _SecondPick, filled, s))) {
    double a[3], d[3];
    if (kind == 0) {
      NUVIMeasurablePoint_var p(geometry.get());
      if (p && SUCCEEDED(p->GetPoint(a))) {
        const NUVMathPoint n = Pt(a);
        if (kept() == 0) {
          result = 1;
        } else if (kept() == 1) {
          const bool same = n.DistanceTo(s[0]) < LengthTolerance(Extent({n, s[0]}));
          result = same ? 0 : 1;
          if (same) key = "ErreurPointSame";
        } else if (kept() == 2) {
          // A third point on the line of the first two leaves the plane free to turn. With (0,0,0)
          // and (1,0,0) kept, (5,0,0) is refused and (5,1,0) completes the plane.
          const double tol = LengthTolerance(Extent({n, s[0], s[1]}));
          const bool collinear = n.DistanceTo(s[0]) < tol || n.DistanceTo(s[1]) < tol ||
                                 DistanceToLine(n, s[0], s[1]) < tol;
          result = collinear ? 0 : 2;
          if (collinear) key = "ErreurPointLineaire";
        }
      }
    } else if (kind == 1) {
      NUVIMeasurableLine_var line(geometry.get());
      if (line && SUCCEEDED(line->GetOrigin(a)) && SUCCEEDED(line->GetDirection(d))) {
        const NUVMathPoint A = Pt(a);
        const NUVMathVector d2 = Unit(NUVMathVector(d[0], d[1], d[2]));
        // A and B are two points one unit apart on the picked line, which lets the distance helper
        // work with it.
        const NUVMathPoint B = A + d2;
        if (!(d2.Norm() > 0.0)) {
          result = 0;
        } else if (kept() == 0) {
          result = 1;
        } else if (kept() == 1) {
          // A line and a point off it define the plane at once, hence 2. A point on the line adds
          // nothing.
          const bool onLine = DistanceToLine(s[0], A, B) < LengthTolerance(Extent({s[0], A, B}));
          result = onLine ? 0 : 2;
          if (onLine) key = "ErreurLignePointLineaire";
        } else if (kept() == 2) {
          const NUVMathVector d1 = Unit(s[0] - s[1]);
          const double tol = LengthTolerance(Extent({s[0], s[1], A}));
          const double c = std::fabs(d1.Dot(d2));
          // The absolute value makes opposite directions count as parallel too. Parallel lines
          // must be handled apart, because their cross product is close to zero and gives no
          // usable normal for the test below.
          if (std::fabs(c - 1.0) <= kPickAngleTolerance) {
            // Two separate parallel lines span a plane; if the new origin lies on the kept line,
            // both are the same line.
            result = DistanceToLine(A, s[0], s[1]) >= tol ? 2 : 0;
            if (result == 0) key = "ErreurVectIdentical";
          } else {
            // Coplanar lines, crossing ones included, are at distance 0 along their common
            // normal.
            const double apart = std::fabs((A - s[0]).Dot(Unit(d1.Cross(d2))));
            // Example: the kept line runs along x through (0,0,0) and the new one along y. With
            // its origin at (3,4,5) the lines are 5 apart and refused; at (3,4,0) they are 0 apart
            // and accepted.
            result = apart <= tol ? 2 : 0;
            if (result == 0) key = "ErreurVectNonCopl";
          }
        }
      }
    } else if (kind == 2) {
      // A planar face defines the plane by itself, when nothing else is kept.
      NUVIMeasurablePlane_var plane(geometry.get());
      result = plane && kept() == 0 ? 2 : 0;
    }
  }
  if (result == 0) NUVShowNotify(_Editor, "Warning", "NUVSiLaSectionEditor", key, 0x8100200);
  return result;
}

// The order of the tests decides the kind when a geometry offers several interfaces. A cylinder or
// cone is replaced in the caller's variable by its axis and reported as a line, so the later steps
// need no case of their own for it. Null or other geometry gives -1.
int NUVSiLaSectionCommand::PickKind(NUVIMeasurable_var& geometry) {
  if (!geometry) return -1;
  if (NUVIMeasurableLine_var(geometry.get())) return 1;
  if (NUVIMeasurablePoint_var(geometry.get())) return 0;
  if (NUVIMeasurablePlane_var(geometry.get())) return 2;
  double a[3], b[3], c[3];
  HRESULT hr = E_FAIL;
  if (NUVIMeasurableCylinder_var q{geometry.get()}) hr = q->GetAxis(a, b, c);
  if (NUVIMeasurableCone_var q{geometry.get()}) hr = q->GetAxis(a, b, c);
  if (FAILED(hr)) return -1;
  NUVMeasureGeometry axis;
  axis.kind = NUVMeasureGeometry::Kind::kLine;
  axis.origin = Pt(a);
  // The axis runs from b to c and passes through a. Its length does not matter, since the checks
  // use origin and direction alone.
  axis.direction = Unit(Pt(c) - Pt(b));
  axis.length = 1.0;
  geometry = NUVMakeMeasurable(axis);
  return geometry ? 1 : -1;
}

// Returns -1 when there is nothing to judge: no output yet or an unsupported geometry. No warning
// is shown then. Any other value proves that agent and filter exist, which RearmPick relies on.
int NUVSiLaSectionCommand::CheckCurrentPick(int& kind, NUVIMeasurable_var& g) {
  if (!_GeometryFilter || !_FirstSelectionAgent || !_FirstSelectionAgent->IsOutputSet()) return -1;
  g = GetPickedMeasurable(_FirstSelectionAgent);
  kind = PickKind(g);
  return kind < 0 ? -1 : CheckPicks(kind, g);
}

void NUVSiLaSectionCommand::KeepPick(int kind, const NUVIMeasurable_var& g) {
  // The slot follows from the state the pick was made in, so this has to run inside the
  // transition's condition, while that state is still current.
  NUVDialogState* state = GetCurrentState();
  if (state == _Position3PointState1) {
    _FirstPickType = kind;
    _FirstPick = g;
  } else if (state == _Position3PointState2) {
    _SecondPickType = kind;
    _SecondPick = g;
  } else if (state == _Position3PointState3) {
    _ThirdPickType = kind;
    _ThirdPick = g;
  }
}

// Has no null tests of its own: call it only after CheckCurrentPick has returned 0 or more.
void NUVSiLaSectionCommand::RearmPick() {
  _FirstSelectionAgent->InitializeAcquisition();
  _GeometryFilter->RemovePreview();
}

// This condition does work as well: it stores the pick and marks it. A result of 2 is left
// untouched, with the agent still set, so that IsFinalPick can take the same pick.
bool NUVSiLaSectionCommand::IsIntermediatePick(void*) {
  int kind = -1;
  NUVIMeasurable_var g;
  const int r = CheckCurrentPick(kind, g);
  // Rearming after a refusal also clears the output, so a condition evaluated afterwards has no
  // pick to judge and does not repeat the warning.
  if (r == 0) RearmPick();
  if (r != 1) return false;
  KeepPick(kind, g);
  // One bag collects the marks of a whole placement, so EndPosition3Points can remove them
  // together.
  if (!_PickMarkers) {
    _PickMarkers = new NUV3DBagRep();
    if (_Viewer3D) _Viewer3D->AddRep(_PickMarkers);
  }
  // The preview is counted: the mark holds it after the filter lets it go.
  if (NUVRep* preview = _GeometryFilter->GetPreviewRep()) {
    NUVGraphicAttributeSet mark;
    mark.SetWord(0, NUVGraphicAttributeSet::kBaseWord0);
    mark.SetWord(1, NUVGraphicAttributeSet::kBaseWord1);
    mark.SetColor(NUVGraphicAttributeSet::kOwnColor);
    mark.SetColorRGBA(255, 0, 0, 255);
    mark.SetThickness(2);
    preview->SetGraphicAttributeSet(mark);
    _PickMarkers->AddChild(preview);
  }
  if (_Viewer3D) _Viewer3D->Draw();
  // Comes after AddChild, because rearming removes the filter's preview and the mark must already
  // be held by the bag.
  RearmPick();
  return true;
}

bool NUVSiLaSectionCommand::IsFinalPick(void*) {
  int kind = -1;
  NUVIMeasurable_var g;
  const int r = CheckCurrentPick(kind, g);
  // The pick is kept only after it was checked. CheckPicks rebuilds its points from the kept
  // picks, so storing it earlier would compare it with itself.
  if (r == 2) KeepPick(kind, g);
  if (r == 2 || r == 0) RearmPick();
  return r == 2;
}

int NUVSiLaSectionCommand::PlacePlaneByPicks(void*) {
  int filled[3] = {0, 0, 0};
  NUVMathPoint s[3];
  // Replays the picks in the order they were made until three points are there. A single face
  // fills all three, and the empty slots after it add nothing.
  const bool complete = SUCCEEDED(AddPickPoints(_FirstPickType, _FirstPick, filled, s)) &&
                        SUCCEEDED(AddPickPoints(_SecondPickType, _SecondPick, filled, s)) &&
                        SUCCEEDED(AddPickPoints(_ThirdPickType, _ThirdPick, filled, s)) &&
                        filled[0] && filled[1] && filled[2];
  if (complete && _Plane && _Editor) {
    // Example: (0,0,0), (3,0,0) and (0,3,0) give the origin (1,1,0). Then u = (-3,0,0), w =
    // (-3,3,0) and n = (0,0,-1), so U = (-1,0,0) and V = (0,1,0). The order of the points decides
    // which way the normal looks.
    const NUVMathPoint origin((s[0].x + s[1].x + s[2].x) / 3.0, (s[0].y + s[1].y + s[2].y) / 3.0,
                              (s[0].z + s[1].z + s[2].z) / 3.0);
    const NUVMathVector u = s[0] - s[1], w = s[2] - s[1];
    const NUVMathVector n = Unit(u.Cross(w));
    // The plane gets a direct orthonormal frame: u, then n x u, with n = u x w.
    const NUVMathVector U = Unit(u), V = n.Cross(U);
    // Points in a row give no normal; the plane then keeps its position.
    if (n.Norm() > 0.0 && U.Norm() > 0.0) {
      const NUV4x4Matrix matrix(NUVMathAxis(origin, U, V, n));
      _Editor->SetPlaneMatrix(&matrix);
      _Editor->UpdateAfterMatrixChange();
      _Editor->SavePosition(&matrix);
      // With dynamic update off, the section is updated here explicitly to match the new position.
      if (_Plane->GetDynamicUpdate() == 0)
        if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
    }
  }
  // Has to come last: it clears the picks used above, and it saves the position the editor has by
  // then. It runs for an incomplete set too, so the placement is closed either way.
  EndPosition3Points();
  return complete ? 1 : 0;
}

int NUVSiLaSectionCommand::StartPosition3Points(void*) {
  if (_Position3PointsAgent) _Position3PointsAgent->InitializeAcquisition();
  if (_Editor)
    if (auto* target = dynamic_cast<NUVDlgStateControl*>(_Editor->FindDialog("PositionTarget"));
        target && target->IsChecked())
      target->SetState(NUVDlgUncheck, 1);
  if (_Plane) {
    // Changes the plane's display for the time of the picking. EndPosition3Points makes the
    // opposite calls, so each way out of the placement states back to state0 has to go through it.
    NUVSiLaSectionVisuServices::ManagePlaneVisualization(_Plane, 1, 0);
    if (_Editor) _Editor->DetachPlaneRepFromManipulators();
  }
  return 1;
}

void NUVSiLaSectionCommand::ClearPicks() {
  // -1 marks a slot as empty. A type left over from an earlier placement would count as kept
  // points in the next one.
  _FirstPickType = _SecondPickType = _ThirdPickType = -1;
  _FirstPick = _SecondPick = _ThirdPick = nullptr;
}

// Closes a placement, whether it was completed, cancelled or left by the check box. It restores
// the plane's display and manipulators and drops picks, preview and marks.
int NUVSiLaSectionCommand::EndPosition3Points(void*) {
  if (_Plane) {
    NUVSiLaSectionVisuServices::ManagePlaneVisualization(_Plane, 0, 1);
    if (_Editor) {
      _Editor->AttachPlaneRepToManipulators();
      _Editor->PlaceManipulators();
      const NUV4x4Matrix matrix = _Editor->GetPlaneMatrix();
      _Editor->SavePosition(&matrix);
    }
  }
  ClearPicks();
  if (_Editor)
    if (auto* check = dynamic_cast<NUVDlgStateControl*>(_Editor->FindDialog("Position3Points")))
      check->SetState(NUVDlgUncheck, 0);
  if (_Position3PointsAgent) _Position3PointsAgent->InitializeAcquisition();
  if (_FirstSelectionAgent) _FirstSelectionAgent->InitializeAcquisition();
  if (_GeometryFilter) _GeometryFilter->RemovePreview();
  if (_PickMarkers) {
    if (_Viewer3D) {
      _Viewer3D->RemoveRep(_PickMarkers);
      _Viewer3D->Draw();
    }
    // The member is set to null before the bag is destroyed, so the next placement makes a new one
    // and ReleasePlacement does not destroy it twice.
    std::exchange(_PickMarkers, nullptr)->Destroy();
  }
  return 1;
}

int NUVSiLaSectionCommand::CancelPosition3Points(void* data) {
  // The placement is closed first, so that CancelSection starts with the plane's display restored
  // and no picks left.
  EndPosition3Points();
  return CancelSection(data);
}

// The marks are taken out while the viewer is still held, so the viewer goes last. Members are set
// to null on the way, which makes a second call harmless.
void NUVSiLaSectionCommand::ReleasePlacement() {
  if (_PickMarkers) {
    if (_Viewer3D) _Viewer3D->RemoveRep(_PickMarkers);
    std::exchange(_PickMarkers, nullptr)->Destroy();
  }
  ClearPicks();
  if (_GeometryFilter) std::exchange(_GeometryFilter, nullptr)->Release();
  if (_Viewer3D) std::exchange(_Viewer3D, nullptr)->Release();
}

void NUVSiLaSectionCommand::BuildPlacementGraph(NUVDialogState* state0) {
  auto* check =
      _Editor ? dynamic_cast<NUVDlgStateControl*>(_Editor->FindDialog("Position3Points")) : nullptr;
  // Without the check box no placement states are made; BuildGraph tests the pointers before it
  // uses them.
  if (!check || !state0) return;
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout())
    if (NUVFrmWindow* window = layout->GetCurrentWindow())
      if ((_Viewer3D = window->GetViewer())) _Viewer3D->AddRef();
  _Position3PointsAgent = new NUVDialogAgent("Position3PointsAgent");
  _Position3PointsAgent->AcceptOnNotify(check, "NUVDlgChkBModifyNotification");
  NUVMsgCatalog catalog("NUVSiLaSectionEditor");
  auto state = [this, &catalog](const char* name) {
    NUVDialogState* s = AddDialogState(name);
    if (catalog.HasMsg(name)) s->SetMessage(catalog.GetCatalogMsg(name));
    return s;
  };
  _Position3PointState1 = state("position3PointState1");
  _Position3PointState2 = state("position3PointState2");
  _Position3PointState3 = state("position3PointState3");
  // Unlike the agents, the filter keeps the command's own reference until ReleasePlacement,
  // because the conditions call it directly.
  _GeometryFilter = new NUVSiLaSectionGeomFilter();
  _FirstSelectionAgent = new NUVPathElementAgent("FirstSelection");
  // A planar face and a cylinder's or cone's axis place the plane too.
  _FirstSelectionAgent->SetOrderedTypeList({"NUVIMeasurableLine", "NUVIMeasurablePoint",
                                            "NUVIMeasurablePlane", "NUVIMeasurableCylinder",
                                            "NUVIMeasurableCone"});
  _FirstSelectionAgent->SetFilter(_GeometryFilter);
  _FirstSelectionAgent->SetBehavior(0x800000);

  state0->AddDialogAgent(_Position3PointsAgent);
  _Position3PointState1->AddDialogAgent(_FirstSelectionAgent);
  if (_ClashDetectionAgent) _Position3PointState1->AddDialogAgent(_ClashDetectionAgent);
  _Position3PointState1->AddDialogAgent(_OKAgent);
  for (NUVDialogState* s : {_Position3PointState1, _Position3PointState2, _Position3PointState3}) {
    // The first state already received the selection agent above, ahead of its other agents, so it
    // is skipped here.
    if (s != _Position3PointState1) s->AddDialogAgent(_FirstSelectionAgent);
    s->AddDialogAgent(_CancelAgent);
    s->AddDialogAgent(_Position3PointsAgent);
  }
  // The states hold the agents from here on.
  _Position3PointsAgent->Release();
  _FirstSelectionAgent->Release();

  auto* intermediate = Condition(&NUVSiLaSectionCommand::IsIntermediatePick);
  auto* finalPick = Condition(&NUVSiLaSectionCommand::IsFinalPick);
  auto* place = Action(&NUVSiLaSectionCommand::PlacePlaneByPicks);
  AddTransition(state0, _Position3PointState1, IsOutputSetCondition(_Position3PointsAgent),
                Action(&NUVSiLaSectionCommand::StartPosition3Points));
  // A first pick that gives a point or a line leads on to the second state; a face goes straight
  // back to state0 through the transition below.
  AddTransition(_Position3PointState1, _Position3PointState2, intermediate);
  AddTransition(_Position3PointState1, state0, finalPick, place);
  AddTransition(_Position3PointState2, _Position3PointState3, intermediate);
  AddTransition(_Position3PointState2, state0, finalPick, place);
  // The third state is reached only with two points kept, so a further pick either completes the
  // plane or is refused. That is why it has no intermediate transition.
  AddTransition(_Position3PointState3, state0, finalPick, place);
  // OK is offered in the first state only, where no pick has been kept yet.
  AddTransition(_Position3PointState1, nullptr, IsOutputSetCondition(_OKAgent),
                Action(&NUVSiLaSectionCommand::ValidateSection));
  for (NUVDialogState* s : {_Position3PointState1, _Position3PointState2, _Position3PointState3}) {
    AddTransition(s, nullptr, IsOutputSetCondition(_CancelAgent),
                  Action(&NUVSiLaSectionCommand::CancelPosition3Points));
    // Clicking the check box again gives the placement up and returns to state0 without moving the
    // plane.
    AddTransition(s, state0, IsOutputSetCondition(_Position3PointsAgent),
                  Action(&NUVSiLaSectionCommand::EndPosition3Points));
  }
  if (_ClashDetectionAgent)
    AddTransition(_Position3PointState1, _Position3PointState1,
                  IsOutputSetCondition(_ClashDetectionAgent),
                  Action(&NUVSiLaSectionCommand::OnClashDetectionChange));
}
