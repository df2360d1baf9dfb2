/*
 * Keeps a viewer pointer that turns null once the viewer reports its destruction: Reset swaps the
 * subscription together with the pointer, and the callback clears both.
 */
#include "NUVViewerHandle.h"

#include "NUVViewer.h"

void NUVViewerHandle::Reset(NUVViewer* viewer) {
  if (viewer == viewer_) return;
  if (subscription_) RemoveCallback(subscription_);
  subscription_ = 0;
  viewer_ = viewer;
  if (!viewer_) return;
  subscription_ = AddCallback(
      nullptr, viewer_, NUVViewer::VIEWER_DESTROYED(),
      [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData, NUVCallback) {
        viewer_ = nullptr;
        subscription_ = 0;
      });
}

NUV3DViewer* NUVViewerHandle::Get3D() const {
  return dynamic_cast<NUV3DViewer*>(viewer_);
}
