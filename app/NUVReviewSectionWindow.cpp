/*
 * Opens a section result in its own 2D window, shows the grid there, then writes the window as PNG
 * and PDF. A temporary layout, editor and main window are made current first and stay so until the
 * function returns. The PNG is written first and the PDF only if that worked, so a failed print
 * can leave the PNG behind. After the grid step, success and failure both delete the section
 * window.
 */
#include "NUVReviewSectionWindow.h"

#include <cmath>
#include <memory>
#include <vector>

#include "NUVFrmLayout.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMathAxis.h"
#include "NUVPrint.h"
#include "NUVSession.h"
#include "NUVViewer.h"
#include "NUVViewpoint.h"
#include "NUVZEBWindow.h"

namespace {
// The frame a headless session needs for a window: a layout whose current window shows the main
// 3D viewer, and the current editor.
struct Frame {
  NUVVar<NUVFrmLayout> layout = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
  NUVVar<NUVFrmEditor> editor = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor());
  NUVVar<NUV3DViewer> main = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main", 1024, 768));
  NUVVar<NUVFrmNavigGraphicWindow> window;
  NUVVar<NUVCommand> receiver = NUVVar<NUVCommand>::Adopt(new NUVCommand("SectionJob"));
  // The member initializers run before the constructor body, so these two hold the editor and
  // layout that were current before this frame took over.
  NUVFrmEditor* previousEditor = NUVFrmEditor::GetCurrentEditor();
  NUVFrmLayout* previousLayout = NUVFrmLayout::GetCurrentLayout();
  Frame() {
    main->SetBackgroundColor(1, 1, 1);
    window =
        NUVVar<NUVFrmNavigGraphicWindow>::Adopt(new NUVFrmNavigGraphicWindow("Main", editor.get()));
    window->SetViewer(main.get());
    layout->AddWindow(window.get());
    layout->SetCurrent();
    NUVFrmEditor::SetCurrentEditor(editor.get());
  }
  // The body of a destructor runs before the members are destroyed, so the previous editor is
  // current again before this one is released.
  ~Frame() {
    NUVFrmEditor::SetCurrentEditor(previousEditor);
    if (previousLayout) previousLayout->SetCurrent();
  }
};
}  // namespace

bool NUVWriteSectionWindow(const std::string& folder, NUVISiSectionResult* result,
                           double printScale, std::string& error, const std::string& stem) {
  if (!result) return error = "no section result", false;
  NUVEventScope event;
  Frame frame;
  const HRESULT opened = result->OpenViewer(frame.receiver.get());
  if (FAILED(opened) || NUVZEBWindow::GetWindows().empty()) {
    error = "cannot open the section window";
    return false;
  }
  // The last window in the list is taken as the one OpenViewer has just added.
  NUVVar<NUVZEBWindow> window(NUVZEBWindow::GetWindows().back());
  NUVViewer* viewer = window->GetViewer();
  if (!viewer) return error = "the section window has no viewer", false;
  window->SetRectDimensions(0, 0, 1024, 768);
  viewer->SetGraphicSize(1024, 768);

  // Grid, axes and the read-out of a pointer a quarter of the plane off its centre.
  using ShowGrid = int (*)(NUVBaseUnknown*, const double*);
  // The function is looked up by name at run time, so the compiler cannot check the cast: ShowGrid
  // has to match its real signature. A name that is not found is caught below as a null pointer.
  auto show =
      reinterpret_cast<ShowGrid>(NUVSession::Get().FindSymbol("NUVOrvSectionWindowShowGrid"));
  NUVISiSectionPlane_var plane = result->GetFather();
  std::unique_ptr<NUVMathAxis> position(plane ? plane->GetPosition() : nullptr);
  double pointer[3] = {0, 0, 0};
  // The height runs along the first direction and the width along the second. A plane 200 high and
  // 400 wide puts the pointer 50 and 100 from the origin. Without a position, null is passed
  // instead of the point.
  if (position) {
    const NUVMathPoint p = position->GetOrigin() +
                           position->GetFirstDirection() * (0.25 * plane->GetHeight()) +
                           position->GetSecondDirection() * (0.25 * plane->GetWidth());
    pointer[0] = p.x, pointer[1] = p.y, pointer[2] = p.z;
  }
  if (!show || !show(window.get(), position ? pointer : nullptr)) {
    window->DeleteWindow();
    error = "the section window cannot show its grid";
    return false;
  }
  window->Reframe();
  // Room for the title and the labels outside the grid's frame.
  if (NUV3DViewpoint* vp = viewer->GetMain3DViewpoint()) {
    const NUVMathPoint target = vp->GetTarget();
    // Moves the eye back along the sight line while the target stays put: a focus distance of 100
    // becomes 120, which shows more around the section.
    const double f = vp->GetFocusDistance() * 1.2;
    vp->SetFocusDistance(f);
    vp->SetOrigin(target - vp->GetSightDirection() * f);
  }
  std::string why;
  bool ok = SUCCEEDED(viewer->WritePNG(folder + "/" + stem + ".png", &why));
  if (!ok) error = "cannot draw the section window: " + why;
  if (ok) {
    NUVIPrintable_var printable(window.get());
    // A window that is not printable gives a null image, so one check covers both cases.
    NUVVar<NUVPrintImage> image =
        NUVVar<NUVPrintImage>::Adopt(printable ? printable->CreatePrintableImage() : nullptr);
    if (!image) {
      ok = false, error = "the section window gives nothing to print";
    } else if (FAILED(NUVPrinter::PrintPDF(image.get(), folder + "/" + stem + ".pdf", printScale,
                                           300, &why))) {
      ok = false, error = "cannot print the section window: " + why;
    }
  }
  window->DeleteWindow();
  return ok;
}
