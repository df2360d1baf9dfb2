/*
 * Makes a section plane usable by the host through interfaces attached to its feature type: normal
 * view, snapping, moving, global events and the tree. The methods look the plane up from GetImpl()
 * on each call, and the read-only geometry queries go through PositionOf. A move goes the other
 * way: it writes the plane's position and then refreshes the section result. The listener and the
 * tree node meet in the update mode, where the value 2 set by the one selects the out-of-date icon
 * in the other.
 */
#include "NUVSiLaSectionPlane_Extensions.h"

#include <memory>
#include <string>

#include "NUVIModelEvents.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVPathElement.h"
#include "NUVProductPaths.h"
#include "NUVProductSession.h"
#include "NUVRepPath.h"
#include "NUVRscCatalog.h"
#include "NUVSiMuModelEvents.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_NUVPlane, TransientExtension, NUVIPlaneForNormalView,
                     "SECTIONPLANE");
NUVOrvBOARow(NUVIPlaneForNormalView, NUVSiLaSectionPlane_NUVPlane);
NUVOrvImplementClass(NUVSiLaSectionPlane_CSOFilter, TransientExtension, NUVICSOFilter,
                     "SECTIONPLANE");
NUVOrvBOARow(NUVICSOFilter, NUVSiLaSectionPlane_CSOFilter);
NUVOrvImplementClass(NUVSiLaSectionPlane_GlobalListener, CodeExtension, NUVMmiGlobalListenerAdapter,
                     "SECTIONPLANE");
NUVOrvTIERow(NUVIMmiGlobalListener, NUVSiLaSectionPlane_GlobalListener);
NUVOrvImplementClass(NUVSiLaSectionPlane_IDMPlane, TransientExtension, IDMPlane, "SECTIONPLANE");
NUVOrvBOARow(IDMPlane, NUVSiLaSectionPlane_IDMPlane);
NUVOrvImplementClass(NUVSiLaSectionPlane_Movable, TransientExtension, NUVIMovable, "SECTIONPLANE");
NUVOrvBOARow(NUVIMovable, NUVSiLaSectionPlane_Movable);
NUVOrvImplementClass(NUVSiLaSectionPlane_NavigateObjectModify, TransientExtension,
                     NUVINavigateObjectModify, "SECTIONPLANE");
NUVOrvBOARow(NUVINavigateObjectModify, NUVSiLaSectionPlane_NavigateObjectModify);
// Attached to the tree node's type and not to the feature's, so GetImpl() is the node there and
// the feature has to be reached through the navigation instance.
NUVOrvImplementClass(NUVSiLaSectionPlane_NodeExtension, DataExtension, NUVNodeExtension,
                     "SECTIONPLANE_node");
NUVOrvTIERow(NUVINavigModify, NUVSiLaSectionPlane_NodeExtension);

namespace {

// GetPosition hands over an axis that the caller must delete, hence the unique_ptr. It is null for
// an object that is no section plane as well as for a plane without a position, so callers have to
// test it.
std::unique_ptr<NUVMathAxis> PositionOf(NUVBaseUnknown* feature) {
  NUVISiSectionPlane_var plane(feature);
  return std::unique_ptr<NUVMathAxis>(plane ? plane->GetPosition() : nullptr);
}

void OriginAndNormal(const NUVMathAxis& axis, double origin[3], double normal[3]) {
  axis.GetOrigin().GetCoord(origin);
  axis.GetThirdDirection().GetCoord(normal);
}

}  // namespace

// ---- Normal view ----------------------------------------------------------------------------

void NUVSiLaSectionPlane_NUVPlane::GetOriginAndNormal(double origin[3], double normal[3]) {
  std::unique_ptr<NUVMathAxis> axis = PositionOf(GetImpl());
  // There is no status to return: if anything is missing, both arrays keep what the caller had in
  // them.
  if (axis && origin && normal) OriginAndNormal(*axis, origin, normal);
}

void NUVSiLaSectionPlane_NUVPlane::GetPlane(NUVMathPlane& plane) {
  std::unique_ptr<NUVMathAxis> axis = PositionOf(GetImpl());
  if (!axis) {
    // The output is written even without a position, with null directions that a caller can tell
    // from a real plane.
    plane = NUVMathPlane(NUVMathPoint(0, 0, 0), NUVMathVector(0, 0, 0), NUVMathVector(0, 0, 0));
    return;
  }
  plane = NUVMathPlane(axis->GetOrigin(), axis->GetFirstDirection(), axis->GetSecondDirection());
}

// ---- Global listener ------------------------------------------------------------------------

HRESULT NUVSiLaSectionPlane_GlobalListener::OnGlobalEvent(NUVMmrWarning* event) {
  if (!event || event->GetWarningType() != 2) return S_OK;
  NUVISiSectionPlane_var plane(GetImpl());
  NUVISiSectionResult_var result = plane ? plane->GetSectionResult() : nullptr;
  // A frozen result, or a plane without a result, ignores the event.
  if (!result || result->GetFreezeMode() != 0) return S_OK;
  // Mode 1 keeps its mode and only notes that an update is pending. Mode 0 goes to 2 and redraws
  // the result; a further event that finds mode 2 does nothing, so a burst of events does not
  // repeat the redraw.
  switch (plane->GetUpdateMode()) {
    case 1:
      plane->SetUpdatePending(1);
      break;
    case 0:
      plane->SetUpdateMode(2);
      if (NUVIRedrawEvent_var redraw{result->GetImpl()}) redraw->Redraw();
      break;
    default:
      break;
  }
  return S_OK;
}

// ---- Plane for snapping ---------------------------------------------------------------------

HRESULT NUVSiLaSectionPlane_IDMPlane::GetPlane(double origin[3], double normal[3]) {
  std::unique_ptr<NUVMathAxis> axis = PositionOf(GetImpl());
  // Everything is checked before the first write, so a failure leaves both arrays untouched.
  if (!axis || !origin || !normal) return E_FAIL;
  OriginAndNormal(*axis, origin, normal);
  return S_OK;
}

// ---- Movable --------------------------------------------------------------------------------

NUVMathTransformation NUVSiLaSectionPlane_Movable::GetPositionRelativeTo(NUVMathTransformation& out,
                                                                         NUVIMovable* other) {
  // The absolute position is the fallback: it stays in out when other is null, has no position or
  // cannot be inverted. With the plane at x = 10 and other at x = 4, both unrotated, the result is
  // a shift of 6.
  GetPosition(out);
  NUVMathTransformation base, inverse;
  // Column vectors: the plane's own placement applies first, then the way back into other.
  if (other && SUCCEEDED(other->GetPosition(base)) && base.GetInverse(inverse) == 0)
    out = inverse * out;
  return out;
}

HRESULT NUVSiLaSectionPlane_Movable::GetPosition(NUVMathTransformation& out) {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return E_FAIL;
  std::unique_ptr<NUVMathAxis> axis(plane->GetPosition());
  // The transformation carries the default axis onto the plane's axis. Without a position out is
  // left as it came and the method still returns S_OK.
  if (axis) NUVMathTransformation::AxisToAxis(NUVMathAxis(), *axis, out);
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_Movable::SetPosition(const NUVMathTransformation& position) {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return E_FAIL;
  // The reverse of GetPosition: applying the transformation to the default axis gives back the
  // plane's axis. The move comes before the contour step and the event goes last, so it announces
  // the finished state.
  plane->SetPosition(position * NUVMathAxis(), 1);
  if (NUVISiSectionResult_var result = plane->GetSectionResult()) {
    if (result->GetNbContours() != 0) result->CreateInterferencesFromContours();
    NUVSiMuModify3DRepEvent(result->GetImpl());
  }
  return S_OK;
}

// ---- Tree -----------------------------------------------------------------------------------

NUVPathElement* NUVSiLaSectionPlane_NavigateObjectModify::GetPathElement(unsigned char& flag) {
  // The caller gets an empty path element instead of null on each failure below.
  flag = 0;
  NUVBaseUnknown* feature = GetImpl();
  if (!NUVISpecObject_var(feature)) return new NUVPathElement();
  int a = 0, madeForCall = 0;
  NUVRepPath* path = GetRepPathFromSpecObject(feature, a, madeForCall);
  if (!path) return new NUVPathElement();
  NUVPathElement* element = GetPathElemFromPathRep(*path);
  // Only a path built for this call is deleted here, and only after its conversion; any other path
  // is not this method's to free.
  if (madeForCall == 1) delete path;
  return element ? element : new NUVPathElement();
}

void NUVSiLaSectionPlane_NodeExtension::UpdateGraphNode(NUVNavigInstance* instance) {
  NUVIGraphNode_var node(GetImpl());
  if (!node) return;
  // The states are cleared before the feature is looked up, so a node without one still loses its
  // old highlight; its icon is then left alone.
  node->ResetStates();
  node->SetHighlight(0);
  NUVISpecObject_var feature(instance ? instance->GetReference() : nullptr);
  if (!feature) return;
  NUVISiSectionPlane_var plane(feature.get());
  const bool outOfDate = plane && plane->GetUpdateMode() == 2;
  // For a type name T the key is T.IconNameNotUpToDate in update mode 2 and T.IconName otherwise,
  // also for a feature that is no section plane. The catalog needs both entries for the type.
  const std::string key =
      std::string(feature->GetImpl()->IsA()) + (outOfDate ? ".IconNameNotUpToDate" : ".IconName");
  NUVRscCatalog catalog;
  catalog.LoadRscCatalog("NUVSiLaSectionEditor");
  node->SetIconName(catalog.GetCatalogRsc(key.c_str()));
}
