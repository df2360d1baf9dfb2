/*
 * Converts lengths between metres, the base, and the units in a fixed symbol table, and prints
 * them. FindMagnitude hands out one shared magnitude object, whose unit getters all go through
 * LengthUnit and so return the same object for the same symbol. The current unit is looked up from
 * the settings on each call.
 */
#include "NUVUnits.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "NUVSettingRepository.h"

NUVImplementInterface(NUVICkeUnit, NUVBaseUnknown);
NUVImplementInterface(NUVICkeMagnitude, NUVBaseUnknown);

namespace {

class Unit final : public NUVICkeUnit {
 public:
  Unit(const char* name, double toBase) : name_(name), toBase_(toBase) {}
  NUVString GetName() const override { return name_; }
  double Convert(double value) const override { return value * toBase_; }
  double ConvertFromBase(double baseValue) const override { return baseValue / toBase_; }
  NUVString Show(double baseValue, int option) const override {
    char buf[64];
    // The input is in metres, not model millimetres: for "mm", 0.0125 / 0.001 prints as 12.5.
    // Large values turn to exponent form, so 1234567 gives 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", ConvertFromBase(baseValue));
    std::string text = buf;
    if (option == 0) text += name_.CastToCharPtr();
    return NUVString(text.c_str());
  }

 private:
  NUVString name_;
  double toBase_;
};

struct UnitRow {
  const char* name;
  double metres;
};
constexpr UnitRow kLengthUnits[] = {{"mm", 1e-3}, {"cm", 1e-2}, {"dm", 1e-1},   {"m", 1.0},
                                    {"km", 1e3},  {"um", 1e-6}, {"in", 0.0254}, {"ft", 0.3048}};

// Units live as long as the process: callers may keep them.
NUVICkeUnit* LengthUnit(const char* name) {
  // One slot per table row, filled on first request; the two arrays must keep the same order.
  static NUVICkeUnit* units[std::size(kLengthUnits)] = {};
  for (std::size_t i = 0; i < std::size(kLengthUnits); ++i)
    if (name && std::strcmp(name, kLengthUnits[i].name) == 0) {
      if (!units[i]) units[i] = new Unit(kLengthUnits[i].name, kLengthUnits[i].metres);
      return units[i];
    }
  return nullptr;
}

class LengthMagnitude final : public NUVICkeMagnitude {
 public:
  NUVString GetName() const override { return "LENGTH"; }
  NUVICkeUnit_var GetModelUnit() const override { return LengthUnit("mm"); }
  NUVICkeUnit_var GetCurrentUnit() const override {
    NUVString name;
    const NUVSettingRepository* repo = NUVSettingRepository::GetRepository("Units", 1, 0);
    if (repo && repo->ReadSetting("LENGTH", &name, 1) == 1)
      if (NUVICkeUnit* unit = LengthUnit(name.CastToCharPtr())) return unit;
    // Reached when there is no repository, the read does not return 1, or the text matches no
    // symbol exactly; case counts, so "MM" lands here.
    return LengthUnit("mm");
  }
  NUVICkeUnit_var FindUnit(const char* name) const override { return LengthUnit(name); }
};

}  // namespace

NUVICkeMagnitude_var NUVParmDictionary::FindMagnitude(const char* name) {
  static NUVICkeMagnitude* length = new LengthMagnitude();
  if (name && std::strcmp(name, "LENGTH") == 0) return length;
  return nullptr;
}
