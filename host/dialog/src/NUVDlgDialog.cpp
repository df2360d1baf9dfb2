/*
 * Gives windows, dialog boxes and message boxes their behaviour without a screen: an operation
 * records its state and then sends the matching notification. NUVDlgDialog adds standard buttons
 * and attachments to NUVDlgWindow, and NUVDlgNotify adds message boxes that answer themselves as
 * soon as they are shown. The message boxes share two process-wide containers, a queue of prepared
 * answers and a log of shown messages. An answer has to be queued before the box is shown, because
 * showing takes the answer, notifies and hides again in one call.
 */
#include "NUVDlgDialog.h"

#include <cstring>
#include <deque>

#include "NUVCallbackManager.h"

NUVImplementHostClass(NUVDlgWindow, NUVDialog);
NUVImplementHostClass(NUVDlgDialog, NUVDlgWindow);
NUVImplementHostClass(NUVDlgNotify, NUVDlgDialog);

NUVDlgWindow::NUVDlgWindow(NUVDialog* parent, const NUVString& name, NUVDlgStyle style)
    : NUVDialog(parent, name, style) {
  // Windows start hidden. In a constructor this virtual call cannot reach an override in a derived
  // class, so building a NUVDlgNotify does not run its answering code.
  SetVisibility(NUVDlgHide);
}

void NUVDlgWindow::MoveTo(int x, int y) {
  SetRectPosition(x, y);
  Notify(GetWindMoveNotification());
}

void NUVDlgWindow::ResizeTo(int dx, int dy) {
  NUVDlgRect r = GetRectDimensions();
  r.dx = dx, r.dy = dy;
  SetRectDimensions(r);
  Notify(GetWindSizeNotification());
}

void NUVDlgWindow::DumpOwnState(std::string& line) const {
  NUVDlgRect r = GetRectDimensions();
  if (!(r == NUVDlgRect{}))
    line += " rect=" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
            std::to_string(r.dx) + "x" + std::to_string(r.dy);
}

// Sends the notification of a standard button, matched by its exact, case-sensitive name. A null
// name, an unknown name or a button missing from the style gives E_FAIL before anything is sent.
HRESULT NUVDlgDialog::PressStandardButton(const char* button) {
  if (!button) return E_FAIL;
  // A receiver of the notification may let go of this dialog, so a reference is held until the
  // method returns.
  NUVVar<NUVDlgDialog> self(this);
  struct Row {
    const char* name;
    NUVDlgStyle bit;
  };
  static const Row rows[] = {{"OK", NUVDlgBtnOK},
                             {"Cancel", NUVDlgBtnCancel},
                             {"Apply", NUVDlgBtnApply},
                             {"Close", NUVDlgBtnClose}};
  for (const Row& r : rows) {
    if (std::strcmp(r.name, button) != 0) continue;
    if (!(GetStyle() & r.bit)) return E_FAIL;
    if (r.bit == NUVDlgBtnOK) Notify(GetDiaOKNotification());
    if (r.bit == NUVDlgBtnCancel) Notify(GetDiaCANCELNotification());
    if (r.bit == NUVDlgBtnApply) Notify(GetDiaAPPLYNotification());
    if (r.bit == NUVDlgBtnClose) Notify(GetDiaCLOSENotification());
    return S_OK;
  }
  return E_FAIL;
}

void NUVDlgDialog::Maximize() {
  maximized_ = true;
  Notify(GetMDIMaximizeNotification());
}

namespace {
std::vector<std::string> NamesOf(std::initializer_list<NUVDialog*> items) {
  std::vector<std::string> names;
  // Names are kept instead of pointers, so an attachment does not depend on how long its items
  // live. Null items are skipped.
  for (NUVDialog* d : items)
    if (d) names.push_back(d->GetName().str());
  return names;
}
}  // namespace

void NUVDlgDialog::SetHorizontalAttachment(int tabulation, int kind,
                                           std::initializer_list<NUVDialog*> items) {
  attachments_.push_back({'H', tabulation, kind, NamesOf(items)});
}

void NUVDlgDialog::SetVerticalAttachment(int tabulation, int kind,
                                         std::initializer_list<NUVDialog*> items) {
  attachments_.push_back({'V', tabulation, kind, NamesOf(items)});
}

void NUVDlgDialog::DumpOwnState(std::string& line) const {
  NUVDlgWindow::DumpOwnState(line);
  std::string buttons;
  if (GetStyle() & NUVDlgBtnOK) buttons += "OK,";
  if (GetStyle() & NUVDlgBtnCancel) buttons += "Cancel,";
  if (GetStyle() & NUVDlgBtnApply) buttons += "Apply,";
  if (GetStyle() & NUVDlgBtnClose) buttons += "Close,";
  // Drops the last comma: OK and Cancel build "OK,Cancel," and print as "buttons=OK,Cancel".
  if (!buttons.empty()) line += " buttons=" + buttons.substr(0, buttons.size() - 1);
  if (maximized_) line += " maximized";
}

// ---- Messages
// -------------------------------------------------------------------------------------

namespace {
std::vector<NUVDlgNotify::Shown>& ShownLog() {
  static std::vector<NUVDlgNotify::Shown> log;
  return log;
}
// First in, first out: the box shown first takes the answer queued first.
std::deque<std::string>& Answers() {
  static std::deque<std::string> answers;
  return answers;
}
}  // namespace

NUVDlgNotify::NUVDlgNotify(NUVDialog* parent, const NUVString& kind, NUVDlgStyle style)
    : NUVDlgDialog(parent, kind, style) {}

void NUVDlgNotify::SetVisibility(int state) {
  NUVDlgDialog::SetVisibility(state);
  // A box answers once. The flag is set before the notification goes out, so a receiver that shows
  // the box again gets no second answer.
  if (state != NUVDlgShow || answered_) return;
  answered_ = true;
  std::string answer = "OK";
  if (!Answers().empty()) {
    answer = Answers().front();
    Answers().pop_front();
  }
  // Logged before the notification, so a receiver can already find this message in
  // GetShownMessages.
  ShownLog().push_back({GetName().str(), GetTitle().str(), text_.str(), answer, GetStyle()});
  NUVEventScope event;
  NUVVar<NUVDlgNotify> self(this);
  // Any answer other than "Cancel" or "No" counts as OK, including "Yes" and unknown words.
  if (answer == "Cancel" || answer == "No")
    Notify(GetDiaCANCELNotification());
  else
    Notify(GetDiaOKNotification());
  NUVDlgDialog::SetVisibility(NUVDlgHide);
  RequestDelayedDestruction();
}

// Returns the live log, not a copy: later messages appear in it and ClearShownMessages empties it.
const std::vector<NUVDlgNotify::Shown>& NUVDlgNotify::GetShownMessages() {
  return ShownLog();
}

void NUVDlgNotify::ClearShownMessages() {
  ShownLog().clear();
}

void NUVDlgNotify::QueueAnswer(const char* answer) {
  Answers().push_back(answer ? answer : "OK");
}

void NUVDlgNotify::DumpOwnState(std::string& line) const {
  NUVDlgDialog::DumpOwnState(line);
  line += " text=" + NUVDlgQuote(text_.str());
}
