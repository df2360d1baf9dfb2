// Switches the 3D cut of the selected results' planes; a plane (not a slice or box) whose normal
// points away from the viewer is turned towards it first.
#pragma once

#include "NUVISiSectionPlane.h"
#include "NUVSiLaResultCommand.h"

class NUVSiLaSectionPlane_ADSectionCutCmd : public NUVSiLaResultCommand {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionPlane_ADSectionCutCmd();

 protected:
  ~NUVSiLaSectionPlane_ADSectionCutCmd() override = default;
  void ApplyToResult(NUVISiSectionResult* result) override;
  void AfterWalk() override;

 private:
  NUVISiSectionPlane_var _LastPlane;
  NUVISiSectionResult_var _LastResult;
};
