#include "NUVSiLaSectionPlane_Init.h"

#include "NUVISiSectionPlane.h"
#include "NUVSiLaSectionVisuServices.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_Init, DataExtension, NUVBaseUnknown, "SECTIONPLANE");
NUVOrvTIERow(NUVInit, NUVSiLaSectionPlane_Init);

void NUVSiLaSectionPlane_Init::Init(int) {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return;
  NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane);
  // A plane without products has nothing to subscribe to; that is not an error here.
  plane->SubscribeToProducts();
}
