/*
 * Deletes a section result together with what hangs on it. For mode 0 the order runs from the
 * outside in: attached objects, the link to the plane and the plane itself, the viewer window, the
 * model events, and the base removal last, because the earlier steps still read the result's
 * attributes.
 */
#include "NUVSiLaSectionResult_LifeCycleObject.h"

#include "NUVSiLaSectionViewer.h"

#include "NUVDocument.h"
#include "NUVIContainer.h"
#include "NUVILinkableObject.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVIZEBController.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"

NUVOrvImplementClass(NUVSiLaSectionResult_LifeCycleObject, CodeExtension, NUVSpecLifeCycleObjectExt,
                     "SECTION_RESULT");
NUVOrvTIERow(LifeCycleObject, NUVSiLaSectionResult_LifeCycleObject);

namespace {

using Keys = NUVKeySetNUVSiMuStUpDocument;

// Withdraws the result from the review controller (the withdraw bit is set).
constexpr int kWithdrawFlags = 0x5FFFD;
// A plane whose own removal is under way.
constexpr int kPlaneBeingRemoved = 666;

void RemoveAttachedObjects(NUVBaseUnknown* result) {
  NUVISpecAttrAccess_var a(result);
  if (!a) return;
  const NUVSpecAttrKey* key = Keys::GetKeySECTION_RESULTSectionResultList();
  NUVListValNUVBaseUnknown_var members;
  if (FAILED(a->GetLinkList(key, members))) return;
  // Works on a copy of the list, from the end. Unset then clears the links that remain, such as
  // those to members without a life cycle interface.
  for (int i = members.Size(); i >= 1; --i)
    if (LifeCycleObject_var life{members[i].get()}) life->remove(0);
  a->Unset(key);
}

void UnlinkFromPlane(NUVBaseUnknown* result, NUVISiSectionPlane* plane) {
  NUVDocument* document = nullptr;
  if (NUVILinkableObject_var linkable{plane}) document = linkable->GetDocument();
  if (NUVIZEBController_var controller{document ? static_cast<NUVBaseUnknown*>(document) : nullptr})
    controller->DeclareObject(result, nullptr, kWithdrawFlags);
  // The plane drops its link to the result before its own removal starts, so that removal does not
  // find this result again.
  if (NUVISpecAttrAccess_var a{plane}) a->Unset(Keys::GetKeySECTIONPLANESectionResult());
  // A plane already in removal must not get a second remove call from here.
  if (plane->GetPlaneModeVisu() != kPlaneBeingRemoved)
    if (LifeCycleObject_var life{plane}) life->remove(0);
}

}  // namespace

void NUVSiLaSectionResult_LifeCycleObject::remove(int mode) {
  // This reference keeps the object alive until the base removal at the end, whatever the steps
  // between release.
  NUVBaseUnknown_var hold(GetImpl());
  NUVISpecObject_var spec(hold.get());
  if (!spec) return;
  if (mode != 0) {
    NUVSpecLifeCycleObjectExt::remove(mode);
    return;
  }

  RemoveAttachedObjects(hold.get());
  if (NUVISiSectionResult_var result{hold.get()})
    if (NUVISiSectionPlane_var plane = result->GetFather()) UnlinkFromPlane(hold.get(), plane);
  if (NUVISiSectionResult_var result{hold.get()})
    if (NUVSiLaSectionViewer* window = result->GetViewer()) window->DeleteWindow();

  NUVIContainer_var container = spec->GetFeatContainer();
  // In a clip source container neither event is sent. With no container the delete event still
  // goes out, but there is nothing to report as modified.
  if (!container || !NUVSpecIsClipSource(container.get())) {
    NUVSiMuDeleteModelEvent(hold.get(), nullptr);
    if (container) NUVSiMuModifSpecEvent(container.get());
  }

  NUVSpecLifeCycleObjectExt::remove(mode);
}
