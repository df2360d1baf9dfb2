/*
 * Shows the grid rep's values in a dialog and writes accepted changes straight back into the rep,
 * followed by the modify notification to the father. The constructor remembers the rep's values
 * for a later cancel. StepText turns millimetres into text of the current length unit, ReadStep
 * turns text back, and StepChange snaps and limits what was read before the rep gets it. OK,
 * Cancel and closing the window all end in Destroy, which leaves the disposal of the dialog to the
 * father.
 */
#include "NUVSiLaGridEditor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "NUVMsgCatalog.h"
#include "NUVSiLaGrid.h"
#include "NUVSiLaGridRep.h"

NUVOrvImplementClass(NUVSiLaGridEditor, Implementation, NUVDlgDialog, "");

namespace {
// A number, optionally followed by a unit symbol: (value, symbol). False when no number.
bool SplitLength(const std::string& text, double& value, std::string& symbol) {
  const char* s = text.c_str();
  char* end = nullptr;
  // strtod skips leading blanks and stops behind the number: "12.5 mm " gives 12.5 and, once
  // trimmed, "mm". It also accepts "inf" and "nan", which ReadStep has to sort out.
  const double v = std::strtod(s, &end);
  if (end == s) return false;
  std::string rest(end);
  while (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  value = v, symbol = rest;
  return true;
}
}  // namespace

NUVSiLaGridEditor::NUVSiLaGridEditor(NUVDialog* parent, NUVCommand* father, NUVSiLaGrid* grid)
    : NUVDlgDialog(parent, "GridEditor", NUVDlgBtnOK | NUVDlgBtnCancel | 0x40000),
      father_(father),
      grid_(grid) {
  NUVSiLaGridRep* rep = grid_ ? grid_->GetGridRep() : nullptr;
  // Without a rep the dialog stays empty: no controls, no callbacks and no modify notification.
  if (!rep) return;
  savedCoord_ = rep->GetCoordMode(), savedStyle_ = rep->GetStyle(),
  savedDisplay_ = rep->GetDisplayMode();
  rep->GetStepsGrid(savedStep1_, savedStep2_);
  SetDefaultButton(0);
  NUVMsgCatalog catalog("NUVSiLaGridEditor");
  SetTitle(catalog.GetCatalogMsg("Title"));
  auto titled = [&](auto* control) {
    control->SetTitle(catalog.GetCatalogMsg((control->GetName().str() + ".Title").c_str()));
    return control;
  };
  frameMode_ = titled(new NUVDlgFrame(this, "FrameMode", 0));
  absMode_ = titled(new NUVDlgRadioButton(frameMode_, "AbsMode"));
  relMode_ = titled(new NUVDlgRadioButton(frameMode_, "RelMode"));
  frameStyle_ = titled(new NUVDlgFrame(this, "FrameStyle", 0));
  lines_ = titled(new NUVDlgRadioButton(frameStyle_, "LinesStyle"));
  crosses_ = titled(new NUVDlgRadioButton(frameStyle_, "CrossesStyle"));
  frameSteps_ = titled(new NUVDlgFrame(this, "FrameSteps", NUVDlgGridLayout));
  label1_ = titled(new NUVDlgLabel(frameSteps_, "LabelStep1"));
  spin1_ = new NUVDlgSpinner(frameSteps_, "SpinStep1", 0xC0000);
  label2_ = titled(new NUVDlgLabel(frameSteps_, "LabelStep2"));
  spin2_ = new NUVDlgSpinner(frameSteps_, "SpinStep2", 0xC0000);
  defaults_ = titled(new NUVDlgPushButton(frameSteps_, "DefaultSteps"));
  filter_ = titled(new NUVDlgCheckButton(frameSteps_, "FilterVisu"));
  (savedCoord_ == 0 ? absMode_ : relMode_)->SetState(NUVDlgCheck, 0);
  (savedStyle_ == 0 ? lines_ : crosses_)->SetState(NUVDlgCheck, 0);
  filter_->SetState(savedDisplay_ != 0 ? NUVDlgCheck : NUVDlgUncheck, 0);
  filter_->SetGridConstraints(0, 0, 2, 1, 0x1E);
  label1_->SetGridConstraints(0, 1, 1, 1, 0x1E);
  spin1_->SetGridConstraints(1, 1, 1, 1, 0x1E);
  label2_->SetGridConstraints(0, 2, 1, 1, 0x1E);
  spin2_->SetGridConstraints(1, 2, 1, 1, 0x1E);
  defaults_->SetGridConstraints(1, 3, 1, 1, 0x1E);
  spin1_->SetVisibleTextWidth(7);
  spin2_->SetVisibleTextWidth(7);
  if (NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH"))
    unit_ = length->GetCurrentUnit();
  ShowSteps();
  SetHorizontalAttachment(0, 1, {frameMode_, frameStyle_});
  SetHorizontalAttachment(5, 4, {frameMode_, frameStyle_});
  SetVerticalAttachment(0, 1, {frameMode_, frameSteps_});
  SetVerticalAttachment(5, 4, {frameStyle_, frameSteps_});

  // The callbacks are attached only now, when the controls are filled, so the initial states and
  // texts do not come back as user changes.
  auto user = [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
    UserAction(dynamic_cast<NUVCommand*>(s), n, d);
  };
  auto steps = [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
    StepsAction(dynamic_cast<NUVCommand*>(s), n, d);
  };
  auto destroy = [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
    Destroy(dynamic_cast<NUVCommand*>(s), n, d);
  };
  for (NUVDlgRadioButton* r : {absMode_, relMode_, lines_, crosses_})
    AddAnalyseNotificationCB(r, r->GetRadBModifyNotification(), user);
  AddAnalyseNotificationCB(defaults_, defaults_->GetPushBActivateNotification(), steps);
  AddAnalyseNotificationCB(filter_, filter_->GetChkBModifyNotification(), steps);
  for (NUVDlgSpinner* s : {spin1_, spin2_}) {
    AddAnalyseNotificationCB(s, s->GetSpinnerModifyNotification(), steps);
    AddAnalyseNotificationCB(s, s->GetSpinnerBtnDownNotification(), steps);
    AddAnalyseNotificationCB(s, s->GetSpinnerBtnUpNotification(), steps);
  }
  AddAnalyseNotificationCB(this, GetDiaCANCELNotification(), destroy);
  AddAnalyseNotificationCB(this, GetDiaOKNotification(), destroy);
  AddAnalyseNotificationCB(this, GetWindCloseNotification(), destroy);
  modify_ = new NUVNotification();
}

NUVSiLaGridEditor::~NUVSiLaGridEditor() {
  RemoveSubscriberCallbacks();
  if (modify_) modify_->Release();
}

NUVString NUVSiLaGridEditor::GetResourceFilename(int level) const {
  // Level 0 is this class's own file; a higher level goes to the base class with one less, so
  // level 1 is the base's level 0.
  if (level <= 0) return "NUVSiLaGridEditor";
  return NUVDlgDialog::GetResourceFilename(level - 1);
}

NUVUnicodeString NUVSiLaGridEditor::StepText(float s) const {
  if (!unit_) return NUVUnicodeString();
  // Units convert from metres, hence the division: 250 becomes 0.25 and reads "25.000cm" with a
  // unit named cm.
  const float metres = s / 1000.0f;
  char buf[64];
  // Three decimals lose precision in large units: 33.3333 mm shown in metres is "0.033m" and would
  // read back as 33 mm.
  std::snprintf(buf, sizeof buf, "%4.3f", unit_->ConvertFromBase(double(metres)));
  return NUVUnicodeString(std::string(buf) + unit_->GetName().str());
}

double NUVSiLaGridEditor::ReadStep(const NUVUnicodeString& text, bool retry) const {
  if (!unit_) return 0;
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  // Succeeds only with a number and a symbol the length magnitude knows, so "2.5cm" is 25 mm
  // whatever the current unit.
  auto parse = [&](const std::string& t, double& metres) {
    double v = 0;
    std::string symbol;
    if (!SplitLength(t, v, symbol) || symbol.empty()) return false;
    NUVICkeUnit_var u = length ? length->FindUnit(symbol.c_str()) : NUVICkeUnit_var();
    if (!u) return false;
    metres = u->Convert(v);
    return true;
  };
  double metres = 0;
  // A bare "250" has no symbol and fails at first; with retry it is read again as "250mm" when
  // millimetres are current. The result 0 stands for unreadable, and StepChange lifts it to its
  // lower limit.
  if (!parse(text.str(), metres) && !(retry && parse(text.str() + unit_->GetName().str(), metres)))
    return 0;
  const double mm = metres * 1000.0;
  // Typed values that are no finite length count as unreadable.
  return std::isfinite(mm) ? mm : 0.0;
}

double NUVSiLaGridEditor::SnapStep(double x) {
  double p = 1;
  if (x > 0 && std::isfinite(x)) {
    const double k = std::trunc(std::log10(x));
    if (k >= 1) p = std::pow(10.0, k);
  }
  const double r = x / p;
  return p * (r < 1.75 ? 1 : r < 3.75 ? 2.5 : r < 7.5 ? 5 : 10);
}

void NUVSiLaGridEditor::ShowSteps() {
  NUVSiLaGridRep* rep = grid_ ? grid_->GetGridRep() : nullptr;
  if (!rep || !unit_) return;
  float s1 = 0, s2 = 0;
  rep->GetStepsGrid(s1, s2);
  spin1_->SetText(StepText(s1), 0);
  spin2_->SetText(StepText(s2), 0);
}

void NUVSiLaGridEditor::UserAction(NUVCommand* sender, NUVNotification*, void*) {
  NUVSiLaGridRep* rep = grid_ ? grid_->GetGridRep() : nullptr;
  auto* radio = dynamic_cast<NUVDlgRadioButton*>(sender);
  // Only a button that is now checked acts, so one going off neither writes to the rep nor tells
  // the father.
  if (!radio || !rep || !radio->IsChecked()) return;
  if (radio == absMode_) rep->SetCoordMode(0);
  if (radio == relMode_) rep->SetCoordMode(1);
  if (radio == lines_) rep->SetStyle(0);
  if (radio == crosses_) rep->SetStyle(1);
  if (father_ && modify_) SendNotification(father_, modify_);
}

void NUVSiLaGridEditor::StepsAction(NUVCommand* sender, NUVNotification* notification, void*) {
  NUVSiLaGridRep* rep = grid_ ? grid_->GetGridRep() : nullptr;
  if (!sender || !notification || !rep) return;
  if (sender == filter_) {
    rep->SetDisplayMode(filter_->IsChecked() ? 1 : 0);
  } else if (sender == defaults_) {
    rep->SetStepsGrid(100, 100);
    if (unit_) {
      spin1_->SetText(StepText(100), 0);
      spin2_->SetText(StepText(100), 0);
    }
  } else if (sender == spin1_ || sender == spin2_) {
    // StepChange sends its own notification, and only for steps it has passed to the rep.
    StepChange(static_cast<NUVDlgSpinner*>(sender), notification);
    return;
  } else {
    return;
  }
  if (father_ && modify_) SendNotification(father_, modify_);
}

void NUVSiLaGridEditor::StepChange(NUVDlgSpinner* spinner, NUVNotification* notification) {
  NUVSiLaGridRep* rep = grid_->GetGridRep();
  float e1 = 0, e2 = 0;
  rep->GetSizeGrid(e1, e2);
  double M = std::max(e1, e2);
  // The step may run from a thousandth of the larger extent up to that extent, cut to a multiple
  // of ten: 1237 gives the limits 1.23 and 1230.
  if (M > 10) M = 10.0 * double(int(M) / 10);
  const double m = M / 1000;
  double v = ReadStep(spinner->GetText(), true);
  // Doubling or halving before the snap walks through 100, 250, 500, 1000 and back: 2 * 100 snaps
  // to 250, and 250 / 2 = 125 snaps to 100. The down arrow leaves a value of 1 or less alone.
  if (dynamic_cast<NUVDlgSpinnerBtnUpNotification*>(notification))
    v = SnapStep(2 * v);
  else if (dynamic_cast<NUVDlgSpinnerBtnDownNotification*>(notification) && v > 1.0)
    v = SnapStep(v / 2);
  // The limits come after the snap, which can overshoot: up from 1000 gives 2500, brought back to
  // 1000 when M is 1000.
  if (v > M)
    v = M;
  else if (v < m)
    v = m;
  if (unit_) spinner->SetText(StepText(float(v)), 0);
  // The other step as the rep holds it, not as its rounded text reads.
  float s1 = 0, s2 = 0;
  rep->GetStepsGrid(s1, s2);
  double first = s1, second = s2;
  (spinner == spin1_ ? first : second) = v;
  // Both steps must exceed 0.0001, so extents of zero, which make v 0, leave the rep unchanged.
  if (unit_ && first > 0.0001 && second > 0.0001) {
    rep->SetStepsGrid(float(first), float(second));
    if (father_ && modify_) SendNotification(father_, modify_);
  } else {
    // Refused: the spinner shows what the rep keeps.
    ShowSteps();
  }
}

void NUVSiLaGridEditor::Destroy(NUVCommand*, NUVNotification* notification, void*) {
  if (!notification) return;
  // The grid answers the notification below by giving up the editor; this reference keeps the
  // members valid until the method ends.
  NUVVar<NUVSiLaGridEditor> self(this);
  NUVSiLaGridRep* rep = grid_ ? grid_->GetGridRep() : nullptr;
  // Restored before the father is told, because the grid copies the rep's values into the result
  // when it hears of the closing. OK and plain closing keep what is set.
  if (dynamic_cast<NUVDlgDiaCANCELNotification*>(notification) && rep) {
    rep->SetCoordMode(savedCoord_);
    rep->SetStyle(savedStyle_);
    rep->SetDisplayMode(savedDisplay_);
    rep->SetStepsGrid(savedStep1_, savedStep2_);
  }
  if (father_) SendNotification(father_, GetWindCloseNotification());
}
