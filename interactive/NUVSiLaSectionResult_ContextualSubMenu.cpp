/*
 * Builds the chain of command items shown for a section result and keeps it alive between
 * openings. GetContextualSubMenu takes the former chain apart, then makes new items, links them in
 * display order and returns the head. Items link to each other by SetNext and SetChild, while
 * _Items holds the references, so an item has to go through Keep as well as being linked.
 * Availability is set on the named command headers, not on the items.
 */
#include "NUVSiLaSectionResult_ContextualSubMenu.h"

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVMsgCatalog.h"

#include <string>

NUVOrvImplementClass(NUVSiLaSectionResult_ContextualSubMenu, DataExtension,
                     NUVExtIContextualSubMenu, "SECTION_RESULT");
NUVOrvTIERow(NUVIContextualSubMenu, NUVSiLaSectionResult_ContextualSubMenu);

namespace {

// A name with no header in the list is skipped silently.
void SetAvailable(const char* header, bool available) {
  if (NUVCommandHeader* h = NUVCommandHeader::GetHeaderFromList(header, 1)) {
    if (available)
      h->BecomeAvailable();
    else
      h->BecomeUnavailable();
  }
}

}  // namespace

NUVSiLaSectionResult_ContextualSubMenu::~NUVSiLaSectionResult_ContextualSubMenu() {
  ReleaseMenu();
}

// Links are cut before the references are dropped, so no item is left pointing at a released
// neighbour. A chain returned by an earlier GetContextualSubMenu is not to be walked after this.
void NUVSiLaSectionResult_ContextualSubMenu::ReleaseMenu() {
  for (auto& item : _Items) {
    item->SetNext(nullptr);
    if (auto* container = dynamic_cast<NUVCmdContainer*>(item.get())) container->SetChild(nullptr);
  }
  _Items.clear();
  _Menu = nullptr;
}

NUVCmdAccess* NUVSiLaSectionResult_ContextualSubMenu::GetContextualSubMenu() {
  ReleaseMenu();
  // No measure scene in this host: the update item is always "SectionUpdateMode".
  const char* updateItem = "SectionUpdateMode";
  NUVISiSectionResult_var result(GetImpl());
  NUVCmdAccess* last = nullptr;
  // The first item becomes the head; later ones hang on last, which moves along.
  auto append = [&](NUVCmdAccess* item) {
    Keep(item);
    if (last)
      last->SetNext(item);
    else
      _Menu = item;
    last = item;
  };

  const int frozen = result ? result->GetFreezeMode() : 1;
  if (result && !NUVCommandHeader::GetHeaderFromList(updateItem, 1)) {
    // Reduced menu.
    append(new NUVCmdSeparator("Separator1", 2));
    append(new NUVCmdStarter("SectionUpdateMode", 2));
    append(new NUVCmdStarter("SectionForceUpdateMode", 2));
    SetAvailable("SectionForceUpdateMode", frozen == 0);
    return _Menu;
  }
  append(new NUVCmdSeparator("Separator1", 2));
  SetAvailable("OpenSectionResult", true);
  append(new NUVCmdStarter("OpenSectionResult", 2));
  append(new NUVCmdStarter(updateItem, 2));
  // The chain is kept whatever the object, so that it is released at the next opening.
  if (!result) return _Menu;
  SetAvailable(updateItem, frozen == 0);

  NUVMsgCatalog catalog;
  catalog.LoadMsgCatalog("NUVSiLaSectionEditor");
  // Linked by hand because SetChild needs the container's own type. Moving last to the container
  // makes the items appended below follow it and not its children.
  auto* container = Keep(new NUVCmdContainer(catalog.GetCatalogMsg("UpdateContainer"), 2));
  last->SetNext(container);
  last = container;
  auto* manual = Keep(new NUVCmdStarter("ManualUpdateCheck", 2));
  auto* automatic = Keep(new NUVCmdStarter("AutoUpdateCheck", 2));
  auto* freeze = Keep(new NUVCmdStarter("FreezeUpdateCheck", 2));
  container->SetChild(manual);
  manual->SetNext(automatic);
  automatic->SetNext(freeze);

  // The current behaviour is the unavailable one; the others are made available again.
  const char* current = nullptr;
  // Freezing outranks the plane's mode: frozen 1 with update mode 1 gives "FreezeUpdateCheck".
  // Without a plane, current stays null and all three become available.
  if (NUVISiSectionPlane_var plane = result->GetFather()) {
    if (frozen == 1)
      current = "FreezeUpdateCheck";
    else if (plane->GetUpdateMode() == 1)
      current = "AutoUpdateCheck";
    else
      current = "ManualUpdateCheck";
  }
  // The string compares text, not pointers. With current "AutoUpdateCheck" the three calls pass
  // true, false, true.
  for (const char* h : {"ManualUpdateCheck", "AutoUpdateCheck", "FreezeUpdateCheck"})
    SetAvailable(h, !current || std::string(h) != current);

  for (const char* name : {"ActDesactSectionCut", "ActDesactSectionFill", "HideShowPlaneVisu"})
    append(new NUVCmdStarter(name, 2));
  append(new NUVCmdSeparator("Separator2", 2));
  for (const char* name : {"SectionResultToPart", "ProductSelectFromSection"})
    append(new NUVCmdStarter(name, 2));
  return _Menu;
}
