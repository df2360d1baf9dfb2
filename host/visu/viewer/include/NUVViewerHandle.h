// A watched reference to a viewer: it reads null from the moment the viewer is destroyed, so a
// holder never keeps a dangling pointer. It adds no reference (the viewer's owner decides its
// life). Not copyable; a handle follows one viewer at a time.
#pragma once

#include "NUVCallbackManager.h"

class NUVViewer;
class NUV3DViewer;

class NUVViewerHandle {
 public:
  NUVViewerHandle() = default;
  explicit NUVViewerHandle(NUVViewer* viewer) { Reset(viewer); }
  ~NUVViewerHandle() { Reset(nullptr); }
  NUVViewerHandle(const NUVViewerHandle&) = delete;
  NUVViewerHandle& operator=(const NUVViewerHandle&) = delete;

  // Follows viewer instead (null: none).
  void Reset(NUVViewer* viewer);
  NUVViewer* Get() const { return viewer_; }
  // The viewer when it is a 3D viewer (the one that clips), else null.
  NUV3DViewer* Get3D() const;
  explicit operator bool() const { return viewer_ != nullptr; }

 private:
  NUVViewer* viewer_ = nullptr;
  NUVCallback subscription_ = 0;
};
