// The items a section result adds to its contextual menu: open, update, update behaviour
// (manual, automatic, frozen), 3D cut, fill, plane hide/show, export to a part, product
// selection.
//
// Every opening builds a new chain and sets the availability of the headers it shows afresh from
// the result's state: the update item is available when the result is not frozen; of the three
// behaviour items, the current behaviour is unavailable and the other two available. The chain
// built last is kept until the next opening or the extension's end.
#pragma once

#include <vector>

#include "NUVIContextualSubMenu.h"
#include "NUVOrvRegistration.h"

class NUVSiLaSectionResult_ContextualSubMenu : public NUVExtIContextualSubMenu {
  // clang-format off
  NUVOrvDeclareClass
  // clang-format on
 public:
  NUVSiLaSectionResult_ContextualSubMenu() = default;
  NUVCmdAccess* GetContextualSubMenu() override;
  // Unlinks and releases the kept chain.
  void ReleaseMenu();

 protected:
  ~NUVSiLaSectionResult_ContextualSubMenu() override;

 private:
  // Adds an item to the kept chain's items (the extension holds it) and answers it.
  template <class T>
  T* Keep(T* item) {
    _Items.push_back(NUVVar<NUVCmdAccess>::Adopt(item));
    return item;
  }
  NUVCmdAccess* _Menu = nullptr;  // the head of the chain built last
  std::vector<NUVVar<NUVCmdAccess>> _Items;
};
