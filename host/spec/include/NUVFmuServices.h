// File services of the file menu: the type named by a file dialog's filter, and the errors of the
// session's saves and loads.
#pragma once

#include "NUVString.h"

class NUVFmuServices {
 public:
  // The extension a filter names: "*.dxf" gives "dxf", "*.NUVPart" "NUVPart"; a filter without
  // "*." or with several patterns ("*.a;*.b") gives its first extension; "" when none.
  static NUVUnicodeString GetExtensionFromFilter(const NUVUnicodeString& filter);
  // Forgets the pending save and load errors (before an operation whose errors are to be told).
  static void ResetSessionErrors();
  // The text of the save or load error reported since the last reset; empty when none.
  static NUVUnicodeString GetSaveLoadErrorText();
};
