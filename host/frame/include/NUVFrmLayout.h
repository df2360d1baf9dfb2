// Window layout of the application frame: windows, their editors and viewers.
//
// An editor shows one document (not owned: documents belong to the feature modeler); the
// current editor is the one the user works in. A window belongs to an editor and shows one
// viewer (not owned; whoever made the viewer keeps it alive as long as the window shows it).
// The layout holds counted references to its windows, in the order they were added.
// Window kinds are classes: NUVFrmWindow::IsAKindOf("NUVFrmNavigGraphicWindow") tells a 3D
// navigation window.
#pragma once

#include <vector>

#include "NUVBaseUnknown.h"
#include "NUVCallbackManager.h"
#include "NUVString.h"

class NUVDocument;
class NUVViewer;
class NUVFrmWindow;

class NUVCommand;

// The editor's command selector: which command is active in the editor (one at a time).
class NUVCommandSelector {
 public:
  // The active command (no reference added), null when none.
  NUVCommand* GetActivatedCommand() const;
  // Makes command the active one (null: none); the selector holds a reference while it is.
  void SetActivatedCommand(NUVCommand* command);
  ~NUVCommandSelector();

 private:
  NUVCommand* active_ = nullptr;
};

class NUVFrmEditor : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  explicit NUVFrmEditor(NUVDocument* document = nullptr) : document_(document) {}
  static NUVFrmEditor* GetCurrentEditor();
  // Makes editor current (null: none). The current editor is not owned.
  static void SetCurrentEditor(NUVFrmEditor* editor);

  NUVDocument* GetDocument() const { return document_; }
  void SetDocument(NUVDocument* document) { document_ = document; }
  NUVCommandSelector* GetCommandSelector() { return &selector_; }

 protected:
  ~NUVFrmEditor() override;

 private:
  NUVDocument* document_;
  NUVCommandSelector selector_;
};

class NUVFrmWindow : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // Events of the layout (publisher: the layout; sender: the window): a window left the layout,
  // a window became the current one.
  static NUVCallbackEvent WINDOW_DELETED();
  static NUVCallbackEvent WINDOW_ACTIVATED();
  NUVFrmWindow(const NUVString& name, NUVFrmEditor* editor);
  const NUVString& GetName() const { return name_; }
  // The editor this window belongs to (null once the editor died).
  NUVFrmEditor* GetEditor() const;
  NUVViewer* GetViewer() const { return viewer_; }
  void SetViewer(NUVViewer* viewer) { viewer_ = viewer; }

 protected:
  ~NUVFrmWindow() override;

 private:
  friend class NUVFrmEditor;
  NUVString name_;
  NUVFrmEditor* editor_;
  NUVViewer* viewer_ = nullptr;
};

// A window that shows a 3D navigation viewer.
class NUVFrmNavigGraphicWindow : public NUVFrmWindow {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  using NUVFrmWindow::NUVFrmWindow;

 protected:
  ~NUVFrmNavigGraphicWindow() override = default;
};

// The layout publishes NUVFrmWindow::WINDOW_DELETED and WINDOW_ACTIVATED (sender the window), and
// the review windows' events (NUVZEBWindow).
class NUVFrmLayout : public NUVEventPublisher {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVFrmLayout();
  // The current layout: the last one made current (or the first one made), null when none.
  static NUVFrmLayout* GetCurrentLayout();
  void SetCurrent();

  // Adds a window (the layout holds a reference); the first window becomes current.
  void AddWindow(NUVFrmWindow* window);
  // Removes a window (nothing when it is not in the layout): WINDOW_DELETED is sent while the
  // layout still holds it; the current window moves to the first remaining one.
  void RemoveWindow(NUVFrmWindow* window);
  int GetWindowCount() const { return static_cast<int>(windows_.size()); }
  // Windows in order (1-based, null out of range).
  NUVFrmWindow* GetWindow(int index) const;
  const std::vector<NUVFrmWindow*>& GetWindowList() const { return windows_; }
  NUVFrmWindow* GetCurrentWindow() const { return current_; }
  // E_INVALIDARG unless window is one of the layout's (null leaves none current). A window that
  // becomes current sends WINDOW_ACTIVATED.
  HRESULT SetCurrentWindow(NUVFrmWindow* window);

 protected:
  ~NUVFrmLayout() override;

 private:
  std::vector<NUVFrmWindow*> windows_;  // counted references
  NUVFrmWindow* current_ = nullptr;
};
