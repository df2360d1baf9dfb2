/*
 * Lets a section plane be tracked: Highlight and Unhighlight switch its display through the same
 * visualization service, and Refresh derives the result's interferences from its contours again.
 */
#include "NUVSiLaSectionPlane_Trackable.h"

#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVSiLaSectionResult_SectionResult.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_Trackable, CodeExtension, NUVSiFiExtISamplable,
                     "SECTIONPLANE");
NUVOrvTIERow(NUVITrackable, NUVSiLaSectionPlane_Trackable);

HRESULT NUVSiLaSectionPlane_Trackable::Highlight() {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return E_FAIL;
  NUVIVisProperties* props = nullptr;
  if (plane->QueryInterface(IID_NUVIVisProperties, reinterpret_cast<void**>(&props)) == S_OK &&
      props) {
    // QueryInterface returned a counted reference; the holder takes it over and releases it when
    // the block ends.
    NUVIVisProperties_var hold = NUVIVisProperties_var::Adopt(props);
    NUVVisPropertiesValues values;
    values.SetColor(255, 0, 0, 0);
    props->SetPropertiesAtt(values, NUVPropertyColor, NUVGeomLine, 0, 0);
    props->SetPropertiesAtt(values, NUVPropertyColor, NUVGeomPoint, 0, 0);
  }
  // Runs even when no properties were found; Unhighlight makes the same call with 1 as second
  // argument.
  NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 0, 1);
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_Trackable::Unhighlight() {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return E_FAIL;
  NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 1, 1);
  return S_OK;
}

HRESULT NUVSiLaSectionPlane_Trackable::Refresh() {
  // A missing plane or result, or 0 contours, still answers S_OK, whereas the two methods above
  // fail without a plane.
  if (NUVISiSectionPlane_var plane{GetImpl()})
    if (NUVISiSectionResult_var result = plane->GetSectionResult())
      if (auto* impl = NUVSiLaSectionResult_SectionResult::From(result.get()))
        if (impl->GetNbContours() != 0) impl->CreateInterferencesFromContours();
  return S_OK;
}
