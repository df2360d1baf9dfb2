// Recomputes the selected results: their planes' product lists, build steps and contour records
// (converted at once), the review controller's declaration and the planes' display.
//
// The result's show attribute is left as the user set it: the update does not show a result the
// user hid. The plane display after the update follows the "PlaneInNoShow" convention stated in
// NUVISiSectionPlane.h.
#pragma once

#include "NUVSiLaResultCommand.h"

class NUVSiLaSectionPlane_UpdateCmd : public NUVSiLaResultCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_UpdateCmd();

 protected:
  ~NUVSiLaSectionPlane_UpdateCmd() override = default;
  void ApplyToResult(NUVISiSectionResult* result) override;
};
