// The preview window of the review: a review window that shows a model in 3D beside a dialog,
// while no other window shows it.
#pragma once

#include "NUVZEBWindow.h"

class NUV3DViewer;

class NUVZEBPreview : public NUVZEBWindow {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // style: the review window's style bits. The window is called "SectionPreview" (drivers and
  // journals reach it by that name); it starts hidden.
  explicit NUVZEBPreview(NUVFrmEditor* editor, NUVCommand* father, int style = 0);
  const char* GetKindName() const override { return "PreviewWindow"; }

  // The window's 3D viewer (null once the window is deleted).
  NUV3DViewer* Get3DViewer() const;
  // The window stops following what it shows: every model attached to it leaves its viewer,
  // whose scene is then empty. Returns how many were detached.
  int DeconnectPHSOFrom();

 protected:
  ~NUVZEBPreview() override = default;
};
