/*
 * Finds one of three built-in fonts by its file name, ignoring case, and returns a pointer into a
 * table shared by all callers, or null for other names.
 */
#include "NUVFont.h"

#include <array>
#include <cctype>

namespace {

bool SameName(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  // Both names must end together, so "Helv" does not match "Helv.pfb".
  return i == a.size() && !b[i];
}

}  // namespace

NUVFont* NUVFont::sGetFont(const NUVUnicodeString& fileName, int) {
  // The host's font files and the families that draw them.
  static std::array<NUVFont, 3> fonts{NUVFont("Coure.pfb", "monospace"),
                                      NUVFont("Helv.pfb", "sans-serif"),
                                      NUVFont("Times.pfb", "serif")};
  for (NUVFont& f : fonts)
    if (SameName(fileName.str(), f.GetFileName().c_str())) return &f;
  return nullptr;
}
