// The product-list control: a frame with a label and an editor showing the name of the list
// object it is bound to (any object; the owner gives the text to show).
//
// The user activates the control (a press): it sends its activate notification. While its owner
// lets it select (Activate), the control's selection agent takes an object of the current
// selection or a pick that its object filter passes and that the validation function accepts;
// TakeSelection then binds the control to it and sends the object-change notification
// (NUVSiLaListNotification, carrying the new object) to its subscribers.
#pragma once

#include <string>

#include "NUVDlgControls.h"
#include "NUVKeybdEvent.h"
#include "NUVStateCommand.h"

// The object-change notification of the control: the object now chosen (null: none).
class NUVSiLaListNotification : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiLaListNotification() = default;
  NUVBaseUnknown* GetChangedObject() const { return changed_.get(); }
  void SetChangedObject(NUVBaseUnknown* object) { changed_ = object; }

 protected:
  ~NUVSiLaListNotification() override = default;

 private:
  NUVBaseUnknown_var changed_;
};

// The control's activate notification.
class NUVSiLaFillListActivateNotification : public NUVNotification {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 protected:
  ~NUVSiLaFillListActivateNotification() override = default;
};

class NUVSiLaFillList : public NUVDlgFrame {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  // A control named name under parent, bound to list (may be null).
  NUVSiLaFillList(NUVDialog* parent, const NUVString& name, NUVBaseUnknown* list, int style = 0);

  NUVBaseUnknown* GetList() const { return list_.get(); }
  // The text the editor shows for the bound object.
  void SetListText(const NUVUnicodeString& text);
  // The factory of new lists, kept for the owner (held; may be null).
  void SetListFactory(NUVBaseUnknown* factory) { factory_ = factory; }
  NUVBaseUnknown* GetListFactory() const { return factory_.get(); }
  // 1: candidate may become the list; 0: refused. data is passed back as given (not held).
  using Validation = unsigned char (*)(NUVBaseUnknown* candidate, NUVBaseUnknown* data);
  void SetValidationFunction(Validation function, NUVBaseUnknown* data);
  // The test of the objects the control takes (held; null: any object).
  void SetObjectFilter(NUVAcquisitionFilter* filter);

  NUVSiLaListNotification* GetObjectChangeNotification() { return Note<NUVSiLaListNotification>(); }
  NUVSiLaFillListActivateNotification* GetActivateNotification() {
    return Note<NUVSiLaFillListActivateNotification>();
  }
  // The user activates the control.
  void Press() { Notify(GetActivateNotification()); }
  // A key typed in the control: Return (or Enter) going down activates it as a press does. 1
  // when the control took the key, 0 for another key.
  int KeyboardEvent(NUVKeybdEvent* event);

  // The owner lets the control select (1) or ends its selection (0).
  int Activate(NUVCommand* from, NUVNotification* notification);
  int Desactivate(NUVCommand* from, NUVNotification* notification);
  bool IsSelecting() const { return selecting_; }
  // The agent that takes the chosen object; the owning command puts it in the state where the
  // control selects and runs TakeSelection when it has a value.
  NUVPathElementAgent* GetSelectionAgent() const { return agent_.get(); }
  // Binds the control to the agent's object when valid and sends the object-change
  // notification; empties the current selection (used up) and re-arms the agent. Answers 1.
  int TakeSelection();
  // Forgets the list, the factory and the agent.
  void Clean();

 protected:
  ~NUVSiLaFillList() override;
  void DumpOwnState(std::string& line) const override;

 private:
  NUVBaseUnknown_var list_, factory_;
  NUVVar<NUVPathElementAgent> agent_;
  Validation validation_ = nullptr;
  NUVBaseUnknown* validationData_ = nullptr;
  bool selecting_ = false;
};
