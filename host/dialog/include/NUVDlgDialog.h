// Windows, dialog boxes and messages of the headless dialog toolkit (see NUVDialog.h).
#pragma once

#include <string>
#include <vector>

#include "NUVDialog.h"

// A window: starts hidden; the close box, moves, resizes and activation notify (driver actions).
class NUVDlgWindow : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgWindow(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0);
  const char* GetKindName() const override { return "Window"; }

  NUVDlgWindCloseNotification* GetWindCloseNotification() {
    return Note<NUVDlgWindCloseNotification>();
  }
  NUVDlgWindSizeNotification* GetWindSizeNotification() {
    return Note<NUVDlgWindSizeNotification>();
  }
  NUVDlgWindMoveNotification* GetWindMoveNotification() {
    return Note<NUVDlgWindMoveNotification>();
  }
  NUVDlgWindActivateNotification* GetWindActivateNotification() {
    return Note<NUVDlgWindActivateNotification>();
  }

  // User actions: the close box (the window-close notification only: closing is the owner's
  // business), a move and a resize (rectangle changed, then the notification).
  virtual void PressCloseBox() { Notify(GetWindCloseNotification()); }
  void MoveTo(int x, int y);
  void ResizeTo(int dx, int dy);

 protected:
  ~NUVDlgWindow() override = default;
  void DumpOwnState(std::string& line) const override;
};

// A dialog box with the standard buttons its style names (NUVDlgBtnOK, NUVDlgBtnCancel, ...).
class NUVDlgDialog : public NUVDlgWindow {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgDialog(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDlgWindow(parent, name, style) {}
  const char* GetKindName() const override { return "DialogBox"; }

  NUVDlgDiaOKNotification* GetDiaOKNotification() { return Note<NUVDlgDiaOKNotification>(); }
  NUVDlgDiaCANCELNotification* GetDiaCANCELNotification() {
    return Note<NUVDlgDiaCANCELNotification>();
  }
  NUVDlgDiaAPPLYNotification* GetDiaAPPLYNotification() {
    return Note<NUVDlgDiaAPPLYNotification>();
  }
  NUVDlgDiaCLOSENotification* GetDiaCLOSENotification() {
    return Note<NUVDlgDiaCLOSENotification>();
  }
  NUVDlgMDIMaximizeNotification* GetMDIMaximizeNotification() {
    return Note<NUVDlgMDIMaximizeNotification>();
  }

  // Which standard button is the default (0: none); kept for the dump.
  void SetDefaultButton(int button) { defaultButton_ = button; }
  int GetDefaultButton() const { return defaultButton_; }

  // The user presses a standard button: "OK", "Cancel", "Apply" or "Close". E_FAIL when the
  // style has no such button; the button's notification otherwise.
  HRESULT PressStandardButton(const char* button);
  // The user maximises the window.
  void Maximize();
  bool IsMaximized() const { return maximized_; }

  // Attachments of children to the dialog's tabulations (layout only; kept for the dump).
  void SetHorizontalAttachment(int tabulation, int kind, std::initializer_list<NUVDialog*> items);
  void SetVerticalAttachment(int tabulation, int kind, std::initializer_list<NUVDialog*> items);
  struct Attachment {
    char direction;  // 'H' or 'V'
    int tabulation, kind;
    std::vector<std::string> names;
  };
  const std::vector<Attachment>& GetAttachments() const { return attachments_; }

 protected:
  ~NUVDlgDialog() override = default;
  void DumpOwnState(std::string& line) const override;

 private:
  int defaultButton_ = 1;
  bool maximized_ = false;
  std::vector<Attachment> attachments_;
};

// A modal message ("Warning", "Error" or "Information" as its name). Showing it
// (SetVisibility(NUVDlgShow)) records the message, answers it at once with the driver's next
// queued answer (default "OK"), sends the notification of that answer, hides it and requests its
// delayed destruction: the creator keeps no reference.
class NUVDlgNotify : public NUVDlgDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgNotify(NUVDialog* parent, const NUVString& kind, NUVDlgStyle style);
  const char* GetKindName() const override { return "Notify"; }
  void SetText(const NUVUnicodeString& text) { text_ = text; }
  const NUVUnicodeString& GetText() const { return text_; }
  void SetVisibility(int state) override;

  struct Shown {
    std::string kind, title, text, answer;
    int style;
  };
  // Every message shown in the process, oldest first.
  static const std::vector<Shown>& GetShownMessages();
  static void ClearShownMessages();
  // Queues the answer ("OK", "Cancel", "Yes", "No") of the next message shown.
  static void QueueAnswer(const char* answer);

 protected:
  ~NUVDlgNotify() override = default;
  void DumpOwnState(std::string& line) const override;

 private:
  NUVUnicodeString text_;
  bool answered_ = false;
};
