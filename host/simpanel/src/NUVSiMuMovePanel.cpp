/*
 * Keeps fifteen editors in step with a held matrix and three dimensions, and turns typing and
 * button presses into events. One field index ties the control names, the layout and the held
 * values together. Typed text is parsed and stored, all fields are rewritten from the held values,
 * and the event goes out last. A flag raised during rewriting keeps the panel from taking its own
 * texts for typing.
 */
#include "NUVSiMuMovePanel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "NUVDlgControls.h"
#include "NUVUnits.h"

NUVImplementHostClass(NUVSiMuMovePanel, NUVDlgDialog);

NUVCallbackEvent NUVSiMuMovePanel::PANEL_NEW_MATRIX() {
  return "NUVSiMuMovePanel_PANEL_NEW_MATRIX";
}
NUVCallbackEvent NUVSiMuMovePanel::PANEL_NEW_MATRIX2() {
  return "NUVSiMuMovePanel_PANEL_NEW_MATRIX2";
}
NUVCallbackEvent NUVSiMuMovePanel::PANEL_RESET() {
  return "NUVSiMuMovePanel_PANEL_RESET";
}
NUVCallbackEvent NUVSiMuMovePanel::PANEL_NEW_DIM() {
  return "NUVSiMuMovePanel_PANEL_NEW_DIM";
}
NUVCallbackEvent NUVSiMuMovePanel::PANEL_CLOSED() {
  return "NUVSiMuMovePanel_PANEL_CLOSED";
}

namespace {

// The order must follow enum Field: 0 to 2 origin, 3 to 11 directions, then height, width and
// thickness at 12, 13 and 14.
const char* const kNames[] = {"OriginX", "OriginY", "OriginZ", "FirstX",  "FirstY",
                              "FirstZ",  "SecondX", "SecondY", "SecondZ", "NormalX",
                              "NormalY", "NormalZ", "Height",  "Width",   "Thickness"};

// Null when the magnitude is not found; ParseLength then refuses a text without a symbol and
// ShowValues falls back to plain numbers.
NUVICkeUnit_var CurrentLengthUnit() {
  NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH");
  return length ? length->GetCurrentUnit() : NUVICkeUnit_var();
}

// A typed length in millimetres: a number and an optional unit symbol (the current unit when
// none). False for anything else.
bool ParseLength(const std::string& text, double& mm) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  // Nothing was read when end has not moved. strtod also accepts "inf" and "nan", hence the finite
  // test.
  if (end == start || !std::isfinite(v)) return false;
  std::string symbol(end);
  while (!symbol.empty() && symbol.front() == ' ') symbol.erase(0, 1);
  while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
  NUVICkeUnit_var unit;
  if (symbol.empty()) {
    unit = CurrentLengthUnit();
  } else if (NUVICkeMagnitude_var length = NUVParmDictionary::FindMagnitude("LENGTH")) {
    unit = length->FindUnit(symbol.c_str());
  }
  if (!unit) return false;
  // Convert gives metres: "2in" becomes 0.0508 and then 50.8 mm. The product can overflow, so it
  // is tested again.
  mm = unit->Convert(v) * 1000.0;
  return std::isfinite(mm);
}

bool ParseNumber(const std::string& text, double& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  value = std::strtod(start, &end);
  // value may already be overwritten when this refuses, so the caller uses it only on success.
  // Trailing spaces pass: "0.5 " is accepted, "0.5mm" is not.
  if (end == start || !std::isfinite(value)) return false;
  while (*end == ' ') ++end;
  return *end == 0;
}

}  // namespace

NUVSiMuMovePanel::NUVSiMuMovePanel(NUVDialog* parent)
    : NUVDlgDialog(parent, "NUVSiMuMovePanel", NUVDlgBtnClose) {
  SetVisibility(NUVDlgHide);
  name_ = new NUVDlgLabel(this, "ObjectName");
  auto* position = new NUVDlgFrame(this, "Position", NUVDlgGridLayout);
  auto* dimensions = new NUVDlgFrame(this, "Dimensions", NUVDlgGridLayout);
  for (int i = 0; i < kFields; ++i) {
    fields_[i] = new NUVDlgEditor(i < kHeight ? position : dimensions, kNames[i]);
    fields_[i]->SetVisibleTextWidth(10);
    // Matrix fields fill four groups of three: index 4 (FirstY) gives 1 and 1. The dimensions
    // share one group: index 13 (Width) gives 0 and 1.
    fields_[i]->SetGridConstraints(i < kHeight ? i / 3 : 0, i < kHeight ? i % 3 : i - kHeight, 1, 1,
                                   0);
    // i is captured by value, so each callback keeps the index of its own field.
    AddAnalyseNotificationCB(fields_[i], fields_[i]->GetEditModifyNotification(),
                             [this, i](NUVBaseUnknown*, NUVNotification*, void*) { Typed(i); });
  }
  auto* apply = new NUVDlgPushButton(this, "Apply");
  auto* reset = new NUVDlgPushButton(this, "Reset");
  saved_ = new NUVDlgLabel(this, "SavedCount");
  AddAnalyseNotificationCB(
      apply, apply->GetPushBActivateNotification(),
      [this](NUVBaseUnknown*, NUVNotification*, void*) { Send(PANEL_NEW_MATRIX()); });
  AddAnalyseNotificationCB(
      reset, reset->GetPushBActivateNotification(),
      [this](NUVBaseUnknown*, NUVNotification*, void*) { Send(PANEL_RESET()); });
  AddAnalyseNotificationCB(this, GetDiaCLOSENotification(),
                           [this](NUVBaseUnknown*, NUVNotification*, void*) {
                             // Hidden before the event is sent, so subscribers find the panel
                             // already closed.
                             SetVisibility(NUVDlgHide);
                             Send(PANEL_CLOSED());
                           });
  // Must stay last, because it writes to every editor and to the saved_ label.
  ShowValues();
}

// The callbacks capture this, so they are removed before the panel goes away.
NUVSiMuMovePanel::~NUVSiMuMovePanel() {
  RemoveSubscriberCallbacks();
}

void NUVSiMuMovePanel::Send(NUVCallbackEvent event) {
  GetCallbackManager()->DispatchCallbacks(event, nullptr, this);
}

void NUVSiMuMovePanel::SetCurrentObjectName(const NUVUnicodeString& name) {
  name_->SetTitle(name);
}

void NUVSiMuMovePanel::SetCurrentObjectSavePos(const NUV4x4Matrix* matrices, const int* marks,
                                               const int* count) {
  // Only the pointers are kept, so the owner's data must outlive their use here. The count is read
  // again at each ShowValues, and a change shows up then.
  matrices_ = matrices, marks_ = marks, count_ = count;
  ShowValues();
}

void NUVSiMuMovePanel::SetCurrentMatrix(const NUV4x4Matrix& matrix) {
  matrix_ = matrix;
  ShowValues();
}

// Width comes first here, while the fields run height, width, thickness.
void NUVSiMuMovePanel::SetCurrentDimensions(double width, double height, double thickness) {
  width_ = width, height_ = height, thickness_ = thickness;
  ShowValues();
}

void NUVSiMuMovePanel::SetThSensitivity(int sensitive) {
  fields_[kThick]->SetSensitivity(sensitive ? NUVDlgEnable : NUVDlgDisable);
}

double NUVSiMuMovePanel::Value(int field) const {
  if (field == kHeight) return height_;
  if (field == kWidth) return width_;
  if (field == kThick) return thickness_;
  // Origin first, then the three direction columns.
  const int column = field < kFirst ? 3 : field / 3 - 1;
  // SecondY is field 7: row 7 % 3 = 1, column 7 / 3 - 1 = 1. OriginZ is field 2: row 2, column 3.
  return matrix_.Get(field % 3, column);
}

// The inverse of Value; both must use the same mapping, or a typed number would reappear in
// another field.
void NUVSiMuMovePanel::SetFieldValue(int field, double value) {
  if (field == kHeight)
    height_ = value;
  else if (field == kWidth)
    width_ = value;
  else if (field == kThick)
    thickness_ = value;
  else
    matrix_.Set(field % 3, field < kFirst ? 3 : field / 3 - 1, value);
}

void NUVSiMuMovePanel::ShowValues() {
  // Typed returns at once while this is set, so texts written below are not parsed and sent as
  // user input.
  showing_ = true;
  NUVICkeUnit_var unit = CurrentLengthUnit();
  for (int i = 0; i < kFields; ++i) {
    char buf[64];
    const double v = Value(i);
    if (IsLength(i) && unit) {
      // Held millimetres go back to metres for the unit, the reverse of ParseLength.
      fields_[i]->SetText(unit->Show(v / 1000.0, 0).CastToCharPtr(), 0);
      continue;
    }
    // Rounding residue below 1e-12, and negative zero, show as 0.
    std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
    fields_[i]->SetText(buf, 0);
  }
  saved_->SetTitle(std::to_string(GetSavedPositionCount()).c_str());
  showing_ = false;
}

void NUVSiMuMovePanel::Typed(int field) {
  if (showing_) return;
  const std::string text = fields_[field]->GetText().str();
  double v = 0;
  const bool ok = IsLength(field) ? ParseLength(text, v) : ParseNumber(text, v);
  if (ok) SetFieldValue(field, v);
  // Runs in both cases: a refused text gives way to the held value, an accepted one is rewritten
  // in the current unit.
  ShowValues();
  if (!ok) return;
  // Sent after storing, so a subscriber that asks for the matrix or a dimension gets the new
  // value.
  Send(field >= kHeight ? PANEL_NEW_DIM() : PANEL_NEW_MATRIX2());
}
