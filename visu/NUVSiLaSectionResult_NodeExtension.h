// Tree node of a section result: its icon tells whether the result is up to date and frozen.
#pragma once

#include "NUVNavigNode.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_NodeExtension : public NUVNodeExtension {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_NodeExtension() = default;
  void UpdateGraphNode(NUVNavigInstance* instance) override;

 protected:
  ~NUVSiLaSectionResult_NodeExtension() override = default;
};
