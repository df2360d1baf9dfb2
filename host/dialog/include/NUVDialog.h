// The headless dialog toolkit: dialogs and controls as a named tree of objects with real state.
//
// Nothing is drawn. A dialog object (NUVDialog) is a command (NUVCommand) with a dialog parent, a
// name, a style, a title, an icon, a visibility, a sensitivity, layout constraints and the
// notification objects it sends. Drivers (journals, tests) reach controls by name and act on them
// as a user would (NUVDlgDriver.h); programs set state with or without the modify notification.
//
// Ownership: a dialog object made with a parent is owned by that parent (the parent holds the
// reference the constructor makes; the creator keeps a plain pointer) and dies with it. One made
// without parent is owned by its creator (Release). RequestDelayedDestruction ends a dialog object
// either way after the current event: it leaves its parent at once and its reference is released
// when the outermost dispatch or NUVEventScope ends. A second request does nothing.
//
// Notifications: each object owns one notification object per kind (class), made on first use by
// its Get...Notification accessors, so that subscribers and senders agree on the object. A user
// action (or a setter with notify 1) dispatches that notification to the analysis callbacks
// subscribed on the control (NUVEventSubscriber::AddAnalyseNotificationCB(control, kind, ...)),
// with the control as sender. A command forwards a notification to another with
// NUVEventPublisher::SendNotification(destination, notification).
//
// Toolkit values: visibility 2 shown, 4 hidden; sensitivity 8 enabled, 0x10 disabled; check and
// radio states 0x40000 on, 0x80000 off. Lists of children are 1-based.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "NUVCommand.h"
#include "NUVNotification.h"
#include "NUVString.h"

using NUVDlgStyle = int;

// Visibility, sensitivity and check states.
inline constexpr int NUVDlgShow = 2;
inline constexpr int NUVDlgHide = 4;
inline constexpr int NUVDlgEnable = 8;
inline constexpr int NUVDlgDisable = 0x10;
inline constexpr int NUVDlgCheck = 0x40000;
inline constexpr int NUVDlgUncheck = 0x80000;

// Style bits of NUVDlgDialog: its standard buttons. Other bits are kept as given.
inline constexpr NUVDlgStyle NUVDlgBtnApply = 0x100;
inline constexpr NUVDlgStyle NUVDlgBtnClose = 0x200;
inline constexpr NUVDlgStyle NUVDlgBtnOK = 0x400;
inline constexpr NUVDlgStyle NUVDlgBtnCancel = 0x800;
// Style bit of NUVDlgFrame: children are placed in grid cells (SetGridConstraints).
inline constexpr NUVDlgStyle NUVDlgGridLayout = 1;
// Style bit of NUVDlgSpinner: an entry spinner whose arrow buttons only notify; the owner
// decides the new text. Without it the arrows step the spinner's value within its range.
inline constexpr NUVDlgStyle NUVDlgSpnEntry = 0x40000;

// Declares a notification kind: a plain notification class whose name is its kind.
#define NUVDeclareDlgNotification(N) \
  class N : public NUVNotification { \
    NUVDeclareClass                  \
   public:                           \
    N() = default;                   \
                                     \
   protected:                        \
    ~N() override = default;         \
  }

NUVDeclareDlgNotification(NUVDlgCreateNotification);          // the object has been created
NUVDeclareDlgNotification(NUVDlgPushBActivateNotification);   // push button pressed
NUVDeclareDlgNotification(NUVDlgChkBModifyNotification);      // check button state changed
NUVDeclareDlgNotification(NUVDlgRadBModifyNotification);      // radio button state changed
NUVDeclareDlgNotification(NUVDlgSpinnerModifyNotification);   // spinner text or value changed
NUVDeclareDlgNotification(NUVDlgSpinnerBtnUpNotification);    // spinner up arrow pressed
NUVDeclareDlgNotification(NUVDlgSpinnerBtnDownNotification);  // spinner down arrow pressed
NUVDeclareDlgNotification(NUVDlgEditModifyNotification);      // editor text changed
NUVDeclareDlgNotification(NUVDlgTabSelectNotification);       // tab page selected
NUVDeclareDlgNotification(NUVDlgMenuIActivateNotification);   // push item chosen
NUVDeclareDlgNotification(NUVDlgChkIModifyNotification);      // check item toggled
NUVDeclareDlgNotification(NUVDlgWindCloseNotification);       // window close box
NUVDeclareDlgNotification(NUVDlgWindSizeNotification);        // window resized
NUVDeclareDlgNotification(NUVDlgWindMoveNotification);        // window moved
NUVDeclareDlgNotification(NUVDlgWindActivateNotification);    // window activated
NUVDeclareDlgNotification(NUVDlgMDIMaximizeNotification);     // window maximised
NUVDeclareDlgNotification(NUVDlgDiaOKNotification);           // OK pressed
NUVDeclareDlgNotification(NUVDlgDiaCANCELNotification);       // Cancel pressed
NUVDeclareDlgNotification(NUVDlgDiaAPPLYNotification);        // Apply pressed
NUVDeclareDlgNotification(NUVDlgDiaCLOSENotification);        // Close pressed

// Rectangle of a window on the screen, in pixels.
struct NUVDlgRect {
  int x = 0, y = 0, dx = 0, dy = 0;
  bool operator==(const NUVDlgRect&) const = default;
};

class NUVDialog : public NUVCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // A new object under parent (may be null), named name; see the ownership rule above.
  NUVDialog(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0);

  // The toolkit's class of the object as the dump shows it ("Dialog", "PushButton", ...).
  virtual const char* GetKindName() const { return "Dialog"; }
  NUVDlgStyle GetStyle() const { return style_; }

  NUVDialog* GetDialogParent() const { return parent_; }
  // The outermost dialog object above this one (itself without parent).
  NUVDialog* GetRootDialog();
  int GetDialogChildCount() const { return static_cast<int>(children_.size()); }
  // 1-based; null out of range.
  NUVDialog* GetDialogChild(int index) const;
  // A descendant by path: names separated by "/" step down from this object; a path of one name
  // finds the first descendant of that name in depth-first creation order. Null when none.
  NUVDialog* FindDialog(const char* path) const;

  // Visibility: NUVDlgShow or NUVDlgHide (other values are ignored). Windows start hidden,
  // controls shown. IsShown: shown and every ancestor shown.
  virtual void SetVisibility(int state);
  int GetVisibility() const { return visibility_; }
  bool IsShown() const;
  // Sensitivity: NUVDlgEnable or NUVDlgDisable (other values are ignored). IsUsable: enabled and
  // every ancestor enabled; drivers act only on usable objects.
  void SetSensitivity(int state);
  int GetSensitivity() const { return sensitivity_; }
  bool IsUsable() const;

  void SetTitle(const NUVUnicodeString& title) { title_ = title; }
  const NUVUnicodeString& GetTitle() const { return title_; }
  // Icon names for the normal, pressed, focused, disabled looks; only the first is kept.
  void SetIconName(const char* normal, const char* = "", const char* = "", const char* = "",
                   int = 0);
  const NUVString& GetIconName() const { return icon_; }

  // Cell of the object in a grid-layout parent (0-based) with spans and justification flags.
  void SetGridConstraints(int row, int column, int rowSpan, int columnSpan, int justification);
  struct GridCell {
    int row = -1, column = -1, rowSpan = 1, columnSpan = 1, justification = 0;
  };
  const GridCell& GetGridConstraints() const { return cell_; }

  // Screen rectangle. These setters send nothing; the driver's moves and resizes notify.
  void SetRectDimensions(const NUVDlgRect& rect) { rect_ = rect; }
  void SetRectDimensions(int x, int y, int dx, int dy) { rect_ = {x, y, dx, dy}; }
  void SetRectPosition(int x, int y) { rect_.x = x, rect_.y = y; }
  NUVDlgRect GetRectDimensions() const { return rect_; }

  // Name of the resource (message catalog) that holds the object's texts: the class name of the
  // object's implementation for level 0 and below; the parent's for higher levels.
  virtual NUVString GetResourceFilename(int level = 0) const;

  NUVDlgCreateNotification* GetCreateNotification() { return Note<NUVDlgCreateNotification>(); }

  // Leaves the parent now; the object dies after the current event.
  void RequestDelayedDestruction() override;
  bool IsDestructionRequested() const { return destructionRequested_; }

  // Text dump of the object and its descendants, one line per object, indented two spaces per
  // level: kind, quoted name, then the fields that are not at their default.
  std::string DumpState() const;

  // Dispatches n (as sent by this object) to the analysis callbacks subscribed on this object.
  // Returns how many were called.
  int Notify(NUVNotification* n);

 protected:
  ~NUVDialog() override;
  // Appends the object's own fields to its dump line (" key=value" each).
  virtual void DumpOwnState(std::string& line) const;
  // The object's notification of kind N, made on first use and owned by the object.
  template <class N>
  N* Note() {
    for (auto& e : notes_)
      if (e.meta == N::MetaObject()) return static_cast<N*>(e.note);
    auto* n = new N();
    notes_.push_back({N::MetaObject(), n});
    return n;
  }

 private:
  void Detach();
  void DumpInto(std::string& out, int depth) const;
  struct NoteEntry {
    NUVMetaClass* meta;
    NUVNotification* note;
  };
  NUVDialog* parent_ = nullptr;
  std::vector<NUVDialog*> children_;  // counted references
  NUVDlgStyle style_;
  int visibility_ = NUVDlgShow;
  int sensitivity_ = NUVDlgEnable;
  NUVUnicodeString title_;
  NUVString icon_;
  GridCell cell_;
  NUVDlgRect rect_;
  std::vector<NoteEntry> notes_;
  bool destructionRequested_ = false;
};

// Quotes a text for a dump line: "..." with \" and \\ escaped and control characters as \n, \t
// or \xNN.
std::string NUVDlgQuote(const std::string& text);
