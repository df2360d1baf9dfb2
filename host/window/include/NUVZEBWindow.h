// Review windows: dialog windows of the window layout that own their own viewer (a 3D viewer,
// so that it takes clipping planes, showing representations through NUVIZEBGeoVisu).
//
// A window is made hidden; the first time it is shown its viewer is realised and the window
// sends its create notification (GetCreateNotification). The creator's reference passes to the
// window's life: DeleteWindow ends it (once: later calls do nothing), sending ZEBWINDOW_DELETED
// on the current layout while the window still lives, then releasing it after the current event.
// The close box deletes the window. Activate sends ZEBWINDOW_ACTIVATED. Both events go through
// the current layout's callback manager with the review window as sender (nothing without a
// layout).
#pragma once

#include <vector>

#include "NUVDlgDialog.h"

class NUVFrmEditor;
class NUVViewer;

class NUVZEBWindow : public NUVDlgDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  static NUVCallbackEvent ZEBWINDOW_DELETED();
  static NUVCallbackEvent ZEBWINDOW_ACTIVATED();

  // editor: the editor whose document the window shows (not owned); father: the command told
  // about the window (routing only). The viewer is named after the window; a window made
  // without a name is called "Window.<n>" (n counts such windows in the process).
  NUVZEBWindow(NUVFrmEditor* editor, NUVCommand* father, const NUVString& name, int style = 0);
  const char* GetKindName() const override { return "ReviewWindow"; }

  // The window's own viewer (null once the window is deleted).
  NUVViewer* GetViewer() const;
  NUVFrmEditor* GetEditor() const { return editor_; }
  // The viewer even after DeleteWindow (for the destructors of derived windows).
  NUVViewer* GetOwnViewer() const { return viewer_; }

  // The title becomes the object's alias (NUVIAlias), or stays when it has none.
  void SetWindowTitle(NUVBaseUnknown* object);
  // Shows the object in the window's viewer through its review visualisation; it follows the
  // object's model events from then on. E_FAIL when it builds nothing.
  HRESULT AttachModel(NUVBaseUnknown* object, int flag = 1);
  // Whether the window shows object (attached by AttachModel and not taken out since); false
  // once the window is deleted.
  bool Shows(NUVBaseUnknown* object) const;
  // Frames the whole scene of the viewer.
  void Reframe();

  void SetVisibility(int state) override;
  bool IsViewerCreated() const { return viewerCreated_; }
  void DeleteWindow();
  bool IsDeleted() const { return deleted_; }
  void Activate();
  void PressCloseBox() override;

  // Live review windows, in creation order.
  static const std::vector<NUVZEBWindow*>& GetWindows();
  // Places the live shown windows side by side over the area (x, y, width, height): in one row,
  // or in one column when vertical is non-zero. Returns how many were placed.
  static int TileWindows(int x, int y, int width, int height, int vertical);

 protected:
  ~NUVZEBWindow() override;

 private:
  NUVFrmEditor* editor_;
  NUVViewer* viewer_;  // counted reference
  bool viewerCreated_ = false;
  bool deleted_ = false;
};
