/*
 * Reacts to product changes and finished transactions by bringing one section result up to date.
 * The plane's update mode and the result's freeze mode decide the reaction: an automatic, unfrozen
 * result is recomputed, its contours are turned into interferences and the 3D representation is
 * told to change. Otherwise an unfrozen result is at most marked or redrawn, and a frozen one is
 * left as it is.
 */
#include "NUVSiLaSectionResult_ZEBListener.h"

#include "NUVIModelEvents.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"

NUVOrvImplementClass(NUVSiLaSectionResult_ZEBListener, TransientExtension, NUVIZEBListener,
                     "SECTION_RESULT");
NUVOrvBOARow(NUVIZEBListener, NUVSiLaSectionResult_ZEBListener);

namespace {

constexpr int kUpdateManual = 0;
constexpr int kUpdateAutomatic = 1;
constexpr int kOutOfDateAfterChange = 2;
constexpr int kProductSetChanged = NUVZEBChangeAdded | NUVZEBChangeRemoved | NUVZEBChangeMoved;

void UpdateFeature(NUVISiSectionPlane* plane) {
  if (NUVISpecObject_var spec{plane}) spec->Update();
}

void RedrawResult(NUVISiSectionResult* result) {
  if (NUVIRedrawEvent_var redraw{result}) redraw->Redraw();
}

// The build step drops the kept interferences before it refills the records, and records are not
// stored: without this a recomputed section would be lost at the next save.
void KeepContours(NUVISiSectionResult* result) {
  if (result->GetNbContours() != 0) result->CreateInterferencesFromContours();
}

}  // namespace

HRESULT NUVSiLaSectionResult_ZEBListener::OnModification(int flags) {
  NUVISiSectionResult_var result(GetImpl());
  if (!result) return E_FAIL;
  // Tested for equality, so a reset combined with other flags does not clear the contours.
  if (flags == NUVZEBChangeReset) return result->ClearContours();

  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return S_OK;

  // A part update without pending work renews the subscriptions only; a product-set change that
  // comes with it must still be computed.
  if ((flags & NUVZEBChangeUpdated) && !(flags & kProductSetChanged) &&
      plane->GetUpdatePending() == 0) {
    if (plane->GetUpdateMode() == kUpdateAutomatic) plane->SubscribeToProducts();
    return S_OK;
  }

  const int frozen = result->GetFreezeMode();
  const int mode = plane->GetUpdateMode();
  if (mode == kUpdateAutomatic && frozen == 0) {
    // The list has to be marked before the update below, so that the recomputation works on the
    // changed set of products.
    if (flags & kProductSetChanged)
      if (NUVISiList_var list = plane->GetList()) list->MarkForRebuild(0);
    UpdateFeature(plane.get());
    if (result->GetNbContours() != 0) {
      result->CreateInterferencesFromContours();
      if (flags & kProductSetChanged)
        NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane);
      if (flags & NUVZEBChangeUpdated) plane->SubscribeToProducts();
    }
    NUVSiMuModify3DRepEvent(result.get());
  } else if (frozen == 0 && NUVOrvFirstIdleFlag == 1 && mode == kUpdateManual) {
    // From manual mode the plane goes to mode 2, which the tree node shows as not up to date.
    // Later changes find mode 2 and skip this branch.
    plane->SetUpdateMode(kOutOfDateAfterChange);
    RedrawResult(result.get());
  }
  // An update flag on its own gets this far only when an update was pending, since the test above
  // returns otherwise; the pending mark is now used up.
  if (flags == NUVZEBChangeUpdated) plane->SetUpdatePending(0);
  return S_OK;
}

HRESULT NUVSiLaSectionResult_ZEBListener::OnTransaction(NUVListValNUVString* transactionNames) {
  NUVSettingRepository* repository = NUVSettingRepository::GetRepository("Quorlet", 1, 0);
  if (!repository) return E_FAIL;
  int autoUpdate = 0;
  if (repository->ReadSetting("MarkerAutoUpdate", &autoUpdate, 1) != 1) autoUpdate = 0;
  if (autoUpdate == 0) return S_OK;
  // Locate gives 0 for a name that is not in the list.
  if (!transactionNames || transactionNames->Locate(NUVString("DynamicLightTransaction")) == 0)
    return E_FAIL;

  NUVISiSectionResult_var result(GetImpl());
  if (!result) return S_OK;
  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return S_OK;
  const int frozen = result->GetFreezeMode();
  if (plane->GetUpdateMode() == kUpdateAutomatic && frozen == 0) {
    UpdateFeature(plane.get());
    KeepContours(result.get());
    NUVSiMuModify3DRepEvent(result.get());
  } else if (frozen == 0) {
    RedrawResult(result.get());
  }
  return S_OK;
}
