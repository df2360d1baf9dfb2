// Checks of the module's features in a document being opened. The integrity sum says the file is
// what was written, not that what was written is sound: values that would make a plane, a result
// or an interference misbehave are refused with a message naming them, or, where a safe default
// exists, repaired with a warning.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "NUVDocumentServices.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVSiLaInterfLayout.h"

namespace {

using Keys = NUVKeySetNUVSiMuStUpDocument;

bool Doubles(NUVISpecAttrAccess* a, const NUVSpecAttrKey* key, std::vector<double>& out) {
  return nuv_interf::ReadDoubles(a, key, out);
}

// Six significant digits at most, so 1234567 reads as 1.23457e+06; this is for messages only.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The type name must match exactly. A null object, or one without NUVISpecObject, gives false.
bool IsA(const NUVBaseUnknown_var& object, const char* type) {
  NUVISpecObject_var spec(object.get());
  return spec && std::string(spec->GetType()) == type;
}

// Returns 0 when there is nothing to report, 1 when a value was repaired and 2 when the feature is
// refused; message is set for 1 and 2. The other two checks use the same codes.
int CheckPlane(NUVBaseUnknown* feature, NUVString& message) {
  NUVISpecAttrAccess_var a(feature);
  if (!a) return 0;
  std::vector<double> pos;
  // A plane with no position set is accepted; once set, it must hold exactly 12 numbers, which the
  // fixed indices below rely on.
  if (a->IsValuated(Keys::GetKeySECTIONPLANESectionPlanePos())) {
    Doubles(a.get(), Keys::GetKeySECTIONPLANESectionPlanePos(), pos);
    if (pos.size() != 12) {
      message = NUVString(
          ("its position holds " + std::to_string(pos.size()) + " numbers, not 12").c_str());
      return 2;
    }
    for (double v : pos)
      if (!std::isfinite(v)) {
        message = NUVString(("its position holds " + Num(v) + ", out of range").c_str());
        return 2;
      }
    // The first nine numbers are three directions of three: d = 1 reads pos[3] to pos[5]. The last
    // three only have to be finite.
    for (int d = 0; d < 3; ++d) {
      const double n = std::hypot(pos[3 * d], pos[3 * d + 1], pos[3 * d + 2]);
      // Written as a negated "greater than" so that a length that is not a number would be refused
      // as well.
      if (!(n > 1e-9)) {
        message = NUVString(("its direction " + std::to_string(d + 1) + " is zero").c_str());
        return 2;
      }
    }
  }
  const struct {
    const NUVSpecAttrKey* key;
    const char* what;
  } sizes[] = {{Keys::GetKeySECTIONPLANESectionPlaneWidth(), "width"},
               {Keys::GetKeySECTIONPLANESectionPlaneHeight(), "height"},
               {Keys::GetKeySECTIONPLANESectionPlaneThickness(), "thickness"}};
  for (const auto& s : sizes) {
    double v = 0;
    // A size that cannot be read is skipped, not refused.
    if (FAILED(a->GetDouble(s.key, v))) continue;
    // Zero is allowed: a width of 0 passes, -1 is refused.
    if (!std::isfinite(v) || v < 0) {
      message =
          NUVString((std::string("its ") + s.what + " " + Num(v) + " is out of range").c_str());
      return 2;
    }
  }
  int result = 0;
  NUVRawCollint modes;
  // The list counts from 1, so the style is its fourth value, and the size test must come before
  // the read. A shorter list is left as it is.
  if (SUCCEEDED(a->GetIntegerList(Keys::GetKeySECTIONPLANESectionPlaneModes(), modes)) &&
      modes.Size() >= 4 && (modes[4] < 1 || modes[4] > 3)) {
    message = NUVString(
        ("its section style " + std::to_string(modes[4]) + " is unknown; it is read as a plane (1)")
            .c_str());
    modes[4] = 1;
    // The repair was made in the local list and reaches the feature only through this call.
    a->SetIntegerList(Keys::GetKeySECTIONPLANESectionPlaneModes(), modes);
    result = 1;
  }
  // A missing or null link is fine; only a linked object of another type is refused. Since this
  // comes after the style repair, a refusal here replaces the warning and its code.
  NUVBaseUnknown_var linked;
  if (SUCCEEDED(a->GetLink(Keys::GetKeySECTIONPLANESectionResult(), linked)) && linked &&
      !IsA(linked, "SECTION_RESULT")) {
    message = NUVString("its result is not a section result");
    return 2;
  }
  return result;
}

// The link back to the plane is tested first because it can refuse the result, while bad grid
// values are only repaired. A result without a father is accepted.
int CheckResult(NUVBaseUnknown* feature, NUVString& message) {
  NUVISpecAttrAccess_var a(feature);
  if (!a) return 0;
  NUVBaseUnknown_var father;
  if (SUCCEEDED(a->GetLink(Keys::GetKeySECTION_RESULTFather(), father)) && father &&
      !IsA(father, "SECTIONPLANE")) {
    message = NUVString("its father is not a section plane");
    return 2;
  }
  std::vector<double> grid;
  if (Doubles(a.get(), Keys::GetKeySECTION_RESULTGridValues(), grid) && !grid.empty()) {
    // Sound means exactly five finite numbers with the last two above zero. The size is settled
    // before grid[3] and grid[4] are read, so a short list is never indexed past its end.
    bool sound = grid.size() == 5;
    for (double v : grid) sound = sound && std::isfinite(v);
    if (sound) sound = grid[3] > 0 && grid[4] > 0;
    if (!sound) {
      // The whole list is replaced, not just the bad number: {5, 5, 0, 100, 0} becomes {0, 0, 0,
      // 100, 100}.
      NUVRawColldouble none;
      for (double v : {0.0, 0.0, 0.0, 100.0, 100.0}) none.Append(v);
      a->SetDoubleList(Keys::GetKeySECTION_RESULTGridValues(), none);
      message = NUVString("its grid values are out of range; the grid settings are used");
      return 1;
    }
  }
  return 0;
}

// Nothing is repaired here, so the outcome is 0 or 2. Header values or coordinates that are absent
// or empty are accepted.
int CheckInterference(NUVBaseUnknown* feature, NUVString& message) {
  NUVISpecAttrAccess_var a(feature);
  if (!a) return 0;
  nuv_interf::Infos infos;
  // Consistent is asked only about a list that was read and is not empty, so an interference
  // without header values is not refused for it.
  if (nuv_interf::ReadInts(a.get(), Keys::GetKeyINTERFERENCEInterfInfos(), infos.v) &&
      !infos.v.empty() && !infos.Consistent()) {
    message =
        NUVString(("its header announces " + std::to_string(infos.N()) + " entries that its " +
                   std::to_string(infos.v.size()) + " values cannot hold")
                      .c_str());
    return 2;
  }
  std::vector<double> coord;
  if (nuv_interf::ReadDoubles(a.get(), Keys::GetKeyINTERFERENCEInterfCoord(), coord) &&
      !coord.empty()) {
    // Runs before the parse below, so that the counts in the coordinate header are known to be
    // finite numbers when Parse reads them.
    for (double v : coord)
      if (!std::isfinite(v)) {
        message = NUVString("its coordinates hold a value that is not a number");
        return 2;
      }
    if (!nuv_interf::Coord::Parse(coord).valid) {
      message = NUVString("its coordinate header announces more values than it holds");
      return 2;
    }
  }
  return 0;
}

// Entered when the module is loaded and taken out when it is unloaded, so that the host never
// calls into code that is gone.
struct Registration {
  Registration() {
    NUVDocumentServices::RegisterLoadCheck("SECTIONPLANE", &CheckPlane);
    NUVDocumentServices::RegisterLoadCheck("SECTION_RESULT", &CheckResult);
    NUVDocumentServices::RegisterLoadCheck("INTERFERENCE", &CheckInterference);
  }
  // A null check replaces each one entered by the constructor. The two lists of type names must
  // stay alike: a type missing here would leave the host a pointer into unloaded code.
  ~Registration() {
    for (const char* type : {"SECTIONPLANE", "SECTION_RESULT", "INTERFERENCE"})
      NUVDocumentServices::RegisterLoadCheck(type, nullptr);
  }
} registration;

}  // namespace
