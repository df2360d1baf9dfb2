/*
 * A frame with a label and an editor that lets the user fill a list from the current selection.
 * Its agent collects the selected object, TakeSelection validates and stores it, and a
 * notification then tells listeners about the change. Activate and Desactivate only record whether
 * selecting is under way.
 */
#include "NUVSiLaFillList.h"

NUVImplementHostClass(NUVSiLaListNotification, NUVNotification);
NUVImplementHostClass(NUVSiLaFillListActivateNotification, NUVNotification);
NUVImplementHostClass(NUVSiLaFillList, NUVDlgFrame);

NUVSiLaFillList::NUVSiLaFillList(NUVDialog* parent, const NUVString& name, NUVBaseUnknown* list,
                                 int style)
    : NUVDlgFrame(parent, name, style),
      list_(list),
      agent_(NUVVar<NUVPathElementAgent>::Adopt(new NUVPathElementAgent("FillListSelection"))) {
  // The children are attached through their parent argument. SetListText finds the editor by its
  // name, so the two names must match.
  new NUVDlgLabel(this, "Label");
  new NUVDlgEditor(this, "Editor");
}

NUVSiLaFillList::~NUVSiLaFillList() = default;

void NUVSiLaFillList::SetListText(const NUVUnicodeString& text) {
  if (auto* editor = dynamic_cast<NUVDlgEditor*>(FindDialog("Editor"))) editor->SetText(text, 0);
}

void NUVSiLaFillList::SetValidationFunction(Validation function, NUVBaseUnknown* data) {
  validation_ = function;
  validationData_ = data;
}

void NUVSiLaFillList::SetObjectFilter(NUVAcquisitionFilter* filter) {
  if (agent_) agent_->SetFilter(filter);
}

int NUVSiLaFillList::Activate(NUVCommand*, NUVNotification*) {
  selecting_ = true;
  return 0;
}

int NUVSiLaFillList::Desactivate(NUVCommand*, NUVNotification*) {
  selecting_ = false;
  return 0;
}

// Return pressed without modifiers acts like a press and reports 1, handled. Other keys report 0.
int NUVSiLaFillList::KeyboardEvent(NUVKeybdEvent* event) {
  if (!event || !event->Matches(NUVKeybdEvent::kReturn, 0, NUVKeybdEvent::kPress, 0)) return 0;
  Press();
  return 1;
}

int NUVSiLaFillList::TakeSelection() {
  if (!agent_) return 1;
  // The value is held here first, because InitializeAcquisition clears the agent's own reference.
  NUVBaseUnknown_var chosen = agent_->GetValue();
  // The selection is used up: offered again, it would be taken again.
  NUVGetCSO().Empty();
  agent_->InitializeAcquisition();
  // An object that validation refuses is used up as well, but list_ stays as it was and no
  // notification goes out. The result is 1 in either case, which lets a transition that runs this
  // go on.
  if (!chosen || (validation_ && !validation_(chosen.get(), validationData_))) return 1;
  list_ = chosen;
  NUVSiLaListNotification* n = GetObjectChangeNotification();
  n->SetChangedObject(chosen.get());
  Notify(n);
  // The notification object is used again, so it must not keep pointing to the object after the
  // call.
  n->SetChangedObject(nullptr);
  return 1;
}

void NUVSiLaFillList::Clean() {
  list_ = nullptr;
  factory_ = nullptr;
  validation_ = nullptr;
  validationData_ = nullptr;
  selecting_ = false;
}

void NUVSiLaFillList::DumpOwnState(std::string& line) const {
  if (selecting_) line += " selecting";
}
