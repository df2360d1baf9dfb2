// Magnitudes and their units: the host's "LENGTH" magnitude gives the unit of model lengths
// (millimetres) and the user's current unit, in which lengths are shown.
//
// The user's current length unit is the text setting "LENGTH" of the repository "Units"
// (Units.toml in the user's settings folder, see NUVSettingRepository.h):
//     LENGTH = "cm"
// Known names: "mm", "cm", "dm", "m", "km", "um" (micrometre), "in", "ft". A missing, unknown
// or unreadable setting gives millimetres. The setting is read again at every GetCurrentUnit.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVString.h"

NUVDeclareIID(NUVICkeUnit, "3b7d1f62-54a8-4c0e-9e1a-6d2f8b0c4a15");
class NUVICkeUnit : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVICkeUnit)
  // clang-format on
 public:
  // Symbol shown after values ("mm", "in"); never empty for the host's units.
  virtual NUVString GetName() const = 0;
  // value units of this unit expressed in the magnitude's base unit (metres for "LENGTH").
  virtual double Convert(double value) const = 0;
  // A value in the base unit expressed in this unit.
  virtual double ConvertFromBase(double baseValue) const = 0;
  // Text of a value given in the base unit, in this unit with its symbol ("12.5mm"). option 0:
  // up to six significant digits; option 1: the number alone.
  virtual NUVString Show(double baseValue, int option = 0) const = 0;
};
NUVDeclareVar(NUVICkeUnit);

NUVDeclareIID(NUVICkeMagnitude, "9c2e4a17-0b6f-4d83-a5e2-1f7c3d9b6e40");
class NUVICkeMagnitude : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVICkeMagnitude)
  // clang-format on
 public:
  virtual NUVString GetName() const = 0;
  // The unit in which model values are stored ("mm" for "LENGTH").
  virtual NUVICkeUnit_var GetModelUnit() const = 0;
  // The unit the user sees values in (the setting above for "LENGTH").
  virtual NUVICkeUnit_var GetCurrentUnit() const = 0;
  // A unit of this magnitude by symbol, null when unknown.
  virtual NUVICkeUnit_var FindUnit(const char* name) const = 0;
};
NUVDeclareVar(NUVICkeMagnitude);

class NUVParmDictionary {
 public:
  // The magnitude of that name ("LENGTH"), null when the host has none.
  static NUVICkeMagnitude_var FindMagnitude(const char* name);
};
