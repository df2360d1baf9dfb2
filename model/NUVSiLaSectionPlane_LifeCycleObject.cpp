#include "NUVSiLaSectionPlane_LifeCycleObject.h"

#include "NUVFrmLayout.h"
#include "NUVIContainer.h"
#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"
#include "NUVViewer.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_LifeCycleObject, CodeExtension, NUVSpecLifeCycleObjectExt,
                     "SECTIONPLANE");
NUVOrvTIERow(LifeCycleObject, NUVSiLaSectionPlane_LifeCycleObject);

namespace {

bool Is3DWindow(NUVFrmWindow* w) {
  return w && (w->IsAKindOf("NUVFrmNavigGraphicWindow") || w->IsAKindOf("NUVNewInventorySpaceWnd"));
}

// The viewer the plane's 3D cut clips: the current 3D window's, else that of the first 3D window
// of the current editor, else the current window's whatever its kind.
NUVViewer* ClipViewer() {
  NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout();
  if (!layout) return nullptr;
  NUVFrmWindow* current = layout->GetCurrentWindow();
  NUVFrmWindow* found = nullptr;
  if (Is3DWindow(current)) {
    found = current;
  } else {
    NUVFrmEditor* editor = NUVFrmEditor::GetCurrentEditor();
    for (NUVFrmWindow* w : layout->GetWindowList())
      if (w && w->GetEditor() == editor && Is3DWindow(w)) {
        found = w;
        break;
      }
  }
  NUVViewer* viewer = found ? found->GetViewer() : nullptr;
  if (!viewer && current) viewer = current->GetViewer();
  return viewer;
}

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

  if (plane->Get3DCutMode() != 0) {
    if (auto* viewer = dynamic_cast<NUV3DViewer*>(ClipViewer())) {
      viewer->RemoveClippingPlane();
      // The planes that still cut clip the view again, without this one.
      if (NUVSiLaSectionPlane_3DGeoVisu* visu = NUVSiLaSectionPlane_3DGeoVisu::Of(hold.get())) {
        plane->Set3DCutMode(0);
        visu->Apply3DCut(1);
        plane->Set3DCutMode(1);
      }
    }
  }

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

  plane->SetAxis(nullptr, 0);
  plane->SetList(nullptr, 0);

  NUVIContainer_var container;
  if (NUVISpecObject_var spec{hold.get()}) {
    NUVISpecObject_var father = spec->GetFather();
    container = NUVIContainer_var(father.get());
  }
  if (!container || !NUVSpecIsClipSource(container.get()))
    NUVSiMuDeleteModelEvent(hold.get(), nullptr);

  NUVSpecLifeCycleObjectExt::remove(mode);
}
