/*
 * Builds the container's bag from its members and keeps it up to date through notifications.
 * BuildRep asks IsShown about each drawable member and adds the representations of those that
 * pass. ModifyRep handles show changes and NUVSiLaModifySectionCont itself and leaves other
 * notifications to the base class. The modify path extends the bag that GiveRep returns, so it
 * adds nothing before a bag exists.
 */
#include "NUVSiLaSectionCont_3DGeoVisu.h"

#include <string_view>

#include "NUV3DBagRep.h"
#include "NUVIContainer.h"
#include "NUVIModelEvents.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVSiLaModifySectionCont.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaSectionCont_3DGeoVisu, DataExtension, NUVExtIVisu, "contsectionplane");
NUVOrvTIERow(NUVI3DGeoVisu, NUVSiLaSectionCont_3DGeoVisu);

namespace {
// The object linked under attribute name, null when the feature has none.
NUVBaseUnknown_var LinkOf(NUVBaseUnknown* object, const char* name) {
  // An object without attribute access or without the key gives null, so callers can't tell these
  // cases from an unset link.
  NUVISpecAttrAccess_var a(object);
  NUVBaseUnknown_var link;
  if (!a) return link;
  if (const NUVSpecAttrKey* key = a->GetAttrKey(name)) a->GetLink(key, link);
  return link;
}

bool IsShown(NUVBaseUnknown* member, std::string_view type) {
  bool shown = true;
  if (type.find("RESULT") != std::string_view::npos || type == "MEASURE") {
    // "SECTION_RESULT" skips the father test and stays shown; "DISTANCE_RESULT" skips it because
    // the last test hides it anyway.
    if (type != "SECTION_RESULT" && type != "DISTANCE_RESULT") {
      NUVISpecAttrAccess_var a(member);
      // A member without attribute access is hidden, since its father can't be checked.
      shown = a && !LinkOf(member, "Father");
    }
  }
  if (type == "SHUTTLE") {
    NUVBaseUnknown_var reference = LinkOf(member, "Reference");
    // A reference to an object of another type leaves the shuttle shown.
    if (reference && std::string_view(reference->IsA()) == "SHUTTLE") shown = false;
  }
  if (type == "INTERFERENCE" || type == "DIMENSION" || type == "DISTANCE_RESULT" ||
      type == "NUVCameraFeat" || type == "NUV3DMarker")
    shown = false;
  return shown;
}

}  // namespace

NUVRep* NUVSiLaSectionCont_3DGeoVisu::BuildRep() {
  NUVIContainer_var container(GetImpl());
  if (!container) return nullptr;
  auto* bag = new NUV3DBagRep();
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, "NUVI3DGeoVisu");
  for (const auto& m : members) {
    if (!m) continue;
    std::string_view type = m->IsA();
    if (!IsShown(m.get(), type)) continue;
    NUVI3DGeoVisu_var visu(m.get());
    NUVISpecObject_var spec(m.get());
    if (!visu || !spec) continue;
    NUVRep* rep = visu->GiveRep();
    // GetRep is the fallback for a member whose GiveRep returns nothing.
    if (!rep) rep = visu->GetRep();
    if (rep) bag->AddChild(rep);
    // These two types are asked for GetRep in addition to the representation added above.
    if (type == "ZEBFreeSpace" || type == "ZEBThickness")
      if (NUVRep* more = visu->GetRep()) bag->AddChild(more);
  }
  return bag;
}

int NUVSiLaSectionCont_3DGeoVisu::ModifyRep(NUVBaseUnknown* notification) {
  auto* show = dynamic_cast<NUVModifyShowAttribut*>(notification);
  if (!show) {
    if (notification && std::string_view(notification->IsA()) == "NUVSiLaModifySectionCont") {
      auto* modify = dynamic_cast<NUVSiLaModifySectionCont*>(notification);
      NUVListValNUVBaseUnknown_var* list = modify ? modify->GetModifyList() : nullptr;
      auto* bag = dynamic_cast<NUV3DBagRep*>(GiveRep());
      if (list && bag)
        for (int i = 1; i <= list->Size(); ++i) {
          NUVBaseUnknown* o = (*list)[i].get();
          if (!o) continue;
          std::string_view type = o->IsA();
          // This list is narrower than IsShown: other member types enter the bag only through
          // BuildRep.
          if (type != "SECTIONPLANE" && type != "SECTION_RESULT") continue;
          NUVI3DGeoVisu_var visu(o);
          if (NUVRep* rep = visu ? visu->GetRep() : nullptr) bag->AddChild(rep);
        }
      // The notification counts as handled even when no list or bag was there to work on.
      return 1;
    }
    return NUVExtIVisu::ModifyRep(notification);
  }
  const int s = show->GetShowAttribut();
  NUVIContainer_var container(GetImpl());
  if (container) {
    NUVListValNUVBaseUnknown_var members;
    container->ListMembers(members, "NUVI3DGeoVisu");
    for (const auto& m : members) {
      NUVIModelEvents_var events(m.get());
      if (!events) continue;
      // Each member gets its own notification naming its own implementation, with the show value
      // passed on unchanged.
      NUVVar<NUVNotification> change =
          NUVVar<NUVNotification>::Adopt(new NUVModifyShowAttribut(m->GetImpl(), s, 1, 0));
      events->Dispatch(change.get());
    }
    if (NUVIGraphicProperties_var graphic{GetImpl()}) {
      // The graphic state is the inverse of the notified value: 0 sets 1 and 1 sets 0. Other
      // values still reach the members but leave the container's state alone.
      if (s == 0) graphic->SetShowState(1);
      if (s == 1) graphic->SetShowState(0);
    }
  }
  return 1;
}
