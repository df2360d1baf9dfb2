/*
 * Opens and closes the window that shows the section result, and keeps the editor's buttons, the
 * result's viewer and mode, and the grid in step with it. OpenSectionViewer checks that there is a
 * result before it goes to OpenWindow or CloseWindow, which rely on that. Opening hides the
 * preview and reuses or creates the viewer; closing hands the viewpoint to the preview before the
 * window is deleted. SubscribeWindowEvents connects the handlers for windows that go away by other
 * means, and CleanSectionWindow disconnects them. _ClosingViewer tells the editor's own closing
 * from any other.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "NUVCommandHeader.h"
#include "NUVDlgControls.h"
#include "NUVFrmLayout.h"
#include "NUVINavigateObject.h"
#include "NUVIVisu.h"
#include "NUVMathAxis.h"
#include "NUVRep.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaGrid.h"
#include "NUVSiLaGridRep.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiMuMovePanel.h"
#include "NUVStateCommand.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "NUVZEBPreview.h"

// Returns 1 with both sizes and the matrix filled in, or 0 with all three untouched when the
// result, its plane or the plane's position is missing.
int NUVSiLaSectionEditor::ComputeSectionGrid(NUVISiSectionResult* result, int autoResize,
                                             float& firstSize, float& secondSize,
                                             NUV4x4Matrix& matrix) {
  if (!result) return 0;
  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return 0;
  const std::unique_ptr<NUVMathAxis> position(plane->GetPosition());
  if (!position) return 0;
  if (autoResize == 1) {
    NUVMathPoint minimum, maximum;
    result->GetBoundingBox(minimum, maximum);
    // An empty box (no contour point: +1e30 to -1e30) says nothing of the section's extent:
    // the grid takes the plane's own size then.
    const bool empty = minimum.x > maximum.x || minimum.y > maximum.y || minimum.z > maximum.z;
    if (!empty) {
      const NUVMathVector d = maximum - minimum;
      const NUVMathVector& u = position->GetFirstDirection();
      const NUVMathVector& v = position->GetSecondDirection();
      // The absolute products add up to the extent of the box along the direction, and taking them
      // one by one keeps opposite signs from cancelling. The factor leaves a margin of a fifth: a
      // diagonal of (10, 4, 0) along (0.6, 0.8, 0) gives 1.2 * (6 + 3.2) = 11.04.
      firstSize = float(1.2 * (std::fabs(d.x * u.x) + std::fabs(d.y * u.y) + std::fabs(d.z * u.z)));
      secondSize =
          float(1.2 * (std::fabs(d.x * v.x) + std::fabs(d.y * v.y) + std::fabs(d.z * v.z)));
      // The grid is centred on the box while its directions stay those of the plane.
      position->SetOrigin(NUVMathPoint((minimum.x + maximum.x) / 2, (minimum.y + maximum.y) / 2,
                                       (minimum.z + maximum.z) / 2));
      matrix = NUV4x4Matrix(*position);
      return 1;
    }
  }
  // The first size follows the plane's height and the second its width; swapping them would turn
  // the grid a quarter against the plane.
  firstSize = float(plane->GetHeight());
  secondSize = float(plane->GetWidth());
  matrix = NUV4x4Matrix(*position);
  return 1;
}

// ---- The section window seen from the editor ----------------------------------------------------

namespace {

int ReadSectioningInt(const char* key, int fallback) {
  int value = fallback;
  if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository"))
    if (repo->ReadSetting(key, &value, 1) != 1) value = fallback;
  return value;
}

NUV3DViewer* CurrentWindowViewer() {
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout())
    if (NUVFrmWindow* w = layout->GetCurrentWindow())
      return dynamic_cast<NUV3DViewer*>(w->GetViewer());
  return nullptr;
}

}  // namespace

// The alias comes first, and the result's own name stands in when the alias is empty. Dots and
// spaces are replaced, so "Cut 1.2" becomes "CutN1N2". Without a result the name is empty.
NUVString NUVSiLaSectionEditor::SectionWindowName(NUVISiSectionResult* result) {
  if (!result) return NUVString();
  std::string name;
  if (NUVIAlias_var alias{result->GetImpl()}) name = alias->GetAlias().str();
  if (name.empty()) name = result->GetName().str();
  for (char& c : name)
    if (c == '.' || c == ' ') c = 'N';
  return NUVString(name.c_str());
}

void NUVSiLaSectionEditor::SetSensitive(const char* name, bool on) const {
  // A control the present layout does not have is skipped, so callers can pass one list of names
  // for every layout.
  if (NUVDialog* d = FindDialog(name)) d->SetSensitivity(on ? NUVDlgEnable : NUVDlgDisable);
}

void NUVSiLaSectionEditor::SetChecked(const char* name, bool on, int notify) const {
  if (NUVDlgStateControl* c = Toggle(name)) c->SetState(on ? NUVDlgCheck : NUVDlgUncheck, notify);
}

bool NUVSiLaSectionEditor::IsOn(const char* name) const {
  NUVDlgStateControl* c = Toggle(name);
  // A missing control reads as off.
  return c && c->IsChecked();
}

void NUVSiLaSectionEditor::SubscribeWindowEvents() {
  // Both settings are read once here and kept, so a change in the repository does not reach the
  // editor until this runs again.
  _TileVertically = ReadSectioningInt("TileVertically", 0) != 0 ? 1 : 0;
  _ViewerReframe = ReadSectioningInt("ViewerReframe", 1);
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout()) {
    _WindowDeletedCB =
        AddCallback(layout, NUVFrmWindow::WINDOW_DELETED(),
                    [this](NUVCallbackEvent, NUVBaseUnknown* window, NUVNotification*, void*,
                           NUVCallback) { OnFrameWindowDeleted(window); });
    _ReviewWindowDeletedCB =
        AddCallback(layout, NUVZEBWindow::ZEBWINDOW_DELETED(),
                    [this](NUVCallbackEvent, NUVBaseUnknown* window, NUVNotification*, void*,
                           NUVCallback) { OnReviewWindowDeleted(window); });
  }
  if (_Result)
    if (const char* event = _Result->GetModifyNotification())
      _ResultModifyCB = AddCallback(_Result->GetImpl(), event,
                                    [this](auto, auto, auto, auto, auto) { OnResultModified(); });
}

void NUVSiLaSectionEditor::CleanSectionWindow() {
  if (_GridOptionDialog && _SectionViewer) {
    _SectionViewer->SetNotifReceiver(nullptr);
    if (_Result) {
      RemoveAnalyseNotificationCB(_SectionViewer, _SectionViewer->GetGridOptionCloseNotification());
      _SectionViewer->DisplayGrid(1);
    }
  }
  _GridOptionDialog = nullptr;
  // The ids are removed without naming a publisher and then zeroed, so a second clean finds
  // nothing to remove.
  for (NUVCallback* id : {&_WindowDeletedCB, &_ReviewWindowDeletedCB, &_ResultModifyCB}) {
    if (*id) ::RemoveCallback(this, nullptr, *id);
    *id = 0;
  }
  for (Indicator& i : _Indicators) SetIndicatorRep(i.name, nullptr);
  if (_MovePanel) {
    // The panel may outlive the editor until its delayed destruction: it keeps nothing of it.
    _MovePanel->SetCurrentObjectSavePos(nullptr, nullptr, nullptr);
    RemoveSubscriberCallbacks(_MovePanel);
    _MovePanelCBs.clear();
    _MovePanel->RequestDelayedDestruction();
    _MovePanel = nullptr;
  }
  // The window stays open for the result; it no longer reports to this editor.
  if (_SectionViewer) _SectionViewer->SetNotifReceiver(nullptr);
  _SectionViewer = nullptr;
}

void NUVSiLaSectionEditor::OpenSectionViewer(int open) {
  if (!_Result) return;
  // Any value other than 1 closes the window.
  if (open == 1)
    OpenWindow();
  else
    CloseWindow();
}

void NUVSiLaSectionEditor::OpenWindow() {
  HidePreview();
  // A result already shown in a window keeps that window, which now reports to this editor. If the
  // mode is 1 but there is no viewer, a new window is made below.
  if (_Result->GetResultMode3() == 1) {
    _SectionViewer = _Result->GetViewer();
    if (_SectionViewer) _SectionViewer->SetNotifReceiver(this);
  }
  NUVFrmEditor* editor = NUVFrmEditor::GetCurrentEditor();
  if (!_SectionViewer && editor) {
    NUVBaseUnknown* result = _Result->GetImpl();
    NUV3DViewer* viewer3D = GetViewer3D() ? GetViewer3D() : CurrentWindowViewer();
    auto* window =
        new NUVSiLaSectionViewer(editor, this, SectionWindowName(_Result.get()), viewer3D, _Result);
    window->SetWindowTitle(result);
    window->AttachModel(result, 1);
    AttachClashObjects(window);
    if (NUVCommandHeader* h = NUVCommandHeader::GetHeaderFromList("PartCompN", 1);
        h && h->GetCmdState() == 2) {
      window->SetLockFlag(1);
      window->Lock2DView(1);
    }
    window->SetVisibility(NUVDlgShow);
    _Result->SetViewer(window);
    _Result->SetResultMode3(1, 0);
    // Has to be set before the three calls that follow, since they look for the window in this
    // member. Without it the alignment would go to the preview, the reframe to the current window,
    // and the grid update would return at once.
    _SectionViewer = window;
    AlignViewpointOnPlane(nullptr);
    ReframeOnResult();
    UpdateSectionGrid();
    // The window locks itself by "ViewerLock2D"; the plain layout's button locks it too.
    if (IsOn("Lock2DView")) window->Lock2DView(1);
  }
  SetSensitive("Lock2DView", true);
  if (_Plane) {
    // Filling is offered for style 1 only. Clash detection also needs the filling switched on and
    // a result that is not frozen.
    const bool single = _Plane->GetSectionStyle() == 1;
    SetSensitive("SectionFilled", single);
    SetSensitive("ClashDetection",
                 single && IsOn("SectionFilled") && _Result->GetFreezeMode() == 0);
  }
  for (const char* name : {"RotateViewIconBox", "RotateViewRight", "RotateViewLeft",
                           "SwapViewIconBox", "SwapViewHoriz", "SwapViewVertic", "SectionGrid",
                           "SectionGridEditor", "SectionViewerOptions"})
    SetSensitive(name, true);
  ShowWindowGrid();
  if (_SectionViewer) TileWindows();
}

// The grid the result had is shown again at once: no switching through off, which would store
// mode 0 and recompute the result twice on the way.
void NUVSiLaSectionEditor::ShowWindowGrid() {
  if (_Result->GetResultMode2() == 0 || !_SectionViewer) {
    SetChecked("SectionGrid", false, 0);
    return;
  }
  SetChecked("SectionGrid", true, 0);
  _SectionViewer->DisplayGrid(1);
  UpdateSectionGrid();
}

void NUVSiLaSectionEditor::TileWindows() {
  if (!_TileVertically) return;
  NUVCommandHeader* header = NUVCommandHeader::GetHeaderFromList("TileWinV", 1);
  if (!header || !header->IsAvailable()) return;
  if (SUCCEEDED(NUVStartHeaderCommand(header))) return;
  // No command behind the header: the windows are tiled over the area they cover now.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (NUVZEBWindow* w : NUVZEBWindow::GetWindows()) {
    if (w->IsDeleted() || !w->IsShown()) continue;
    const NUVDlgRect r = w->GetRectDimensions();
    // The first shown window starts the area, so it is not stretched to the screen's origin.
    // Windows spanning 100 to 500 and 400 to 900 give an area from 100 to 900, 800 wide.
    if (!any) x0 = r.x, y0 = r.y, x1 = r.x + r.dx, y1 = r.y + r.dy;
    x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.dx), y1 = std::max(y1, r.y + r.dy);
    any = true;
  }
  // With no shown window, or an area without width or height, a fixed area is used so that the
  // tiling never gets an empty one.
  if (!any || x1 <= x0 || y1 <= y0) x0 = 0, y0 = 0, x1 = 1024, y1 = 768;
  NUVZEBWindow::TileWindows(x0, y0, x1 - x0, y1 - y0, 1);
}

void NUVSiLaSectionEditor::CloseWindow() {
  if (NUVZEBPreview* preview = GetPreview()) {
    // The preview takes over looking the way the section window looked.
    _ForceViewReorientation = 1;
    // The viewpoint has to be copied here, while the section window still exists; it is deleted
    // further down. If either viewpoint is missing, the preview keeps its own.
    auto* from = _SectionViewer ? dynamic_cast<NUV3DViewer*>(_SectionViewer->GetViewer()) : nullptr;
    NUV3DViewer* to = preview->Get3DViewer();
    if (from && to && from->GetMain3DViewpoint() && to->GetMain3DViewpoint())
      CopyViewpoint(*from->GetMain3DViewpoint(), *to->GetMain3DViewpoint());
    ShowPreview(0);
  }
  if (_SectionViewer) {
    if (_GridOptionDialog) {
      _SectionViewer->SetNotifReceiver(nullptr);
      RemoveAnalyseNotificationCB(_SectionViewer, _SectionViewer->GetGridOptionCloseNotification());
      _GridOptionDialog = nullptr;
    }
    _SectionViewer->DisplayGrid(0);
    // The deletion can be reported to OnReviewWindowDeleted during the call below. The flag keeps
    // that handler from treating it as a window closed from outside, which would reframe the
    // preview and lose the copied viewpoint. A report that comes later finds _SectionViewer
    // already null and skips that branch too.
    _ClosingViewer = 1;
    _SectionViewer->DeleteWindow();
    _ClosingViewer = 0;
    _SectionViewer = nullptr;
  }
  // Done even when the editor held no window, so the result is not left naming a viewer or saying
  // it is shown in one.
  _Result->SetViewer(nullptr);
  _Result->SetResultMode3(0, 0);
  for (const char* name :
       {"SectionFilled", "ClashDetection", "SectionGrid", "SectionViewerOptions"})
    SetSensitive(name, false);
  SetChecked("SectionGridEditor", false, 0);
}

void NUVSiLaSectionEditor::ReframeOnResult() {
  if (!_Result) return;
  if (_SectionViewer) {
    _SectionViewer->Reframe();
    return;
  }
  // Without a section window the current window is reframed, if it shows a 3D viewer.
  if (NUV3DViewer* viewer = CurrentWindowViewer()) viewer->Reframe();
}

void NUVSiLaSectionEditor::CopyViewpoint(const NUV3DViewpoint& from, NUV3DViewpoint& to) {
  const NUVMathVector sight = from.GetSightDirection();
  const double focus = from.GetFocusDistance();
  to.BeginModification();
  to.SetSightDirection(sight);
  to.SetUpDirection(from.GetUpDirection());
  // The eye, not the aimed point: the target stays in front of it at the focus distance.
  to.SetOrigin(from.GetTarget() - sight * focus);
  to.SetFocusDistance(focus);
  to.EndModification(1);
}

void NUVSiLaSectionEditor::UpdateSectionGrid() {
  if (!_SectionViewer || !_Result) return;
  NUVISiSectionPlane_var father = _Result->GetFather();
  if (!father) {
    // A result without a plane has only its stored position to go by, and a default matrix stands
    // in when even that is missing.
    std::unique_ptr<NUVMathAxis> position(_Result->GetFatherPosition());
    const NUV4x4Matrix m = position ? NUV4x4Matrix(*position) : NUV4x4Matrix();
    float size = 1.0f;
    if (NUVI3DGeoVisu_var visu{_Result->GetImpl()})
      if (NUVRep* rep = visu->GetRep()) {
        const float r = rep->GetBoundingElement().GetRadius();
        // The grid is a square as wide as the bounding sphere: a radius of 30 gives 60. A missing
        // representation or a radius that is zero, negative or not finite leaves the size at 1.
        if (r > 0 && std::isfinite(r)) size = 2 * r;
      }
    _SectionViewer->UpdateViewerAttributes(size, size, &m, &m);
  } else {
    float first = 0, second = 0;
    NUV4x4Matrix m;
    if (ComputeSectionGrid(_Result.get(), ReadSectioningInt("GridAutoResize", 1), first, second, m))
      _SectionViewer->UpdateViewerAttributes(first, second, &m, &m);
  }
  // Drawn even when no grid could be computed, so the window also shows any other change to the
  // result.
  if (NUVViewer* v = _SectionViewer->GetViewer()) v->Draw();
}

void NUVSiLaSectionEditor::OnResultModified() {
  if (_ViewerReframe == 0 && _SectionViewer) _SectionViewer->Reframe();
  UpdateSectionGrid();
}

// The caller owns the array and must free it with delete[], as OnGridOptionClosed does through its
// unique_ptr. The order is coordinate mode, style, display mode, first step, second step; null
// means there is no grid to read.
double* NUVSiLaSectionEditor::RetrieveViewerGridInfo() {
  NUVSiLaGrid* grid = _SectionViewer ? _SectionViewer->GetGrid() : nullptr;
  NUVSiLaGridRep* rep = grid ? grid->GetGridRep() : nullptr;
  if (!rep) return nullptr;
  float first = 0, second = 0;
  rep->GetStepsGrid(first, second);
  return new double[5]{double(rep->GetCoordMode()), double(rep->GetStyle()),
                       double(rep->GetDisplayMode()), double(first), double(second)};
}

void NUVSiLaSectionEditor::OnGridOptionClosed() {
  SetChecked("SectionGridEditor", false, 0);
  if (_Result) {
    std::unique_ptr<double[]> values(RetrieveViewerGridInfo());
    // Without a grid the values already stored in the result are left as they are.
    if (values) _Result->SetGridValues(values.get());
  }
  if (_SectionViewer)
    RemoveAnalyseNotificationCB(_SectionViewer, _SectionViewer->GetGridOptionCloseNotification());
  _GridOptionDialog = nullptr;
}

void NUVSiLaSectionEditor::OnFrameWindowDeleted(NUVBaseUnknown* window) {
  // Windows of the other kind are left to OnReviewWindowDeleted, and below that only the window
  // showing the editor's 3D viewer matters.
  if (!window || dynamic_cast<NUVZEBWindow*>(window)) return;
  auto* w = dynamic_cast<NUVFrmWindow*>(window);
  if (!w || !_Viewer3D || w->GetViewer() != GetViewer3D()) return;
  for (Indicator& i : _Indicators) SetIndicatorHidden(i.name, 1);
  // The viewer is let go before the notification, so whatever reacts to OK no longer finds the
  // viewer of a deleted window in the editor.
  SetViewer3D(nullptr);
  // The editing ends as on OK: the command listens to the editor's own OK.
  Notify(GetDiaOKNotification());
}

void NUVSiLaSectionEditor::OnReviewWindowDeleted(NUVBaseUnknown* window) {
  auto* deleted = dynamic_cast<NUVZEBWindow*>(window);
  if (!deleted) return;
  ForgetClashWindow(deleted);
  if (_Preview && deleted == _Preview.get()) {
    // Closed by the user or by someone else: the editor keeps no dead preview.
    RemoveAnalyseNotificationCB(_Preview.get(), _Preview->GetWindCloseNotification());
    _Preview = nullptr;
  }
  // Reached when the window goes without CloseWindow having asked for it, so the buttons and the
  // preview have to be brought to the closed state here.
  if (deleted == _SectionViewer && !_ClosingViewer) {
    _SectionViewer = nullptr;
    _GridOptionDialog = nullptr;  // it dies with its window
    SetChecked("NewViewer", false, 0);
    // Reframed, unlike in CloseWindow, because no viewpoint was copied from the window that went.
    ShowPreview(1);
    DisableSectionWindowControls();
    SetChecked("SectionGrid", false, 0);
    SetChecked("SectionGridEditor", false, 0);
    for (const char* name : {"SectionFilled", "ClashDetection", "SectionGrid", "SectionGridEditor",
                             "SectionViewerOptions"})
      SetSensitive(name, false);
  }
  // Only the result's own window: another result's window going says nothing of this one.
  if (_Result && _Result->GetViewer() == deleted) {
    _Result->SetViewer(nullptr);
    _Result->SetResultMode3(0, 0);
  }
}
