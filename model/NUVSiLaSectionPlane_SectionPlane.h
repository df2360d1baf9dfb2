// Implementation of NUVISiSectionPlane for "SECTIONPLANE" features: one object per plane feature,
// kept with it, holding the plane's transient state (editor and viewer links, subscriptions).
#pragma once

#include <vector>

#include "NUVCallbackManager.h"
#include "NUVISiSectionPlane.h"
#include "NUVNotification.h"
#include "NUVOrvRegistration.h"
#include "NUVSpecCatalog.h"
#include "NUVViewerHandle.h"

// The plane's modification event: its class name is the event name.
class NUVSiLaSectionPlane_SectionPlaneSectionModifyNotificationEvt : public NUVNotification {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
};

// Subscriptions end with the object (NUVEventSubscriber), so no callback reaches a plane object
// that is gone.
class NUVSiLaSectionPlane_SectionPlane : public NUVISiSectionPlane, public NUVEventSubscriber {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_SectionPlane();
  // The implementation object of a plane (any interface pointer of the feature), or null. No
  // reference is added: it lives as long as the feature.
  static NUVSiLaSectionPlane_SectionPlane* From(NUVBaseUnknown* plane);

  double GetHeight() override;
  double GetWidth() override;
  NUVMathAxis* GetPosition() override;
  NUVRep* GetRep() override;
  NUVISiList_var GetList() override;
  NUVISiList_var GetProductList() override;
  NUVISiAxis_var GetAxis() override;
  NUVISiSectionResult_var GetSectionResult() override;
  HRESULT SetName(NUVUnicodeString name) override;
  HRESULT SetHeight(double height, int notify) override;
  HRESULT SetWidth(double width, int notify) override;
  HRESULT SetPosition(const NUVMathAxis& axis, int notify) override;
  HRESULT SetAxis(NUVISiAxis_var axis, int notify) override;
  HRESULT SetList(NUVISiList_var list, int place) override;
  unsigned char GetVolumeCutMode() override { return volumeCutMode_; }
  int GetDynamicUpdate() override { return GetMode(1); }
  int Get3DCutMode() override { return GetMode(2); }
  int GetUpdateMode() override { return GetMode(3); }
  int GetSectionStyle() override;
  int* GetModes() override;
  double GetThickness() override;
  HRESULT SetVolumeCutMode(unsigned char mode) override;
  HRESULT SetDynamicUpdate(int value) override;
  HRESULT Set3DCutMode(int mode) override;
  HRESULT SetUpdateMode(int value) override;
  HRESULT SetSectionStyle(int style) override;
  HRESULT SetModes(const int* modes) override;
  HRESULT SetThickness(double thickness, int notify) override;
  const char* SectionModifyNotification() override;
  HRESULT SubscribeToProducts() override;
  NUVSiLaSectionEditor* GetEditor() override { return editor_; }
  HRESULT SetEditor(NUVSiLaSectionEditor* editor) override;
  NUVViewer* GetViewer() override { return sectionViewer_; }
  void SetViewer(NUVViewer* viewer) override;
  void SetViewerActive(int active) override { viewerActive_ = active; }
  int GetViewerActive() override { return viewerActive_; }
  HRESULT SetPlaneModeVisu(int mode) override;
  int GetPlaneModeVisu() override;
  void SetHideShowState(int state) override { hideShowState_ = state; }
  int GetHideShowState() override { return hideShowState_; }
  int GetUpdatePending() override { return updatePending_; }
  void SetUpdatePending(int pending) override { updatePending_ = pending; }
  int* GetInterfMode() override;
  HRESULT SetInterfMode(const int* values, int count) override;
  void OnAxisModification() override;
  void OnProductUpdate() override;
  int GetInterfModeCount() override;

  // The viewer that the plane's 3D cut clips (not owned; null once it died), found by
  // Set3DCutMode.
  NUVViewer* GetClipViewer() const { return clipViewer_.Get(); }
  // Callback of the section viewer's destruction.
  void OnViewerDestroyed();
  // Number of live part subscriptions (one per part however often SubscribeToProducts ran).
  int GetProductSubscriptionCount();

 protected:
  ~NUVSiLaSectionPlane_SectionPlane() override;

 private:
  int GetMode(int entry);
  HRESULT SetMode(int entry, int value);
  HRESULT SetDimension(const NUVSpecAttrKey* key, double value, bool onlyPositive, int notify);
  void ChangeNotification();
  void FindClipViewer();
  // Rebuilds the clipping of target (its clipping removed before): the section viewer takes the
  // entries as one volume, the clip viewer with the volume flag, or as a mask.
  void UpdateClippingPlanes(NUV3DViewer* target, bool sectionViewer, const NUVMathAxis& axis);
  void UpdateSectionViewer(const NUVMathAxis& axis);
  // In the immersive review: height and width half the view's extent at the plane origin.
  void FitToImmersiveView();

  struct PartSubscription {
    NUVBaseUnknown* part;  // identity only; the subscription ends with the part
    NUVCallback id;
  };

  int axisSubscription_ = 0;
  int productSubscription_ = 0;
  NUVSiLaSectionEditor* editor_ = nullptr;
  NUVViewerHandle clipViewer_;
  unsigned char volumeCutMode_ = 0;
  NUVViewer* sectionViewer_ = nullptr;
  int viewerActive_ = 0;
  int hideShowState_ = 0;
  int updatePending_ = 0;
  int viewerSubscription_ = 0;
  std::vector<PartSubscription> partSubscriptions_;
};
