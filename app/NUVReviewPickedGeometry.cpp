/*
 * Hands the geometry under the viewer's current pick to the active state command, and answers
 * false when there is no command, pick or measurable element.
 */
#include "NUVReviewPickedGeometry.h"

#include "NUVPickedElement.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"

bool NUVOfferPickedGeometry(NUVViewer* viewer, int modifiers) {
  NUVStateCommand* command = NUVStateCommand::GetActiveCommand();
  NUVPickPath* hit = viewer ? viewer->GetCurrentPath() : nullptr;
  if (!command || !hit) return false;
  NUVIMeasurableInContext_var element = NUVMakePickedElement(*hit);
  return element && command->OfferPick(element.get(), modifiers);
}
