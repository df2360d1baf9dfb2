/*
 * Stateless helpers for the section model's classes: they read stored placements, find the
 * document, workbench or viewer around an object, and change cuts, containers and looks. Missing
 * objects end in null, an empty name, 0, false or no action, so callers need few checks of their
 * own. TakeCutOutOfView relies on CutViewer to choose the window whose clipping it clears.
 * RemoveContainerIfEmpty and SetAnnouncedLook change the model, and go on only when their earlier
 * checks succeed.
 */
#include "NUVSiLaModelTools.h"

#include <cmath>

#include "LifeCycleObject.h"
#include "NUVApplicationFrame.h"
#include "NUVDocument.h"
#include "NUVFrmLayout.h"
#include "NUVILinkableObject.h"
#include "NUVIModelEvents.h"
#include "NUVISiSectionPlane.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSystem.h"
#include "NUVViewer.h"
#include "NUVVisProperties.h"
#include "NUVVisuNotifications.h"

namespace nuv_orv {

// The array must hold twelve doubles: 0 to 8 are the three directions, 9 to 11 the origin. A
// direction (3, 0, 4) has s = 25 and becomes (0.6, 0, 0.8).
NUVMathAxis AxisFromStoredValues(const double* v) {
  NUVMathVector d[3];
  for (int k = 0; k < 3; ++k) {
    double x = v[3 * k], y = v[3 * k + 1], z = v[3 * k + 2];
    double s = x * x + y * y + z * z;
    // The exact comparison keeps a stored unit direction bit for bit, with no rounding from a
    // division.
    if (s == 1.0) {
      d[k] = NUVMathVector(x, y, z);
    } else if (s == 0.0 || !std::isfinite(s)) {
      // An overflowing sum lands here too: a component of 1e200 makes s infinite although the
      // component itself is finite.
      d[k] = NUVMathVector(1.0, 0.0, 0.0);
    } else {
      double r = std::sqrt(s);
      d[k] = NUVMathVector(x / r, y / r, z / r);
    }
  }
  return NUVMathAxis(NUVMathPoint(v[9], v[10], v[11]), d[0], d[1], d[2]);
}

NUVDocument* DocumentOf(NUVBaseUnknown* object) {
  NUVILinkableObject_var linkable(object ? object->GetImpl() : nullptr);
  return linkable ? linkable->GetDocument() : nullptr;
}

NUVString CurrentWorkbenchName() {
  NUVApplicationFrame* frame = NUVApplicationFrame::GetFrame();
  NUVString shop = frame ? frame->GetCurrentWorkshop() : NUVString();
  for (NUVCmdAccess* a = NUVCmdWorkshop::GetGlobal(); a; a = a->GetNext()) {
    if (a->GetName() != shop) continue;
    // The first entry with the shop's name decides; if it is no workshop or has no current
    // workbench, the search ends with an empty name.
    auto* workshop = dynamic_cast<NUVCmdWorkshop*>(a);
    NUVCmdWorkbench* bench = workshop ? workshop->GetCurrentWorkbench() : nullptr;
    return bench ? bench->GetName() : NUVString();
  }
  return NUVString();
}

bool AlternativeLookOn() {
  // Any non-empty text counts, even "0", and spares the workbench search.
  const char* look = NUVGetEnv("NUV_LOOK_W6");
  if (look && *look) return true;
  return CurrentWorkbenchName() == "NUVZEBImmersiveReview";
}

unsigned char ReadVolumeCutMode() {
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
  // Only the low byte is returned, so a stored 0x102 gives 2.
  unsigned int value = 0;
  if (repo && SUCCEEDED(repo->ReadSetting("VolumeCutMode", &value, 1)))
    return static_cast<unsigned char>(value & 0xFFu);
  return 0;
}

namespace {
bool Is3DWindow(NUVFrmWindow* w) {
  return w && (w->IsAKindOf("NUVFrmNavigGraphicWindow") || w->IsAKindOf("NUVNewInventorySpaceWnd"));
}
}  // namespace

NUVViewer* CutViewer() {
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
  // This also covers a 3D window that was found but has no viewer.
  if (!viewer && current) viewer = current->GetViewer();
  return viewer;
}

void TakeCutOutOfView(NUVISiSectionPlane* plane) {
  const int cut = plane ? plane->Get3DCutMode() : 0;
  if (cut == 0) return;
  auto* viewer = dynamic_cast<NUV3DViewer*>(CutViewer());
  if (!viewer) return;
  viewer->RemoveClippingPlane();
  if (NUVSiLaSectionPlane_3DGeoVisu* visu = NUVSiLaSectionPlane_3DGeoVisu::Of(plane->GetImpl())) {
    // The mode is 0 while Apply3DCut runs, so that this plane counts as not cutting. Restoring it
    // before the call would present the plane as still cutting.
    plane->Set3DCutMode(0);
    visu->Apply3DCut(1);
    plane->Set3DCutMode(cut);
  }
}

bool RemoveContainerIfEmpty(NUVDocument* document, const char* containerType) {
  NUVIContainer_var container = document ? document->FindContainer(containerType) : nullptr;
  if (!container) return false;
  NUVListValNUVBaseUnknown_var planes, results;
  container->ListMembers(planes, "NUVISiSectionPlane");
  container->ListMembers(results, "NUVISiSectionResult");
  if (planes.Size() != 0 || results.Size() != 0) return false;
  LifeCycleObject_var life(container.get());
  if (!life) return false;
  life->remove(0);
  // A fresh lookup decides the answer, not the call to remove.
  return !document->FindContainer(containerType);
}

void SetAnnouncedLook(NUVBaseUnknown* object, NUVVisPropertiesValues values, int type,
                      int geometry) {
  NUVIVisProperties_var vp(object);
  if (!vp || FAILED(vp->SetPropertiesAtt(values, type, geometry))) return;
  if (NUVIModelEvents_var events{object->GetImpl()}) {
    // The constructor takes geometry before type, the reverse of SetPropertiesAtt above.
    NUVVar<NUVModifyVisProperties> n = NUVVar<NUVModifyVisProperties>::Adopt(
        new NUVModifyVisProperties(object->GetImpl(), nullptr, geometry, type, values));
    events->Dispatch(n.get());
  }
}

}  // namespace nuv_orv
