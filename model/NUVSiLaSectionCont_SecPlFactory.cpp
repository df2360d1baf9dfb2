/*
 * Creates section planes in a container and lists the planes and results already there.
 * CreateSectionPlane finds a container, instantiates the feature from the catalog and then sets
 * its modes, look, thickness, axis and products. It sends no creation event itself: NotifyCreation
 * is a separate call for that. Both listing methods go through ListMembers, which starts from the
 * document, so a factory obtained from a container also searches by document.
 */
#include "NUVSiLaSectionCont_SecPlFactory.h"

#include "LifeCycleObject.h"
#include "NUVIContainer.h"
#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISpecObject.h"
#include "NUVOsmSUHandler.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaSectionCont_SecPlFactory, TransientExtension, NUVISiSectionPlaneFactory,
                     "contsectionplane", "NUVDocument");
NUVOrvBOARow(NUVISiSectionPlaneFactory, NUVSiLaSectionCont_SecPlFactory);

namespace {
constexpr const char* kCatalog = "NUVSiMuStUpDocument.feat";
constexpr const char* kContainerType = "contsectionplane";

void ApplyLook(NUVBaseUnknown* plane) {
  NUVIVisProperties* props = nullptr;
  if (!plane ||
      plane->QueryInterface(IID_NUVIVisProperties, reinterpret_cast<void**>(&props)) != S_OK)
    return;
  // QueryInterface returned a counted reference; Adopt takes it over, so it is released on
  // leaving.
  NUVIVisProperties_var hold = NUVIVisProperties_var::Adopt(props);
  NUVVisPropertiesValues values;
  values.SetColor(0, 0, 255, 0);
  // One values object is reused, so the order matters: blue goes to geometry 1 before the colour
  // is changed to white for 3 and 2. The width is set last, for 3 and 2 only.
  props->SetPropertiesAtt(values, NUVPropertyColor, 1, 0, 0);
  values.SetColor(255, 255, 255, 0);
  props->SetPropertiesAtt(values, NUVPropertyColor, 3, 0, 0);
  props->SetPropertiesAtt(values, NUVPropertyColor, 2, 0, 0);
  values.SetWidth(3, 0);
  props->SetPropertiesAtt(values, NUVPropertyWidth, 3, 0, 0);
  props->SetPropertiesAtt(values, NUVPropertyWidth, 2, 0, 0);
}

}  // namespace

NUVISpecObject_var NUVSiLaSectionCont_SecPlFactory::CreateSectionPlane(
    const NUVUnicodeString& name, NUVBaseUnknown_var axis, NUVBaseUnknown_var productList,
    const int* modes, NUVBaseUnknown_var containerArg) {
  NUVDocument* document = nuv_orv::DocumentOf(this);
  NUVIContainer_var container(containerArg.get());
  // A usable container from the caller wins. The final argument of the search is 1 here but 0 in
  // ListMembers, because only creation may make a container.
  if (!container)
    container = NUVSiMuFindContainers(
        document, NUVISiSectionPlaneFactory::MetaObject()->GetClassName(), kContainerType, 1);
  // Nothing is instantiated without a container to hold the plane.
  if (!container) return nullptr;
  NUVSiMuFindStartUpCont(document, 1, 0);

  NUVISpecObject_var feature;
  NUVOsmSUHandler handler("SECTIONPLANE", "", kCatalog);
  // A success code with a null feature is treated as a failure too.
  if (FAILED(handler.Instanciate(feature, container.get(), name)) || !feature) return nullptr;

  NUVISiSectionPlane_var plane(feature.get());
  if (!plane) {
    // A feature that cannot act as a plane is taken out again rather than left half made.
    if (LifeCycleObject_var life{feature.get()}) life->remove(0);
    return nullptr;
  }
  // Used when modes is null; an array from the caller must have the same layout as these four
  // values.
  static const int kDefaultModes[4] = {1, 0, 0, 1};
  plane->SetModes(modes ? modes : kDefaultModes);
  if (nuv_orv::AlternativeLookOn()) ApplyLook(feature.get());
  plane->SetThickness(10.0, 0);
  // With a null axis or product list the setter is not called, and the plane keeps what it was
  // instantiated with.
  if (axis) plane->SetAxis(NUVISiAxis_var(axis.get()), 0);
  if (productList) plane->SetList(NUVISiList_var(productList.get()), 0);
  return feature;
}

void NUVSiLaSectionCont_SecPlFactory::ListMembers(NUVListValNUVBaseUnknown_var& out,
                                                  const char* interfaceName) {
  // Emptied first, so each early return below leaves an empty list and not the caller's old
  // entries.
  out.RemoveAll();
  NUVDocument* document = nuv_orv::DocumentOf(this);
  if (!document) return;
  NUVIContainer_var container = NUVSiMuFindContainers(
      document, NUVISiSectionPlaneFactory::MetaObject()->GetClassName(), kContainerType, 0);
  if (!container) return;
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, interfaceName);
  for (const auto& m : members) out.Append(m);
}

void NUVSiLaSectionCont_SecPlFactory::ListSectionPlanes(NUVListValNUVBaseUnknown_var& out) {
  ListMembers(out, "NUVISiSectionPlane");
}

void NUVSiLaSectionCont_SecPlFactory::ListSectionResults(NUVListValNUVBaseUnknown_var& out) {
  ListMembers(out, "NUVISiSectionResult");
}

void NUVSiLaSectionCont_SecPlFactory::NotifyCreation(NUVISpecObject_var object) {
  if (!object) return;
  // The creation is announced before the father's modification; an object without father gets only
  // the first event.
  NUVSiMuCreateModelEvent(object->GetImpl(), nullptr);
  if (NUVISpecObject_var father = object->GetFather()) NUVSiMuModifSpecEvent(father->GetImpl());
}
