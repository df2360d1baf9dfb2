/*
 * Reads a section block in two stages. The first copies the named values into a plain Block and
 * refuses malformed, missing or half-given ones; the second makes the plane, sets it up, updates
 * it and then dresses the result. The stages are kept apart so that the manager's check pass can
 * stop between them and a refused block leaves nothing behind. Within the second stage the order
 * matters: the result is asked for after the plane's update, and what belongs to the result can be
 * set only then.
 */
#include "NUVSiLaSectionPlane_VZXmlUnstreamPh2.h"

#include <vector>

#include "LifeCycleObject.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVIVisu.h"
#include "NUVSiLaSectionExchange.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_VZXmlUnstreamPh2, ReaderExtension, NUVBaseUnknown,
                     "VZXMLPH2_NUV_HXT_SECTION");
NUVOrvTIERow(NUVIVZXmlUnstream, NUVSiLaSectionPlane_VZXmlUnstreamPh2);

namespace {

using U = NUVOrvVZXMLServicesUnstream;

// A block read and checked, before anything is made of it.
struct Block {
  NUVString name;
  // The flags tell an absent value from a zero one; a value whose flag is false is not applied to
  // the plane or its result.
  bool hasGrid = false;
  double grid[5] = {0, 0, 0, 100, 100};
  bool hasPosition = false;
  NUVMathAxis position;
  int cut = 0;
  bool hasUpdateAndFreeze = false;
  // From 0 to 3: bit 0 asks for automatic update, and 2 or more means frozen, so 3 is both.
  int updateAndFreeze = 0;
  bool hasViewer = false;
  NUVRawCollint viewerDim, viewerPos;
  double height = 0, width = 0;
  int style = 0;  // 0: not in the block
  bool hasThickness = false;
  double thickness = 0;
};

bool Fail(HRESULT hr, std::string& error, const std::string& why) {
  if (FAILED(hr)) error = why;
  return !FAILED(hr);
}

// Window values come as doubles: whole numbers within range.
bool WindowList(const std::vector<double>& v, bool size, NUVRawCollint& out, const char* what,
                std::string& error) {
  // An empty list is accepted and gives an empty window list; a single value is refused.
  if (!v.empty() && v.size() != 2) {
    error = std::string(what) + ": 0 or 2 values expected";
    return false;
  }
  out.RemoveAll();
  for (double x : v) {
    const double lo = size ? 0 : -nuv_orv::kMaxWindow;
    // Comparing with the truncated value refuses fractions: 640.5 becomes 640 and no longer
    // matches. Negative numbers are allowed for a position but not for a size.
    if (x != double(static_cast<long long>(x)) || x < lo || x > nuv_orv::kMaxWindow) {
      error = std::string(what) + ": not a window " + (size ? "size" : "position");
      return false;
    }
    out.Append(static_cast<int>(x));
  }
  return true;
}

// Fills b and makes nothing in the document; on false, error holds the reason. The value readers
// answer S_OK for a value found, S_FALSE for one not in the block and a failure for a malformed
// one, so optional values test FAILED while required ones test for S_OK.
bool ReadBlock(NUVIVZXmlImportManager* manager, const NUVLightXmlElementItf* element, Block& b,
               std::string& error) {
  if (element->GetAttributeOr("techno", "") != "NUV_HXT_SECTION") {
    error = "not a section block";
    return false;
  }
  // The visual properties are checked here although they are applied much later, because by then
  // the plane exists and the outcome of applying them is not looked at.
  if (!U::Ph2_Unstream_CheckNamedValues(element, error) ||
      !NUVZEBVZXmlServices::R205_Unstream_CheckFeatureVisProperties(element, error))
    return false;
  NUVString techno, identifier;
  NUVZEBVZXmlServices::Ph2_Unstream_GetFeatureInfo(manager, element, techno, b.name, identifier);

  std::vector<long long> mode;
  std::vector<double> step;
  HRESULT m = U::Ph2_Unstream_GetIntegerList(element, "SS_GridMode", 4, 0, 1, mode, error);
  if (FAILED(m)) return false;
  HRESULT s = U::Ph2_Unstream_GetDoubleList(element, "SS_GridStep", 2, step, error);
  if (FAILED(s)) return false;
  // One without the other cannot fill the five grid values, so a lone node is refused.
  if ((m == S_OK) != (s == S_OK)) {
    error = "SS_GridMode and SS_GridStep come together";
    return false;
  }
  if (m == S_OK) {
    if (mode.size() != 4 || mode[3] != 0 || step.size() != 2) {
      error = "SS_GridMode needs 4 values (the last 0) and SS_GridStep 2";
      return false;
    }
    if (!nuv_orv::CheckLength(step[0], "SS_GridStep", error) ||
        !nuv_orv::CheckLength(step[1], "SS_GridStep", error))
      return false;
    b.hasGrid = true;
    // Undoes the writer's reversed order: a list 0, 0, 1, 0 gives a grid starting 1, 0, 0.
    b.grid[0] = double(mode[2]);
    b.grid[1] = double(mode[1]);
    b.grid[2] = double(mode[0]);
    b.grid[3] = step[0];
    b.grid[4] = step[1];
  }

  long long cut = 0;
  // Read before the position, because the half-turn test below needs the cut mode.
  HRESULT hr = U::Ph2_Unstream_GetInteger(element, "SS_SceneRender", 0, 2, cut, error);
  // S_FALSE is a success code and leaves no message, so the missing required value gets its own
  // here.
  if (hr == S_FALSE) error = "no SS_SceneRender";
  if (hr != S_OK) return false;
  b.cut = int(cut);

  hr = U::Ph2_Unstream_GetPlanePosition(element, "SS_PlanePosition", b.position, error);
  if (FAILED(hr)) return false;
  b.hasPosition = hr == S_OK;
  // Uses the same test and turn as the writer, so both sides must change together or planes come
  // back facing the wrong way.
  if (b.hasPosition && nuv_orv::NeedsHalfTurn(b.position, b.cut))
    b.position = nuv_orv::HalfTurn(b.position);

  long long uf = 0;
  hr = U::Ph2_Unstream_GetInteger(element, "SS_UpdateAndFreezeMode", 0, 3, uf, error);
  if (FAILED(hr)) return false;
  b.hasUpdateAndFreeze = hr == S_OK;
  b.updateAndFreeze = int(uf);

  std::vector<double> dim, pos;
  HRESULT d = U::Ph2_Unstream_GetDoubleList(element, "SS_ViewerDim", 2, dim, error);
  if (FAILED(d)) return false;
  HRESULT p = U::Ph2_Unstream_GetDoubleList(element, "SS_ViewerPos", 2, pos, error);
  if (FAILED(p)) return false;
  if ((d == S_OK) != (p == S_OK)) {
    error = "SS_ViewerDim and SS_ViewerPos come together";
    return false;
  }
  b.hasViewer = d == S_OK;
  if (b.hasViewer && (!WindowList(dim, true, b.viewerDim, "SS_ViewerDim", error) ||
                      !WindowList(pos, false, b.viewerPos, "SS_ViewerPos", error)))
    return false;

  std::vector<double> size;
  hr = U::Ph2_Unstream_GetDoubleList(element, "SS_SectionPlaneDim", 2, size, error);
  if (hr == S_FALSE) error = "no SS_SectionPlaneDim";
  if (hr != S_OK) return false;
  // The count is checked before size[1] is read, which a list of one value would not have.
  if (size.size() != 2) {
    error = "SS_SectionPlaneDim needs height and width";
    return false;
  }
  if (!nuv_orv::CheckLength(size[0], "SS_SectionPlaneDim height", error) ||
      !nuv_orv::CheckLength(size[1], "SS_SectionPlaneDim width", error))
    return false;
  b.height = size[0];
  b.width = size[1];

  long long style = 0;
  hr = U::Ph2_Unstream_GetInteger(element, "SS_SectionStyle", 1, 3, style, error);
  if (FAILED(hr)) return false;
  // Valid styles start at 1, which leaves 0 free to mean that the block has none.
  b.style = hr == S_OK ? int(style) : 0;
  std::vector<double> thickness;
  hr = U::Ph2_Unstream_GetDoubleList(element, "SS_SectionPlaneThickness", 1, thickness, error);
  if (FAILED(hr)) return false;
  if (hr == S_OK) {
    if (thickness.size() != 1 ||
        !nuv_orv::CheckLength(thickness[0], "SS_SectionPlaneThickness", error)) {
      // The count is tested first, so an empty list never reaches thickness[0]. A bad length
      // already has its message from CheckLength, which must not be overwritten.
      if (thickness.size() != 1) error = "SS_SectionPlaneThickness needs one value";
      return false;
    }
    b.hasThickness = true;
    b.thickness = thickness[0];
  }
  return Fail(S_OK, error, "");
}

// A product counts when it is shown (or has no show state) and has a 3D representation.
bool AnyVisible(NUVISiList* list) {
  NUVListValNUVBaseUnknown_var objects;
  list->GetListOfObjects(objects);
  for (const auto& o : objects) {
    if (!o) continue;
    NUVIGraphicProperties_var graphic(o.get());
    // An object without graphic properties is not skipped: it counts as shown and is judged by its
    // representation alone.
    if (graphic && graphic->GetShowState() == 0) continue;
    NUVI3DGeoVisu_var visu(o.get());
    if (visu && visu->GetRep()) return true;
  }
  return false;
}

// Used to take back a plane that gave no result, so that a failed import does not leave it in the
// container.
void Remove(NUVBaseUnknown* plane) {
  if (LifeCycleObject_var life{plane}) life->remove(0);
}

// Makes the plane and its result from a checked block; the result, or null (nothing left) with
// the reason.
NUVISiSectionResult_var Make(const Block& b, const NUVLightXmlElementItf* element,
                             NUVBaseUnknown* target, NUVIVZXmlImportManager* manager,
                             std::string& error) {
  NUVBaseUnknown_var applicative;
  NUVIContainer_var sections;
  if (FAILED(NUVZEBVZXmlServices::Ph2_Unstream_GetPLV(manager, target, applicative)) ||
      FAILED(NUVSiMuFindElseCreateContainer(sections, applicative.get(), "contsectionplane", 1))) {
    error = "the target has no document to receive section planes";
    return nullptr;
  }
  // A missing factory, a failed creation and a feature that is no section plane all end in a null
  // plane, handled once below.
  NUVISiSectionPlaneFactory_var factory(sections.get());
  NUVISpecObject_var feature =
      factory ? factory->CreateSectionPlane(NUVUnicodeString(b.name), nullptr, nullptr, nullptr,
                                            NUVBaseUnknown_var(sections.get()))
              : nullptr;
  NUVISiSectionPlane_var plane(feature.get());
  if (!plane) {
    error = "cannot make a section plane";
    return nullptr;
  }
  NUVSiMuCreateModelEvent(plane->GetImpl(), nullptr);

  bool products = false;
  // The list is attached only when it has something to show; otherwise the plane goes without
  // products and gets update mode 3 below.
  if (NUVISiList_var list = nuv_orv::NewProductList(plane.get()); list && AnyVisible(list.get())) {
    list->MarkForRebuild(0);
    plane->SetList(list, 1);
    products = true;
  }
  // The block's placement and size win over the placement around the products.
  plane->SetHeight(b.height, 0);
  plane->SetWidth(b.width, 0);
  // Thickness and style are set only when the block has them; otherwise the plane keeps the values
  // it was made with.
  if (b.hasThickness) plane->SetThickness(b.thickness, 0);
  if (b.style) plane->SetSectionStyle(b.style);
  plane->Set3DCutMode(b.cut);
  if (b.hasPosition) plane->SetPosition(b.position, 0);
  const bool automatic = b.hasUpdateAndFreeze && (b.updateAndFreeze & 1);
  // With products, a code of 3 gives update mode 1 here and a freeze further down, and a code of 2
  // gives mode 0 and a freeze. Without products the mode is 3 whatever the block says.
  plane->SetUpdateMode(products ? (automatic ? 1 : 0) : 3);

  NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 1, 1);
  plane->SetPlaneModeVisu(0);
  feature->Update();

  NUVISiSectionResult_var result = plane->GetSectionResult();
  if (!result) {
    error = "the plane made no result";
    Remove(plane->GetImpl());
    return nullptr;
  }
  // Set after the plane's update, so the first computation is done before the result is frozen.
  if (b.hasUpdateAndFreeze) result->SetFreezeMode(b.updateAndFreeze >= 2 ? 1 : 0);
  NUVZEBVZXmlServices::R205_Unstream_GetFeatureVisProperties(manager, target, element,
                                                             result->GetImpl(), nullptr, 0);
  NUVString name = b.name;
  // The name goes through the check against the document before it is set. The plane then takes
  // the name read back from the result, so the two agree.
  NUVZEBVZXmlServices::CheckNameForUnstream(applicative.get(), result->GetImpl(), name);
  nuv_orv::SetExchangeName(result->GetImpl(), name);
  nuv_orv::SetExchangeName(plane->GetImpl(), nuv_orv::ExchangeNameOf(result->GetImpl()));
  // A section that cuts nothing has no contours, and then neither the interference objects nor the
  // controller are involved.
  if (result->GetNbContours() != 0) {
    result->CreateInterferencesFromContours();
    NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(plane);
  }
  if (b.hasViewer) result->SetViewerPosition(b.viewerDim, b.viewerPos);
  if (b.hasGrid) result->SetGridValues(b.grid);
  // Repeats the display step done before the update, now that the result has its look, window and
  // grid.
  NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 1, 1);
  plane->SetPlaneModeVisu(0);
  NUVSiMuModifyModelEvent(result->GetImpl(), nullptr);
  return result;
}

}  // namespace

HRESULT NUVSiLaSectionPlane_VZXmlUnstreamPh2::Unstream(const NUVLightXmlElementItf* element,
                                                       NUVBaseUnknown* target,
                                                       NUVIVZXmlImportManager* manager) {
  if (!element || !target || !manager) return E_INVALIDARG;
  Block block;
  std::string error;
  if (!ReadBlock(manager, element, block, error)) {
    manager->SetError(error);
    return E_FAIL;
  }
  // The check pass has run the full block check by now, so it reports the same refusals of the
  // block as a real import.
  if (manager->IsCheckPass()) return S_OK;
  NUVISiSectionResult_var result = Make(block, element, target, manager, error);
  if (!result) {
    manager->SetError(error);
    return E_FAIL;
  }
  NUVZEBVZXmlServices::Ph2_Unstream_Register(manager, element, result->GetImpl(), target);
  return S_OK;
}
