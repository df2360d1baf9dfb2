/*
 * Creates the result feature of a section plane and answers queries about what the plane's
 * container holds. Creation runs from finding a container through instantiating the feature,
 * linking it to its plane and setting modes, colour and window size, to announcing it at the end,
 * so listeners meet a finished result. The two list queries share one helper that asks the
 * document's section plane container.
 */
#include "NUVSiLaSectionPlane_SecPlResultFactory.h"

#include <algorithm>

#include "NUVIContainer.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVOsmSUHandler.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_SecPlResultFactory, TransientExtension,
                     NUVISiSectionResultFactory, "SECTIONPLANE")
    NUVOrvBOARow(NUVISiSectionResultFactory, NUVSiLaSectionPlane_SecPlResultFactory)

        namespace {
  constexpr const char* kCatalog = "NUVSiMuStUpDocument.feat";
  constexpr const char* kRepository = "SectioningRepository";

  // Does nothing for a result without graphic properties. The reference from QueryInterface is
  // adopted at once, so it is released on every way out.
  void ApplyDefaultLook(NUVBaseUnknown * result, const NUVSettingRepository* repo) {
    NUVIVisProperties* props = nullptr;
    if (!result ||
        result->QueryInterface(IID_NUVIVisProperties, reinterpret_cast<void**>(&props)) != S_OK)
      return;
    NUVIVisProperties_var hold = NUVIVisProperties_var::Adopt(props);
    unsigned rgb[3] = {255, 255, 0};
    unsigned read[3];
    // The setting counts only when all three values were read; a partial read leaves the yellow
    // default whole instead of mixing the two. A stored 300, 10, 20 becomes 255, 10, 20.
    if (repo && repo->ReadSetting("PlaneDefaultsColor", read, 3) == 3)
      for (int i = 0; i < 3; ++i) rgb[i] = std::min(read[i], 255u);
    NUVVisPropertiesValues values;
    values.SetColor(rgb[0], rgb[1], rgb[2], 0);
    values.SetOpacity(0);
    props->SetPropertiesAtt(values, NUVPropertyColor, 1, 0, 0);
    props->SetPropertiesAtt(values, NUVPropertyOpacity, 1, 0, 0);
  }

}  // namespace

NUVISpecObject_var NUVSiLaSectionPlane_SecPlResultFactory::CreateSectionResult(
    NUVUnicodeString, NUVBaseUnknown_var plane, const int* modes) {
  NUVBaseUnknown* self = GetImpl();
  // The extended object may itself be a container; if not, its father is tried. With neither,
  // nothing is created and the caller gets null.
  NUVIContainer_var container(self);
  if (!container)
    if (NUVISpecObject_var spec{self})
      if (NUVISpecObject_var father = spec->GetFather())
        container = NUVIContainer_var(father.get());
  if (!container) return nullptr;
  NUVSiMuFindStartUpCont(nuv_orv::DocumentOf(self), 1, 0);

  NUVISpecObject_var feature;
  NUVOsmSUHandler handler("SECTION_RESULT", "", kCatalog);
  if (FAILED(handler.Instanciate(feature, container.get(), NUVUnicodeString())) || !feature)
    return nullptr;
  NUVSiMuManageAutoNaming(feature->GetImpl(), self);

  NUVISiSectionResult_var result(feature.get());
  if (result) {
    // The link to the plane is set before the modes and the look, and well before the creation
    // event.
    result->SetFather(NUVISiSectionPlane_var(plane.get()));
    static const int kDefaultModes[3] = {1, 0, 0};
    result->SetResultModes(modes ? modes : kDefaultModes, 0);
  }
  const NUVSettingRepository* repo = NUVSettingRepository::GetRepository(kRepository, 1, 0);
  ApplyDefaultLook(feature->GetImpl(), repo);

  // ReadSetting overwrites these values if the setting exists, so 200 stays for whatever is
  // missing, also when there is no repository.
  int width = 200, height = 200;
  if (repo) {
    repo->ReadSetting("WindowWidth", &width, 1);
    repo->ReadSetting("WindowHeight", &height, 1);
  }
  if (result) {
    NUVRawCollint size, position;
    result->GetViewerPosition(size, position);
    // The collection counts from 1: entry 1 is the width, entry 2 the height. A size list of
    // another length is written back unchanged.
    if (size.Size() == 2) {
      // 0, and sizes no window can have, keep the start-up size.
      if (width > 0) size.Set(1, width);
      if (height > 0) size.Set(2, height);
    }
    result->SetViewerPosition(size, position);
  }
  NotifyCreation(feature);
  return feature;
}

void NUVSiLaSectionPlane_SecPlResultFactory::ListMembers(NUVListValNUVBaseUnknown_var& out,
                                                         const char* interfaceName) {
  // Emptied first, so a missing document or container gives the caller an empty list and not the
  // content of an earlier call.
  out.RemoveAll();
  NUVDocument* document = nuv_orv::DocumentOf(GetImpl());
  if (!document) return;
  NUVIContainer_var container =
      NUVSiMuFindContainers(document, "NUVISiSectionPlaneFactory", "contsectionplane", 0);
  if (!container) return;
  container->ListMembers(out, interfaceName);
}

void NUVSiLaSectionPlane_SecPlResultFactory::ListAnnotatedViews(NUVListValNUVBaseUnknown_var& out) {
  ListMembers(out, "NUVIAAnnotatedView");
}

void NUVSiLaSectionPlane_SecPlResultFactory::List3DMarkers(NUVListValNUVBaseUnknown_var& out) {
  ListMembers(out, "NUVIAMarker3D");
}

// The new object is announced before its father is reported as modified. An object without father
// gets the creation event alone.
void NUVSiLaSectionPlane_SecPlResultFactory::NotifyCreation(NUVISpecObject_var object) {
  if (!object) return;
  NUVSiMuCreateModelEvent(object->GetImpl(), nullptr);
  if (NUVISpecObject_var father = object->GetFather()) NUVSiMuModifSpecEvent(father->GetImpl());
}
