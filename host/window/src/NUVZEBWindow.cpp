/*
 * Runs the life of review windows with a process-wide list and two flags that are never reset. The
 * constructor makes the viewer and lists the window; the first showing sends the create
 * notification; DeleteWindow tells the layout, hides the window, unlists it and requests its
 * delayed destruction. Tiling walks the same list, so a deleted window takes no more space, while
 * its viewer lasts until the destructor.
 */
#include "NUVZEBWindow.h"

#include <algorithm>
#include <string>

#include "NUVFrmLayout.h"
#include "NUVINavigateObject.h"
#include "NUVIVisu.h"
#include "NUVPathElement.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"

NUVImplementHostClass(NUVZEBWindow, NUVDlgDialog);

namespace {
std::vector<NUVZEBWindow*>& Windows() {
  static std::vector<NUVZEBWindow*> windows;
  return windows;
}
void SendOnLayout(NUVCallbackEvent event, NUVZEBWindow* window) {
  if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout())
    layout->GetCallbackManager()->DispatchCallbacks(event, nullptr, window);
}
}  // namespace

NUVCallbackEvent NUVZEBWindow::ZEBWINDOW_DELETED() {
  return "NUVZEBWindow_ZEBWINDOW_DELETED";
}
NUVCallbackEvent NUVZEBWindow::ZEBWINDOW_ACTIVATED() {
  return "NUVZEBWindow_ZEBWINDOW_ACTIVATED";
}

namespace {
// Drivers reach windows by name: one without a name gets "Window.<n>".
NUVString WindowName(const NUVString& name) {
  // Only unnamed windows advance the count: the first gets "Window.1", whatever named ones came
  // before.
  static int count = 0;
  if (!name.IsEmpty()) return name;
  return NUVString("Window." + std::to_string(++count));
}
}  // namespace

// The viewer takes its name from GetName, as a second call of WindowName would use up another
// number.
NUVZEBWindow::NUVZEBWindow(NUVFrmEditor* editor, NUVCommand* father, const NUVString& name,
                           int style)
    : NUVDlgDialog(nullptr, WindowName(name), style),
      editor_(editor),
      viewer_(new NUV3DViewer(GetName())) {
  if (father) SetFather(father);
  viewer_->SetVisuInterface(IID_NUVIZEBGeoVisu);
  SetRectDimensions(0, 0, 640, 480);
  Windows().push_back(this);
}

NUVZEBWindow::~NUVZEBWindow() {
  auto& w = Windows();
  // Finds nothing after DeleteWindow; it serves a window destroyed without that call.
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
  if (viewer_) viewer_->Release();
}

NUVViewer* NUVZEBWindow::GetViewer() const {
  return deleted_ ? nullptr : viewer_;
}

void NUVZEBWindow::SetWindowTitle(NUVBaseUnknown* object) {
  NUVIAlias_var alias(object);
  if (alias) SetTitle(alias->GetAlias());
}

HRESULT NUVZEBWindow::AttachModel(NUVBaseUnknown* object, int) {
  if (!object || !viewer_) return E_FAIL;
  const HRESULT hr = NUVVisManager::GetVisManager()->AttachTo(
      NUVPathElement(object), viewer_->GetMain3DViewpoint(), IID_NUVIZEBGeoVisu);
  return FAILED(hr) ? E_FAIL : S_OK;
}

bool NUVZEBWindow::Shows(NUVBaseUnknown* object) const {
  if (deleted_ || !viewer_) return false;
  return NUVVisManager::GetVisManager()->IsAttached(object, viewer_->GetMain3DViewpoint());
}

void NUVZEBWindow::Reframe() {
  if (viewer_) viewer_->Reframe();
}

void NUVZEBWindow::SetVisibility(int state) {
  NUVDlgDialog::SetVisibility(state);
  if (state != NUVDlgShow || viewerCreated_ || deleted_) return;
  // Set before Notify, so a callback that shows the window again does not send a second create
  // notification.
  viewerCreated_ = true;
  NUVVar<NUVZEBWindow> self(this);
  Notify(GetCreateNotification());
}

void NUVZEBWindow::DeleteWindow() {
  if (deleted_) return;
  // Set before the event, so a callback calling DeleteWindow again returns at once. GetViewer
  // already gives null in those callbacks, while GetOwnViewer still answers.
  deleted_ = true;
  NUVVar<NUVZEBWindow> self(this);
  NUVEventScope event;
  SendOnLayout(ZEBWINDOW_DELETED(), this);
  NUVDlgDialog::SetVisibility(NUVDlgHide);
  auto& w = Windows();
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
  RequestDelayedDestruction();
}

void NUVZEBWindow::Activate() {
  if (deleted_) return;
  NUVVar<NUVZEBWindow> self(this);
  Notify(GetWindActivateNotification());
  SendOnLayout(ZEBWINDOW_ACTIVATED(), this);
}

void NUVZEBWindow::PressCloseBox() {
  // Callbacks of the base close may already delete the window; the reference keeps it alive for
  // the DeleteWindow call, which then does nothing.
  NUVVar<NUVZEBWindow> self(this);
  NUVDlgDialog::PressCloseBox();
  DeleteWindow();
}

const std::vector<NUVZEBWindow*>& NUVZEBWindow::GetWindows() {
  return Windows();
}

int NUVZEBWindow::TileWindows(int x, int y, int width, int height, int vertical) {
  std::vector<NUVZEBWindow*> shown;
  for (NUVZEBWindow* w : Windows())
    if (w->GetVisibility() == NUVDlgShow) shown.push_back(w);
  const int n = static_cast<int>(shown.size());
  if (n == 0 || width < 1 || height < 1) return 0;
  for (int i = 0; i < n; ++i) {
    NUVZEBWindow* w = shown[size_t(i)];
    if (vertical) {
      // Each edge is computed from the whole height, so the windows meet without gaps and the
      // remainder is spread: height 100 for three windows gives edges 0, 33, 66, 100.
      const int y0 = y + height * i / n, y1 = y + height * (i + 1) / n;
      w->MoveTo(x, y0);
      w->ResizeTo(width, y1 - y0);
    } else {
      const int x0 = x + width * i / n, x1 = x + width * (i + 1) / n;
      w->MoveTo(x0, y);
      w->ResizeTo(x1 - x0, height);
    }
    if (w->viewer_)
      w->viewer_->SetGraphicSize(w->GetRectDimensions().dx, w->GetRectDimensions().dy);
  }
  return n;
}
