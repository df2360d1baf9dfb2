// The 2D section window: a review window that shows one section result looking perpendicular to
// its plane, with the grid and its read-out, the plane axes, a 2D lock, quarter turns and flips,
// a context menu and printing at a known scale. It follows the main 3D window it was opened
// from (background colour, closing) and keeps its placement in the result.
#pragma once

#include "NUV3DViewpointEditor.h"
#include "NUV4x4Matrix.h"
#include "NUVISiSectionResult.h"
#include "NUVOrvRegistration.h"
#include "NUVPrint.h"
#include "NUVZEBWindow.h"

class NUV3DViewer;
class NUV3DViewpoint;
class NUV3DAxisRep;
class NUVDlgCheckItem;
class NUVDlgPushItem;
class NUVSiLaGrid;

// The restricted viewpoint editor "VPEditor" of a locked window: focus, pan and zoom, no
// rotation.
class NUVSiLaLockedViewpointEditor : public NUVBasic3DViewpointEditor {
  NUVOrvDeclareClass
 public:
  NUVSiLaLockedViewpointEditor(const NUVString& name, NUV3DViewpoint& viewpoint, int mode);
  void SpaceMove(NUVMathVector& first, NUVMathVector& second) override;
  void SetMode(int mode) override;
  int IsRestricted() const { return restricted_; }

 protected:
  ~NUVSiLaLockedViewpointEditor() override = default;

 private:
  NUVSiLaLockedViewpointEditor();
  void Switch(int mode, bool unlock);
  int restricted_ = 0;
  // The bindings the restricted ones replaced, put back when another mode is set.
  bool saved_ = false;
  Binding savedBindings_[kBindingCount];
};

class NUVSiLaSectionViewer : public NUVZEBWindow, public NUVIPrintable {
  NUVOrvDeclareClass
 public:
  NUVSiLaSectionViewer(NUVFrmEditor* editor, NUVCommand* father, const NUVString& name,
                       NUV3DViewer* viewer3D, NUVISiSectionResult_var result);

  NUVDlgDialog* DisplayGrid(int mode);
  void UpdateViewerAttributes(float firstExtent, float secondExtent,
                              const NUV4x4Matrix* planeMatrix, const NUV4x4Matrix* secondMatrix);
  void DisplayPlaneAxes(NUVCommand* = nullptr, NUVNotification* = nullptr, void* = nullptr);
  void SetNotifReceiver(NUVCommand* receiver) { receiver_ = receiver; }
  NUVNotification* GetGridOptionCloseNotification() const { return gridOptionClose_; }
  void DeleteMyWindow() { DeleteWindow(); }
  void SetMemberVarToNULL();

  int IsLocked() const { return lock_; }
  void SetLockFlag(int lock) { lock_ = lock; }
  int IsInFixedTargetInSectionPlane() const { return fixedTarget_; }
  void Lock2DView(int lock);
  void SetFrontView();
  void ChangeViewpoint(int n);
  void OnImportViewpointCB(NUVCommand* = nullptr, NUVNotification* = nullptr, void* = nullptr);
  static void ProjectOnPlane(const NUV4x4Matrix& plane, const double point[3], double& u,
                             double& v);

  void AddContextualMenuOnViewer();
  void RemoveContextualMenuOnViewer();
  void OnLock2DCB(NUVCommand*, NUVNotification*, void*);
  void OnFixedTargetInSecPlane(NUVCommand*, NUVNotification*, void*);
  void OnChangeViewpointCB(NUVCommand* sender, NUVNotification*, void*);
  virtual NUVPrintImage* CreatePrintableImage() override;

  NUVSiLaGrid* GetGrid() const { return grid_; }
  NUVISiSectionResult* GetResult() const { return result_.get(); }
  NUV3DViewer* GetViewer3D() const { return viewer3D_; }
  const NUV4x4Matrix& GetPlaneMatrix() const { return planeMatrix_; }
  NUVRep* GetAxisRep() const;
  NUV3DViewpointEditor* GetLockedEditor() const { return lockedEditor_; }
  bool IsMaximizedOnce() const { return maximized_; }
  void GetStoredTarget(double& u, double& v) const { u = us_, v = vs_; }

 protected:
  ~NUVSiLaSectionViewer() override;
  void* CastTo(const IID& iid) override;

 private:
  void ViewerCreated();
  void OnResizeOrReposition();
  void UpdateBackgroundColor();
  void WindowClosed(NUVBaseUnknown* window);
  void ZEBWindowClosed(NUVBaseUnknown* window);
  void ZEBWindowActivated(NUVBaseUnknown* window);
  void FRMWindowActivated(NUVBaseUnknown* window);
  void cb_GridOption();
  void OnViewpointModified();
  void OnContextMenu(NUVNotification* notification);
  void Unsubscribe3DViewer();

  NUVSiLaGrid* grid_ = nullptr;  // counted reference
  int lock_ = 0;
  NUVISiSectionResult_var result_;
  NUV3DViewpoint* mainViewpoint_ = nullptr;
  NUV3DViewpointEditor* lockedEditor_ = nullptr;    // counted reference
  NUV3DViewpointEditor* previousEditor_ = nullptr;  // counted reference
  int viewerCreated_ = 0, lockPending_ = 0;
  int pendingLock_ = 1;  // the lock asked for before the viewer existed
  NUVNotification* gridOptionClose_ = nullptr;
  NUV4x4Matrix planeMatrix_;
  NUV3DAxisRep* axisRep_ = nullptr;
  NUVDlgDialog* gridEditor_ = nullptr;
  float extent1_ = 0, extent2_ = 0;
  NUVCommand* receiver_ = nullptr;
  NUVCallback layoutIds_[4] = {0, 0, 0, 0};
  NUVCallback createId_ = 0;
  NUV3DViewer* viewer3D_ = nullptr;  // cleared when that viewer dies
  NUVCallback backgroundId_ = 0, viewer3DGoneId_ = 0;
  NUVCallback contextId_ = 0, lockItemId_ = 0, fixedItemId_ = 0;
  NUVDlgCheckItem *lockItem_ = nullptr, *fixedItem_ = nullptr;
  NUVDlgPushItem *importItem_ = nullptr, *rotateLeftItem_ = nullptr, *rotateRightItem_ = nullptr,
                 *swapHItem_ = nullptr, *swapVItem_ = nullptr;
  NUVCallback aliasId_ = 0;
  bool maximized_ = false;
  NUVCallback viewpointId_ = 0;
  bool skipNextViewpointEvent_ = false;
  int fixedTarget_ = 0;
  double us_ = 0, vs_ = 0;
  int tileVertically_ = 0;
};
