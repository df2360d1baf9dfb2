/*
 * Runs when a section result is built: it raises the 3D change event, copies the plane's current
 * position into the result, dispatches the result's own modification event and finally redraws its
 * viewer. A missing plane, event name or viewer skips just its own step.
 */
#include "NUVSiLaSectionResult_SpecObject.h"

#include <memory>

#include "NUVCallbackManager.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathAxis.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"

NUVOrvImplementClass(NUVSiLaSectionResult_SpecObject, DataExtension, NUVSpecObjectExt,
                     "SECTION_RESULT");
NUVOrvTIERow(NUVISpecObject, NUVSiLaSectionResult_SpecObject);

int NUVSiLaSectionResult_SpecObject::Build() {
  NUVBaseUnknown_var hold(GetImpl());
  NUVSiMuModify3DRepEvent(hold.get());
  NUVCallbackManager* callbacks = GetCallbackManager();
  NUVISiSectionResult_var result(hold.get());
  if (!result) return 1;
  if (NUVISiSectionPlane_var plane = result->GetFather()) {
    // The returned axis belongs to this method and is freed at the end of the block.
    std::unique_ptr<NUVMathAxis> position(plane->GetPosition());
    if (position) result->SetFatherPosition(*position);
  }
  if (callbacks)
    if (const char* event = result->GetModifyNotification())
      callbacks->DispatchCallbacks(event, nullptr, this);
  if (NUVSiLaSectionViewer* window = result->GetViewer())
    if (NUVViewer* viewer = window->GetViewer()) viewer->Draw();
  return 1;
}
