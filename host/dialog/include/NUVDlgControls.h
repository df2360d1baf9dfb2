// Controls of the headless dialog toolkit (see NUVDialog.h for ownership, notifications and the
// toolkit values). Every setter that takes notify sends the control's modify notification only
// when notify is non-zero; user actions come through NUVDlgDriver.
#pragma once

#include "NUVDialog.h"

// A group box; with style NUVDlgGridLayout its children take grid cells.
class NUVDlgFrame : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgFrame(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "Frame"; }

 protected:
  ~NUVDlgFrame() override = default;
};

// A static text (its title).
class NUVDlgLabel : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgLabel(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "Label"; }

 protected:
  ~NUVDlgLabel() override = default;
};

class NUVDlgPushButton : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgPushButton(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "PushButton"; }
  NUVDlgPushBActivateNotification* GetPushBActivateNotification() {
    return Note<NUVDlgPushBActivateNotification>();
  }
  // The user presses the button: the activate notification.
  void Press() { Notify(GetPushBActivateNotification()); }

 protected:
  ~NUVDlgPushButton() override = default;
};

// Base of the two-state controls: state NUVDlgCheck or NUVDlgUncheck (starts unchecked).
class NUVDlgStateControl : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  using NUVDialog::NUVDialog;
  // Other values than NUVDlgCheck and NUVDlgUncheck are ignored. The notification is sent only
  // when notify is non-zero (also when the state was already the one given).
  virtual void SetState(int state, int notify = 1);
  int GetState() const { return state_; }
  bool IsChecked() const { return state_ == NUVDlgCheck; }

 protected:
  ~NUVDlgStateControl() override = default;
  void DumpOwnState(std::string& line) const override;
  virtual NUVNotification* ModifyNotification() = 0;
  void StoreState(int state) { state_ = state; }

 private:
  int state_ = NUVDlgUncheck;
};

class NUVDlgCheckButton : public NUVDlgStateControl {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgCheckButton(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDlgStateControl(parent, name, style) {}
  const char* GetKindName() const override { return "CheckButton"; }
  NUVDlgChkBModifyNotification* GetChkBModifyNotification() {
    return Note<NUVDlgChkBModifyNotification>();
  }

 protected:
  ~NUVDlgCheckButton() override = default;
  NUVNotification* ModifyNotification() override { return GetChkBModifyNotification(); }
};

// Radio buttons of one parent form a group: checking one unchecks the others. With notify, the
// buttons that go off send their notification first, then the one that goes on.
class NUVDlgRadioButton : public NUVDlgStateControl {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgRadioButton(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDlgStateControl(parent, name, style) {}
  const char* GetKindName() const override { return "RadioButton"; }
  NUVDlgRadBModifyNotification* GetRadBModifyNotification() {
    return Note<NUVDlgRadBModifyNotification>();
  }
  void SetState(int state, int notify = 1) override;

 protected:
  ~NUVDlgRadioButton() override = default;
  NUVNotification* ModifyNotification() override { return GetRadBModifyNotification(); }
};

// A number entry with arrow buttons. It holds a text and a value: SetValue writes the value and
// its text ("%g", or the format of SetFormat); SetText writes the text and, when the whole text
// parses as a number, the value. Range and step bound and drive the arrows of a spinner without
// NUVDlgSpnEntry (default range unbounded, step 1).
class NUVDlgSpinner : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgSpinner(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "Spinner"; }

  void SetRange(double minimum, double maximum, double step);
  void GetRange(double& minimum, double& maximum, double& step) const;
  void SetFormat(const char* printfFormat) { format_ = printfFormat ? printfFormat : "%g"; }
  // The value is clamped to the range.
  void SetValue(double value, int notify = 0);
  double GetValue() const { return value_; }
  void SetText(const NUVUnicodeString& text, int notify = 0);
  const NUVUnicodeString& GetText() const { return text_; }
  // Width of the entry in characters.
  void SetVisibleTextWidth(int characters) { width_ = characters; }
  int GetVisibleTextWidth() const { return width_; }

  NUVDlgSpinnerModifyNotification* GetSpinnerModifyNotification() {
    return Note<NUVDlgSpinnerModifyNotification>();
  }
  NUVDlgSpinnerBtnUpNotification* GetSpinnerBtnUpNotification() {
    return Note<NUVDlgSpinnerBtnUpNotification>();
  }
  NUVDlgSpinnerBtnDownNotification* GetSpinnerBtnDownNotification() {
    return Note<NUVDlgSpinnerBtnDownNotification>();
  }
  // The user presses an arrow (direction > 0 up, < 0 down): without NUVDlgSpnEntry the value
  // moves by one step within the range; then the arrow's notification is sent.
  void PressArrow(int direction);

 protected:
  ~NUVDlgSpinner() override = default;
  void DumpOwnState(std::string& line) const override;

 private:
  double value_ = 0.0, min_ = -1e300, max_ = 1e300, step_ = 1.0;
  NUVUnicodeString text_;
  NUVString format_ = "%g";
  int width_ = 0;
};

// A text entry (one line). GetValue parses the text as a number (0 when it does not parse).
class NUVDlgEditor : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgEditor(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "Editor"; }
  void SetText(const NUVUnicodeString& text, int notify = 0);
  const NUVUnicodeString& GetText() const { return text_; }
  void SetValue(double value, int notify = 0);
  double GetValue() const;
  void SetVisibleTextWidth(int characters) { width_ = characters; }
  int GetVisibleTextWidth() const { return width_; }
  NUVDlgEditModifyNotification* GetEditModifyNotification() {
    return Note<NUVDlgEditModifyNotification>();
  }

 protected:
  ~NUVDlgEditor() override = default;
  void DumpOwnState(std::string& line) const override;

 private:
  NUVUnicodeString text_;
  int width_ = 0;
};

class NUVDlgTabPage;
// Pages of a tab container are its NUVDlgTabPage children; the first page made is selected.
class NUVDlgTabContainer : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgTabContainer(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "TabContainer"; }
  // page must be one of this container's pages (E_INVALIDARG otherwise).
  HRESULT SetSelectedPage(NUVDlgTabPage* page, int notify = 0);
  NUVDlgTabPage* GetSelectedPage() const;
  NUVDlgTabSelectNotification* GetTabSelectNotification() {
    return Note<NUVDlgTabSelectNotification>();
  }

 protected:
  ~NUVDlgTabContainer() override = default;
  void DumpOwnState(std::string& line) const override;

 private:
  friend class NUVDlgTabPage;
  NUVDlgTabPage* selected_ = nullptr;  // one of the children
};

class NUVDlgTabPage : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // parent should be a NUVDlgTabContainer; the first page of a container becomes selected.
  NUVDlgTabPage(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0);
  const char* GetKindName() const override { return "TabPage"; }

 protected:
  ~NUVDlgTabPage() override;
};

// ---- Menus --------------------------------------------------------------------------------------

// A contextual (pop-up) menu; its items are its children, in the order they were made.
class NUVDlgContextualMenu : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgContextualMenu(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "ContextualMenu"; }
  // Every item leaves the menu now and dies after the current event (the menu is rebuilt each
  // time it opens).
  void RemoveAllItems();

 protected:
  ~NUVDlgContextualMenu() override = default;
};

class NUVDlgPushItem : public NUVDialog {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgPushItem(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDialog(parent, name, style) {}
  const char* GetKindName() const override { return "PushItem"; }
  NUVDlgMenuIActivateNotification* GetMenuIActivateNotification() {
    return Note<NUVDlgMenuIActivateNotification>();
  }
  void Press() { Notify(GetMenuIActivateNotification()); }

 protected:
  ~NUVDlgPushItem() override = default;
};

// A menu item with a tick.
class NUVDlgCheckItem : public NUVDlgStateControl {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVDlgCheckItem(NUVDialog* parent, const NUVString& name, NUVDlgStyle style = 0)
      : NUVDlgStateControl(parent, name, style) {}
  const char* GetKindName() const override { return "CheckItem"; }
  NUVDlgChkIModifyNotification* GetChkIModifyNotification() {
    return Note<NUVDlgChkIModifyNotification>();
  }

 protected:
  ~NUVDlgCheckItem() override = default;
  NUVNotification* ModifyNotification() override { return GetChkIModifyNotification(); }
};
