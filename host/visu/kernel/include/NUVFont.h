// Fonts of the host's texts, found by the file name that callers know them by ("Coure.pfb").
//
// The host draws text through its own font machinery: each known font file name stands for a
// font family that the renderer asks for. Names are compared without regard to case.
#pragma once

#include <string>

#include "NUVString.h"

class NUVFont {
 public:
  // The font of that file name, or null when the host does not know it. The font is a
  // process-wide object: the caller never deletes it. option is kept for the host (0 in every use).
  static NUVFont* sGetFont(const NUVUnicodeString& fileName, int option = 0);

  const std::string& GetFileName() const { return fileName_; }
  // Family the renderer draws the font's texts in ("monospace", "sans-serif", ...).
  const std::string& GetFamily() const { return family_; }

  NUVFont(std::string fileName, std::string family)
      : fileName_(std::move(fileName)), family_(std::move(family)) {}

 private:
  std::string fileName_, family_;
};
