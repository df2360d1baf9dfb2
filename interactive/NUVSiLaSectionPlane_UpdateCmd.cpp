/*
 * Recomputes a result through its father plane in an order that matters: the product list is
 * marked or created first, then the plane is updated, then the new contours become interferences.
 * Only after that are the out-of-date mark cleared and the plane's display settled. A result
 * without a plane is left as it is.
 */
#include "NUVSiLaSectionPlane_UpdateCmd.h"

#include <memory>

#include "NUVDocument.h"
#include "NUVIModelEvents.h"
#include "NUVISiList.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVOrvRegistration.h"
#include "NUVRep.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"

NUVImplementHostClass(NUVSiLaSectionPlane_UpdateCmd, NUVSiLaResultCommand);

NUVBaseUnknown* fctCreateNUVSiLaSectionPlane_UpdateCmd() {
  return new NUVSiLaSectionPlane_UpdateCmd();
}
NUVOrvRegisterCommand(NUVSiLaSectionPlane_UpdateCmd)

    NUVSiLaSectionPlane_UpdateCmd::NUVSiLaSectionPlane_UpdateCmd()
    : NUVSiLaResultCommand("NUVSiLaSectionPlane_UpdateCmd", "NUVSiLaSectionResult_ExportToPartCmd",
                           "NUVSiLaSectionPlane_UpdateCmd") {}

namespace {
// A missing repository or a failed read counts as 0, the same as a stored 0.
int ReadPlaneInNoShow() {
  int value = 0;
  NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository");
  if (repo && SUCCEEDED(repo->ReadSetting("PlaneInNoShow", &value, 1))) return value;
  return 0;
}
}  // namespace

void NUVSiLaSectionPlane_UpdateCmd::ApplyToResult(NUVISiSectionResult* result) {
  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return;

  if (NUVISiList_var list = plane->GetList()) {
    list->MarkForRebuild(0);
  } else if (plane->GetUpdateMode() == 3) {
    // A plane read from the exchange format gets its list; the list placement must not move it.
    std::unique_ptr<NUVMathAxis> kept(plane->GetPosition());
    // The plane's document is its list factory.
    NUVDocument* doc = nuv_orv::DocumentOf(plane->GetImpl());
    // Without a document the factory is null and the plane stays without a list; the steps after
    // this block still run.
    NUVISiListFactory_var factory(doc ? static_cast<NUVILinkableObject*>(doc) : nullptr);
    if (factory) {
      if (NUVISiList_var made = factory->CreateList(NUVUnicodeString(""), 4, 1)) {
        made->MarkForRebuild(0);
        plane->SetList(made, 1);
      }
    }
    // The second argument is 0 here, unlike the interactive moves, which pass 1 to notify: the
    // position is only being restored.
    if (kept) plane->SetPosition(*kept, 0);
    // Mode 3 ends even when no list could be made, so the next update does not enter this branch
    // again.
    plane->SetUpdateMode(0);
  }

  if (NUVISpecObject_var spec(plane->GetImpl()); spec) {
    spec->Update();
    // Counted after the update, so the contours are those of the new section. With none, nothing
    // is converted or declared.
    if (result->GetNbContours() != 0) {
      result->CreateInterferencesFromContours();
      NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane);
    }
  }
  NUVSiMuModify3DRepEvent(result->GetImpl());

  // Mode 2 marks an out-of-date plane. It drops to 0 only once the section is recomputed, and the
  // redraw follows the change of mode; a plane in mode 1 stays automatic.
  if (plane->GetUpdateMode() == 2) {
    plane->SetUpdateMode(0);
    if (NUVIRedrawEvent_var redraw(result->GetImpl()); redraw) redraw->Redraw();
  }

  const int planeInNoShow = ReadPlaneInNoShow();
  if (planeInNoShow == 0) {
    // A plane in display mode 0 is hidden, so its representation is emptied after the update; a
    // shown plane keeps its own. Setting values other than 0 and 1 leave the display alone.
    if (plane->GetPlaneModeVisu() == 0)
      if (NUVRep* rep = plane->GetRep()) rep->Empty();
  } else if (planeInNoShow == 1) {
    plane->SetPlaneModeVisu(0);
    NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 1, 1);
  }
}
