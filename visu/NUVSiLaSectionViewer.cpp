/*
 * Implements the window that shows one section result face-on, with an optional grid, plane axes,
 * a context menu and printing. The constructor subscribes to its own viewer, the main 3D viewer
 * and the layout with callbacks that capture the window, and the destructor removes those whose
 * ids it kept. UpdateViewerAttributes brings in the plane matrix that the grid, the axes,
 * SetFrontView and printing share. Locking swaps in a viewpoint editor with restricted bindings
 * and faces the plane; a request made before the viewer exists waits for ViewerCreated.
 */
#include "NUVSiLaSectionViewer.h"

#include <cmath>

#include "NUV3DManipulator.h"
#include "NUV3DSimpleReps.h"
#include "NUVApplicationFrame.h"
#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVFrmLayout.h"
#include "NUVINavigateObject.h"
#include "NUVISpecEvents.h"
#include "NUVMsgCatalog.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaGrid.h"
#include "NUVSiLaGridEditor.h"
#include "NUVSiLaGridRep.h"
#include "NUVUnits.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"

NUVOrvImplementClass(NUVSiLaLockedViewpointEditor, Implementation, NUVBasic3DViewpointEditor, "");

// The window is its own printable object; the row lets the host's dictionary name it.
NUVMetaClass* NUVSiLaSectionViewer::MetaObject() {
  static NUVMetaClass* meta =
      fct_RetrieveMetaObject("NUVSiLaSectionViewer", Implementation, NUVZEBWindow::MetaObject(),
                             "NUVNull", NUVOrvFrameworkName, sizeof(NUVSiLaSectionViewer));
  return meta;
}
NUVMetaClass* NUVSiLaSectionViewer::GetMetaObject() const {
  return MetaObject();
}
// The host cannot create this window by name, because the constructor needs an editor, a father
// command and a viewer.
NUVBaseUnknown* NUVSiLaSectionViewer::CreateItself() {
  return nullptr;
}
// No separate adapter object is made: the window itself is returned, converted to its
// NUVIPrintable base so that the pointer addresses the right part of the object.
extern "C" IUnknown* CreateTIENUVIPrintableNUVSiLaSectionViewer(NUVBaseUnknown* object,
                                                                NUVBaseUnknown*) {
  if (!object) return nullptr;
  NUVIPrintable* printable = dynamic_cast<NUVSiLaSectionViewer*>(object->GetImpl());
  return printable;
}
static const NUVOrvAdapterRow nuv_row_TIE_NUVIPrintable_NUVSiLaSectionViewer(
    &NUVSiLaSectionViewer::MetaObject, &NUVIPrintable::MetaObject,
    &CreateTIENUVIPrintableNUVSiLaSectionViewer);

namespace {
using A = NUVVPAction;

// Gives null when a link of the chain is absent, which SetAvailable accepts. Callers can therefore
// switch commands without knowing whether the current workshop has them.
NUVCommandHeader* ViewHeader(const char* starter) {
  NUVCmdWorkshop* ws = NUVCmdWorkshop::GetGlobal();
  NUVCmdContainer* view = ws ? ws->GetContainer("VIEW") : nullptr;
  NUVCmdStarter* s = view ? view->GetChild(starter) : nullptr;
  return s ? s->GetHeader(1) : nullptr;
}
NUVFrmRadioHeader* ProjectionHeader() {
  return dynamic_cast<NUVFrmRadioHeader*>(NUVCommandHeader::GetHeaderFromList("ProjectionType", 1));
}
void SetAvailable(NUVCommandHeader* h, bool on) {
  if (!h) return;
  if (on)
    h->BecomeAvailable();
  else
    h->BecomeUnavailable();
}
// The fallback is put back when ReadSetting does not return 1, whatever the call may have left in
// v.
int ReadInt(const char* key, int fallback) {
  int v = fallback;
  if (auto* repo = NUVSettingRepository::GetRepository("SectioningRepository", 1, 0))
    if (repo->ReadSetting(key, &v, 1) != 1) v = fallback;
  return v;
}
// Also refuses NaN and infinite values, which would otherwise reach the grid steps.
double ReadDouble(const char* key, double fallback) {
  double v = fallback;
  if (auto* repo = NUVSettingRepository::GetRepository("SectioningRepository", 1, 0))
    if (repo->ReadSetting(key, &v, 1) != 1 || !std::isfinite(v)) v = fallback;
  return v;
}
// Returns the unit vector, or v unchanged when it cannot be normalised, for example when its
// length is zero.
NUVMathVector Dir(const NUVMathVector& v) {
  NUVMathVector d = v;
  return d.Normalize() == 0 ? d : v;
}
}  // namespace

// ---- Locked viewpoint editor ------------------------------------------------------------------

NUVSiLaLockedViewpointEditor::NUVSiLaLockedViewpointEditor()
    : NUVBasic3DViewpointEditor("VPEditor", *new NUV3DViewpoint(), 10) {}

NUVSiLaLockedViewpointEditor::NUVSiLaLockedViewpointEditor(const NUVString& name,
                                                           NUV3DViewpoint& viewpoint, int mode)
    : NUVBasic3DViewpointEditor(name, viewpoint, 10) {
  // The base class is built with 10 whatever mode is asked for; Switch then applies the real mode.
  // Lock2DView passes 10, so its editor is restricted from the start.
  Switch(mode, !(mode == 0 || mode == 4 || mode == 6));
}

// While restricted, a zero vector takes the place of the second one, so that part of a device move
// has no effect. The caller's own vector is left untouched.
void NUVSiLaLockedViewpointEditor::SpaceMove(NUVMathVector& first, NUVMathVector& second) {
  if (restricted_) {
    NUVMathVector none(0, 0, 0);
    NUVBasic3DViewpointEditor::SpaceMove(first, none);
  } else {
    NUVBasic3DViewpointEditor::SpaceMove(first, second);
  }
}

void NUVSiLaLockedViewpointEditor::SetMode(int mode) {
  Switch(mode, true);
}

void NUVSiLaLockedViewpointEditor::Switch(int mode, bool unlock) {
  // Leaving the restricted state puts the saved bindings back before the new mode is applied.
  // Going from 8 to 10 skips this, because the same restricted bindings are set again below.
  if (restricted_ && saved_ && mode != 8 && mode != 10)
    for (int i = 0; i < kBindingCount; ++i) {
      const Binding& b = savedBindings_[i];
      SetBinding(i, b.code1, b.code2, b.start, b.drive, b.key, b.stop);
    }
  restricted_ = 0;
  switch (mode) {
    case 0:
    case 4:
    case 6:
      return;
    case 2:
    case 3:
    case 5:
    case 9:
    case 11:
    case 12:
      NUVBasic3DViewpointEditor::SetMode(mode);
      break;
    case 8:
    case 10:
      // The snapshot is taken once. Taking it again on a later change from 8 to 10 would store the
      // restricted bindings as if they were the normal ones, and they could not be undone.
      if (!saved_)
        for (int i = 0; i < kBindingCount; ++i) savedBindings_[i] = GetBinding(i);
      saved_ = true;
      // Slots that are not set here keep their present bindings, and kUnchanged keeps a single
      // action of a slot.
      SetBinding(0, 1, 8, A::kFocus, A::kUnchanged, A::kUnchanged, A::kUnchanged);
      SetBinding(1, 4, 6, A::kStartAndDisplayTarget, A::kMouseTranslate, A::kKeyboardTranslate,
                 A::kStopAndHideTarget);
      SetBinding(3, 8, 11, A::kDoNothing, A::kDoNothing, A::kDoNothing, A::kDoNothing);
      SetBinding(4, 5, 7, A::kStartAndDisplayTarget, A::kDriveZoom, A::kKeyZoom,
                 A::kStopAndHideTarget);
      SetBinding(7, 9, 8, A::kDoNothing, A::kDoNothing, A::kUnchanged, A::kDoNothing);
      restricted_ = 1;
      break;
    default:
      break;
  }
  if (unlock) UnlockHorizontal();
}

// ---- Window
// --------------------------------------------------------------------------------------

NUVSiLaSectionViewer::NUVSiLaSectionViewer(NUVFrmEditor* editor, NUVCommand* father,
                                           const NUVString& name, NUV3DViewer* viewer3D,
                                           NUVISiSectionResult_var result)
    : NUVZEBWindow(editor, father, name, 0), result_(result) {
  receiver_ = father;
  viewer3D_ = viewer3D;
  // Must come before the first AddCallback: it zeroes viewpointId_, and a later call would lose
  // the id that the destructor needs. receiver_ and viewer3D_ are set above and are not touched by
  // it.
  SetMemberVarToNULL();
  NUVViewer* own = GetViewer();
  mainViewpoint_ = own ? own->GetMain3DViewpoint() : nullptr;
  if (mainViewpoint_)
    viewpointId_ = AddCallback(mainViewpoint_, NUVViewpoint::VIEWPOINT_MODIFIED(),
                               [this](auto, auto, auto, auto, auto) { OnViewpointModified(); });
  maximized_ = false;
  tileVertically_ = ReadInt("TileVertically", 0);
  auto self = [this](void (NUVSiLaSectionViewer::*m)()) {
    return [this, m](NUVBaseUnknown*, NUVNotification*, void*) { (this->*m)(); };
  };
  // Stored positions are used, and later written, only when windows are not tiled; both callbacks
  // below are therefore registered inside this branch.
  if (tileVertically_ == 0) {
    NUVRawCollint dims, pos;
    if (result_ && SUCCEEDED(result_->GetViewerPosition(dims, pos)) && dims.Size() >= 2 &&
        pos.Size() >= 2) {
      // The collection counts from 1: pos holds x then y and dims holds width then height, in the
      // order in which OnResizeOrReposition appends them.
      SetRectDimensions(pos[1], pos[2], dims[1], dims[2]);
      SetRectPosition(pos[1], pos[2]);
      if (own) own->SetGraphicSize(dims[1], dims[2]);
    }
    AddAnalyseNotificationCB(this, GetWindSizeNotification(),
                             self(&NUVSiLaSectionViewer::OnResizeOrReposition));
    AddAnalyseNotificationCB(this, GetWindMoveNotification(),
                             self(&NUVSiLaSectionViewer::OnResizeOrReposition));
  }
  SetIconName("I_SimplifiedSectioning", "", "", "", 0);
  if (own) own->SetCursor(31);
  if (mainViewpoint_) mainViewpoint_->SetProjectionType(0);
  // These host commands are shared with the other windows. They are switched off for this one and
  // given back on activation of an ordinary window and in the destructor.
  SetAvailable(ProjectionHeader(), false);
  SetAvailable(ViewHeader("NavigSwitch"), false);
  // Sent to receiver_ by cb_GridOption when the user closes the grid editor.
  gridOptionClose_ = new NUVNotification();
  createId_ = AddAnalyseNotificationCB(this, GetCreateNotification(),
                                       self(&NUVSiLaSectionViewer::ViewerCreated));
  AddAnalyseNotificationCB(this, GetMDIMaximizeNotification(),
                           [this](NUVBaseUnknown*, NUVNotification*, void*) { maximized_ = true; });
  if (viewer3D_) {
    backgroundId_ = AddCallback(viewer3D_, NUVViewer::VIEWER_BACKGROUND_CHANGED(),
                                [this](auto, auto, auto, auto, auto) { UpdateBackgroundColor(); });
    // The main viewer may die first (its window closed): forget it then.
    viewer3DGoneId_ = AddCallback(viewer3D_, NUVViewer::VIEWER_DESTROYED(),
                                  [this](auto, auto, auto, auto, auto) { Unsubscribe3DViewer(); });
    UpdateBackgroundColor();
  }
  // The layout reports events of many windows, so each handler first checks which window it was
  // given. The ids are kept in layoutIds_ for removal in the destructor.
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout()) {
    auto on = [this](void (NUVSiLaSectionViewer::*m)(NUVBaseUnknown*)) {
      return [this, m](NUVCallbackEvent, NUVBaseUnknown* s, NUVNotification*, void*, NUVCallback) {
        (this->*m)(s);
      };
    };
    layoutIds_[0] = AddCallback(layout, NUVFrmWindow::WINDOW_DELETED(),
                                on(&NUVSiLaSectionViewer::WindowClosed));
    layoutIds_[1] = AddCallback(layout, NUVZEBWindow::ZEBWINDOW_DELETED(),
                                on(&NUVSiLaSectionViewer::ZEBWindowClosed));
    layoutIds_[2] = AddCallback(layout, NUVZEBWindow::ZEBWINDOW_ACTIVATED(),
                                on(&NUVSiLaSectionViewer::ZEBWindowActivated));
    layoutIds_[3] = AddCallback(layout, NUVFrmWindow::WINDOW_ACTIVATED(),
                                on(&NUVSiLaSectionViewer::FRMWindowActivated));
  }
  NUVIAlias_var alias(result_.get());
  NUVISpecEvents_var events(result_.get());
  if (alias && events && events->GetRenameEvent())
    aliasId_ = AddCallback(result_->GetImpl(), events->GetRenameEvent(),
                           [this](auto, auto, auto, auto, auto) { SetWindowTitle(result_.get()); });
  // In-plane coordinates of the view target, (0, 0) being the plane's origin. With a fixed target,
  // SetFrontView brings the view back to them.
  us_ = vs_ = 0;
  fixedTarget_ = 0;
  AddContextualMenuOnViewer();
}

NUVSiLaSectionViewer::~NUVSiLaSectionViewer() {
  NUVViewer* own = GetOwnViewer();
  if (lockedEditor_ && own) {
    // The previous editor goes back before the locked one is released. Two releases then follow on
    // the locked editor: one for the pointer that SetViewpointEditor hands back and one for the
    // reference that new created.
    NUV3DViewpointEditor* locked = own->SetViewpointEditor(previousEditor_);
    if (locked) locked->Release();
  }
  if (lockedEditor_) lockedEditor_->Release();
  if (previousEditor_) previousEditor_->Release();
  lockedEditor_ = previousEditor_ = nullptr;
  if (gridOptionClose_) gridOptionClose_->Release();
  // The viewer must let go of the representation before it is destroyed, or it would still hold it
  // at the next draw.
  if (axisRep_ && own) own->RemoveRep(axisRep_);
  if (axisRep_) axisRep_->Destroy();
  axisRep_ = nullptr;
  if (grid_) {
    if (own) own->RemoveRep(grid_->GetGridRep());
    grid_->SetFather(nullptr);
    grid_->RequestDelayedDestruction();
    grid_ = nullptr;
  }
  // The callbacks capture this window; one left registered would be called after the window is
  // gone.
  for (NUVCallback& id : layoutIds_) ::RemoveCallback(this, nullptr, id), id = 0;
  if (mainViewpoint_ && viewpointId_) ::RemoveCallback(this, nullptr, viewpointId_);
  Unsubscribe3DViewer();
  if (result_) {
    if (aliasId_) ::RemoveCallback(this, nullptr, aliasId_);
    // Cleared only if the result still points here, so that another window that has taken over the
    // result keeps its link.
    if (result_->GetViewer() == this) result_->SetViewer(nullptr);
  }
  SetAvailable(ViewHeader("NavigSwitch"), true);
  SetAvailable(ViewHeader("Rotate"), true);
  SetAvailable(ProjectionHeader(), true);
}

void* NUVSiLaSectionViewer::CastTo(const IID& iid) {
  // The interface is a second base class, so the cast is needed to shift the pointer; the window's
  // own address would not do.
  if (iid == IID_NUVIPrintable) return static_cast<NUVIPrintable*>(this);
  return NUVZEBWindow::CastTo(iid);
}

void NUVSiLaSectionViewer::Unsubscribe3DViewer() {
  if (backgroundId_) ::RemoveCallback(this, nullptr, backgroundId_);
  if (viewer3DGoneId_) ::RemoveCallback(this, nullptr, viewer3DGoneId_);
  // Zeroed ids make a second call harmless: the destructor calls this again even if the main
  // viewer was destroyed earlier.
  backgroundId_ = viewer3DGoneId_ = 0;
  viewer3D_ = nullptr;
}

void NUVSiLaSectionViewer::SetMemberVarToNULL() {
  grid_ = nullptr, mainViewpoint_ = nullptr, lockedEditor_ = previousEditor_ = nullptr;
  gridOptionClose_ = nullptr, axisRep_ = nullptr, gridEditor_ = nullptr;
  lockItem_ = fixedItem_ = nullptr;
  importItem_ = rotateLeftItem_ = rotateRightItem_ = swapHItem_ = swapVItem_ = nullptr;
  extent1_ = extent2_ = 0;
  viewerCreated_ = lockPending_ = 0;
  contextId_ = lockItemId_ = fixedItemId_ = viewpointId_ = 0;
  skipNextViewpointEvent_ = false;
}

NUVRep* NUVSiLaSectionViewer::GetAxisRep() const {
  return axisRep_;
}

NUVDlgDialog* NUVSiLaSectionViewer::DisplayGrid(int mode) {
  NUVViewer* own = GetViewer();
  // Mode 0 removes the grid, 1 shows it without its editor and 2 shows it with the editor. The
  // return value is the open editor or null. With a grid present, mode 1 also closes an editor
  // that mode 2 had opened.
  if ((mode == 1 || mode == 2) && grid_) {
    if (mode == 2)
      gridEditor_ = grid_->BuildGridEditor();
    else {
      grid_->DestroyGridEditor();
      gridEditor_ = nullptr;
    }
    if (own) own->Draw();
  } else if ((mode == 1 || mode == 2) && !grid_) {
    // Starting values from the settings; the result's own grid values replace them below if it has
    // any.
    int coord = ReadInt("GridAbsoluteMode", 0), style = ReadInt("GridLineStyle", 0),
        display = ReadInt("GridLodsDisplay", 0);
    float step1 = float(ReadDouble("GridStepLarg", 100.0)),
          step2 = float(ReadDouble("GridStepHaut", 100.0));
    // The values of the result this window shows.
    if (result_) {
      std::unique_ptr<double[]> v(result_->GetGridValues());
      // The set {0, 0, 0, 100, 100} counts as "nothing stored" and leaves the settings in force.
      // With {1, 0, 2, 50, 25} the grid gets coordinate mode 1, style 0, display mode 2 and steps
      // of 50 and 25.
      if (v && !(v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 100 && v[4] == 100)) {
        // Converting NaN, infinity or an out-of-range double to int is undefined in C++; the first
        // two are turned into 0 here, and 1.9 becomes 1.
        auto toInt = [](double x) { return std::isfinite(x) ? int(std::trunc(x)) : 0; };
        coord = toInt(v[0]), style = toInt(v[1]), display = toInt(v[2]);
        step1 = float(v[3]), step2 = float(v[4]);
      }
    }
    // The extents and the matrix are those of the last UpdateViewerAttributes call, which also
    // adjusts the grid when they change later.
    grid_ = new NUVSiLaGrid(this, this, extent1_, extent2_, step1, step2, 0, this);
    NUVSiLaGridRep* rep = grid_->GetGridRep();
    rep->SetMatrix(planeMatrix_);
    rep->SetStyle(style);
    rep->SetDisplayMode(display);
    rep->SetCoordMode(coord);
    AddAnalyseNotificationCB(grid_, grid_->GetGridModifyNotification(),
                             [this](NUVBaseUnknown*, NUVNotification*, void*) { cb_GridOption(); });
    if (mode == 2) gridEditor_ = grid_->BuildGridEditor();
    if (own) {
      own->AddRep(rep);
      own->Draw();
    }
  } else if (mode == 0 && grid_) {
    // Cleared first, because cb_GridOption sends the closing notification only while gridEditor_
    // is set; an event raised by the lines below then sends none.
    gridEditor_ = nullptr;
    grid_->DestroyGridEditor();
    if (own) own->RemoveRep(grid_->GetGridRep());
    RemoveAnalyseNotificationCB(grid_, grid_->GetGridModifyNotification());
    grid_->SetFather(nullptr);
    grid_->RequestDelayedDestruction();
    grid_ = nullptr;
    if (own) own->Draw();
  }
  return gridEditor_;
}

void NUVSiLaSectionViewer::UpdateViewerAttributes(float firstExtent, float secondExtent,
                                                  const NUV4x4Matrix* planeMatrix,
                                                  const NUV4x4Matrix*) {
  // A null matrix keeps the plane known so far; the extents are replaced in any case.
  if (planeMatrix) planeMatrix_ = *planeMatrix;
  extent1_ = firstExtent, extent2_ = secondExtent;
  NUVViewer* own = GetViewer();
  // A window locked before it knew its plane faced the identity frame: face the plane now.
  if (planeMatrix && lockedEditor_) SetFrontView();
  if (axisRep_) {
    // DisplayPlaneAxes is a toggle: the first call removes the axes drawn with the old matrix, the
    // second builds them with the new one.
    DisplayPlaneAxes();
    DisplayPlaneAxes();
  }
  if (grid_) {
    grid_->GetGridRep()->SetSizeGrid(firstExtent, secondExtent);
    grid_->GetGridRep()->SetMatrix(planeMatrix_);
  }
  if (own) own->Draw();
}

// Toggles the axes. A caller that wants them shown must test GetAxisRep first, since a second call
// hides them again. The matrix is taken when the representation is built.
void NUVSiLaSectionViewer::DisplayPlaneAxes(NUVCommand*, NUVNotification*, void*) {
  NUVViewer* own = GetViewer();
  if (!axisRep_) {
    axisRep_ = new NUV3DAxisRep(planeMatrix_, 30, 5);
    axisRep_->SetControllerId(nullptr);
    axisRep_->SetColor(247);
    if (own) own->AddRep(axisRep_);
  } else {
    if (own) own->RemoveRep(axisRep_);
    axisRep_->Destroy();
    axisRep_ = nullptr;
  }
  if (own) own->Draw();
}

// ---- Window callbacks
// ----------------------------------------------------------------------------

void NUVSiLaSectionViewer::ViewerCreated() {
  // Set before Lock2DView is called below; otherwise that call would only put the request off
  // again.
  viewerCreated_ = 1;
  // The creation event is needed once, so its subscription ends here.
  if (createId_) RemoveAnalyseNotificationCB(this, GetCreateNotification());
  createId_ = 0;
  if (lockPending_) {
    lockPending_ = 0;
    Lock2DView(pendingLock_);
  }
  lockPending_ = 0;
}

void NUVSiLaSectionViewer::OnResizeOrReposition() {
  // Moves during creation or on a maximised window are not stored, so the result keeps the
  // position of the normal window.
  if (!viewerCreated_ || maximized_) return;
  const NUVDlgRect r = GetRectDimensions();
  if (NUVViewer* own = GetViewer(); own && r.dx > 0 && r.dy > 0) own->SetGraphicSize(r.dx, r.dy);
  if (!result_) return;
  NUVRawCollint dims, pos;
  dims.Append(r.dx), dims.Append(r.dy);
  pos.Append(r.x), pos.Append(r.y);
  result_->SetViewerPosition(dims, pos);
}

void NUVSiLaSectionViewer::UpdateBackgroundColor() {
  NUVViewer* own = GetViewer();
  if (!viewer3D_ || !own) return;
  float r = 0, g = 0, b = 0;
  viewer3D_->GetBackgroundColor(r, g, b);
  own->SetBackgroundColor(r, g, b, 1);
  // Lines without a colour of their own (grid, frame, labels) stay readable on it.
  const float light = 0.299f * r + 0.587f * g + 0.114f * b;
  if (light > 0.5f)
    own->SetDefaultLineColor(0, 0, 0);
  else
    own->SetDefaultLineColor(1, 1, 1);
}

void NUVSiLaSectionViewer::WindowClosed(NUVBaseUnknown* window) {
  auto* w = dynamic_cast<NUVFrmWindow*>(window);
  // Section windows are handled by ZEBWindowClosed. Here the window closes itself when the
  // ordinary window that shows its main 3D viewer is closed.
  if (!w || dynamic_cast<NUVZEBWindow*>(window)) return;
  if (viewer3D_ && w->GetViewer() == viewer3D_) DeleteWindow();
}

void NUVSiLaSectionViewer::ZEBWindowClosed(NUVBaseUnknown* window) {
  auto* w = dynamic_cast<NUVZEBWindow*>(window);
  if (!w || w != this) return;
  // The result must forget the window before it goes, or GetViewer would return a dead pointer.
  if (result_ && result_->GetViewer() == this) result_->SetViewer(nullptr);
  DeleteWindow();  // already under way: nothing more
}

void NUVSiLaSectionViewer::ZEBWindowActivated(NUVBaseUnknown* window) {
  auto* w = dynamic_cast<NUVZEBWindow*>(window);
  if (!w || !w->GetViewer()) return;
  if (w == this) {
    SetAvailable(ViewHeader("NavigSwitch"), false);
    SetAvailable(ProjectionHeader(), false);
    // Rotation is withheld only while the 2D lock is on; the other two commands are off whenever
    // this window is active.
    if (lock_ == 1) SetAvailable(ViewHeader("Rotate"), false);
  } else {
    // Another section window became active, and the rotation switched off for this window must not
    // stay off there.
    SetAvailable(ViewHeader("Rotate"), true);
  }
}

void NUVSiLaSectionViewer::FRMWindowActivated(NUVBaseUnknown* window) {
  auto* w = dynamic_cast<NUVFrmWindow*>(window);
  if (!w || !w->GetViewer()) return;
  SetAvailable(ViewHeader("NavigSwitch"), true);
  SetAvailable(ViewHeader("Rotate"), true);
  SetAvailable(ProjectionHeader(), true);
}

void NUVSiLaSectionViewer::cb_GridOption() {
  if (NUVViewer* own = GetViewer()) own->Draw();
  // The user has closed the editor when the grid no longer has one but gridEditor_ is still set.
  // Clearing it afterwards makes sure that the notification goes out once for each closing.
  if (grid_ && !grid_->GetGridEditor() && gridEditor_) {
    if (receiver_ && gridOptionClose_) SendNotification(receiver_, gridOptionClose_);
    gridEditor_ = nullptr;
  }
}

// ---- Viewpoints
// ------------------------------------------------------------------------------------

void NUVSiLaSectionViewer::ProjectOnPlane(const NUV4x4Matrix& plane, const double point[3],
                                          double& u, double& v) {
  NUVMathVector d1, d2, n;
  NUVMathPoint o;
  plane.GetComponents(d1, d2, n, o);
  const NUVMathVector p = NUVMathPoint(point[0], point[1], point[2]) - o;
  // Parameters along the (orthonormal) plane directions.
  const double l1 = d1.SquareNorm(), l2 = d2.SquareNorm();
  // Dividing by the squared length gives a multiple of the direction, not a distance. With d1 =
  // (2, 0, 0) and an offset of (6, 0, 0), u is 12 / 4 = 3, and d1 * 3 leads back to the offset. A
  // zero direction gives 0 and avoids the division.
  u = l1 > 0 ? p.Dot(d1) / l1 : 0;
  v = l2 > 0 ? p.Dot(d2) / l2 : 0;
}

void NUVSiLaSectionViewer::ChangeViewpoint(int n) {
  NUVViewer* own = GetViewer();
  if (!own || !mainViewpoint_) return;
  NUV3DViewpoint& vp = *mainViewpoint_;
  const NUVMathVector S = vp.GetSightDirection(), U = vp.GetUpDirection();
  const NUVMathPoint T = vp.GetTarget();
  const double f = vp.GetFocusDistance();
  NUVMathVector up = U, sight = S;
  // 1 and 2 roll the view a quarter turn about the sight; -1 and -2 look from the other side. With
  // S = (0, 0, -1) and U = (0, 1, 0), case 1 makes (1, 0, 0) the new up direction and case 2 makes
  // it (-1, 0, 0).
  switch (n) {
    case 1:
      up = Dir(S.Cross(U));
      break;
    case 2:
      up = Dir(U.Cross(S));
      break;
    // Reversing both directions keeps the right-hand side of the screen and exchanges top and
    // bottom; case -2 keeps up and exchanges left and right. Any other number returns before the
    // viewpoint is touched.
    case -1:
      up = -U, sight = -S;
      break;
    case -2:
      sight = -S;
      break;
    default:
      return;
  }
  vp.BeginModification();
  if (n < 0) {
    vp.SetSightDirection(sight);
    vp.SetUpDirection(up);
    // S is still the old sight, so this puts the eye behind the target at the same distance. With
    // T at the origin, S = (0, 0, -1) and f = 10, the eye goes from (0, 0, 10) to (0, 0, -10).
    vp.SetOrigin(T + S * f);
  } else {
    vp.SetUpDirection(up);
  }
  vp.EndModification(1);
  if (auto* v3 = dynamic_cast<NUV3DViewer*>(own)) v3->SetGround(up, sight);
}

void NUVSiLaSectionViewer::SetFrontView() {
  if (!mainViewpoint_) return;
  NUV3DViewpoint& vp = *mainViewpoint_;
  NUVMathVector d1, d2, N;
  NUVMathPoint O;
  planeMatrix_.GetComponents(d1, d2, N, O);
  d1 = Dir(d1), d2 = Dir(d2), N = Dir(N);
  const NUVMathVector S = vp.GetSightDirection();
  const NUVMathPoint T = vp.GetTarget();
  const double f = vp.GetFocusDistance();
  // Absolute cosine of the angle between the plane normal and the sight: 1 means that the view
  // already faces the plane, from either side.
  const double c = std::abs(N.Dot(S));
  double u = 0, v = 0;
  const double t[3] = {T.x, T.y, T.z};
  ProjectOnPlane(planeMatrix_, t, u, v);
  vp.BeginModification();
  // With a fixed target the view follows the plane. If the origin moves from x = 0 to x = 10 along
  // d1, a target at x = 5 that had us_ = 5 now measures u = -5, which counts as moved, and Q below
  // is placed at x = 15.
  const bool moved = fixedTarget_ && (std::abs(u - us_) > 1e-5 || std::abs(v - vs_) > 1e-5);
  bool usedQ = false;
  NUVMathPoint Q;
  if (std::abs(1 - c) > 1e-4 || moved) {
    NUVMathVector sight;
    if (!fixedTarget_)
      sight = N.Dot(S) > 0 ? N : -N;
    else
      sight = (N.Dot(S) > 0 && u - us_ <= 100 && v - vs_ <= 100) ? N : -N;
    vp.SetSightDirection(sight);
    const NUVMathVector Up = vp.GetUpDirection();
    // A and B are the diagonals between the plane's axes, so the signs of a and b tell which axis
    // the up direction is closest to. With d1 along x, d2 along y and up (0.6, 0.8, 0), a is about
    // 0.99 and b about 0.14, which selects d2; up (0.8, 0.6, 0) makes b negative and selects d1.
    const NUVMathVector A = Dir(d2 + d1), B = Dir(d2 - d1);
    const double a = A.Dot(Up), b = B.Dot(Up);
    NUVMathVector up;
    if (!fixedTarget_) {
      if (a > 0 && b > 0)
        up = d2;
      else if (a > 0 && b < 0)
        up = d1;
      else if (a < 0 && b < 0)
        up = -d2;
      else
        up = -d1;
    } else {
      // With a fixed target, b beyond 0.8 in size, which is an up direction within about 37
      // degrees of the B diagonal, selects the d2 axis where the free case selects d1.
      if (a > 0 && b > 0)
        up = d2;
      else if (a > 0 && b < 0)
        up = std::abs(b) > 0.8 ? -d2 : d1;
      else if (a < 0 && b < 0)
        up = -d2;
      else
        up = b > 0.8 ? d2 : -d1;
    }
    // An up direction along the new sight cannot be taken: keep the one the viewpoint made.
    if (!up.IsParallel(vp.GetSightDirection())) vp.SetUpDirection(up);
    if (!fixedTarget_) {
      vp.SetOrigin(T + N * f);
    } else {
      Q = O + d1 * us_ + d2 * vs_;
      usedQ = true;
      vp.SetOrigin(Q + N * f);
    }
    // Set before EndModification: with a fixed target, OnViewpointModified must not replace us_
    // and vs_ because of the window's own change.
    skipNextViewpointEvent_ = fixedTarget_ != 0;
    if (NUVViewer* own = GetViewer()) own->Draw();
  }
  vp.EndModification(1);
  // If the view was placed on Q, the remembered coordinates are measured from Q and so stay the
  // same; otherwise they follow the current target.
  const NUVMathPoint R = usedQ ? Q : T;
  const double r[3] = {R.x, R.y, R.z};
  ProjectOnPlane(planeMatrix_, r, us_, vs_);
}

void NUVSiLaSectionViewer::Lock2DView(int lock) {
  NUVViewer* own = GetViewer();
  if (!viewerCreated_) {
    // The last request counts once the viewer exists (an unlock stays an unlock).
    lockPending_ = 1;
    pendingLock_ = lock == 1 ? 1 : 0;
    return;
  }
  if (!own || !mainViewpoint_) return;
  // The flag says what was asked last (the fixed target locks on its own, flag or not).
  if (lock == 0 || lock == 1) lock_ = lock;
  // The null test on lockedEditor_ keeps a repeated lock from stacking editors, which would lose
  // the previous one. A fixed target installs the editor even when lock is 0.
  if ((lock == 1 || fixedTarget_) && !lockedEditor_) {
    lockedEditor_ = new NUVSiLaLockedViewpointEditor("VPEditor", *mainViewpoint_, 10);
    // The editor that was active is kept so that unlocking can restore it; its reference is
    // released then, or in the destructor.
    previousEditor_ = own->SetViewpointEditor(lockedEditor_);
    SetAvailable(ViewHeader("Rotate"), false);
    // Called once the editor is in place, so that lockedEditor_ is already set and the view faces
    // the plane from the start of the lock.
    SetFrontView();
  } else if (lock == 0 && lockedEditor_) {
    NUV3DViewpointEditor* locked = own->SetViewpointEditor(previousEditor_);
    if (locked) locked->Release();
    if (previousEditor_) previousEditor_->Release();
    previousEditor_ = nullptr;
    lockedEditor_->Release();
    lockedEditor_ = nullptr;
    SetAvailable(ViewHeader("Rotate"), true);
  }
}

void NUVSiLaSectionViewer::OnImportViewpointCB(NUVCommand*, NUVNotification*, void*) {
  if (viewer3D_ && mainViewpoint_) {
    // The contents are copied into this window's own viewpoint object, so mainViewpoint_ and the
    // callback on it stay valid.
    if (NUV3DViewpoint* main = viewer3D_->GetMain3DViewpoint()) *mainViewpoint_ = *main;
  }
  // The imported view can look from any direction, and a locked window must face the plane.
  if (lock_ == 1) SetFrontView();
}

void NUVSiLaSectionViewer::OnViewpointModified() {
  // The flag covers a single event, the one caused by SetFrontView with a fixed target. Later
  // events come from other view changes and update the remembered target.
  if (skipNextViewpointEvent_) {
    skipNextViewpointEvent_ = false;
    return;
  }
  if (!mainViewpoint_) return;
  const NUVMathPoint T = mainViewpoint_->GetTarget();
  const double t[3] = {T.x, T.y, T.z};
  ProjectOnPlane(planeMatrix_, t, us_, vs_);
}

// ---- Context menu
// ------------------------------------------------------------------------------------

void NUVSiLaSectionViewer::AddContextualMenuOnViewer() {
  if (NUVViewer* own = GetViewer())
    contextId_ =
        AddCallback(own, NUVContext::ClassName(),
                    [this](auto, auto, NUVNotification* n, auto, auto) { OnContextMenu(n); });
  lock_ = 0;
  // The lock is on unless the setting is 0. The viewer is not created yet, so the request is left
  // pending for ViewerCreated.
  if (ReadInt("ViewerLock2D", 1) != 0) lock_ = 1, lockPending_ = 1, pendingLock_ = 1;
}

void NUVSiLaSectionViewer::RemoveContextualMenuOnViewer() {
  if (GetViewer()) {
    ::RemoveCallback(this, nullptr, contextId_);
    contextId_ = 0;
  }
}

void NUVSiLaSectionViewer::OnContextMenu(NUVNotification* notification) {
  auto* context = dynamic_cast<NUVContext*>(notification);
  NUVDlgContextualMenu* menu = context ? context->GetContextualMenu() : nullptr;
  if (!menu) return;
  NUVMsgCatalog catalog("NUVSiLaSectionEditor");
  // Sets title and icon and returns the item with its own type, so that check items and push items
  // share one helper.
  auto item = [&](auto* it, const char* key, const char* icon) {
    it->SetTitle(catalog.GetCatalogMsg(key));
    if (icon) it->SetIconName(icon, "", "", "", 0);
    return it;
  };
  lockItem_ = item(new NUVDlgCheckItem(menu, "Lock2DView"), "ToolBar.Lock2DView.ShortHelp",
                   lock_ ? "IP_SectionLock" : "I_SectionLock");
  importItem_ = item(new NUVDlgPushItem(menu, "ImportViewpoint"), "ToolBar.ImportViewpoint.Title",
                     "I_SectionImportViewpoint");
  rotateRightItem_ = item(new NUVDlgPushItem(menu, "RotateViewRight"),
                          "ToolBar.RotateViewIconBox.RotateViewRight.Title", "I_SectionRotateLeft");
  rotateLeftItem_ = item(new NUVDlgPushItem(menu, "RotateViewLeft"),
                         "ToolBar.RotateViewIconBox.RotateViewLeft.Title", "I_SectionRotateRight");
  swapHItem_ = item(new NUVDlgPushItem(menu, "SwapViewHoriz"),
                    "ToolBar.SwapViewIconBox.SwapViewHoriz.Title", "I_SectionInvertHorizontal");
  swapVItem_ = item(new NUVDlgPushItem(menu, "SwapViewVertic"),
                    "ToolBar.SwapViewIconBox.SwapViewVertic.Title", "I_SectionInvertVertical");
  fixedItem_ = item(new NUVDlgCheckItem(menu, "FixedTarget"), "ToolBar.FixedTarget.Title", nullptr);
  // First states, taken from the flags alone. They remain in force when there is no application
  // frame; otherwise the workbench decides more below.
  if (lock_) lockItem_->SetState(NUVDlgCheck, 0);
  if (lock_) importItem_->SetSensitivity(NUVDlgDisable);
  if (fixedTarget_) fixedItem_->SetState(NUVDlgCheck, 0);
  if (NUVApplicationFrame::GetFrame()) {
    const NUVString bench = NUVGetCurrentWorkbenchName();
    if (bench == "ZEBCheck" || bench == "ZEBOptimizer") {
      fixedItem_->SetSensitivity(NUVDlgDisable);
    } else {
      // While the target is fixed the lock item is disabled, because switching the lock off would
      // call Lock2DView(0) and remove the editor that the fixed target needs.
      lockItem_->SetSensitivity(fixedTarget_ ? NUVDlgDisable : NUVDlgEnable);
      importItem_->SetSensitivity(lock_ || fixedTarget_ ? NUVDlgDisable : NUVDlgEnable);
    }
  }
  lockItemId_ = AddAnalyseNotificationCB(lockItem_, lockItem_->GetChkIModifyNotification(),
                                         [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
                                           OnLock2DCB(dynamic_cast<NUVCommand*>(s), n, d);
                                         });
  fixedItemId_ =
      AddAnalyseNotificationCB(fixedItem_, fixedItem_->GetChkIModifyNotification(),
                               [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
                                 OnFixedTargetInSecPlane(dynamic_cast<NUVCommand*>(s), n, d);
                               });
  AddAnalyseNotificationCB(
      importItem_, importItem_->GetMenuIActivateNotification(),
      [this](NUVBaseUnknown*, NUVNotification*, void*) { OnImportViewpointCB(); });
  // The four items share one handler, which recognises its item by comparing the sender with the
  // stored pointers.
  for (NUVDlgPushItem* it : {rotateRightItem_, rotateLeftItem_, swapHItem_, swapVItem_})
    AddAnalyseNotificationCB(it, it->GetMenuIActivateNotification(),
                             [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
                               OnChangeViewpointCB(dynamic_cast<NUVCommand*>(s), n, d);
                             });
}

void NUVSiLaSectionViewer::OnLock2DCB(NUVCommand*, NUVNotification*, void*) {
  // The flag must stay 0 or 1 for this toggle to work; Lock2DView stores no other value in it.
  lock_ = 1 - lock_;
  Lock2DView(lock_);
  if (importItem_) importItem_->SetSensitivity(lock_ ? NUVDlgDisable : NUVDlgEnable);
}

void NUVSiLaSectionViewer::OnFixedTargetInSecPlane(NUVCommand*, NUVNotification*, void*) {
  fixedTarget_ = 1 - fixedTarget_;
  // Passes the unchanged lock flag. With lock_ 0, switching the fixed target on installs the
  // locked editor and switching it off removes it; with lock_ 1 the window stays locked both ways.
  Lock2DView(lock_);
}

void NUVSiLaSectionViewer::OnChangeViewpointCB(NUVCommand* sender, NUVNotification*, void*) {
  if (!sender) return;
  if (sender == rotateRightItem_)
    ChangeViewpoint(2);
  else if (sender == rotateLeftItem_)
    ChangeViewpoint(1);
  else if (sender == swapHItem_)
    ChangeViewpoint(-2);
  else if (sender == swapVItem_)
    ChangeViewpoint(-1);
}

// ---- Printing
// ------------------------------------------------------------------------------------------

NUVPrintImage* NUVSiLaSectionViewer::CreatePrintableImage() {
  NUVViewer* own = GetViewer();
  if (!own || !mainViewpoint_) return nullptr;
  NUVViewerSupport* support = own->GetSupport();
  NUV4x4Matrix inverse;
  // Tested before the view is changed, so a matrix that cannot be inverted leaves the window as it
  // was.
  if (planeMatrix_.GetInvertedMatrix(inverse) != 0) return nullptr;
  mainViewpoint_->SetProjectionType(0);
  // The scale measured below is true only when the view faces the plane; seen at an angle, the 100
  // units along the second direction would look shorter.
  SetFrontView();
  const int w = support->width, h = support->height;
  const float r = support->ratio, p = support->pixelSize;
  // Length of one model unit in millimetres (1 without the host's magnitude).
  double k = 1.0;
  if (NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH"))
    if (NUVICkeUnit_var model = length->GetModelUnit()) {
      const double m = model->Convert(1.0) * 1000.0;
      if (m > 0 && std::isfinite(m)) k = m;
    }
  // The centre of the print lies in the plane: the eye's two in-plane coordinates.
  const NUVMathPoint P = inverse * mainViewpoint_->GetOrigin();
  const NUVMathPoint2D c(P.x, P.y);
  NUVMathPoint2D a, b;
  // Projects two points of the plane that lie 100 units apart along its second direction, to
  // measure the scale of the window.
  if (!mainViewpoint_->ComputePixelFromModel(planeMatrix_ * NUVMathPoint(0, 0, 0), w, h, p, r, a) ||
      !mainViewpoint_->ComputePixelFromModel(planeMatrix_ * NUVMathPoint(0, 100, 0), w, h, p, r, b))
    return nullptr;
  const double dx = (b.GetX() - a.GetX()) / p, dy = (b.GetY() - a.GetY()) / p;
  const double d = std::hypot(dx, dy);
  // Support length per millimetre. With p = 0.25 and 50 pixel units between a and b, d is 200;
  // with k = 1 the zoom is 2, and with a model in metres, k = 1000, it is 0.002.
  const double zoom = d / 100.0 / k;
  // Written as a negated test so that NaN is refused as well as zero.
  if (!(zoom > 0) || !std::isfinite(zoom)) return nullptr;
  NUVVar<NUV2DViewpoint> vp2d = NUVVar<NUV2DViewpoint>::Adopt(new NUV2DViewpoint(c, zoom));
  NUVMathPoint2D c1, c2;
  // The two opposite corners of the window, converted to plane coordinates, bound the printed area
  // to what is on screen.
  vp2d->ComputeModelFromPixel(NUVMathPoint2D(0, h), w, h, p, r, c1);
  vp2d->ComputeModelFromPixel(NUVMathPoint2D(w, 0), w, h, p, r, c2);
  return new NUVPrintViewerImage(own, vp2d.get(), c1, c2, 1, 0);
}

// ---- Runtime entry
// -------------------------------------------------------------------------------

// For the runtime, which reaches the module's classes through symbols only: shows the grid and
// the plane axes of a section window and, with a point, the pointer's read-out there (world
// coordinates). 1 when window is a section window, else 0.
extern "C" int NUVOrvSectionWindowShowGrid(NUVBaseUnknown* window, const double* pointer) {
  auto* w = window ? dynamic_cast<NUVSiLaSectionViewer*>(window->GetImpl()) : nullptr;
  if (!w) return 0;
  w->DisplayGrid(1);
  // The test is needed because the call is a toggle: showing the grid twice would otherwise hide
  // the axes.
  if (!w->GetAxisRep()) w->DisplayPlaneAxes();
  if (pointer && w->GetGrid()) {
    w->GetGrid()->ActivateFurtiveCoord(1);
    NUV3DManipulator* m = w->GetGrid()->GetManipulator();
    NUVViewer* viewer = w->GetViewer();
    const NUVMathPoint at(pointer[0], pointer[1], pointer[2]);
    // As the user points there: through the screen position of the point.
    NUVMathPoint2D screen;
    const NUVViewerSupport* sup = viewer ? viewer->GetSupport() : nullptr;
    bool pointed = false;
    if (m && sup &&
        viewer->GetMain3DViewpoint()->ComputePixelFromModel(at, sup->width, sup->height,
                                                            sup->pixelSize, sup->ratio, screen))
      pointed = m->PointerAt(viewer, screen.GetX() / sup->pixelSize, screen.GetY() / sup->pixelSize,
                             0) == S_OK;
    // If the point has no screen position or the viewer does not take the pointer, the manipulator
    // gets the world point directly.
    if (m && !pointed) m->PointerMove(at);
  }
  return 1;
}

// For the runtime's journal state: the result a section window shows, its 2D lock, whether its
// grid is shown, and the viewing frame of its viewer. 1 when window is a section window, else 0.
extern "C" int NUVOrvSectionWindowState(NUVBaseUnknown* window, NUVBaseUnknown** result,
                                        int* locked, int* grid, double* sight, double* up) {
  auto* w = window ? dynamic_cast<NUVSiLaSectionViewer*>(window->GetImpl()) : nullptr;
  if (!w || w->IsDeleted()) return 0;
  // Each output may be null and is then skipped.
  if (result) *result = w->GetResult();
  if (locked) *locked = w->IsLocked();
  if (grid) *grid = w->GetGrid() ? 1 : 0;
  NUVViewer* viewer = w->GetViewer();
  NUV3DViewpoint* vp = viewer ? viewer->GetMain3DViewpoint() : nullptr;
  // Without a viewpoint sight and up are left as they were, although the function still returns 1,
  // so the caller should set them beforehand.
  if (vp) {
    const NUVMathVector s = vp->GetSightDirection(), u = vp->GetUpDirection();
    if (sight) sight[0] = s.x, sight[1] = s.y, sight[2] = s.z;
    if (up) up[0] = u.x, up[1] = u.y, up[2] = u.z;
  }
  return 1;
}
