/*
 * Lets a simulation drive and record a section plane as one 24-value degree of freedom, and ties
 * the plane to the section command and to its neighbours in the object tree. Values 1 to 12 carry
 * the plane's placement and 13 to 24 the manipulation axis; reading fills both halves, while
 * writing takes the second half and applies it to the plane, its controller and the manipulation
 * axis alike. The simulation side connects the actors first, which registers the plane with the
 * manipulation controller, and disconnecting or destruction undoes that. A recorded track is
 * replayed time by time to draw the path of both origins.
 */
#include "NUVSiLaSectionPlane_SimAdapters.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "NUV3DBagRep.h"
#include "NUV3DSimpleReps.h"
#include "NUVCommandHeader.h"
#include "NUVINavigateObject.h"
#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVMathTransformation.h"
#include "NUVPathElement.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionPlane_SelectMove3D.h"
#include "NUVStateCommand.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_SiDrivableObject, DataExtension, NUVIASiSiDrivableObject,
                     "SECTIONPLANE");
NUVOrvTIERow(NUVIASiSiDrivableObject, NUVSiLaSectionPlane_SiDrivableObject);
NUVOrvImplementClass(NUVSiLaSectionPlane_SiInfos, TransientExtension, NUVISiInfos, "SECTIONPLANE");
NUVOrvBOARow(NUVISiInfos, NUVSiLaSectionPlane_SiInfos);
NUVOrvImplementClass(NUVSiLaSectionPlane_SiMuSimulate, DataExtension, NUVISiMuSimulate,
                     "SECTIONPLANE");
NUVOrvBOARow(NUVISiMuSimulate, NUVSiLaSectionPlane_SiMuSimulate);

namespace {

constexpr const char* kDOFName = "Position";

// The twelve coefficients of the transformation from the default axis to the plane's placement
// (the default axis when the plane has none).
void PlacementCoefficients(NUVISiSectionPlane* plane, double* coef) {
  // GetPosition hands over an axis that must be deleted, hence the unique_ptr. Without a plane or
  // a position, t keeps its constructed value.
  std::unique_ptr<NUVMathAxis> position(plane ? plane->GetPosition() : nullptr);
  NUVMathTransformation t;
  if (position) NUVMathTransformation::AxisToAxis(NUVMathAxis(), *position, t);
  t.GetCoef(coef);
}

}  // namespace

// ---- Drivable object ------------------------------------------------------------------------

HRESULT NUVSiLaSectionPlane_SiDrivableObject::GetNbDOF(short& count) {
  // Indices count from 1, so 1 is the one valid index in the methods below. For another index they
  // leave the output untouched and still return S_OK.
  count = 1;
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SiDrivableObject::GetDOFName(short index, NUVString& name) {
  if (index == 1) name = kDOFName;
  return S_OK;
}

// Writes answer on a match and leaves it alone otherwise, so the caller has to initialise it.
HRESULT NUVSiLaSectionPlane_SiDrivableObject::IsDOF(const NUVString& name, short& answer) {
  if (name == NUVString(kDOFName)) answer = 1;
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SiDrivableObject::GetDOFType(short index, int& type) {
  if (index == 1) type = 3;
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SiDrivableObject::GetDOFSize(short index, short& size) {
  // Two sets of twelve coefficients. Type 3 and size 24 must agree with SetTypeAndSize in
  // GetDOFValues and with the size test in SetDOFValues.
  if (index == 1) size = 24;
  return S_OK;
}

namespace {

// The plane's select-and-move extension, null when it has none.
NUVSiLaSectionPlane_SelectMove3D* SelectMoveOf(NUVBaseUnknown* plane, NUVISelectMove3D_var& hold) {
  // The returned raw pointer is used while the caller's hold keeps the interface, so hold has to
  // be declared outside the block that uses the pointer.
  hold = NUVISelectMove3D_var(plane);
  return dynamic_cast<NUVSiLaSectionPlane_SelectMove3D*>(hold.get());
}

}  // namespace

HRESULT NUVSiLaSectionPlane_SiDrivableObject::GetDOFValues(short, NUVSiMuDOFValues* values) {
  NUVISiSectionPlane_var plane(GetImpl());
  double coef[12], manipulation[12];
  PlacementCoefficients(plane.get(), coef);
  // A plane without the select-and-move extension reports its own placement in both halves.
  std::copy(coef, coef + 12, manipulation);
  NUVISelectMove3D_var hold;
  if (NUVSiLaSectionPlane_SelectMove3D* move = SelectMoveOf(GetImpl(), hold)) {
    NUVMathTransformation t;
    NUVMathTransformation::AxisToAxis(NUVMathAxis(), move->GetManipulationAxis(), t);
    t.GetCoef(manipulation);
  }
  if (!values) return S_OK;
  values->SetTypeAndSize(3, 24);
  for (int k = 0; k < 12; ++k) {
    // SetValue counts from 1: coef[0] goes to value 1 and coef[11] to 12, manipulation[0] to 13
    // and manipulation[11] to 24.
    values->SetValue(k + 1, coef[k]);
    values->SetValue(k + 13, manipulation[k]);
  }
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SiDrivableObject::SetDOFValues(short, NUVSiMuDOFValues* values) {
  NUVISiSectionPlane_var plane(GetImpl());
  // Unusable input is ignored with S_OK, and the plane stays where it is.
  if (!plane || !values || values->GetSize() < 24) return S_OK;
  double coef[12];
  // All twelve coefficients are read and checked before anything moves, so a missing, infinite or
  // NaN value cannot leave the plane half placed.
  for (int k = 0; k < 12; ++k)
    if (!values->GetValue(k + 13, coef[k]) || !std::isfinite(coef[k])) return S_OK;
  // Inverse of PlacementCoefficients: the transformation was taken from the default axis, so
  // applying it to the default axis gives the placement back.
  const NUVMathAxis placed = NUVMathTransformation(coef) * NUVMathAxis();
  plane->SetPosition(placed, 1);
  NUVISelectMove3D_var hold;
  if (NUVSiLaSectionPlane_SelectMove3D* move = SelectMoveOf(GetImpl(), hold)) {
    if (NUVSiMuManipController* controller = move->GetController())
      controller->SetPosition(hold.get(), placed);
    // Plane, controller and extension receive the same axis; otherwise the next GetDOFValues would
    // report a stale manipulation half.
    move->SetManipulationAxis(placed);
  }
  return S_OK;
}

// ---- Information ----------------------------------------------------------------------------

void NUVSiLaSectionPlane_SiInfos::GetName(NUVUnicodeString& name) {
  if (NUVISpecObject_var spec{GetImpl()}) name = spec->GetName();
}

// Starts the section command with the plane as the header's argument. The header is looked up by
// command name first, then in the header list; with no plane or no header nothing starts and 0 is
// returned.
HRESULT NUVSiLaStartSectionCommandOn(NUVISiSectionPlane* plane) {
  if (!plane) return 0;
  const bool immersive = nuv_orv::CurrentWorkbenchName() == NUVString("NUVZEBImmersiveReview");
  NUVCommandHeader* header =
      ORV_GetHeader("NUVSiLaSectionCommand", "NUVOrvSectioning", immersive ? 1 : 0);
  if (!header) header = NUVCommandHeader::GetHeaderFromList("OrvanSection", 1);
  if (!header) return 0;
  NUVVar<NUVCommandHeader> hold(header);
  if (!header->IsAvailable()) {
    header->SetLockUnavailable(0);
    header->BecomeAvailable();
  }
  header->SetArgument(plane->GetImpl());
  const HRESULT started = NUVStartHeaderCommand(header, "NUVSiLaSectionCommand");
  // Cleared once the start call returns, so the header does not go on pointing at this plane. The
  // command therefore has to pick up its argument during the start.
  header->SetArgument(nullptr);
  return started;
}

HRESULT NUVSiLaSectionPlane_SiInfos::Edit(NUVPathElement* path) {
  if (!path) return 0;
  NUVI3DGeoVisu_var visu(GetImpl());
  if (!visu || !visu->GetRep()) return 0;
  // The plane to edit comes from the path, while the representation tested above belongs to this
  // object.
  NUVISiSectionPlane_var plane(path->SearchObject("NUVISiSectionPlane"));
  return NUVSiLaStartSectionCommandOn(plane.get());
}

// Returns a new list that the caller deletes, or null when there is no parent to show. A
// searchable list counts as a parent unless it is also the plane's axis object or has type 3 or 4.
NUVListValNUVBaseUnknown_var* NUVSiLaSectionPlane_SiInfos::GetParents() {
  NUVISiSectionPlane_var plane(GetImpl());
  NUVISiList_var list = plane ? plane->GetList() : nullptr;
  if (!list) return nullptr;
  NUVISiAxis_var axis = plane->GetAxis();
  if (axis && NUVIsSameObject(axis->GetImpl(), list->GetImpl())) return nullptr;
  if (!NUVISiListSearchable_var(list.get())) return nullptr;
  const int type = list->GetType();
  if (type == 3 || type == 4) return nullptr;
  auto* out = new NUVListValNUVBaseUnknown_var();
  out->Append(list->GetImpl());
  return out;
}

// Returns a new list that the caller deletes, or null when there is nothing to show. The section
// result comes first, followed by its own children, then the plane's list if it is not searchable.
NUVListValNUVBaseUnknown_var* NUVSiLaSectionPlane_SiInfos::GetChildren() {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return nullptr;
  std::unique_ptr<NUVListValNUVBaseUnknown_var> out;
  if (NUVISiSectionResult_var result = plane->GetSectionResult()) {
    out = std::make_unique<NUVListValNUVBaseUnknown_var>();
    out->Append(result->GetImpl());
    if (NUVISiInfos_var infos{result->GetImpl()}) {
      std::unique_ptr<NUVListValNUVBaseUnknown_var> children(infos->GetChildren());
      // Lists count from 1 and are walked backwards: children a, b, c follow the result as c, b,
      // a.
      if (children)
        for (int i = children->Size(); i >= 1; --i) out->Append((*children)[i]);
    }
  }
  // Complements GetParents, which rejects a list that is not searchable, so the same list is not
  // shown both above and below the plane.
  if (NUVISiList_var list = plane->GetList())
    if (!NUVISiListSearchable_var(list.get())) {
      if (!out) out = std::make_unique<NUVListValNUVBaseUnknown_var>();
      out->Append(list->GetImpl());
    }
  return out.release();
}

// ---- Simulation -------------------------------------------------------------------------------

NUVSiLaSectionPlane_SiMuSimulate::~NUVSiLaSectionPlane_SiMuSimulate() {
  // The controller must not keep a plane that is gone, nor the C-actor outlive its owner.
  // The plane is dying: its registration goes by the identity it was made under.
  if (registered_) NUVSiMuManipController::Remove(registeredAs_, 0);
  registered_ = false;
  if (cActor_ && cActorOwned_) cActor_->EndOfUse();
  cActor_ = nullptr;
  actors_.clear();
  if (held_) held_->Release();
  held_ = nullptr;
}

// Wires the given actors to the manipulation C-actor; any of the four may be null. The C-actor and
// the controller registration are created once and kept by later calls until DisconnectActors.
void NUVSiLaSectionPlane_SiMuSimulate::ConnectActors(NUVSiMuActor* animation, NUVSiMuActor* play,
                                                     NUVSiMuActor* recorder, NUVSiMuActor* jog) {
  slots_[0] = animation, slots_[1] = play, slots_[2] = recorder, slots_[3] = jog;
  if (!cActor_) {
    cActor_ = NUVSiMuManipCActor::GetManipCActor();
    cActorOwned_ = true;
  }
  if (!registered_) {
    // Remove must be given the same pointer as Add, so it is stored rather than asked for again.
    registeredAs_ = GetImpl();
    NUVSiMuManipController::Add(registeredAs_, 65535, 0);
    registered_ = true;
  }
  // Messages run both ways: a manipulation flushes the animation's buffer, while the animation's
  // stop and analysis results come back to the C-actor. A C-actor not owned here gets the jog
  // connection alone.
  if (cActorOwned_) {
    if (animation) {
      cActor_->MakeReceiverSensitive("Manipulation", animation,
                                     &NUVSiMuAnimation98::cb_FlushBuffer);
      animation->MakeReceiverSensitive("Stop", cActor_, &NUVSiMuManipCActor::cb_Undo);
      animation->MakeReceiverSensitive("AnalysisKOStatus", cActor_,
                                       &NUVSiMuManipCActor::cb_AnalysisKO);
      animation->MakeReceiverSensitive("AnalysisOKStatus", cActor_,
                                       &NUVSiMuManipCActor::cb_AnalysisOK);
    }
    if (play) play->MakeReceiverSensitive("Play", cActor_, &NUVSiMuManipCActor::cb_Activate);
    if (recorder)
      cActor_->MakeReceiverSensitive("Discont", recorder,
                                     &NUVSiMuStoryBoardRecorder::cb_SetDiscont);
  }
  if (jog) cActor_->MakeReceiverSensitive("AutoInsert", jog, &NUVSiMuJogPanel98::cb_Insert);
  actors_.clear();
  if (cActorOwned_) actors_.push_back({cActor_, 5});
}

// Returns to the unconnected state, so a later ConnectActors obtains a new C-actor and registers
// again. The plane leaves the controller before the C-actor is ended.
void NUVSiLaSectionPlane_SiMuSimulate::DisconnectActors() {
  if (registered_) NUVSiMuManipController::Remove(registeredAs_, 0);
  registered_ = false;
  if (cActor_ && cActorOwned_) cActor_->EndOfUse();
  cActor_ = nullptr;
  cActorOwned_ = false;
  SetHeldObject(nullptr);
  for (auto*& s : slots_) s = nullptr;
  actors_.clear();
}

// Takes over the caller's reference: none is added here, and it is released on replacement,
// disconnection or destruction. Null just drops the held object.
void NUVSiLaSectionPlane_SiMuSimulate::SetHeldObject(NUVBaseUnknown* object) {
  if (held_) held_->Release();
  held_ = object;
}

void NUVSiLaSectionPlane_SiMuSimulate::GetDrivableObjects(
    NUVListValNUVIASiSiDrivableObject_var& out) {
  out = NUVListValNUVIASiSiDrivableObject_var();
  if (NUVIASiSiDrivableObject_var drivable{GetImpl()}) out.Append(drivable);
}

namespace {

using V = NUVMathVector;
using P = NUVMathPoint;
constexpr double kEps = 1e-05;
// Samples taken at most from one track.
constexpr int kMaxSamples = 100000;

// Sum of the coordinate differences, never smaller than the straight distance: an offset of (1, 1,
// 1) gives 3, not 1.73.
double L1(const P& a, const P& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
}

NUVMathPointf F(const P& p) {
  return NUVMathPointf(float(p.x), float(p.y), float(p.z));
}

// The bag keeps the line after AddChild, so the creation reference is released here.
void Green(NUV3DBagRep* bag, const P& a, const P& b, bool dashed) {
  auto* line = new NUV3DLineRep(F(a), F(b));
  line->SetColorRGBA(0, 200, 0, 255);
  if (dashed) line->SetLineType(3);
  bag->AddChild(line);
  line->Release();
}

void PlainStep(NUV3DBagRep* main, const P& ac, const P& ap) {
  auto* line = new NUV3DLineRep(F(ac), F(ap));
  line->GetGraphicAttributeSet().SetType(0);
  main->AddChild(line);
  line->Release();
}

// The drawing of one step from (Ap, Bp) to (Ac, Bc): a plain segment for a parallel move, an
// arc with lever arms for a turn about a fixed centre, a green dashed segment otherwise.
void StepDrawing(NUV3DBagRep* main, NUV3DBagRep* guide, const P& ap, const P& bp, const P& ac,
                 const P& bc) {
  if (L1(ac, ap) <= kEps && L1(bc, bp) <= kEps) return;
  const V u = ap - bp, w = ac - bc, dA = ac - ap, dB = bc - bp;
  // Sine of the angle between the two displacements, 0 when they are parallel or opposite. If one
  // point stays put there is no angle, and 1 keeps a turn about a fixed centre out of the parallel
  // case.
  const double s =
      dA.Norm() <= kEps || dB.Norm() <= kEps ? 1.0 : dA.Cross(dB).Norm() / (dB.Norm() * dA.Norm());
  if ((L1(ap, bp) <= kEps && L1(ac, bc) <= kEps) || s <= 1e-06) {
    PlainStep(main, ac, ap);
    return;
  }
  // Turning axis, from the lever arm at the start or, if that has no length, the one at the end.
  // With B fixed at the origin and A going from (1, 0, 0) to (0, 1, 0), u x dA is (0, 0, 1).
  V n = L1(ap, bp) > kEps ? u.Cross(dA) : w.Cross(dA);
  const double nl = n.Norm();
  // A normal that cannot be made (displacement along the lever arm): drawn as a plain step.
  if (!(nl > 0) || !std::isfinite(nl)) {
    PlainStep(main, ac, ap);
    return;
  }
  n = n * (1.0 / nl);
  const double lu = u.Norm(), lw = w.Norm();
  const double c = lu > 0 && lw > 0 ? u.Dot(w) / (lw * lu) : 1.0;
  // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp. The angle
  // lies between 0 and pi, so the direction of turn is carried by n; the quarter turn above gives
  // pi/2.
  const double theta = std::acos(std::clamp(std::isfinite(c) ? c : 1.0, -1.0, 1.0));
  // A moving centre has no single arc, so A's path becomes a dashed chord among the guides. With
  // the centre fixed, the arc starts along u with radius lu.
  if (L1(bp, bc) > kEps) {
    Green(guide, ap, ac, true);
  } else if (L1(ap, ac) > kEps && lu > 0) {
    const V start = u * (1.0 / lu);
    auto* arc = new NUV3DArcCircleRep(
        F(bp), NUVMathVectorf(float(n.x), float(n.y), float(n.z)), float(lu),
        NUVMathVectorf(float(start.x), float(start.y), float(start.z)), 0.0f, float(theta), 0);
    main->AddChild(arc);
    arc->Release();
  }
  // Marks the axis by 15% of the arm on each side of B, then draws the arm with solid ends and a
  // dashed middle. For B at 0 and A at 2 on x, the solid parts are 2 to 1.7 and 0 to 0.3.
  if (L1(ap, bp) > kEps) {
    Green(guide, bp - n * (0.15 * lu), bp + n * (0.15 * lu), false);
    Green(guide, ap, ap - u * 0.15, false);
    Green(guide, bp, bp + u * 0.15, false);
    Green(guide, ap - u * 0.15, bp + u * 0.15, true);
  }
  if (L1(ac, bc) > kEps) {
    // With a fixed centre the axis mark is already drawn, so it is repeated only for a centre that
    // moved, together with the centre's path.
    if (L1(bc, bp) > kEps) {
      Green(guide, bc - n * (0.15 * lw), bc + n * (0.15 * lw), false);
      Green(guide, bp, bc, true);
    }
    Green(guide, ac, ac - w * 0.15, false);
    Green(guide, bc, bc + w * 0.15, false);
    Green(guide, ac - w * 0.15, bc + w * 0.15, true);
  }
}

}  // namespace

// The caller receives the bag with its creation reference. It is never null: without a track, or
// when the start time equals T0, it holds just an empty guide bag.
NUV3DBagRep* NUVSiLaSectionPlane_SiMuSimulate::BuildTrajectoryRep(NUVSiMuTrack* track,
                                                                  NUVBaseUnknown*) {
  auto* main = new NUV3DBagRep();
  auto* guide = new NUV3DBagRep();
  main->AddChild(guide);
  // guide stays usable below because main holds it.
  guide->Release();
  if (!track) return main;
  const double t0 = track->GetT0(), ts = track->GetStartTime(), te = track->GetEndTime();
  if (ts == t0) return main;
  const double saved = track->GetCurrentTime();
  auto origins = [track](P& a, P& b) {
    const double* v = track->GetValues();
    // Zero-based view of the one-based values: v[9] to v[11] are values 10 to 12, the origin in
    // the first half, and v[21] to v[23] are values 22 to 24, that of the second.
    a = P(v[9], v[10], v[11]);
    b = P(v[21], v[22], v[23]);
  };
  P ap, bp;
  int k = 0;
  // From 0 to 1 with next times 0.4 apart, samples fall at 0, 0.4 and 0.8, giving three points and
  // two steps; 1.2 lies past the end and stops the loop.
  for (double t = ts; t <= te && k < kMaxSamples; ++k) {
    track->SetCurrentTime(t);
    track->Apply();
    P a, b;
    origins(a, b);
    auto* point = new NUV3DPointRep(F(a), 8);
    point->GetGraphicAttributeSet().SetType(0);
    main->AddChild(point);
    point->Release();
    if (k > 0) StepDrawing(main, guide, ap, bp, a, b);
    track->Update();
    // Read again after Update, so the next step starts from the values the track holds then, not
    // from those drawn as the point.
    origins(ap, bp);
    if (t >= te) break;
    const double next = track->NextTime(t);
    // A track that does not move on (or gives no time) ends the trajectory.
    if (!std::isfinite(next) || !(next > t)) break;
    t = next;
  }
  track->SetCurrentTime(saved);
  return main;
}
