/*
 * Spreads changes of look between objects that belong together: an interference and its section
 * result, a result and its plane, a distance and its result. A request enters through
 * SetPropertiesAtt, may be passed to the related objects, and is normally stored on the object
 * itself by the base class at the end. Since those objects can answer with the same rules, the
 * marker argument records where a request came from and keeps it from going round in circles. The
 * remaining methods tell callers which geometry types and arguments apply.
 */
#include "NUVSiLaSectionPlane_VisProperties.h"

#include <cstring>

#include "NUVFrmLayout.h"
#include "NUVIModelEvents.h"
#include "NUVISiITFClashResult.h"
#include "NUVISiInterference.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVSiLaSectionPlane_3DGeoVisu.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"
#include "NUVViewer.h"
#include "NUVVisuNotifications.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_VisProperties, DataExtension, NUVExtIVisProperties,
                     "SECTIONPLANE", "SECTION_RESULT", "ITFCLASH", "ITFCLASH_RESULT",
                     "INTERFERENCE");
NUVOrvTIERow(NUVIVisProperties, NUVSiLaSectionPlane_VisProperties);

namespace {

// Sent by an interference to its result: the result stores the change but does not send it back
// down.
constexpr int kFromInterference = 333;
// Sent from a result to its interferences, which then do not pass it up again; also the first step
// from a distance result to its distance.
constexpr int kDownwards = 666;
constexpr int kUpwards = 667;
// Ends an exchange between a distance and its result, as neither side passes it on.
constexpr int kBoth = 668;
constexpr int kFinal = 1;
// Opacities that the interference visuals read as "set by these rules".
constexpr unsigned kColourOpacity = 20;
constexpr unsigned kShowOpacity = 30;

bool Is(const char* type, const char* name) {
  return type && std::strcmp(type, name) == 0;
}

bool IsClash(const char* type) {
  return Is(type, "ITFCLASH") || Is(type, "ITFCLASH_RESULT");
}

// Tells listeners about a change already requested; it stores nothing itself. An object without
// model events is skipped altogether, including the visualisation.
void Announce(NUVBaseUnknown* object, int geomType, NUVVisPropertyType type,
              const NUVVisPropertiesValues& values) {
  NUVIModelEvents_var events(object);
  if (!events) return;
  NUVVar<NUVModifyVisProperties> n = NUVVar<NUVModifyVisProperties>::Adopt(
      new NUVModifyVisProperties(object, nullptr, geomType, type, values));
  events->Dispatch(n.get());
  // The visualisation hears model events through the host's publisher: the representations
  // already shown take the change.
  NUVGetModelEventsPublisher()->GetCallbackManager()->DispatchCallbacks(n->IsA(), n.get(), object);
}

// The part of a request that goes between a result and its interference objects: line width and
// type as they are, a colour with its opacity, a show change as opacity.
void SendLook(NUVIVisProperties* target, NUVVisPropertiesValues& values, NUVVisPropertyType type,
              unsigned int level, int marker) {
  switch (type) {
    case NUVPropertyWidth:
    case NUVPropertyLineType:
      target->SetPropertiesAtt(values, type, NUVGeomLine, level, marker);
      break;
    case NUVPropertyColor:
      target->SetPropertiesAtt(values, NUVPropertyColor, NUVGeomLine, level, marker);
      target->SetPropertiesAtt(values, NUVPropertyOpacity, NUVGeomLine, level, marker);
      break;
    case 5:
      target->SetPropertiesAtt(values, NUVPropertyOpacity, NUVGeomLine, level, marker);
      break;
    default:
      break;
  }
}

// Follows SendLook case by case. A property type added to one must be added to the other, or what
// is stored and what is displayed drift apart.
void AnnounceLook(NUVBaseUnknown* object, NUVVisPropertyType type,
                  const NUVVisPropertiesValues& values) {
  switch (type) {
    case NUVPropertyWidth:
    case NUVPropertyLineType:
      Announce(object, NUVGeomLine, type, values);
      break;
    case NUVPropertyColor:
      Announce(object, NUVGeomLine, NUVPropertyColor, values);
      Announce(object, NUVGeomLine, NUVPropertyOpacity, values);
      break;
    case 5:
      Announce(object, NUVGeomLine, NUVPropertyOpacity, values);
      break;
    default:
      break;
  }
}

// A result's show state pushed to its plane.
void PushShowToPlane(NUVISiSectionPlane* plane, const NUVVisPropertiesValues& values) {
  int show = -1;
  // Values without a show state leave the plane alone.
  if (FAILED(values.GetShow(show))) return;
  auto applyCut = [plane] {
    if (NUVSiLaSectionPlane_3DGeoVisu* visu = NUVSiLaSectionPlane_3DGeoVisu::Of(plane))
      visu->Apply3DCut(1);
  };
  if (show == NUVNoShow) {
    plane->SetPlaneModeVisu(3);
    // With cut mode 2 the viewer's clipping plane is not touched. In the other modes it is removed
    // from the current window first, and the cut is applied again after the plane's display has
    // been refreshed.
    if (plane->Get3DCutMode() == 2) {
      NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 1, 1);
    } else {
      NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout();
      NUVFrmWindow* current = layout ? layout->GetCurrentWindow() : nullptr;
      // Without a layout, a window or a 3D viewer the cast gives null, and only the removal is
      // skipped.
      if (auto* viewer = dynamic_cast<NUV3DViewer*>(current ? current->GetViewer() : nullptr))
        viewer->RemoveClippingPlane();
      NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 1, 1);
      applyCut();
    }
    plane->SetPlaneModeVisu(0);
  } else if (show == NUVShow) {
    plane->SetPlaneModeVisu(4);
    applyCut();
    // A nonzero state refreshes the plane with 0 as second argument and leaves it in mode 1;
    // otherwise it stays in mode 4, set above.
    if (plane->GetHideShowState() != 0) {
      NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 0, 1);
      plane->SetPlaneModeVisu(1);
    } else {
      NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 1, 1);
    }
  }
}

}  // namespace

// Passes a show change between a distance and its result. If both sides follow these rules, a
// change on the result with marker 0 reaches the distance as 666, comes back as 668 and stops
// there. Started on the distance, it goes out as 667 and also comes back as 668.
void NUVSiLaSectionPlane_VisProperties::ShowBetweenDistances(NUVVisPropertiesValues& values,
                                                             int geomType, unsigned int level,
                                                             int& origin) {
  NUVBaseUnknown* self = GetImpl();
  const bool selfHasProperties = bool(NUVIVisProperties_var(self));
  if (NUVISiDistanceResult_var result{self}; result && origin != kDownwards && origin != kBoth) {
    NUVISiDistance_var distance = result->GetDistance();
    NUVIVisProperties_var vp(distance.get());
    if (vp && selfHasProperties) {
      vp->SetPropertiesAtt(values, NUVPropertyShow, geomType, level,
                           origin == kUpwards ? kBoth : kDownwards);
      // Cleared so that an object that is also a distance enters the next block as if the request
      // were new.
      origin = 0;
      Announce(distance.get(), geomType, NUVPropertyShow, values);
    }
  }
  if (NUVISiDistance_var distance{self}; distance && origin != kUpwards && origin != kBoth) {
    NUVISiDistanceResult_var result = distance->GetDistanceResult();
    NUVIVisProperties_var vp(result.get());
    if (vp && selfHasProperties) {
      vp->SetPropertiesAtt(values, NUVPropertyShow, geomType, level,
                           origin == kDownwards ? kBoth : kUpwards);
      Announce(result.get(), geomType, NUVPropertyShow, values);
    }
  }
}

// Gives the type name of the extended object, which the geometry answers below depend on. It can
// be null, and Is then matches nothing.
const char* NUVSiLaSectionPlane_VisProperties::LateType() const {
  const NUVBaseUnknown* feature = GetImpl();
  return feature ? feature->IsA() : nullptr;
}

HRESULT NUVSiLaSectionPlane_VisProperties::SetPropertiesAtt(NUVVisPropertiesValues& values,
                                                            NUVVisPropertyType type, int geomType,
                                                            unsigned int level, int marker) {
  NUVBaseUnknown* self = GetImpl();
  NUVISiSectionResult_var result(self);
  // Tells whether this object must also store an opacity of its own when the change goes on to the
  // interferences.
  bool ownOpacity = type == NUVPropertyColor || type == 5;

  // Here the request becomes a colour request on this object alone. The inheritance flag is
  // cleared first, and neither the interferences nor the plane hear of it.
  if (type == 5 && values.GetInheritance(NUVPropertyColor) == 1) {
    values.SetInheritance(NUVPropertyColor, 0);
    return NUVExtIVisProperties::SetPropertiesAtt(values, NUVPropertyColor, geomType, level,
                                                  kFinal);
  }
  // Hiding a plane directly is stored at once with the caller's marker, and none of the rules
  // below apply.
  if (type == NUVPropertyShow && NUVISiSectionPlane_var(self)) {
    int show = -1;
    if (SUCCEEDED(values.GetShow(show)) && show == NUVNoShow)
      return NUVExtIVisProperties::SetPropertiesAtt(values, type, geomType, level, marker);
  }

  int origin = marker;
  bool toInterferences = false;
  // An interference asked directly first informs its result, then continues below on behalf of
  // that result, so its siblings change too. For a colour, the result gets marker 333 and only
  // stores it; then each interference in the list, this one included, gets marker 666 and only
  // stores it. Without the marker test here, each of them would start the round again.
  if (!result && marker != kDownwards) {
    if (NUVISiInterference_var interference{self}) {
      NUVISpecObject_var father = interference->GetFather();
      result = NUVISiSectionResult_var(father.get());
      origin = kDownwards;
      if (NUVIVisProperties_var up{result.get()}) {
        switch (type) {
          case NUVPropertyWidth:
          case NUVPropertyLineType:
            up->SetPropertiesAtt(values, type, NUVGeomLine, level, kFromInterference);
            break;
          case NUVPropertyColor:
            values.SetOpacity(kColourOpacity, 0);
            up->SetPropertiesAtt(values, NUVPropertyColor, NUVGeomLine, level, kFromInterference);
            up->SetPropertiesAtt(values, NUVPropertyOpacity, NUVGeomLine, level, kFromInterference);
            geomType = NUVGeomLine;
            // This interference receives its opacity as a member of the result's list, so it is
            // not stored a second time.
            ownOpacity = false;
            break;
          case 5:
            values.SetOpacity(kShowOpacity, 0);
            up->SetPropertiesAtt(values, NUVPropertyOpacity, NUVGeomLine, level, kFromInterference);
            geomType = NUVGeomLine;
            ownOpacity = false;
            break;
          default:
            break;
        }
      }
    }
  }

  // From here on the result is either this object or the father of this interference. A request
  // marked 333 skips the whole block, because the interference that sent it does the spreading.
  if (result && origin != kFromInterference) {
    NUVISiSectionPlane_var plane = result->GetFather();
    switch (geomType) {
      case NUVGeomObject:
        // A show change on the whole result goes to the plane, not to the interferences.
        if (type == NUVPropertyShow) {
          if (plane) PushShowToPlane(plane.get(), values);
        } else if (type == 5) {
          values.SetOpacity(kShowOpacity, 0);
          toInterferences = true;
        }
        break;
      case NUVGeomMesh:
        if (plane) {
          if (NUVIVisProperties_var vp{plane.get()}) vp->SetPropertiesAtt(values, 0, 1, 0, 0);
          Announce(plane.get(), NUVGeomMesh, NUVPropertyColor, values);
        }
        if (type == 5) {
          values.SetOpacity(kShowOpacity, 0);
          toInterferences = true;
        }
        break;
      case NUVGeomLine:
        // The opacity has to be in the values before they are passed on, because SendLook sends it
        // right after the colour.
        if (type == NUVPropertyColor) values.SetOpacity(kColourOpacity, 0);
        if (type == NUVPropertyColor || type == NUVPropertyLineType || type == NUVPropertyWidth) {
          toInterferences = true;
        } else if (type == 5) {
          values.SetOpacity(kShowOpacity, 0);
          toInterferences = true;
        }
        break;
      // Other geometry types pass on only property type 5; other properties are stored on this
      // object alone.
      default:
        if (type == 5) {
          values.SetOpacity(kShowOpacity, 0);
          toInterferences = true;
        }
        break;
    }
  }

  if (toInterferences) {
    // The result is not null here, since the flag is set only inside the block that tests it.
    if (ownOpacity)
      NUVExtIVisProperties::SetPropertiesAtt(values, NUVPropertyOpacity, geomType, level, kFinal);
    NUVListValNUVISpecObject_var list;
    int count = 0;
    if (SUCCEEDED(result->GetInterferences(list, count))) {
      // Only a request that carries a colour records it: recording black for a width or line
      // type change would turn every interference made later black.
      int red = 0, green = 0, blue = 0;
      if (SUCCEEDED(values.GetColor(red, green, blue))) {
        NUVRawCollint colour;
        colour.Append(red);
        colour.Append(green);
        colour.Append(blue);
        result->SetInterfModifiedColor(colour);
      }
      // An interference without visual properties stores nothing but is still announced.
      for (const auto& item : list) {
        if (!item) continue;
        if (NUVIVisProperties_var vp{item.get()})
          SendLook(vp.get(), values, type, level, kDownwards);
        AnnounceLook(item.get(), type, values);
      }
    }
  }
  if (type == NUVPropertyShow) ShowBetweenDistances(values, geomType, level, origin);
  // The object's own value is stored last, after related objects have been told, and this outcome
  // is the one returned.
  return NUVExtIVisProperties::SetPropertiesAtt(values, type, geomType, level, kFinal);
}

// Names the geometry type that a property applies to, or fails when the object does not offer the
// property. Clash objects offer only the show state, and for them geomType stays as the caller
// passed it.
HRESULT NUVSiLaSectionPlane_VisProperties::GetPropertyGeomType(void*, NUVVisPropertyType type,
                                                               int& geomType) {
  const char* late = LateType();
  if (IsClash(late)) return type == NUVPropertyShow ? S_OK : E_FAIL;
  switch (type) {
    case NUVPropertyColor:
      // An interference is coloured as a whole object, whereas planes and results are coloured
      // through their lines.
      if (Is(late, "INTERFERENCE")) {
        geomType = NUVGeomObject;
        return S_OK;
      }
      if (Is(late, "SECTIONPLANE") || Is(late, "SECTION_RESULT")) {
        geomType = NUVGeomLine;
        return S_OK;
      }
      return E_FAIL;
    case NUVPropertyLineType:
    case NUVPropertyWidth:
      geomType = NUVGeomLine;
      return S_OK;
    case 5:
      geomType = NUVGeomObject;
      return S_OK;
    default:
      return E_FAIL;
  }
}

// Results and interferences accept object, mesh and line; other types, including an unknown one,
// accept only the whole object.
HRESULT NUVSiLaSectionPlane_VisProperties::IsGeomTypeSupported(const int& geomType) {
  const char* late = LateType();
  if (Is(late, "SECTION_RESULT") || Is(late, "INTERFERENCE"))
    return geomType == NUVGeomObject || geomType == NUVGeomMesh || geomType == NUVGeomLine ? S_OK
                                                                                           : E_FAIL;
  return geomType == NUVGeomObject ? S_OK : E_FAIL;
}

// Only the pair 1, 1 is refused; 1, 0 or 0, 1 passes.
HRESULT NUVSiLaSectionPlane_VisProperties::CheckPropertyArgs(int a, int b) {
  return a == 1 && b == 1 ? E_FAIL : S_OK;
}
