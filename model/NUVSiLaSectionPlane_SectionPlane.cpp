/*
 * Implements the section plane on top of the attributes of its feature: nearly every getter and
 * setter goes through the attribute access, while viewers, subscriptions and the volume cut mode
 * live in memory. A change of position is the central path: it is stored, then rebuilds the
 * clipping of the section window and the main view, and on request updates the window and the
 * feature. Axis changes come in through a callback and take that same path, while part changes
 * merely mark the plane as pending. Mode entries and collections count from 1.
 */
#include "NUVSiLaSectionPlane_SectionPlane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "NUV3DBoundingSphere.h"
#include "NUVFrmLayout.h"
#include "NUVIContainer.h"
#include "NUVIModelEvents.h"
#include "NUVIProductInSession.h"
#include "NUVIPrtPart.h"
#include "NUVISiAxis.h"
#include "NUVISiInterference.h"
#include "NUVISiList.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecEvents.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVPrdWorkModeServices.h"
#include "NUVProductSession.h"
#include "NUVRep.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaClipEntries.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuModelEvents.h"
#include "NUVUILevelManager.h"
#include "NUVViewer.h"
#include "NUVVisProperties.h"

using Keys = NUVKeySetNUVSiMuStUpDocument;
using nuv_orv::AttrOf;
using nuv_orv::HasKey;

NUVOrvImplementClass(NUVSiLaSectionPlane_SectionPlaneSectionModifyNotificationEvt, Implementation,
                     NUVNotification, "NUVNull");

NUVOrvImplementClass(NUVSiLaSectionPlane_SectionPlane, DataExtension, NUVISiSectionPlane,
                     "SECTIONPLANE");
NUVOrvBOARow(NUVISiSectionPlane, NUVSiLaSectionPlane_SectionPlane);

// The volume cut mode starts from the current setting and is held in memory, so later changes of
// that setting do not reach planes that already exist.
NUVSiLaSectionPlane_SectionPlane::NUVSiLaSectionPlane_SectionPlane()
    : volumeCutMode_(nuv_orv::ReadVolumeCutMode()) {}

// Gives access to members beyond the interface. The answer is null for a null object and for a
// plane implemented by another class, so callers must test it.
NUVSiLaSectionPlane_SectionPlane* NUVSiLaSectionPlane_SectionPlane::From(NUVBaseUnknown* plane) {
  NUVISiSectionPlane_var p(plane);
  return dynamic_cast<NUVSiLaSectionPlane_SectionPlane*>(p.get());
}

NUVSiLaSectionPlane_SectionPlane::~NUVSiLaSectionPlane_SectionPlane() {
  // Every subscription (axis, parts, viewer) ends with NUVEventSubscriber.
  editor_ = nullptr;
  clipViewer_.Reset(nullptr);
  sectionViewer_ = nullptr;
}

// ---- Dimensions --------------------------------------------------------------------------------

namespace {
// A missing access or attribute reads as 0.0, which a caller cannot tell from a stored zero.
double ReadDouble(NUVBaseUnknown* self, const NUVSpecAttrKey* key) {
  NUVISpecAttrAccess_var a = AttrOf(self);
  double v = 0.0;
  if (!a || FAILED(a->GetDouble(key, v))) return 0.0;
  return v;
}
}  // namespace

double NUVSiLaSectionPlane_SectionPlane::GetHeight() {
  return ReadDouble(this, Keys::GetKeySECTIONPLANESectionPlaneHeight());
}

double NUVSiLaSectionPlane_SectionPlane::GetWidth() {
  return ReadDouble(this, Keys::GetKeySECTIONPLANESectionPlaneWidth());
}

double NUVSiLaSectionPlane_SectionPlane::GetThickness() {
  return ReadDouble(this, Keys::GetKeySECTIONPLANESectionPlaneThickness());
}

// With onlyPositive a value of zero or less, or NaN, is dropped without an error and the old one
// stays: SetHeight(-5, 1) keeps the height, returns S_OK and still sends the notification.
HRESULT NUVSiLaSectionPlane_SectionPlane::SetDimension(const NUVSpecAttrKey* key, double value,
                                                       bool onlyPositive, int notify) {
  if (!onlyPositive || value > 0.0) {
    if (NUVISpecAttrAccess_var a = AttrOf(this)) a->SetDouble(key, value);
  }
  if (notify) ChangeNotification();
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetHeight(double height, int notify) {
  return SetDimension(Keys::GetKeySECTIONPLANESectionPlaneHeight(), height, true, notify);
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetWidth(double width, int notify) {
  return SetDimension(Keys::GetKeySECTIONPLANESectionPlaneWidth(), width, true, notify);
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetThickness(double thickness, int notify) {
  // A slice or box without depth cuts twice in the same place; a thickness that is no number
  // cuts nowhere. Neither is kept.
  if (!std::isfinite(thickness) || (thickness <= 0.0 && GetSectionStyle() >= 2))
    return E_INVALIDARG;
  // The check above replaces the positive-only filter. A simple plane (style 1) has no use for its
  // depth, so zero or a negative thickness can be stored for it.
  return SetDimension(Keys::GetKeySECTIONPLANESectionPlaneThickness(), thickness, false, notify);
}

// The modification event goes out before the feature is updated. The result is passed along if
// there is one.
void NUVSiLaSectionPlane_SectionPlane::ChangeNotification() {
  NUVBaseUnknown* plane = GetImpl();
  NUVISiSectionResult_var result = GetSectionResult();
  NUVSiMuModifyModelEvent(plane, result ? result->GetImpl() : nullptr);
  if (NUVISpecObject_var spec{plane}) spec->Update();
}

// ---- Position -----------------------------------------------------------------------------------

NUVMathAxis* NUVSiLaSectionPlane_SectionPlane::GetPosition() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANESectionPlanePos();
  // Returns null when the plane has no position attribute, and a default axis when the attribute
  // is there but does not hold twelve values. The caller owns the returned object and must delete
  // it.
  if (!HasKey(a, key)) return nullptr;
  NUVRawColldouble v;
  if (FAILED(a->GetDoubleList(key, v)) || v.Size() != 12) return new NUVMathAxis();
  return new NUVMathAxis(nuv_orv::AxisFromStoredValues(v.Values().data()));
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetPosition(const NUVMathAxis& axis, int notify) {
  double values[12];
  axis.GetValues(values);
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANESectionPlanePos();
  // Must happen before the clipping is rebuilt: for planes and slices UpdateClippingPlanes reads
  // each member's stored position, this plane's included, and uses the axis argument for a box
  // alone. Stored later, the cut would lag one move behind.
  if (HasKey(a, key)) a->SetDoubleList(key, NUVRawColldouble(values, 12));

  NUVISiSectionResult_var result = GetSectionResult();
  const int frozen = result ? result->GetFreezeMode() : 0;
  // With a frozen result the new position is stored but the views keep the cut they show.
  if (Get3DCutMode() != 0 && frozen == 0) {
    // The viewer may not have been found when the cut was switched on, for example before a 3D
    // window existed. Setting the same mode again repeats the search.
    if (!clipViewer_) Set3DCutMode(Get3DCutMode());
    // The section window and the main 3D view each keep their own clipping.
    if (auto* section = dynamic_cast<NUV3DViewer*>(sectionViewer_)) {
      section->RemoveClippingPlane();
      UpdateClippingPlanes(section, true, axis);
    }
    if (NUV3DViewer* main = clipViewer_.Get3D()) {
      // The old planes go before new ones are applied, because UpdateClippingPlanes can return
      // without applying anything, and the previous cut would then remain on screen.
      main->RemoveClippingPlane();
      if (NUVUILevelManager::SA_MASK3D()) {
        std::puts("Got pViewer...");
        if (main->HasMask()) main->RemoveMask();
      }
      UpdateClippingPlanes(main, false, axis);
    }
  }

  if (notify) {
    // Silent calls stop before this block. A notifying call moves the section window and sends the
    // matrix event, but recomputes the feature only with dynamic update on and the result not
    // frozen.
    UpdateSectionViewer(axis);
    NUVBaseUnknown* plane = GetImpl();
    NUVSiMuModifyMatrixModelEvent(plane, values);
    if (GetDynamicUpdate() != 0 && frozen == 0)
      if (NUVISpecObject_var spec{plane}) spec->Update();
  }
  return S_OK;
}

namespace {

// A member of the container takes part in the rebuild: PlaneModeVisu 4 always, 3 never, any
// other value when its result is shown.
bool TakesPartInRebuild(NUVISiSectionPlane* p) {
  const int visu = p->GetPlaneModeVisu();
  if (visu == 4) return true;
  if (visu == 3) return false;
  NUVISiSectionResult_var result = p->GetSectionResult();
  NUVIGraphicProperties_var graphic(result ? result->GetImpl() : nullptr);
  return graphic && graphic->GetShowState() != 0;
}

}  // namespace

void NUVSiLaSectionPlane_SectionPlane::UpdateClippingPlanes(NUV3DViewer* target, bool sectionViewer,
                                                            const NUVMathAxis& axis) {
  using namespace nuv_orv;
  if (!target) return;
  const int style = GetSectionStyle();
  ClipEntries entries;
  // A box clips by itself and ignores the other planes of its container. Its frame comes from the
  // axis argument, not from the stored position.
  if (style == 3) {
    // Height and width are measured from the centre, so half of each is used, widened by the
    // margin: a height of 200 gives 100 plus kClipMargin. The thickness goes in whole.
    const float hh = float(GetHeight() * 0.5) + kClipMargin;
    const float hw = float(GetWidth() * 0.5) + kClipMargin;
    const float t = float(GetThickness()) + kClipMargin;
    AddBoxEntries(entries, FrameOf(NUV4x4Matrix(axis)), hh, hw, t, false);
    if (sectionViewer) {
      entries.ApplyClip(target, 1);
      return;
    }
    // Mode 1 clips with the box. Mode 2 masks instead, with the normals reversed, and needs the
    // SA_MASK3D level; without it nothing is applied.
    const int cut = Get3DCutMode();
    if (cut == 1) {
      entries.ApplyClip(target, 1);
    } else if (cut == 2 && NUVUILevelManager::SA_MASK3D()) {
      entries.ReverseNormals();
      entries.ApplyMask(target);
    }
    return;
  }

  // The planes of the plane's own container clip together.
  NUVISpecObject_var spec(GetImpl());
  NUVIContainer_var container = spec ? spec->GetFeatContainer() : nullptr;
  if (!container) return;
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, "NUVISiSectionPlane");
  // Walks from the last member to the first, so when the entries run out the members at the front
  // of the container are the ones left out.
  for (int i = members.Size(); i >= 1; --i) {
    NUVSiLaSectionPlane_SectionPlane* p = From(members[i].get());
    if (!p || !TakesPartInRebuild(p) || p->Get3DCutMode() == 0) continue;
    const int s = p->GetSectionStyle();
    if (s != 0) entries.FlagNext(1);
    // The style number is also the number of entries needed: 1 for a plane, 2 for a slice. With
    // one place left a slice ends the loop while a plane still fits. A box ends it too, since it
    // does not share its clipping.
    if (s == 3 || s + entries.Count() > ClipEntries::kMax) break;
    std::unique_ptr<NUVMathAxis> position(p->GetPosition());
    if (!position) continue;
    const ClipFrame f = FrameOf(ShiftedForContainer(*position));
    if (s == 1)
      AddPlaneEntry(entries, f);
    else if (s == 2)
      AddSliceEntries(entries, f, float(p->GetThickness()));
  }
  if (sectionViewer) {
    entries.ApplyClip(target, 1);
    return;
  }
  // The main view gets volume cutting when this plane has a style of at least 1 and either its
  // volume mode is on or some entry carries no flag. The section window above gets 1 in every
  // case.
  const int volume = style >= 1 && (GetVolumeCutMode() != 0 || entries.AnyUnflagged()) ? 1 : 0;
  entries.ApplyClip(target, volume);
}

void NUVSiLaSectionPlane_SectionPlane::UpdateSectionViewer(const NUVMathAxis& axis) {
  // Without a section window there is nothing to keep in step.
  NUVISiSectionResult_var result = GetSectionResult();
  NUVSiLaSectionViewer* window = result ? result->GetViewer() : nullptr;
  // A window that is not held on the section plane is left alone, so moving the plane does not
  // disturb the view chosen there.
  if (!window || !window->IsInFixedTargetInSectionPlane()) return;
  const NUV4x4Matrix matrix(axis);
  window->UpdateViewerAttributes(float(GetHeight()), float(GetWidth()), &matrix, &matrix);
  window->SetFrontView();
  int reframe = 1;
  if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository"))
    if (repo->ReadSetting("ViewerReframe", &reframe, 1) != 1) reframe = 1;
  if (reframe != 0) return;
  NUV3DBoundingSphere sphere;
  if (NUVI3DGeoVisu_var visu{result.get()})
    if (NUVRep* rep = visu->GetRep()) sphere = rep->GetBoundingElement();
  if (NUVViewer* viewer = window->GetViewer()) viewer->GetMain3DViewpoint()->Reframe(sphere);
}

// ---- Links --------------------------------------------------------------------------------------

NUVRep* NUVSiLaSectionPlane_SectionPlane::GetRep() {
  NUVI3DGeoVisu_var visu(GetImpl());
  return visu ? visu->GetRep() : nullptr;
}

NUVISiList_var NUVSiLaSectionPlane_SectionPlane::GetList() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANESectionPlaneList();
  NUVBaseUnknown_var link;
  // The link is followed only when the attribute has a value; every failure, including a linked
  // object that is no list, comes back as null.
  if (!a || !key || !a->IsValuated(key) || FAILED(a->GetLink(key, link))) return nullptr;
  return NUVISiList_var(link.get());
}

// The plane may be linked to an interference instead of a product list. The products are then
// those of the interference's father; if that father is no list, the linked object itself is
// returned.
NUVISiList_var NUVSiLaSectionPlane_SectionPlane::GetProductList() {
  NUVISiList_var list = GetList();
  NUVISiInterference_var interference(list.get());
  if (!interference) return list;
  NUVISpecObject_var father = interference->GetFather();
  NUVISiList_var fatherList(father.get());
  return fatherList ? fatherList : list;
}

NUVISiAxis_var NUVSiLaSectionPlane_SectionPlane::GetAxis() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANESectionPlaneAxis();
  NUVBaseUnknown_var link;
  if (!a || !key || !a->IsValuated(key) || FAILED(a->GetLink(key, link))) return nullptr;
  return NUVISiAxis_var(link.get());
}

NUVISiSectionResult_var NUVSiLaSectionPlane_SectionPlane::GetSectionResult() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVBaseUnknown_var link;
  if (!a || FAILED(a->GetLink(Keys::GetKeySECTIONPLANESectionResult(), link))) return nullptr;
  return NUVISiSectionResult_var(link.get());
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetName(NUVUnicodeString name) {
  if (NUVISpecAttrAccess_var a = AttrOf(this))
    a->SetString(Keys::GetKeySECTIONPLANESectionPlaneName(), name);
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetAxis(NUVISiAxis_var axis, int notify) {
  // The old callback ends first, so the plane follows one axis at a time. A null axis stops right
  // after this.
  if (axisSubscription_) {
    RemoveCallback(nullptr, axisSubscription_);
    axisSubscription_ = 0;
  }
  if (!axis) return S_OK;
  if (NUVISpecAttrAccess_var a = AttrOf(this))
    a->SetLink(Keys::GetKeySECTIONPLANESectionPlaneAxis(), axis->GetImpl());
  axisSubscription_ = AddCallback(axis->GetImpl(), axis->GetModifyNotification(),
                                  [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                         NUVSubscriberData, NUVCallback) { OnAxisModification(); });
  NUVMathAxis position;
  // The plane jumps to the axis at once instead of waiting for its first modification.
  if (SUCCEEDED(axis->GetPosition(position))) SetPosition(position, notify);
  return S_OK;
}

void NUVSiLaSectionPlane_SectionPlane::OnAxisModification() {
  NUVISiAxis_var axis = GetAxis();
  if (!axis) return;
  NUVMathAxis position;
  // notify 0 skips the dynamic update test in SetPosition. The Update below then runs once and
  // regardless of that mode, so a plane tied to an axis follows it in either setting.
  if (SUCCEEDED(axis->GetPosition(position))) SetPosition(position, 0);
  NUVBaseUnknown* plane = GetImpl();
  NUVBaseUnknown_var hold(plane);
  if (NUVISpecObject_var spec{plane}) spec->Update();
  SetUpdateMode(1);
  NUVSiMuModify3DRepEvent(plane);
  // The result is fetched after the update and redrawn separately, since it has a representation
  // of its own beside the plane's.
  if (NUVISiSectionResult_var result = GetSectionResult()) {
    if (NUVIRedrawEvent_var redraw{result->GetImpl()}) redraw->Redraw();
    NUVSiMuModify3DRepEvent(result->GetImpl());
  }
}

namespace {

// The product's own representation: the bag that places it in its father product.
NUVRep* ProductRep(NUVBaseUnknown* product) {
  NUVI3DGeoVisu_var visu(product);
  return visu ? visu->GetRep() : nullptr;
}

}  // namespace

HRESULT NUVSiLaSectionPlane_SectionPlane::SetList(NUVISiList_var list, int place) {
  NUVBaseUnknown* plane = GetImpl();
  NUVISpecObject_var planeSpec(plane);
  if (!planeSpec) return E_FAIL;
  // A null list is accepted without effect, so it does not clear the stored link.
  if (!list) return S_OK;
  if (NUVISpecAttrAccess_var a = AttrOf(this))
    a->SetLink(Keys::GetKeySECTIONPLANESectionPlaneList(), list->GetImpl());
  // place decides how far this goes: 0 stores the link alone, 2 also fits the plane to the
  // products and announces it as created, and any other value fits it and announces a
  // modification.
  if (place == 0) return S_OK;

  NUVListValNUVBaseUnknown_var products;
  list->GetListOfObjects(products);
  // Removing from the back keeps the positions still to be visited valid. Hidden products are
  // taken out so they do not enlarge the plane.
  for (int i = products.Size(); i >= 1; --i) {
    NUVIGraphicProperties_var graphic(products[i].get());
    if (graphic && graphic->GetShowState() == 0) products.RemovePosition(i);
  }
  if (products.Size() == 0) return S_OK;

  // The sphere around the products as placed in the scene, taken from their representations
  // without touching them.
  NUV3DBoundingSphere sphere;
  // Each bounding sphere is already in the coordinates of the product's father, so it is moved by
  // the father's absolute matrix alone; including the product's own placement would apply it
  // twice.
  for (const auto& p : products)
    if (NUVRep* rep = ProductRep(p.get()))
      sphere.AddSphere(
          rep->GetBoundingElement().Transformed(NUVSiMuGetAbsoluteFatherMatrix(p.get())));
  if (sphere.IsEmpty()) return S_OK;

  const NUVMathPoint centre(sphere.GetCenter().x, sphere.GetCenter().y, sphere.GetCenter().z);
  const double r = sphere.GetRadius();
  // Without an axis the plane spans the diameter of the sphere. With one, the plane is centred on
  // the axis origin and must reach the far side of the sphere from there: radius 50 and distance
  // 30 give 2 * (50 + 30) = 160.
  double size = 2.0 * r;
  if (NUVISiAxis_var axis = GetAxis()) {
    NUVMathAxis position;
    if (SUCCEEDED(axis->GetPosition(position)))
      size = 2.0 * (r + centre.DistanceTo(position.GetOrigin()));
  }
  SetHeight(size, 0);
  SetWidth(size, 0);
  // The depth is a fifth of the extent, so a size of 160 gives a thickness of 32.
  SetThickness(size / 5.0, 0);
  // A plane with an axis keeps the position SetAxis gave it; any other is moved to the middle of
  // the products.
  if (!GetAxis()) SetPosition(NUVMathAxis(centre), 0);
  // Runs last because it replaces the height and width set above. If it gives up early, those
  // values stand.
  if (nuv_orv::CurrentWorkbenchName() == NUVString("NUVZEBImmersiveReview")) FitToImmersiveView();

  if (place == 2) {
    NUVSiMuCreateModelEvent(plane, nullptr);
    if (NUVISpecObject_var father = planeSpec->GetFather())
      NUVSiMuModifSpecEvent(father->GetImpl());
  } else {
    NUVISiSectionResult_var result = GetSectionResult();
    NUVSiMuModifyModelEvent(plane, result ? result->GetImpl() : nullptr);
  }
  return S_OK;
}

// Sizes the plane to half of what the current view shows at the depth of the plane's origin. It
// returns without changing anything when there is no 3D viewer or a point cannot be converted.
void NUVSiLaSectionPlane_SectionPlane::FitToImmersiveView() {
  NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout();
  NUVFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  auto* viewer = dynamic_cast<NUV3DViewer*>(window ? window->GetViewer() : nullptr);
  if (!viewer) return;
  int wd = 0, ht = 0;
  viewer->GetGraphicSize(wd, ht);
  const NUVViewerSupport* support = viewer->GetSupport();
  const NUV3DViewpoint* vp = viewer->GetMain3DViewpoint();
  const float p = support->pixelSize, r = support->ratio;
  // The lines of sight through three corners of the view, met at the depth of the plane origin.
  auto sight = [&](const NUVMathPoint2D& screen, NUVMathPoint& a, NUVMathPoint& b) {
    return vp->ComputeModelFromPixel(screen, wd, ht, p, r, a, b) == 1;
  };
  std::unique_ptr<NUVMathAxis> position(GetPosition());
  const NUVMathPoint o = position ? position->GetOrigin() : NUVMathPoint(0, 0, 0);
  NUVMathPoint2D s0;
  NUVMathPoint p0, q0;
  // Projects the origin to the screen and takes the line of sight back through that point, which
  // yields the two ends p0 and q0 used to measure depth.
  if (vp->ComputePixelFromModel(o, wd, ht, p, r, s0) != 1 || !sight(s0, p0, q0)) return;
  const double depth = (q0 - p0).Norm();
  // Written in this form so that NaN is turned away as well as zero; either would spoil the
  // division below.
  if (!(depth > 0)) return;
  const double k = (p0 - o).Norm() / depth;
  const NUVMathPoint2D corners[3] = {NUVMathPoint2D(0, 0), NUVMathPoint2D(0, ht * p),
                                     NUVMathPoint2D(wd * p, 0)};
  NUVMathPoint c[3];
  for (int i = 0; i < 3; ++i) {
    NUVMathPoint a, b;
    if (!sight(corners[i], a, b)) return;
    c[i] = a + (b - a) * k;
  }
  // c[0] to c[1] runs along the height of the view and c[0] to c[2] along its width. A visible
  // height of 400 gives a plane height of 200.
  SetHeight(0.5 * (c[0] - c[1]).Norm(), 0);
  SetWidth(0.5 * (c[0] - c[2]).Norm(), 0);
}

// ---- Products ----------------------------------------------------------------------------------

HRESULT NUVSiLaSectionPlane_SectionPlane::SubscribeToProducts() {
  // Brings the followed parts in line with the current list: subscriptions still wanted move to
  // kept, missing ones are added, and whatever remains in the old vector is ended. Repeated calls
  // therefore do not stack callbacks on one part.
  NUVISiList_var list = GetList();
  NUVListValNUVBaseUnknown_var objects;
  if (list) list->GetListOfObjects(objects);
  // Subscriptions whose part went away have ended; forget them.
  partSubscriptions_.erase(
      std::remove_if(partSubscriptions_.begin(), partSubscriptions_.end(),
                     [](const PartSubscription& s) { return !NUVIsCallbackAlive(s.id); }),
      partSubscriptions_.end());
  if (objects.Size() == 0) return E_FAIL;

  int handled = 0;
  std::vector<PartSubscription> kept;
  for (const auto& object : objects) {
    NUVIProductInSession_var product(object.get());
    NUVBaseUnknown_var shape;
    // Objects that are no product or have no shape are passed over and do not count as handled.
    if (!product || FAILED(product->GetShapeOfProduct(shape)) || !shape) continue;
    NUVIPrtPart_var isPart(shape.get());
    if (!isPart) {
      // Shown from its representation only, the product has no part to follow: its cut may
      // already be behind.
      NUVString mode;
      if (SUCCEEDED(NUVPrdWorkModeServices::CurrentWorkMode(object.get(), mode)) &&
          mode.str() == "VisuMode") {
        SetUpdatePending(1);
        ++handled;
      }
      continue;
    }
    // Counts before the event interface is tested, so a part without update events still makes the
    // call succeed.
    ++handled;
    NUVISpecEvents_var events(shape.get());
    if (!events) continue;
    NUVBaseUnknown* part = events->GetImpl();
    auto same = [part](const PartSubscription& s) { return s.part == part; };
    auto old = std::find_if(partSubscriptions_.begin(), partSubscriptions_.end(), same);
    // The part is already followed. Its entry leaves the old vector, otherwise the loop after this
    // one would end a subscription that is still needed.
    if (old != partSubscriptions_.end()) {
      if (std::none_of(kept.begin(), kept.end(), same)) kept.push_back(*old);
      partSubscriptions_.erase(old);
      continue;
    }
    // Several products can be instances of one part. The second instance finds it in kept and adds
    // no second callback.
    if (std::any_of(kept.begin(), kept.end(), same)) continue;
    NUVCallback id = AddCallback(part, events->GetUpdateStampEvent(),
                                 [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                        NUVSubscriberData, NUVCallback) { OnProductUpdate(); });
    if (id) {
      kept.push_back({part, id});
      productSubscription_ = id;
    }
  }
  // Parts that left the list are no longer followed.
  for (const auto& s : partSubscriptions_) RemoveCallback(nullptr, s.id);
  partSubscriptions_ = std::move(kept);
  // Succeeds when at least one product was handled, even if no new callback had to be made.
  return handled ? S_OK : E_FAIL;
}

int NUVSiLaSectionPlane_SectionPlane::GetProductSubscriptionCount() {
  return static_cast<int>(
      std::count_if(partSubscriptions_.begin(), partSubscriptions_.end(),
                    [](const PartSubscription& s) { return NUVIsCallbackAlive(s.id); }));
}

void NUVSiLaSectionPlane_SectionPlane::OnProductUpdate() {
  // Just sets the pending mark; nothing is recomputed while the part is still in the middle of its
  // update.
  SetUpdatePending(1);
}

// ---- Modes --------------------------------------------------------------------------------------

int NUVSiLaSectionPlane_SectionPlane::GetMode(int entry) {
  // Entries count from 1: 1 dynamic update, 2 3D cut, 3 update mode, 4 section style. An entry
  // that cannot be read counts as 0, meaning off.
  NUVISpecAttrAccess_var a = AttrOf(this);
  int v = 0;
  if (!a || FAILED(a->GetInteger(Keys::GetKeySECTIONPLANESectionPlaneModes(), v, entry))) return 0;
  return v;
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetMode(int entry, int value) {
  // A list shorter than the entry is left alone (the attribute access refuses the write).
  if (NUVISpecAttrAccess_var a = AttrOf(this))
    a->SetInteger(Keys::GetKeySECTIONPLANESectionPlaneModes(), value, entry);
  return S_OK;
}

int NUVSiLaSectionPlane_SectionPlane::GetSectionStyle() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANESectionPlaneModes();
  // Lists with fewer than four entries hold no style, and such a plane counts as a simple plane.
  // The default is therefore 1 and not the 0 of GetMode.
  if (!HasKey(a, key) || a->GetListSize(key) < 4) return 1;
  int v = 1;
  return SUCCEEDED(a->GetInteger(key, v, 4)) ? v : 1;
}

int* NUVSiLaSectionPlane_SectionPlane::GetModes() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVRawCollint v;
  if (!a || FAILED(a->GetIntegerList(Keys::GetKeySECTIONPLANESectionPlaneModes(), v)) ||
      v.Size() == 0)
    return nullptr;
  // Callers may index four modes, so the array has at least four elements, zeroed first: a stored
  // list of 1, 0 comes back as 1, 0, 0, 0. The caller frees it with delete[].
  int* out = new int[size_t(std::max(v.Size(), 4))]();
  v.FillArray(out);
  return out;
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetVolumeCutMode(unsigned char mode) {
  volumeCutMode_ = mode;
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetDynamicUpdate(int value) {
  return SetMode(1, value);
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetUpdateMode(int value) {
  return SetMode(3, value);
}

// Stores the mode and looks up the viewer again, but does not draw; the clipping itself is built
// by SetPosition. Mode 0 leaves clipViewer_ empty, so no view is held on to while the cut is off.
HRESULT NUVSiLaSectionPlane_SectionPlane::Set3DCutMode(int mode) {
  SetMode(2, mode);
  clipViewer_.Reset(nullptr);
  if (mode != 0) FindClipViewer();
  return S_OK;
}

// Prefers the current window. If that is not a 3D one, the first 3D window belonging to the
// current editor is taken, so windows of other documents are not cut. With no match clipViewer_
// stays empty.
void NUVSiLaSectionPlane_SectionPlane::FindClipViewer() {
  NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout();
  if (!layout) return;
  auto is3D = [](NUVFrmWindow* w) {
    return w &&
           (w->IsAKindOf("NUVFrmNavigGraphicWindow") || w->IsAKindOf("NUVNewInventorySpaceWnd"));
  };
  NUVFrmWindow* current = layout->GetCurrentWindow();
  if (is3D(current)) {
    clipViewer_.Reset(current->GetViewer());
    return;
  }
  NUVFrmEditor* editor = NUVFrmEditor::GetCurrentEditor();
  for (NUVFrmWindow* w : layout->GetWindowList())
    if (w->GetEditor() == editor && is3D(w)) {
      clipViewer_.Reset(w->GetViewer());
      return;
    }
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetSectionStyle(int style) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANESectionPlaneModes();
  // A list too short to hold a style is left as it is and S_OK is returned; GetSectionStyle goes
  // on answering 1 for it.
  if (a && a->GetListSize(key) >= 4) a->SetInteger(key, style, 4);
  return S_OK;
}

// Writes the attribute directly. A 3D cut switched on this way has no viewer yet; SetPosition
// finds one when it meets an empty clipViewer_.
HRESULT NUVSiLaSectionPlane_SectionPlane::SetModes(const int* modes) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANESectionPlaneModes();
  if (!modes || !a) return S_OK;
  // The caller's array holds four modes; a stored list of another length is written only where
  // both have an entry.
  const int n = std::min(a->GetListSize(key), 4);
  for (int i = 1; i <= n; ++i) a->SetInteger(key, modes[i - 1], i);
  return S_OK;
}

// ---- Plane display and editor links ---------------------------------------------------------

const char* NUVSiLaSectionPlane_SectionPlane::SectionModifyNotification() {
  return NUVSiLaSectionPlane_SectionPlaneSectionModifyNotificationEvt::MetaObject()->GetClassName();
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetEditor(NUVSiLaSectionEditor* editor) {
  editor_ = editor;
  return S_OK;
}

void NUVSiLaSectionPlane_SectionPlane::SetViewer(NUVViewer* viewer) {
  if (viewer) {
    // Ends the callback on the previous viewer first, otherwise the destruction of that viewer
    // would later clear the new one.
    if (sectionViewer_ && viewerSubscription_) RemoveCallback(nullptr, viewerSubscription_);
    viewerSubscription_ =
        AddCallback(viewer, NUVViewer::VIEWER_DESTROYED(),
                    [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData,
                           NUVCallback) { OnViewerDestroyed(); });
    sectionViewer_ = viewer;
    return;
  }
  // Detaching also marks the viewer as inactive, provided a viewer was really being followed; a
  // second call with null changes nothing more.
  if (sectionViewer_ && viewerSubscription_) {
    RemoveCallback(nullptr, viewerSubscription_);
    viewerSubscription_ = 0;
    SetViewerActive(0);
  }
  sectionViewer_ = nullptr;
}

void NUVSiLaSectionPlane_SectionPlane::OnViewerDestroyed() {
  if (sectionViewer_ && viewerSubscription_) RemoveCallback(nullptr, viewerSubscription_);
  viewerSubscription_ = 0;
  SetViewerActive(0);
  // The pointer must go with the viewer, because SetPosition casts and clips through it whenever
  // it is set.
  sectionViewer_ = nullptr;
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetPlaneModeVisu(int mode) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANEPlaneModeVisu();
  // Unlike most setters here this one reports a missing attribute with E_FAIL, so the caller
  // learns that the mode was not kept.
  if (!HasKey(a, key)) return E_FAIL;
  return SUCCEEDED(a->SetInteger(key, mode)) ? S_OK : E_FAIL;
}

int NUVSiLaSectionPlane_SectionPlane::GetPlaneModeVisu() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  // An unreadable mode counts as 1, which leaves the decision in TakesPartInRebuild to the show
  // state of the result.
  int v = 1;
  if (!a || FAILED(a->GetInteger(Keys::GetKeySECTIONPLANEPlaneModeVisu(), v))) return 1;
  return v;
}

// ---- Interference modes -----------------------------------------------------------------------

int* NUVSiLaSectionPlane_SectionPlane::GetInterfMode() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  NUVRawCollint v;
  if (!a || FAILED(a->GetIntegerList(Keys::GetKeySECTIONPLANESectionPlaneInterfMode(), v)) ||
      v.Size() == 0)
    return nullptr;
  // Exactly as long as the stored list, without the padding of GetModes, so callers need
  // GetInterfModeCount for the length. The caller frees it with delete[].
  int* out = new int[size_t(v.Size())];
  v.FillArray(out);
  return out;
}

int NUVSiLaSectionPlane_SectionPlane::GetInterfModeCount() {
  NUVISpecAttrAccess_var a = AttrOf(this);
  return a ? a->GetListSize(Keys::GetKeySECTIONPLANESectionPlaneInterfMode()) : 0;
}

HRESULT NUVSiLaSectionPlane_SectionPlane::SetInterfMode(const int* values, int count) {
  NUVISpecAttrAccess_var a = AttrOf(this);
  const NUVSpecAttrKey* key = Keys::GetKeySECTIONPLANESectionPlaneInterfMode();
  // A count of 0 is valid even with a null pointer and stores an empty list, for which
  // GetInterfMode then returns null. A negative count, or a null pointer with a positive count, is
  // refused before anything is written.
  if (!HasKey(a, key) || count < 0 || (count > 0 && !values)) return E_FAIL;
  return SUCCEEDED(a->SetIntegerList(key, NUVRawCollint(values, count))) ? S_OK : E_FAIL;
}
