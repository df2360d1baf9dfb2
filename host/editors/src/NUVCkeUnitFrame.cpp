/*
 * Turns a base-unit number into the text of an editor, and that text back into a number. Set
 * stores the number and writes its text, while GetValue and IsValid parse the text afresh on each
 * call. The stored number therefore serves only as the fallback while the text does not parse. NaN
 * is the sign of failure that passes from Parse to both of them.
 */
#include "NUVCkeUnitFrame.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

NUVImplementHostClass(NUVCkeUnitFrame, NUVDlgEditor);

namespace {
constexpr double kMillimetre = 1e-3;
}

NUVCkeUnitFrame::NUVCkeUnitFrame(NUVDialog* parent, const NUVString& name,
                                 NUVICkeMagnitude* magnitude, double initialValue,
                                 NUVDlgStyle style)
    : NUVDlgEditor(parent, name, style), magnitude_(magnitude) {
  Set(initialValue);
}

void NUVCkeUnitFrame::Set(double baseValue, NUVICkeMagnitude* magnitude) {
  if (magnitude) magnitude_ = magnitude;
  value_ = baseValue;
  NUVICkeUnit_var unit = magnitude_ ? magnitude_->GetCurrentUnit() : nullptr;
  std::string text;
  if (unit) {
    text = unit->Show(baseValue, 0).CastToCharPtr();
  } else {
    char buf[64];
    // Used when there is no magnitude or it gives no unit: 0.0125 shows as "12.5mm".
    std::snprintf(buf, sizeof buf, "%.6gmm", baseValue / kMillimetre);
    text = buf;
  }
  NUVDlgEditor::SetText(NUVUnicodeString(text.c_str()), 0);
}

double NUVCkeUnitFrame::Parse(const std::string& text, NUVICkeMagnitude* magnitude) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const char* begin = text.c_str();
  char* end = nullptr;
  const double number = std::strtod(begin, &end);
  // strtod leaves end at begin when it finds no number. It also accepts "inf" and "nan" and
  // returns infinity for "1e999", which the finite test rejects.
  if (end == begin || !std::isfinite(number)) return nan;
  std::string symbol(end);
  while (!symbol.empty() && std::isspace(static_cast<unsigned char>(symbol.front())))
    symbol.erase(symbol.begin());
  while (!symbol.empty() && std::isspace(static_cast<unsigned char>(symbol.back())))
    symbol.pop_back();
  // Without a magnitude, "25.4" and "25.4 mm" both give 0.0254, and any other symbol gives NaN.
  if (!magnitude) return symbol.empty() || symbol == "mm" ? number * kMillimetre : nan;
  NUVICkeUnit_var unit =
      symbol.empty() ? magnitude->GetCurrentUnit() : magnitude->FindUnit(symbol.c_str());
  return unit ? unit->Convert(number) : nan;
}

double NUVCkeUnitFrame::GetValue() const {
  const double v = Parse(GetText().str(), magnitude_.get());
  return std::isnan(v) ? value_ : v;
}

bool NUVCkeUnitFrame::IsValid() const {
  return !std::isnan(Parse(GetText().str(), magnitude_.get()));
}
