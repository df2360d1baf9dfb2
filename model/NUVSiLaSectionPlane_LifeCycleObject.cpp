/*
 * Takes a section plane apart before the host deletes its feature. The order matters: the viewer
 * cut goes first while the plane can still describe it, then the result, the temporary product
 * list and the axis callback, then the deletion event, and last the host removal, after which the
 * plane's data can no longer be relied on.
 */
#include "NUVSiLaSectionPlane_LifeCycleObject.h"

#include "NUVFrmLayout.h"
#include "NUVIContainer.h"
#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"
#include "NUVViewer.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_LifeCycleObject, CodeExtension, NUVSpecLifeCycleObjectExt,
                     "SECTIONPLANE");
NUVOrvTIERow(LifeCycleObject, NUVSiLaSectionPlane_LifeCycleObject);

namespace {

// Every list answers NUVISiListSearchable; one made from a search text is the user's and stays.
bool IsTemporaryList(NUVISiList* list) {
  if (!list) return false;
  if (NUVISiListSearchable_var searchable{list};
      searchable && !searchable->GetSearchString().IsEmpty())
    return false;
  NUVISiTemporaryObject_var temporary(list);
  return temporary && temporary->IsTemporary() == 1;
}

}  // namespace

void NUVSiLaSectionPlane_LifeCycleObject::remove(int mode) {
  NUVBaseUnknown_var hold(GetImpl());
  NUVISiSectionPlane_var plane(hold.get());
  if (!plane) return;
  if (mode != 0) {
    NUVSpecLifeCycleObjectExt::remove(mode);
    return;
  }

  nuv_orv::TakeCutOutOfView(plane.get());

  // Fetched before the result is removed, so the list can still be reached for its own removal
  // afterwards.
  NUVISiList_var list = plane->GetList();
  if (NUVISiSectionResult_var result = plane->GetSectionResult()) {
    if (LifeCycleObject_var resultLife{result.get()}) {
      // Tells the result's removal that its plane is going too and must be left alone.
      plane->SetPlaneModeVisu(666);
      resultLife->remove(0);
    }
  }
  if (IsTemporaryList(list.get()))
    if (LifeCycleObject_var listLife{list.get()}) listLife->remove(0);

  // Ends the subscription to the axis, so a later change of the axis no longer calls into this
  // plane.
  plane->SetAxis(nullptr, 0);
  plane->SetList(nullptr, 0);

  NUVIContainer_var container;
  if (NUVISpecObject_var spec{hold.get()}) {
    NUVISpecObject_var father = spec->GetFather();
    container = NUVIContainer_var(father.get());
  }
  // The deletion event is held back when the plane's father is a container that
  // NUVSpecIsClipSource recognises; a plane without such a father container is announced.
  if (!container || !NUVSpecIsClipSource(container.get()))
    NUVSiMuDeleteModelEvent(hold.get(), nullptr);

  NUVSpecLifeCycleObjectExt::remove(mode);
}
