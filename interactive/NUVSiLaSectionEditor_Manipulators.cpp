// The editor's nine manipulators: creation, placement on the plane and the handles they react on.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "NUV3DBagRep.h"
#include "NUV3DManipulator.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiMuSimulation.h"

namespace {

// Creates the manipulators, places them on the section plane and gives them the parts of its
// representation that they move. StartManipulation records the plane's position and sizes before
// CreateManipulators runs, which subscribes each new manipulator, attaches the plane's children
// and places them along its axis. _Manips is indexed by manipulator number and holds null where
// none was made, so each loop over it tests for that. _Attached lists each representation handed
// out, with a reference taken, and both attach methods detach the old ones before adding new ones.
// EndManipulation takes the manipulators down before it lets go of the viewer.
struct ManipRow {
  const char* name;
  int style1, style2;
};
// The position in this table is the manipulator's number. The on table in CreateManipulators and
// the edge columns in PlaneRepChildren follow the same order, so a row moved here would give its
// name and styles to another manipulator.
constexpr ManipRow kRows[NUVSiLaSectionEditor::kManips] = {
    {"ManTrans", 1, 2}, {"ManRotX", 4, 0},   {"ManRotY", 4, 0},
    {"ManRotZ", 4, 0},  {"ManBackX", 1, 0},  {"ManFrontX", 1, 0},
    {"ManBackY", 1, 0}, {"ManFrontY", 1, 0}, {"ManipThickness", 1, 0}};

// Only the exact value "1" turns the swap on; unset, "0" or "true" leave it off. The variable is
// read again at each attach.
bool SwapOn() {
  const char* v = std::getenv("ZEB_SECTION_SWAP_HEIGHT_WIDTH");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace

const char* NUVSiLaSectionEditor::ManipName(int manip) {
  return manip >= 0 && manip < kManips ? kRows[manip].name : nullptr;
}

// Null means either a number out of range or a manipulator that was not created, so callers must
// test the result.
NUV3DManipulator* NUVSiLaSectionEditor::GetManipulator(int manip) const {
  return manip >= 0 && manip < kManips ? _Manips[size_t(manip)] : nullptr;
}

NUV3DManipulator* NUVSiLaSectionEditor::GetManipulator(const char* name) const {
  for (int i = 0; name && i < kManips; ++i)
    if (std::strcmp(kRows[i].name, name) == 0) return _Manips[size_t(i)];
  return nullptr;
}

// The plane representation lays out: 0..2 the triad (about N, U, V), 3..6 the four edges,
// 7 the face (or the first diagonal with the 3D cut), 8 the far face (or the second diagonal),
// 9 the far outline of a slice or box, 10..13 a box's side edges, 14..17 its four walls. The
// swap exchanges the corners' two extents, so the edges and walls trade places.
std::vector<int> NUVSiLaSectionEditor::PlaneRepChildren(int manip, int style, int cut, bool swap) {
  //                               BackX FrontX BackY FrontY
  static constexpr int kEdges[2][4] = {{6, 4, 3, 5}, {3, 5, 6, 4}};
  // Without the swap BackX takes edge 6 and wall 14; with it, edge 3 and wall 16, which otherwise
  // belong to BackY.
  static constexpr int kWalls[2][4] = {{14, 15, 16, 17}, {16, 17, 14, 15}};
  switch (manip) {
    case kRotZ:
      return {0};
    case kRotX:
      return {1};
    case kRotY:
      return {2};
    case kTrans:
      return cut != 0 ? std::vector<int>{7, 8} : std::vector<int>{7};
    case kBackX:
    case kFrontX:
    case kBackY:
    case kFrontY: {
      const int f = manip - kBackX, s = swap ? 1 : 0;
      // Walls go along only for a box without the 3D cut. FrontY without the swap then has f = 3
      // and gets {5, 17}; in the other cases it gets {5}.
      if (style == 3 && cut == 0) return {kEdges[s][f], kWalls[s][f]};
      return {kEdges[s][f]};
    }
    case kThickness:
      return style == 2 || style == 3 ? std::vector<int>{9} : std::vector<int>{};
    default:
      return {};
  }
}

void NUVSiLaSectionEditor::SubscribeManipulator(NUV3DManipulator* man, int manip) {
  NUVNotification* kinds[5] = {man->GetRURBeginManipulate(), man->GetRURManipulate(),
                               man->GetRUREndManipulate(), man->GetRUREdit(),
                               man->GetRURPreactivate()};
  for (NUVNotification* kind : kinds) {
    // The number is captured by value, so the callback knows its manipulator without a search. The
    // range test needs kBackX to kFrontY to be consecutive; translation and the three rotations
    // fall to OnMoveManipulator.
    NUVCallback id = AddCallback(man, kind->IsA(),
                                 [this, manip](NUVCallbackEvent, NUVBaseUnknown* sender,
                                               NUVNotification* n, NUVSubscriberData, NUVCallback) {
                                   if (manip >= kBackX && manip <= kFrontY)
                                     OnFaceManipulator(sender, n);
                                   else if (manip == kThickness)
                                     OnThicknessManipulator(sender, n);
                                   else
                                     OnMoveManipulator(sender, n);
                                 });
    // A zero id means that no subscription was made, so it is not kept.
    if (id) _ManipCBs[size_t(manip)].push_back(id);
  }
}

void NUVSiLaSectionEditor::CreateManipulators() {
  if (_Manips[kTrans]) return;
  // One switch governs all four faces. The thickness manipulator has no switch of its own: the
  // test in the loop makes it only for a plane with style 2 or 3.
  const int on[kManips] = {_ManipTransOn, _ManipRotXOn,  _ManipRotYOn,
                           _ManipRotZOn,  _ManipFacesOn, _ManipFacesOn,
                           _ManipFacesOn, _ManipFacesOn, 1};
  for (int i = 0; i < kManips; ++i) {
    if (!on[i]) continue;
    if (i == kThickness && !(_Plane && _Plane->GetSectionStyle() > 1)) continue;
    auto* man =
        new NUV3DManipulator(this, kRows[i].name, nullptr, kRows[i].style1, kRows[i].style2);
    man->SetFeedbackMode(1);
    // A provisional line along X through the origin; PlaceManipulators replaces it once the plane
    // gives a position.
    if (i == kRotX)
      man->SetRotationLine(NUVMathLine(NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0)));
    _Manips[size_t(i)] = man;
    SubscribeManipulator(man, i);
  }
  // Without any manipulator (the immersive review) the plane's representation is not needed.
  const bool any =
      std::any_of(_Manips.begin(), _Manips.end(), [](auto* m) { return m != nullptr; });
  if (_Plane && any) {
    AttachPlaneRepToManipulators();
    PlaceManipulators();
  }
}

void NUVSiLaSectionEditor::PlaceManipulators() {
  if (!_Plane) return;
  std::unique_ptr<NUVMathAxis> a(_Plane->GetPosition());
  if (!a) return;
  const NUVMathVector U = a->GetFirstDirection(), V = a->GetSecondDirection(),
                      N = a->GetThirdDirection();
  const NUVMathPoint O = a->GetOrigin();
  for (int i = 0; i < kManips; ++i) {
    NUV3DManipulator* m = _Manips[size_t(i)];
    if (!m) continue;
    switch (i) {
      case kTrans:
        m->SetPosition(*a);
        m->SetTranslationDirection(N);
        // The plane through the origin and normal to N lets the drag move within the section,
        // while the direction above moves it along the normal.
        m->SetTranslationPlane(NUVMathPlane(O, N));
        break;
      case kRotX:
      case kRotY:
      case kRotZ:
        m->SetPosition(*a);
        m->SetRotationLine(NUVMathLine(O, i == kRotX ? U : i == kRotY ? V : N));
        break;
      case kBackX:
      case kFrontX:
        // Back and front share the same direction, so a drag's sign does not tell which face
        // moves; that comes from the manipulator itself. Faces are given no position here.
        m->SetTranslationDirection(U);
        break;
      case kBackY:
      case kFrontY:
        m->SetTranslationDirection(V);
        break;
      case kThickness:
        m->SetPosition(*a);
        m->SetTranslationDirection(N);
        break;
      default:
        break;
    }
  }
}

void NUVSiLaSectionEditor::AttachPlaneRepToManipulators() {
  if (!_Plane) return;
  auto* bag = dynamic_cast<NUV3DBagRep*>(_Plane->GetRep());
  // This return comes before the detach, so a plane whose representation is no bag leaves earlier
  // attachments as they are.
  if (!bag) return;
  // Whatever an earlier attach gave goes first, so that no manipulator holds two layouts.
  DetachPlaneRepFromManipulators();
  const int cut = _Plane->Get3DCutMode(), style = _Plane->GetSectionStyle();
  const bool swap = SwapOn();
  static constexpr int kOrder[] = {kRotX,   kRotY,  kRotZ,   kTrans,    kBackX,
                                   kFrontX, kBackY, kFrontY, kThickness};
  for (int i : kOrder) {
    NUV3DManipulator* m = _Manips[size_t(i)];
    if (!m) continue;
    for (int c : PlaneRepChildren(i, style, cut, swap)) {
      NUVRep* child = bag->GetChild(c);
      if (!child || m->IsManipulating(child)) continue;
      m->AddRepToManipulate(child);
      // The reference keeps the child alive while _Attached names it, even if the bag drops it
      // meanwhile. The index beside it tells which manipulator to take it from.
      child->AddRef();
      _Attached.emplace_back(i, child);
    }
  }
}

void NUVSiLaSectionEditor::AttachHandleRepsToManipulators(NUVRep* h1, NUVRep* h2, NUVRep* h3,
                                                          NUVRep* h4, NUVRep* h5, NUVRep* h6,
                                                          NUVRep* h7, NUVRep* h8, NUVRep* h9,
                                                          NUVRep* h10, NUVRep* h11, NUVRep* h12,
                                                          NUVRep* h13, NUVRep* h14, NUVRep* h15) {
  const bool swap = SwapOn();
  // Each face gets two handles, and the swap exchanges only the second one between X and Y: BackX
  // takes h12 without it and h14 with it. A null handle is skipped in the loop below.
  const std::pair<int, NUVRep*> given[] = {{kTrans, h4},     {kRotX, h2},
                                           {kRotY, h3},      {kRotZ, h1},
                                           {kBackX, h5},     {kBackX, swap ? h14 : h12},
                                           {kFrontX, h6},    {kFrontX, swap ? h15 : h13},
                                           {kBackY, h7},     {kBackY, swap ? h12 : h14},
                                           {kFrontY, h8},    {kFrontY, swap ? h13 : h15},
                                           {kTrans, h9},     {kTrans, h10},
                                           {kThickness, h11}};
  // A face or thickness drag keeps the handles away until its end gives them back.
  if (_DragAnnotation) return;
  // The handles of the representation being replaced go first, so that one detach takes away
  // exactly what the manipulators hold.
  DetachPlaneRepFromManipulators();
  for (const auto& [i, rep] : given) {
    NUV3DManipulator* m = _Manips[size_t(i)];
    if (!m || !rep || m->IsManipulating(rep)) continue;
    m->AddRepToManipulate(rep);
    rep->AddRef();
    _Attached.emplace_back(i, rep);
  }
}

void NUVSiLaSectionEditor::AddPlaneToManipController() {
  if (!_Plane || _InManipController) return;
  // The flag keeps the plane from being added twice and tells EndManipulation whether there is
  // something to remove.
  NUVSiMuManipController::Add(_Plane.get(), 0, 1);
  _InManipController = true;
}

void NUVSiLaSectionEditor::StartManipulation() {
  if (!_Plane) return;
  std::unique_ptr<NUVMathAxis> a(_Plane->GetPosition());
  const NUV4x4Matrix start = a ? NUV4x4Matrix(*a) : NUV4x4Matrix();
  SetPlaneMatrix(&start);
  // The count goes back to zero first, so the two saves below start from the new position and not
  // behind older ones.
  _SavedPositionCount = 0;
  SavePosition(&_PlaneMatrix);
  SavePosition(&_PlaneMatrix);
  // Sizes are recorded before the manipulators exist, so a drag cannot begin without them.
  SetRecordedSizes(_Plane->GetHeight(), _Plane->GetWidth(), _Plane->GetThickness());
  CreateManipulators();
  SubscribeWorkMode();
}

void NUVSiLaSectionEditor::EndManipulation() {
  DestroyManipulators();
  SetViewer3D(nullptr);
  // Removal needs both the earlier registration and a plane. The flag is cleared in either case,
  // so a later plane can be added again.
  if (_InManipController && _Plane) NUVSiMuManipController::Remove(_Plane.get(), 1);
  _InManipController = false;
}
