/*
 * Makes a review window that starts hidden, and empties its scene by having the visualisation
 * manager detach everything from its 3D viewpoint.
 */
#include "NUVZEBPreview.h"

#include "NUVViewer.h"
#include "NUVVisManager.h"

NUVImplementHostClass(NUVZEBPreview, NUVZEBWindow);

NUVZEBPreview::NUVZEBPreview(NUVFrmEditor* editor, NUVCommand* father, int style)
    : NUVZEBWindow(editor, father, "SectionPreview", style) {
  NUVDlgDialog::SetVisibility(NUVDlgHide);
}

NUV3DViewer* NUVZEBPreview::Get3DViewer() const {
  return dynamic_cast<NUV3DViewer*>(GetViewer());
}

int NUVZEBPreview::DeconnectPHSOFrom() {
  // GetOwnViewer still answers after DeleteWindow, when GetViewer gives null.
  NUV3DViewer* viewer = dynamic_cast<NUV3DViewer*>(GetOwnViewer());
  NUVViewpoint* viewpoint = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  if (!viewpoint) return 0;
  return NUVVisManager::GetVisManager()->DetachAllFrom(viewpoint);
}
