// Initialisation of the section-plane container ("contsectionplane") when its document is
// initialised: model events of the members, review-controller declaration and product
// subscriptions of the planes, and the process-wide idle command.
#pragma once

#include "NUVInit.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionCont_Init : public NUVInit {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionCont_Init() = default;
  // Safe to run more than once on the same document: planes are declared once and hold one
  // subscription per product, connections are made once.
  void Init(int mode = 0) override;
  NUVBaseUnknown* GetInitRoot() override { return nullptr; }

  // The process-wide idle command: made by the first initialisation, lives until the module is
  // unloaded. Each initialisation that finds it not subscribed to the main application sets the
  // first-idle flag to 0 and subscribes it; its idle callback sets the flag to 1 and ends the
  // subscription. Null before the first initialisation with a main application.
  static NUVBaseUnknown* GetIdleCommand();

 protected:
  ~NUVSiLaSectionCont_Init() override = default;
};
