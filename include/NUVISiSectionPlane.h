// Interface of a section plane ("SECTIONPLANE" feature of the "contsectionplane" container).
//
// Frame: the placement is twelve doubles, first direction U, second direction V, third
// direction W (the plane normal), origin O. Height runs along U, width along V, thickness along
// W. Lengths are millimetres.
//
// Modes ("SectionPlaneModes", four entries, 1-based): 1 dynamic update (0/1), 2 3D cut (0 off,
// 1 clip, 2 mask), 3 update mode (0 manual, 1 automatic, 2 out of date, 3 read from the second
// exchange generation), 4 section style (1 plane, 2 slice, 3 box).
//
// "PlaneModeVisu": 1 shown (also when unreadable), 0 hidden, 3 and 4 transient, 666 while the
// plane is removed together with its result.
// The one display convention of the interactive commands: the hide/show command hides a plane
// in mode 1 (mode 0 and the no-show attribute) and shows any other (mode 1 and the show
// attribute). The setting "PlaneInNoShow" 1 keeps planes hidden after a command (mode 0, no-show);
// 0 leaves each plane shown or hidden as the user had it and empties the 3D representation of
// hidden ones: the update command leaves the mode as it is, the section command gives the plane
// it edited the display it had when it started (a new plane is shown).
//
// Unreachable attributes give the fallbacks documented per operation. A setter that returns S_OK
// may have written nothing (a missing key, a list too short): S_OK is no proof of a write.
// Arrays returned as int* are new[] arrays that the caller frees with delete[]; axes returned as
// NUVMathAxis* are new objects that the caller deletes.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVMathAxis.h"
#include "NUVOrvHostTypes.h"
#include "NUVString.h"

NUVDeclareIID(NUVISiSectionPlane, "3f1c9a20-5e7b-4b61-9d2e-6a0c8f4e2b11");
class NUVISiSectionPlane : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiSectionPlane)
  // clang-format on
 public:
  // "SectionPlaneHeight" / "SectionPlaneWidth" in mm; 0.0 when unreachable.
  virtual double GetHeight() = 0;
  virtual double GetWidth() = 0;
  // New axis from "SectionPlanePos" with each direction normalised (a zero direction reads as
  // (1, 0, 0)); the default axis when the list does not hold exactly 12 values; null when
  // unreachable or the key is missing. The caller deletes it.
  virtual NUVMathAxis* GetPosition() = 0;
  // The plane's 3D representation (from its NUVI3DGeoVisu), or null. Not owned by the caller.
  virtual NUVRep* GetRep() = 0;
  // Object linked under "SectionPlaneList" when valuated; null otherwise.
  virtual NUVISiList_var GetList() = 0;
  // GetList, or the father list of an interference linked there (the interference itself when its
  // father is not a list).
  virtual NUVISiList_var GetProductList() = 0;
  // Object linked under "SectionPlaneAxis" when valuated; null otherwise.
  virtual NUVISiAxis_var GetAxis() = 0;
  // Object linked under "SectionResult"; null when absent or unreachable.
  virtual NUVISiSectionResult_var GetSectionResult() = 0;
  virtual HRESULT SetName(NUVUnicodeString name) = 0;
  // Writes the value only when it is > 0.0; with notify != 0 the modify event and the host
  // update of the plane follow whether or not the value was written.
  virtual HRESULT SetHeight(double height, int notify) = 0;
  virtual HRESULT SetWidth(double width, int notify) = 0;
  // Writes the placement (as given, not normalised) and rebuilds the 3D clipping; with
  // notify != 0 updates the section viewer, sends the matrix event and, when dynamic update is
  // on and the result is not frozen, runs the host update of the plane.
  virtual HRESULT SetPosition(const NUVMathAxis& axis, int notify) = 0;
  // Links the axis object, follows its modification event and takes its position. A null axis
  // only ends the old subscription.
  virtual HRESULT SetAxis(NUVISiAxis_var axis, int notify) = 0;
  // Links the product list. place != 0 also places and sizes the plane around the shown
  // products; place 2 announces a creation, other non-zero values a modification.
  // E_FAIL when the plane object cannot be referenced.
  virtual HRESULT SetList(NUVISiList_var list, int place) = 0;
  // Transient volume-cut mode (low byte of the setting "VolumeCutMode", 0 when missing).
  virtual unsigned char GetVolumeCutMode() = 0;
  // Modes entries 1, 2, 3; 0 when unreachable or the list is too short.
  virtual int GetDynamicUpdate() = 0;
  virtual int Get3DCutMode() = 0;
  virtual int GetUpdateMode() = 0;
  // Modes entry 4 when the list holds at least four entries, otherwise 1.
  virtual int GetSectionStyle() = 0;
  // Every entry of "SectionPlaneModes" in order (delete[]); null when the list is empty or
  // unreachable. The array holds at least four entries (missing ones read 0), so a caller that
  // reads the four modes never reads past it.
  virtual int* GetModes() = 0;
  // "SectionPlaneThickness" in mm; 0.0 when unreachable or the key is missing.
  virtual double GetThickness() = 0;
  virtual HRESULT SetVolumeCutMode(unsigned char mode) = 0;
  // Write modes entries 1, 2, 3 when the list holds them.
  virtual HRESULT SetDynamicUpdate(int value) = 0;
  // Writes modes entry 2, then looks up the 3D viewer to clip again.
  virtual HRESULT Set3DCutMode(int mode) = 0;
  virtual HRESULT SetUpdateMode(int value) = 0;
  // Writes modes entry 4 only when the list holds at least four entries.
  virtual HRESULT SetSectionStyle(int style) = 0;
  // modes holds four entries; overwrites entries 1 .. min(list length, 4). Nothing for a null
  // array or an empty list; the list's length never changes.
  virtual HRESULT SetModes(const int* modes) = 0;
  // Stores any value (no test for > 0); the change notification when notify != 0.
  virtual HRESULT SetThickness(double thickness, int notify) = 0;
  // The plane's modification event name (the same text on every plane).
  virtual const char* SectionModifyNotification() = 0;
  // Subscribes to the update stamp of each listed part (one subscription per part, however
  // often it is called); S_OK when at least one listed product was handled, else E_FAIL.
  virtual HRESULT SubscribeToProducts() = 0;
  // The editor working on the plane (plain pointer, not owned).
  virtual NUVSiLaSectionEditor* GetEditor() = 0;
  virtual HRESULT SetEditor(NUVSiLaSectionEditor* editor) = 0;
  // The viewer of the plane's section window (not owned); the plane follows its destruction.
  virtual NUVViewer* GetViewer() = 0;
  virtual void SetViewer(NUVViewer* viewer) = 0;
  virtual void SetViewerActive(int active) = 0;
  virtual int GetViewerActive() = 0;
  // E_FAIL when unreachable or the key is missing.
  virtual HRESULT SetPlaneModeVisu(int mode) = 0;
  // 1 when unreachable or the key is missing.
  virtual int GetPlaneModeVisu() = 0;
  virtual void SetHideShowState(int state) = 0;
  virtual int GetHideShowState() = 0;
  virtual int GetUpdatePending() = 0;
  virtual void SetUpdatePending(int pending) = 0;
  // Every entry of "SectionPlaneInterfMode" (delete[]); null when empty or unreachable. Its
  // length is GetInterfModeCount().
  virtual int* GetInterfMode() = 0;
  // Replaces the whole list by count values; E_FAIL when unreachable, the key is missing, or
  // values is null with count > 0.
  virtual HRESULT SetInterfMode(const int* values, int count) = 0;
  // Callback of the linked axis object's modification event.
  virtual void OnAxisModification() = 0;
  // Callback of a cut part's update-stamp event: SetUpdatePending(1).
  virtual void OnProductUpdate() = 0;

  // Number of entries of "SectionPlaneInterfMode" (the length of GetInterfMode's array); 0 when
  // unreachable.
  virtual int GetInterfModeCount() = 0;
};
NUVDeclareVar(NUVISiSectionPlane);
