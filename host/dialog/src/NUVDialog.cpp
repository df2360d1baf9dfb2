/*
 * Keeps a tree of dialog objects in memory without drawing it, and lets callers search it, change
 * it, notify from it and dump it as text. A parent holds one counted reference on each child,
 * while dialogs without a parent are listed by plain pointer in one process-wide vector. Setters
 * store the state first and, when asked to notify, then send the control's own notification
 * through Notify to its subscribers. Destruction on request takes a dialog out of the tree at once
 * and leaves the final release to the event machinery. The dump walks the same tree, and each
 * control adds its own part to its line.
 */
#include "NUVDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "NUVCallbackManager.h"
#include "NUVDlgControls.h"
#include "NUVDlgTopDialogs.h"

NUVImplementHostClass(NUVDlgCreateNotification, NUVNotification);
NUVImplementHostClass(NUVDlgPushBActivateNotification, NUVNotification);
NUVImplementHostClass(NUVDlgChkBModifyNotification, NUVNotification);
NUVImplementHostClass(NUVDlgRadBModifyNotification, NUVNotification);
NUVImplementHostClass(NUVDlgSpinnerModifyNotification, NUVNotification);
NUVImplementHostClass(NUVDlgSpinnerBtnUpNotification, NUVNotification);
NUVImplementHostClass(NUVDlgSpinnerBtnDownNotification, NUVNotification);
NUVImplementHostClass(NUVDlgEditModifyNotification, NUVNotification);
NUVImplementHostClass(NUVDlgTabSelectNotification, NUVNotification);
NUVImplementHostClass(NUVDlgMenuIActivateNotification, NUVNotification);
NUVImplementHostClass(NUVDlgChkIModifyNotification, NUVNotification);
NUVImplementHostClass(NUVDlgWindCloseNotification, NUVNotification);
NUVImplementHostClass(NUVDlgWindSizeNotification, NUVNotification);
NUVImplementHostClass(NUVDlgWindMoveNotification, NUVNotification);
NUVImplementHostClass(NUVDlgWindActivateNotification, NUVNotification);
NUVImplementHostClass(NUVDlgMDIMaximizeNotification, NUVNotification);
NUVImplementHostClass(NUVDlgDiaOKNotification, NUVNotification);
NUVImplementHostClass(NUVDlgDiaCANCELNotification, NUVNotification);
NUVImplementHostClass(NUVDlgDiaAPPLYNotification, NUVNotification);
NUVImplementHostClass(NUVDlgDiaCLOSENotification, NUVNotification);

NUVImplementHostClass(NUVDialog, NUVCommand);
NUVImplementHostClass(NUVDlgFrame, NUVDialog);
NUVImplementHostClass(NUVDlgLabel, NUVDialog);
NUVImplementHostClass(NUVDlgPushButton, NUVDialog);
NUVImplementHostClass(NUVDlgStateControl, NUVDialog);
NUVImplementHostClass(NUVDlgCheckButton, NUVDlgStateControl);
NUVImplementHostClass(NUVDlgRadioButton, NUVDlgStateControl);
NUVImplementHostClass(NUVDlgSpinner, NUVDialog);
NUVImplementHostClass(NUVDlgEditor, NUVDialog);
NUVImplementHostClass(NUVDlgTabContainer, NUVDialog);
NUVImplementHostClass(NUVDlgTabPage, NUVDialog);
NUVImplementHostClass(NUVDlgContextualMenu, NUVDialog);
NUVImplementHostClass(NUVDlgPushItem, NUVDialog);
NUVImplementHostClass(NUVDlgCheckItem, NUVDlgStateControl);

// The function-local static is built on first use, so dialogs made during static initialization
// can register too. Entries hold no reference; the destructor and RequestDelayedDestruction both
// remove them.
std::vector<NUVDialog*>& NUVDlgTopDialogs() {
  static std::vector<NUVDialog*> tops;
  return tops;
}

std::string NUVDlgQuote(const std::string& text) {
  std::string out = "\"";
  // Reading bytes as unsigned keeps those from 0x80 up, such as UTF-8 sequences, out of the
  // control-character branch, so they pass through unchanged. A byte of value 1 becomes the four
  // characters \x01, and a"b becomes "a\"b".
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

NUVDialog::NUVDialog(NUVDialog* parent, const NUVString& name, NUVDlgStyle style)
    : NUVCommand(name, parent), parent_(parent), style_(style) {
  if (parent_)
    parent_->children_.push_back(this);  // the constructor's reference passes to the parent
  else
    NUVDlgTopDialogs().push_back(this);
}

NUVDialog::~NUVDialog() {
  auto& tops = NUVDlgTopDialogs();
  tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
  std::vector<NUVDialog*> children;
  // The list is emptied before any child is released, so code run by a release finds no
  // half-destroyed children here. A child that someone else still holds survives with a null
  // parent instead of a dangling one.
  children.swap(children_);
  for (NUVDialog* c : children) {
    c->parent_ = nullptr;
    c->Release();
  }
  // Drops the reference held on each notification object kept for this dialog.
  for (auto& e : notes_) e.note->Release();
}

// Unlinks from the parent without releasing: the reference the parent held is now the caller's to
// pass on or release.
void NUVDialog::Detach() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
}

void NUVDialog::RequestDelayedDestruction() {
  // A repeated request must stop here, because there is only one reference to hand over.
  if (destructionRequested_) return;
  destructionRequested_ = true;
  auto& tops = NUVDlgTopDialogs();
  tops.erase(std::remove(tops.begin(), tops.end(), this), tops.end());
  // The parent's reference (or the creator's, without parent) goes to the event machinery.
  Detach();
  NUVRequestDelayedDestruction(this);
}

NUVDialog* NUVDialog::GetRootDialog() {
  NUVDialog* d = this;
  while (d->parent_) d = d->parent_;
  return d;
}

NUVDialog* NUVDialog::GetDialogChild(int index) const {
  // Indexes are 1-based: with three children, 1 to 3 are valid, and 0 or 4 answers null.
  if (index < 1 || index > GetDialogChildCount()) return nullptr;
  return children_[size_t(index - 1)];
}

namespace {
// Depth-first search: a child's whole subtree is searched before its next sibling, so with
// duplicate names a deep match under the first child wins over a direct second child.
NUVDialog* FindByName(const NUVDialog* d, const std::string& name) {
  for (int i = 1; i <= d->GetDialogChildCount(); ++i) {
    NUVDialog* c = d->GetDialogChild(i);
    if (c->GetName().str() == name) return c;
    if (NUVDialog* f = FindByName(c, name)) return f;
  }
  return nullptr;
}
}  // namespace

// A plain name is searched at any depth, but a path with slashes must name each level from this
// dialog's direct children down. "a/b" finds b only directly under a child a, where "b" alone
// would find it anywhere below.
NUVDialog* NUVDialog::FindDialog(const char* path) const {
  if (!path || !*path) return nullptr;
  std::string p(path);
  if (p.find('/') == std::string::npos) return FindByName(this, p);
  const NUVDialog* cur = this;
  size_t start = 0;
  while (cur && start <= p.size()) {
    size_t end = p.find('/', start);
    std::string step = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const NUVDialog* next = nullptr;
    for (int i = 1; i <= cur->GetDialogChildCount() && !next; ++i)
      if (cur->GetDialogChild(i)->GetName().str() == step) next = cur->GetDialogChild(i);
    // A failed step leaves cur null, which ends the loop and answers null.
    cur = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return const_cast<NUVDialog*>(cur);
}

void NUVDialog::SetVisibility(int state) {
  // Any value other than show or hide is ignored and the former state stays.
  if (state == NUVDlgShow || state == NUVDlgHide) visibility_ = state;
}

// A dialog counts as shown only when its ancestors are shown as well; its own flag is not changed
// by theirs.
bool NUVDialog::IsShown() const {
  for (const NUVDialog* d = this; d; d = d->parent_)
    if (d->visibility_ != NUVDlgShow) return false;
  return true;
}

void NUVDialog::SetSensitivity(int state) {
  if (state == NUVDlgEnable || state == NUVDlgDisable) sensitivity_ = state;
}

bool NUVDialog::IsUsable() const {
  for (const NUVDialog* d = this; d; d = d->parent_)
    if (d->sensitivity_ != NUVDlgEnable) return false;
  return true;
}

// Only the normal icon is kept; the other arguments have no effect.
void NUVDialog::SetIconName(const char* normal, const char*, const char*, const char*, int) {
  icon_ = normal ? normal : "";
}

void NUVDialog::SetGridConstraints(int row, int column, int rowSpan, int columnSpan,
                                   int justification) {
  cell_ = {row, column, rowSpan, columnSpan, justification};
}

NUVString NUVDialog::GetResourceFilename(int level) const {
  // Each level climbs one parent. When the root is reached with levels left, the root's own class
  // name is the answer.
  if (level > 0 && parent_) return parent_->GetResourceFilename(level - 1);
  return NUVString(GetMetaObject()->GetClassName());
}

int NUVDialog::Notify(NUVNotification* n) {
  if (!n) return 0;
  NUVCallbackManager* m = GetCallbackManager();
  // Subscribers are matched by the notification's class name, with this dialog as the sender.
  return m->DispatchCallbacks(n->IsA(), n, this);
}

void NUVDialog::DumpOwnState(std::string&) const {}

std::string NUVDialog::DumpState() const {
  std::string out;
  DumpInto(out, 0);
  return out;
}

void NUVDialog::DumpInto(std::string& out, int depth) const {
  std::string line(size_t(depth) * 2, ' ');
  line += GetKindName();
  line += ' ';
  line += NUVDlgQuote(GetName().str());
  // Only departures from the defaults are written, and from the dialog's own flags: a shown child
  // of a hidden parent gets no "hidden" mark.
  if (visibility_ != NUVDlgShow) line += " hidden";
  if (sensitivity_ != NUVDlgEnable) line += " disabled";
  if (!title_.IsEmpty()) line += " title=" + NUVDlgQuote(title_.str());
  if (!icon_.IsEmpty()) line += " icon=" + NUVDlgQuote(icon_.str());
  // A negative row means no grid cell was set. Row 0, column 1, spanning 1 row and 2 columns gives
  // cell=0,1/1x2.
  if (cell_.row >= 0)
    line += " cell=" + std::to_string(cell_.row) + "," + std::to_string(cell_.column) + "/" +
            std::to_string(cell_.rowSpan) + "x" + std::to_string(cell_.columnSpan);
  DumpOwnState(line);
  out += line;
  out += '\n';
  for (NUVDialog* c : children_) c->DumpInto(out, depth + 1);
}

// ---- Two-state controls -------------------------------------------------------------------------

void NUVDlgStateControl::SetState(int state, int notify) {
  if (state != NUVDlgCheck && state != NUVDlgUncheck) return;
  state_ = state;
  // The notification goes out even when the state was already the same.
  if (notify) Notify(ModifyNotification());
}

void NUVDlgStateControl::DumpOwnState(std::string& line) const {
  line += state_ == NUVDlgCheck ? " checked" : " unchecked";
}

void NUVDlgRadioButton::SetState(int state, int notify) {
  if (state != NUVDlgCheck && state != NUVDlgUncheck) return;
  std::vector<NUVVar<NUVDlgRadioButton>> off;
  // Checking a button unchecks the checked radio buttons among its direct siblings. Unchecking
  // touches no sibling, so a group may end with none checked.
  if (state == NUVDlgCheck && GetDialogParent()) {
    NUVDialog* p = GetDialogParent();
    for (int i = 1; i <= p->GetDialogChildCount(); ++i) {
      auto* r = dynamic_cast<NUVDlgRadioButton*>(p->GetDialogChild(i));
      if (r && r != this && r->IsChecked()) {
        r->StoreState(NUVDlgUncheck);
        off.emplace_back(r);
      }
    }
  }
  // Handlers may drop the last reference to a button, so this one and the unchecked ones are held
  // until the notifications are done.
  NUVVar<NUVDlgRadioButton> self(this);
  if (notify)
    for (auto& r : off) r->Notify(r->GetRadBModifyNotification());
  // This button's state is stored after the siblings' notifications. With A checked and B being
  // checked, A's handler sees A off and B not yet on; B's handler then sees the final state.
  StoreState(state);
  if (notify) Notify(GetRadBModifyNotification());
}

// ---- Spinner and editor -------------------------------------------------------------------------

namespace {
bool ParseNumber(const NUVUnicodeString& text, double& value) {
  double v = 0;
  // On failure value is left untouched, so callers keep their former number.
  if (!text.Strip().ConvertToNum(&v)) return false;
  value = v;
  return true;
}
}  // namespace

void NUVDlgSpinner::SetRange(double minimum, double maximum, double step) {
  // Written as a negation so that a NaN bound is refused too. It also keeps the bounds ordered,
  // which std::clamp in SetValue requires.
  if (!(minimum <= maximum)) return;
  min_ = minimum, max_ = maximum;
  if (step > 0) step_ = step;
  // Brings the current value into the new range and rewrites the text, silently: 12 becomes 10 for
  // a range of 0 to 10.
  SetValue(value_, 0);
}

void NUVDlgSpinner::GetRange(double& minimum, double& maximum, double& step) const {
  minimum = min_, maximum = max_, step = step_;
}

void NUVDlgSpinner::SetValue(double value, int notify) {
  if (value != value) return;  // NaN
  value_ = std::clamp(value, min_, max_);
  text_ = NUVString::Format(format_.CastToCharPtr(), value_);
  if (notify) Notify(GetSpinnerModifyNotification());
}

void NUVDlgSpinner::SetText(const NUVUnicodeString& text, int notify) {
  text_ = text;
  double v;
  // The text stays as typed even when it is no number; the value then keeps its last number.
  if (ParseNumber(text, v) && v == v) value_ = v;
  if (notify) Notify(GetSpinnerModifyNotification());
}

void NUVDlgSpinner::PressArrow(int direction) {
  if (!direction) return;
  NUVVar<NUVDlgSpinner> self(this);
  // With the entry style the value is left alone and only the arrow notification is sent.
  // Otherwise the step is applied silently, so subscribers get the arrow notification without a
  // modify one.
  if (!(GetStyle() & NUVDlgSpnEntry)) SetValue(value_ + (direction > 0 ? step_ : -step_), 0);
  if (direction > 0)
    Notify(GetSpinnerBtnUpNotification());
  else
    Notify(GetSpinnerBtnDownNotification());
}

void NUVDlgSpinner::DumpOwnState(std::string& line) const {
  line += " text=" + NUVDlgQuote(text_.str());
}

void NUVDlgEditor::SetText(const NUVUnicodeString& text, int notify) {
  text_ = text;
  if (notify) Notify(GetEditModifyNotification());
}

void NUVDlgEditor::SetValue(double value, int notify) {
  // %g keeps six significant digits, so 1234567 is stored as the text 1.23457e+06.
  SetText(NUVString::Format("%g", value), notify);
}

double NUVDlgEditor::GetValue() const {
  double v = 0;
  return ParseNumber(text_, v) ? v : 0.0;
}

void NUVDlgEditor::DumpOwnState(std::string& line) const {
  line += " text=" + NUVDlgQuote(text_.str());
}

// ---- Tabs
// -----------------------------------------------------------------------------------------

NUVDlgTabPage::NUVDlgTabPage(NUVDialog* parent, const NUVString& name, NUVDlgStyle style)
    : NUVDialog(parent, name, style) {
  // The first page made under a container becomes its selected page, without a notification.
  if (auto* c = dynamic_cast<NUVDlgTabContainer*>(parent); c && !c->selected_) c->selected_ = this;
}

NUVDlgTabPage::~NUVDlgTabPage() = default;

HRESULT NUVDlgTabContainer::SetSelectedPage(NUVDlgTabPage* page, int notify) {
  // A page whose destruction was requested has already lost its parent, so it is refused here as
  // well.
  if (!page || page->GetDialogParent() != this) return E_INVALIDARG;
  selected_ = page;
  if (notify) Notify(GetTabSelectNotification());
  return S_OK;
}

// The stored pointer is only compared with the current children, never dereferenced, as the page
// may be gone.
NUVDlgTabPage* NUVDlgTabContainer::GetSelectedPage() const {
  // A page that left the container (delayed destruction) is no longer selected.
  for (int i = 1; i <= GetDialogChildCount(); ++i)
    if (GetDialogChild(i) == selected_) return selected_;
  return nullptr;
}

void NUVDlgTabContainer::DumpOwnState(std::string& line) const {
  if (NUVDlgTabPage* p = GetSelectedPage()) line += " selected=" + NUVDlgQuote(p->GetName().str());
}

// ---- Menus
// ----------------------------------------------------------------------------------------

void NUVDlgContextualMenu::RemoveAllItems() {
  // Each request detaches the first item at once, so the count falls and the next item moves to
  // index 1; a rising index would skip items.
  while (GetDialogChildCount() > 0) {
    NUVDialog* c = GetDialogChild(1);
    c->RequestDelayedDestruction();
  }
}
