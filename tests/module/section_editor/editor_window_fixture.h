// A section editor on a plane whose result holds one square contour, in a session with a
// current editor, a layout and its 3D window, in either dialog layout.
#pragma once

#include <memory>

#include "NUVFrmLayout.h"
#include "NUVMathAxis.h"
#include "NUVOrvSectioningGlobals.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVViewer.h"
#include "NUVZEBWindow.h"
#include "section_fixture.h"

namespace nuv_test {

// Gives each test a layout, a current editor, a 3D window and a section plane whose result holds
// one square. A test calls Open to create the section editor, then works its controls by name
// through Set and Sensitive. The layout switch OldEditorDesign is global, so it outlives a test
// unless it is put back. TearDown closes an editor left open before it lets go of what the editor
// was built on.
class EditorWindowTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    layout_ = NUVVar<NUVFrmLayout>::Adopt(new NUVFrmLayout());
    layout_->SetCurrent();
    frm_ = NUVVar<NUVFrmEditor>::Adopt(new NUVFrmEditor(doc_));
    NUVFrmEditor::SetCurrentEditor(frm_.get());
    main_ = NUVVar<NUV3DViewer>::Adopt(new NUV3DViewer("Main3D", 400, 300));
    main_->SetBackgroundColor(1, 1, 1);
    window_ = NUVVar<NUVFrmNavigGraphicWindow>::Adopt(
        new NUVFrmNavigGraphicWindow("MainWindow", frm_.get()));
    window_->SetViewer(main_.get());
    layout_->AddWindow(window_.get());
    plane_ = NewPlane();
    ASSERT_TRUE(plane_);
    plane_->SetPosition(NUVMathAxis(NUVMathPoint(0, 0, 0), NUVMathVector(1, 0, 0),
                                    NUVMathVector(0, 1, 0), NUVMathVector(0, 0, 1)),
                        0);
    plane_->SetHeight(300, 0);
    plane_->SetWidth(200, 0);
    plane_->SetThickness(10, 0);
    result_ = NewResult(plane_.get());
    ASSERT_TRUE(result_);
    SetSquare(-50, -50, 100);
    // Open overwrites this global; the value kept here lets TearDown stop one test's layout from
    // carrying over into the next.
    savedLayout_ = OldEditorDesign;
  }
  void TearDown() override {
    // The editor was built on plane_, so it goes first. This does nothing if the test has closed
    // it already.
    CloseEditor();
    {
      NUVEventScope event;
      // The loop walks a copy of the list, so a change to the list during DeleteWindow can't
      // invalidate it.
      for (NUVZEBWindow* w : std::vector<NUVZEBWindow*>(NUVZEBWindow::GetWindows()))
        w->DeleteWindow();
    }
    OldEditorDesign = savedLayout_;
    result_ = nullptr;
    plane_ = nullptr;
    if (window_) layout_->RemoveWindow(window_.get());
    window_ = nullptr;
    main_ = nullptr;
    NUVFrmEditor::SetCurrentEditor(nullptr);
    frm_ = nullptr;
    layout_ = nullptr;
    SectionTest::TearDown();
  }
  // One closed square of contour in the plane z = 0.
  void SetSquare(double x0, double y0, double size) {
    // Five points of three coordinates make 15 values, the fifth repeating the first to close the
    // square. SetSquare(-50, -50, 100) goes through (50, -50), (50, 50) and (-50, 50) back to
    // (-50, -50).
    auto* coords = new double[15]{x0, y0, 0,         x0 + size, y0, 0,  x0 + size, y0 + size,
                                  0,  x0, y0 + size, 0,         x0, y0, 0};
    auto* counts = new int[1]{5};
    ASSERT_EQ(result_->AllocateContours(1), S_OK);
    ASSERT_EQ(result_->SetContour(0, 1, nullptr, coords, 15, counts, 1, 0, 0, 0, 0, nullptr, 0),
              S_OK);
    result_->ComputeContoursBoundingBox();
  }
  // The switch is set before construction, and IsPlainLayout must then return the same number.
  // Call CloseEditor before opening again, since editor_ is overwritten without a Release.
  NUVSiLaSectionEditor* Open(int plain) {
    OldEditorDesign = plain;
    editor_ = new NUVSiLaSectionEditor(nullptr, plane_.get());
    EXPECT_EQ(editor_->IsPlainLayout(), plain);
    return editor_;
  }
  void CloseEditor() {
    if (!editor_) return;
    NUVEventScope event;
    editor_->Clean();
    editor_->Release();
    editor_ = nullptr;
  }
  // Needs an open editor. Gives null both for an unknown name and for a dialog of another type.
  NUVDlgStateControl* Control(const char* name) const {
    return dynamic_cast<NUVDlgStateControl*>(editor_->FindDialog(name));
  }
  // The user's change of a check button (with its notification).
  void Set(const char* name, bool on) {
    NUVDlgStateControl* c = Control(name);
    // A failure here leaves only this helper; the calling test runs on.
    ASSERT_NE(c, nullptr) << name;
    NUVEventScope event;
    c->SetState(on ? NUVDlgCheck : NUVDlgUncheck, 1);
  }
  // A missing dialog also gives false, so false alone doesn't prove that the control exists and is
  // disabled.
  bool Sensitive(const char* name) const {
    NUVDialog* d = editor_->FindDialog(name);
    return d && d->GetSensitivity() == NUVDlgEnable;
  }
  // Live section windows (the editor's preview is a review window too, but no section window).
  static int LiveWindows() {
    int n = 0;
    // Deleted windows can still be listed, hence the IsDeleted test.
    for (NUVZEBWindow* w : NUVZEBWindow::GetWindows())
      n += !w->IsDeleted() && dynamic_cast<NUVSiLaSectionViewer*>(w) != nullptr;
    return n;
  }

  NUVVar<NUVFrmLayout> layout_;
  NUVVar<NUVFrmEditor> frm_;
  NUVVar<NUV3DViewer> main_;
  NUVVar<NUVFrmNavigGraphicWindow> window_;
  NUVISiSectionPlane_var plane_;
  NUVISiSectionResult_var result_;
  // Raw pointer holding the reference from new, which CloseEditor releases.
  NUVSiLaSectionEditor* editor_ = nullptr;
  int savedLayout_ = 0;
};

}  // namespace nuv_test
