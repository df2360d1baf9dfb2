// The items an object adds to its contextual menu.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVCommandHeader.h"

NUVDeclareIID(NUVIContextualSubMenu, "3f6a9c21-84d7-4b2e-9e05-c7d1a2b4e856");
class NUVIContextualSubMenu : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIContextualSubMenu)
  // clang-format on
 public:
  // Called each time the menu opens: the first item of the chain (walked with GetNext; null: no
  // items). The items stay the extension's; they live at least until the next call.
  virtual NUVCmdAccess* GetContextualSubMenu() = 0;
};
NUVDeclareVar(NUVIContextualSubMenu);

// Base of implementations: no items.
class NUVExtIContextualSubMenu : public NUVIContextualSubMenu {
  // clang-format off
  NUVDeclareClass
  // clang-format on
 public:
  NUVCmdAccess* GetContextualSubMenu() override { return nullptr; }

 protected:
  ~NUVExtIContextualSubMenu() override = default;
};
