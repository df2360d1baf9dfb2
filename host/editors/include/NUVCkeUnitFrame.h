// A field of one magnitude's values (a length): it holds the value in the magnitude's base unit
// (metres for "LENGTH") and shows it in the user's current unit ("12.5mm").
//
// The user types a number in the current unit, or a number followed by a unit symbol of the
// magnitude ("2in", "3.5 cm"). Text that does not read as such leaves the value as it was (the
// field keeps its last valid value and IsValid answers false). A field without magnitude takes
// and shows millimetres, and holds metres all the same.
#pragma once

#include "NUVDlgControls.h"
#include "NUVUnits.h"

class NUVCkeUnitFrame : public NUVDlgEditor {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVCkeUnitFrame(NUVDialog* parent, const NUVString& name, NUVICkeMagnitude* magnitude,
                  double initialValue = 0.0, NUVDlgStyle style = 0);
  // Shows baseValue (base unit of magnitude, which replaces the field's own when given).
  void Set(double baseValue, NUVICkeMagnitude* magnitude = nullptr);
  // The value of the text in the base unit; the last shown value while the text does not read.
  double GetValue() const;
  bool IsValid() const;
  NUVICkeMagnitude* GetMagnitude() const { return magnitude_.get(); }

  // The value of text in metres-like base units: NaN when it does not read.
  static double Parse(const std::string& text, NUVICkeMagnitude* magnitude);

 protected:
  ~NUVCkeUnitFrame() override = default;

 private:
  NUVICkeMagnitude_var magnitude_;
  double value_ = 0.0;
};
