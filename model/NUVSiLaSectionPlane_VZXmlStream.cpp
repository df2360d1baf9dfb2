/*
 * Writes a section plane together with its result as one exchange block under each father the
 * export manager gives. A call on a result finds the father plane and runs that plane's own
 * writer, so the block is built from the plane side whichever object is visited. For the plane,
 * the code walks the fathers of the result, skips those already registered, makes a feature node,
 * fills it and then registers it. That registration is what the next visit tests. A father that
 * fails does not stop the ones after it.
 */
#include "NUVSiLaSectionPlane_VZXmlStream.h"

#include <cmath>
#include <memory>
#include <vector>

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVSiLaSectionExchange.h"
#include "NUVVZXmlServices.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_VZXmlStream, CodeExtension, NUVExtIVZXmlStream,
                     "SECTIONPLANE", "SECTION_RESULT");
NUVOrvTIERow(NUVIVZXmlStream, NUVSiLaSectionPlane_VZXmlStream);

namespace {

constexpr const char* kTechno = "NUV_HXT_SECTION";

// Truncation toward zero that stays defined for any stored double.
int Truncate(double v) {
  // The bounds are tested before the cast because casting a double that does not fit an int is
  // undefined. So 2.9 gives 2 and -2.9 gives -2, while 3e9, infinity and NaN give 0.
  if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0) return 0;
  return static_cast<int>(v);
}

std::vector<double> AsDoubles(const NUVRawCollint& list) {
  std::vector<double> out;
  for (int v : list) out.push_back(double(v));
  return out;
}

// The named values of the block, in their order, then the visual properties.
void WriteValues(NUVIVZXmlExportManager* manager, NUVLightXmlElement* block,
                 NUVISiSectionPlane* plane, NUVISiSectionResult* result) {
  using S = NUVOrvVZXMLServicesStream;
  // The array is owned here and freed at the end of the block. A null grid writes neither node,
  // which suits the reader: it refuses one without the other.
  if (std::unique_ptr<double[]> grid{result->GetGridValues()}) {
    // The first three values go out in reverse, followed by a fixed 0: a grid starting 1, 0, 0 is
    // written as 0, 0, 1, 0, and the second-generation reader turns it back.
    S::Ph2_Stream_CreateIntegerListNode(
        manager, block, {Truncate(grid[2]), Truncate(grid[1]), Truncate(grid[0]), 0},
        "SS_GridMode");
    S::Ph2_Stream_CreateDoubleListNode(manager, block, {grid[3], grid[4]}, "SS_GridStep");
  }
  const int cut = plane->Get3DCutMode();
  if (std::unique_ptr<NUVMathAxis> position{plane->GetPosition()}) {
    // Only the written copy is turned; the plane keeps its position. The test depends on the cut
    // mode, and the reader repeats it with SS_SceneRender, so both nodes must come from the same
    // value.
    const NUVMathAxis written =
        nuv_orv::NeedsHalfTurn(*position, cut) ? nuv_orv::HalfTurn(*position) : *position;
    S::Ph2_Stream_CreatePlanePositionNode(manager, block, written, "SS_PlanePosition");
  }
  S::Ph2_Stream_CreateIntegerNode(manager, block, cut, "SS_SceneRender");
  const int update = plane->GetUpdateMode();
  S::Ph2_Stream_CreateIntegerNode(manager, block,
                                  nuv_orv::UpdateAndFreezeCode(update, result->GetFreezeMode()),
                                  "SS_UpdateAndFreezeMode");
  NUVRawCollint dimensions, position;
  result->GetViewerPosition(dimensions, position);
  S::Ph2_Stream_CreateDoubleListNode(manager, block, AsDoubles(dimensions), "SS_ViewerDim");
  S::Ph2_Stream_CreateDoubleListNode(manager, block, AsDoubles(position), "SS_ViewerPos");
  S::Ph2_Stream_CreateDoubleListNode(manager, block, {plane->GetHeight(), plane->GetWidth()},
                                     "SS_SectionPlaneDim");
  // Style and thickness, without which a slice or a box would come back as a plane.
  S::Ph2_Stream_CreateIntegerNode(manager, block, plane->GetSectionStyle(), "SS_SectionStyle");
  S::Ph2_Stream_CreateDoubleListNode(manager, block, {plane->GetThickness()},
                                     "SS_SectionPlaneThickness");
  std::unique_ptr<NUVLightXmlElement> props;
  // The visual properties are optional: if they cannot be made, the block stands without them.
  if (SUCCEEDED(NUVZEBVZXmlServices::Ph2_Stream_CreateFeatureVisPropertiesNode(
          manager, result->GetImpl(), props)) &&
      props)
    block->AddChild(std::move(props));
}

HRESULT WritePlaneBlock(NUVIVZXmlExportManager* manager, NUVISiSectionPlane* plane) {
  if (!manager || !plane) return E_INVALIDARG;
  NUVISiSectionResult_var result = plane->GetSectionResult();
  if (!result) return E_FAIL;
  const NUVString name = nuv_orv::ExchangeNameOf(result->GetImpl());
  NUVListValNUVBaseUnknown_var fathers;
  HRESULT hr = NUVZEBVZXmlServices::Ph2_Stream_GetFathers(manager, result->GetImpl(), fathers);
  if (FAILED(hr)) return hr;
  // Starting from E_FAIL makes an empty father list a failure. A failed father outweighs the
  // successes: if the second of three fails, the other two keep their blocks and its code is
  // returned.
  HRESULT code = E_FAIL, failure = S_OK;
  for (const auto& father : fathers) {
    // Visited once as the plane and once as its result: the block is written once.
    if (NUVZEBVZXmlServices::Ph2_Stream_IsRegistered(manager, result->GetImpl(), father.get())) {
      code = S_OK;
      continue;
    }
    // Each father starts from a fresh copy, so a name changed for one does not carry over to the
    // next.
    NUVString copy = name;
    NUVZEBVZXmlServices::Ph2_Stream_CheckName(manager, father.get(), copy, nullptr);
    NUVLightXmlElement* block = nullptr;
    NUVString identifier;
    hr = NUVZEBVZXmlServices::Ph2_Stream_CreateFeatureNode(manager, copy, kTechno, block,
                                                           identifier);
    if (FAILED(hr) || !block) {
      failure = FAILED(hr) ? hr : E_FAIL;
      continue;
    }
    WriteValues(manager, block, plane, result.get());
    hr = NUVZEBVZXmlServices::Ph2_Stream_Register(manager, result->GetImpl(), father.get(), block,
                                                  identifier, nullptr);
    if (FAILED(hr)) {
      failure = hr;
      continue;
    }
    code = S_OK;
  }
  return FAILED(failure) ? failure : code;
}

}  // namespace

HRESULT NUVSiLaSectionPlane_VZXmlStream::DeclareComponents(NUVIVZXmlExportManager* manager) {
  if (!manager) return E_INVALIDARG;
  // Only an option that is read and equals 0 stops the export; without settings, or when the
  // reading fails, the export goes on.
  if (NUVIVZXmlExportSettingAtt_var settings = NUVInstantiateExportSettings()) {
    int on = 1;
    if (SUCCEEDED(settings->GetExportSections(on)) && on == 0) return E_FAIL;
  }
  if (NUVISiSectionResult_var result{GetImpl()}) {
    NUVISiSectionPlane_var father = result->GetFather();
    NUVIVZXmlStream_var writer(father ? father->GetImpl() : nullptr);
    return writer ? writer->DeclareComponents(manager) : E_FAIL;
  }
  NUVISiSectionPlane_var plane(GetImpl());
  return WritePlaneBlock(manager, plane.get());
}
