// Watched viewer handles: a holder learns that its viewer died.
#include <gtest/gtest.h>

#include "NUVViewer.h"
#include "NUVViewerHandle.h"

TEST(ViewerHandle, ReadsNullOnceTheViewerDies) {
  auto* viewer = new NUV3DViewer("a");
  NUVViewerHandle handle(viewer);
  EXPECT_EQ(handle.Get(), viewer);
  EXPECT_EQ(handle.Get3D(), viewer);
  // This drops the only reference. The handle must not hold one itself, or the viewer would
  // outlive this line and the reads below would not be null.
  viewer->Release();
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(handle.Get3D(), nullptr);
  EXPECT_FALSE(handle);
}

TEST(ViewerHandle, FollowsOneViewerAtATime) {
  auto* first = new NUV3DViewer("first");
  auto* second = new NUVViewer("second");
  NUVViewerHandle handle(first);
  // Reset has to move the subscription as well as the pointer; otherwise the first viewer's death
  // would clear a handle that now follows the second.
  handle.Reset(second);
  EXPECT_EQ(handle.Get3D(), nullptr) << "a review viewer does not clip";
  first->Release();
  EXPECT_EQ(handle.Get(), second) << "the first viewer's death no longer concerns the handle";
  second->Release();
  EXPECT_EQ(handle.Get(), nullptr);
}

TEST(ViewerHandle, AHandleThatDiesFirstLeavesNoSubscription) {
  auto* viewer = new NUV3DViewer("v");
  {
    NUVViewerHandle handle(viewer);
    EXPECT_EQ(viewer->GetCallbackManager()->GetCallbackCount(NUVViewer::VIEWER_DESTROYED()), 1);
  }
  // A leftover subscription would call into the destroyed handle when the viewer dies.
  EXPECT_EQ(viewer->GetCallbackManager()->GetCallbackCount(NUVViewer::VIEWER_DESTROYED()), 0);
  viewer->Release();
}
