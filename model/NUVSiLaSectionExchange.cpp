/*
 * Translates section planes to and from a "sec:Section" XML tree. The writing side asks the plane
 * and its result for their values and puts them straight into elements. The reading side works in
 * two stages: the tree is first turned into a plain Definition with every refusal made there, and
 * a plane is then created in the container, filled, updated once and given the name and look of
 * the definition. The codes for style, fill and clash are built by one side and taken apart by the
 * other, so both must change together.
 */
#include "NUVSiLaSectionExchange.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "NUVDocument.h"
#include "NUVIModelEvents.h"
#include "NUVINavigateObject.h"
#include "NUVISiInterference.h"
#include "NUVISiList.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISpecObject.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"
#include "NUVVZXmlServices.h"
#include "NUVVisProperties.h"
#include "NUVVisuNotifications.h"

namespace nuv_orv {

NUVString ExchangeNameOf(NUVBaseUnknown* feature) {
  if (!feature) return NUVString();
  if (NUVIAlias_var alias{feature}) return alias->GetAlias();
  if (NUVISpecObject_var spec{feature}) return spec->GetName();
  return NUVString();
}

// Tries the interfaces in the same order as ExchangeNameOf, so a name set here is looked up in the
// same place when it is read back. A feature that answers neither interface is left as it is.
void SetExchangeName(NUVBaseUnknown* feature, const NUVString& name) {
  if (!feature) return;
  if (NUVIAlias_var alias{feature}) {
    alias->SetAlias(NUVUnicodeString(name));
    return;
  }
  if (NUVISpecObject_var spec{feature}) spec->SetName(NUVUnicodeString(name));
}

// Just the value 1 counts as automatic or frozen; any other number counts as off. Update 1 with
// freeze 1 gives 3, update 0 with freeze 1 gives 2.
int UpdateAndFreezeCode(int updateMode, int freezeMode) {
  const bool automatic = updateMode == 1, frozen = freezeMode == 1;
  return automatic ? (frozen ? 3 : 1) : (frozen ? 2 : 0);
}

// The dot product is compared with exactly 0.0, without tolerance: directions that are off by a
// rounding error get no turn. HalfTurn merely changes the sign of one factor, so the test gives
// the same answer for an axis before and after its turn.
bool NeedsHalfTurn(const NUVMathAxis& axis, int cutMode) {
  return cutMode != 0 && axis.GetFirstDirection().Dot(axis.GetSecondDirection()) == 0.0;
}

// Negating two of the three directions is a rotation by 180 degrees, so the handedness of the axis
// system is kept; negating one alone would mirror it. Origin and second direction stay as they
// are.
NUVMathAxis HalfTurn(const NUVMathAxis& axis) {
  const NUVMathVector u = axis.GetFirstDirection(), w = axis.GetThirdDirection();
  return NUVMathAxis(axis.GetOrigin(), NUVMathVector(-u.x, -u.y, -u.z), axis.GetSecondDirection(),
                     NUVMathVector(-w.x, -w.y, -w.z));
}

// The finite test comes first because NaN would pass both comparisons that follow. Zero is refused
// and kMaxLength itself is accepted. The error text is touched on refusal alone.
bool CheckLength(double value, const char* what, std::string& error) {
  if (!std::isfinite(value) || value <= 0.0 || value > kMaxLength) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s %g is not a length in (0, %g] mm", what, value, kMaxLength);
    error = buf;
    return false;
  }
  return true;
}

// A null plane, a plane without document and a document without list factory all fall through to a
// null list, so callers test the returned list and nothing else.
NUVISiList_var NewProductList(NUVISiSectionPlane* plane) {
  NUVDocument* doc = plane ? DocumentOf(plane->GetImpl()) : nullptr;
  NUVISiListFactory_var lists(doc ? static_cast<NUVILinkableObject*>(doc) : nullptr);
  NUVISiList_var list = lists ? lists->CreateList("", NUVSiListAllProductsType, 1) : nullptr;
  if (list) list->MarkForRebuild(0);
  return list;
}

// ---- Plane definition ("sec:Section")
// ------------------------------------------------------------

namespace {

// Maps the dimension type of the file to the section style number of the plane: 1 plane, 2 slice,
// 3 box. Finite and infinite types share a style, so the distinction is lost on reading, and
// WritePlaneDefinition writes the finite type for both.
struct DimensionType {
  const char* name;
  int style;
};
constexpr DimensionType kDimensionTypes[] = {{"sec:PlaneFiniteDimensionType", 1},
                                             {"sec:PlaneInfiniteDimensionType", 1},
                                             {"sec:SliceFiniteDimensionType", 2},
                                             {"sec:SliceInfiniteDimensionType", 2},
                                             {"sec:BoxDimensionType", 3}};

std::string Fixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

// The definition read and checked, before anything is made of it.
struct Definition {
  // The initial values stand for whatever the file leaves out. Style 0 means that no dimension
  // type has been recognised yet, and ReadGeometry refuses a definition that stays there.
  NUVString name, identifier;
  int cut = 0, style = 0;
  double height = 100, width = 100, thickness = 100;
  bool hasPosition = false;
  NUVMathAxis position;
  // fill is 0 or 1 and second is 0 or 10; their sum is the visualisation mode given to the result.
  // Without a sec:ResultSpecification the sum is 1, meaning filled and no clash detection.
  int fill = 1, second = 0;
  bool hasS = false, hasL = false, hasG = false, lineColour = false;
  NUVVisPropertiesValues S, L, G;
};

// Accepts the two exact words alone, so "1" or "TRUE" is an error. A missing attribute takes the
// fallback, and out keeps its value on refusal.
bool ReadBool(const NUVLightXmlElementItf* e, const char* attr, const char* fallback, bool& out,
              std::string& error) {
  const std::string v = e->GetAttributeOr(attr, fallback);
  if (v != "true" && v != "false") {
    error = std::string("\"") + attr + "\" must be true or false, not \"" + v + "\"";
    return false;
  }
  out = v == "true";
  return true;
}

// A missing attribute reads as 100. The parsed number is already in out when CheckLength refuses
// it, so after a false return the Definition must be dropped, as the callers do.
bool ReadLength(const NUVLightXmlElementItf* e, const char* attr, double& out, std::string& error) {
  std::string why;
  if (!nuv::lightxml::ParseDouble(e->GetAttributeOr(attr, "100"), out, why)) {
    error = std::string("sec:Dimension \"") + attr + "\": " + why;
    return false;
  }
  return CheckLength(out, (std::string("sec:Dimension ") + attr).c_str(), error);
}

bool ReadGeometry(const NUVLightXmlElementItf* g, Definition& d, std::string& error) {
  if (g->GetChildCount() == 0) {
    error = "empty sec:GeometricDefinition";
    return false;
  }
  bool dimension = false;
  for (std::size_t i = 0; i < g->GetChildCount(); ++i) {
    const NUVLightXmlElementItf* c = g->GetChild(i);
    // The default stands for a missing xsi:type. It is not in kDimensionTypes, so a sec:Dimension
    // without a type is refused, while a sec:Position without one is skipped.
    const std::string t = c->GetAttributeOr("xsi:type", "sec:DimensionType");
    if (c->GetName() == "sec:Dimension") {
      // Reset for each sec:Dimension, so that an unknown type in a second one is refused instead
      // of silently keeping the style of the first.
      d.style = 0;
      for (const auto& k : kDimensionTypes)
        if (t == k.name) d.style = k.style;
      if (d.style == 0) {
        error = "unknown dimension type \"" + t + "\"";
        return false;
      }
      if (!ReadLength(c, "height", d.height, error) || !ReadLength(c, "width", d.width, error) ||
          !ReadLength(c, "thickness", d.thickness, error))
        return false;
      dimension = true;
    } else if (c->GetName() == "sec:Position") {
      // A position in another notation is passed over without error. hasPosition then stays false
      // and the new plane is left where its factory put it.
      if (t != "Matrix4x3Type") continue;
      if (!NUVVZXmlLightTranslatorServices::TranslateVZXml4x3Matrix(c, d.position, error))
        return false;
      d.hasPosition = true;
    } else {
      // Unknown elements are an error here, whereas ReadGraphics and ReadDefinition skip the ones
      // they do not know.
      error = "unexpected <" + c->GetName() + "> in sec:GeometricDefinition";
      return false;
    }
  }
  if (!dimension) {
    error = "no sec:Dimension";
    return false;
  }
  return true;
}

bool ReadGraphics(const NUVLightXmlElementItf* g, Definition& d, std::string& error) {
  if (g->GetChildCount() == 0) {
    error = "empty sec:GraphicProperties";
    return false;
  }
  for (std::size_t i = 0; i < g->GetChildCount(); ++i) {
    const NUVLightXmlElementItf* c = g->GetChild(i);
    if (c->GetName() == "SurfaceAttributes") {
      if (!NUVVZXmlTranslatorServices::TranslateVZXmlSurfaceAttributes(c, d.S, error)) return false;
      d.hasS = true;
    } else if (c->GetName() == "LineAttributes") {
      if (!NUVVZXmlTranslatorServices::TranslateVZXmlLineAttributes(c, d.L, error)) return false;
      d.hasL = true;
      const std::size_t n = c->GetChildCount();
      // The line colour counts as given when Color is the last child. ReadPlaneDefinition applies
      // a colour in that case alone; otherwise the line keeps the one it has. The n > 0 test keeps
      // n - 1 from wrapping around on an element without children.
      d.lineColour = n > 0 && c->GetChild(n - 1)->GetName() == "Color";
    } else if (c->GetName() == "GeneralAttributes") {
      if (!NUVVZXmlTranslatorServices::TranslateVZXmlGeneralAttributes(c, d.G, error)) return false;
      d.hasG = true;
    }
  }
  return true;
}

bool ReadDefinition(const NUVLightXmlElementItf* root, Definition& d, std::string& error) {
  if (!root || root->GetName() != "sec:Section") {
    error = root ? "not a plane definition (document element <" + root->GetName() + ">)"
                 : "no plane definition";
    return false;
  }
  d.name = NUVString(root->GetAttributeOr("name", ""));
  // Every solver text other than "TESSELATION_CLIPPING", known or not, switches the 3D cut off
  // rather than failing.
  d.cut = root->GetAttributeOr("solver", "TESSELATION") == "TESSELATION_CLIPPING" ? 1 : 0;
  d.identifier = NUVString(root->GetAttributeOr("id", "0"));
  if (root->GetChildCount() == 0) {
    error = "sec:Section without content";
    return false;
  }
  bool geometry = false;
  for (std::size_t i = 0; i < root->GetChildCount(); ++i) {
    const NUVLightXmlElementItf* c = root->GetChild(i);
    if (c->GetName() == "sec:GeometricDefinition") {
      if (!ReadGeometry(c, d, error)) return false;
      geometry = true;
    } else if (c->GetName() == "sec:ResultSpecification") {
      bool filled = true, clash = false;
      if (!ReadBool(c, "filled", "true", filled, error) ||
          !ReadBool(c, "clash2DDetection", "false", clash, error))
        return false;
      d.fill = filled ? 1 : 0;
      // Clash detection takes the tens digit beside the fill in the units: both true gives 1 + 10
      // = 11, which WritePlaneDefinition splits again with 11 % 10 and 11 / 10.
      d.second = clash ? 10 : 0;
    } else if (c->GetName() == "sec:GraphicProperties") {
      if (!ReadGraphics(c, d, error)) return false;
    }
  }
  if (!geometry) {
    error = "no sec:GeometricDefinition";
    return false;
  }
  return true;
}

// Tells listeners of the result that one property of one geometry kind changed. Adopt takes over
// the reference that new created, so the notification is released when n goes out of scope. A
// result without model events is skipped.
void Notify(NUVBaseUnknown* result, int geom, int type, const NUVVisPropertiesValues& values) {
  NUVIModelEvents_var events(result);
  if (!events) return;
  auto n = NUVVar<NUVModifyVisProperties>::Adopt(
      new NUVModifyVisProperties(result, nullptr, geom, type, values));
  events->Dispatch(n.get());
}

}  // namespace

HRESULT WritePlaneDefinition(NUVISiSectionPlane_var plane, const NUVString& identifier,
                             NUVLightXmlElement& root) {
  if (!plane) return E_INVALIDARG;
  NUVISiSectionResult_var result = plane->GetSectionResult();
  const NUVString name = result ? ExchangeNameOf(result->GetImpl()) : NUVString();
  const int cut = plane->Get3DCutMode();
  const int style = plane->GetSectionStyle();

  // The caller may hand in a used element, so its old content goes first.
  root.Clear();
  root.SetName("sec:Section");
  root.SetAttribute("xsi:type", "sec:SectionType");
  root.SetAttribute("name", name.str());
  root.SetAttribute("solver", cut == 1 ? "TESSELATION_CLIPPING" : "TESSELATION");
  root.SetAttribute("id", identifier.str());

  NUVLightXmlElement* geometry = root.AddChild("sec:GeometricDefinition");
  geometry->SetAttribute("xsi:type", "sec:GeometricDefinitionType");
  // GetPosition hands over a heap object, which the unique_ptr frees. A plane without a stored
  // position gets no sec:Position element at all.
  if (std::unique_ptr<NUVMathAxis> position{plane->GetPosition()}) {
    auto p = std::make_unique<NUVLightXmlElement>();
    NUVVZXmlLightGeneratorServices::CreateVZXml4x3Matrix(*position, "sec:Position", *p);
    p->SetAttribute("xsi:type", "Matrix4x3Type");
    geometry->AddChild(std::move(p));
  }
  NUVLightXmlElement* dimension = geometry->AddChild("sec:Dimension");
  static const char* const kWritten[] = {nullptr, "sec:PlaneFiniteDimensionType",
                                         "sec:SliceFiniteDimensionType", "sec:BoxDimensionType"};
  // The range test guards the table index, whose entry 0 is null. A style outside 1 to 3 leaves
  // the type out.
  if (style >= 1 && style <= 3) dimension->SetAttribute("xsi:type", kWritten[style]);
  // A simple plane (style 1) is written without thickness; ReadLength then supplies 100 when the
  // definition is read.
  if (style == 2 || style == 3) dimension->SetAttribute("thickness", Fixed(plane->GetThickness()));
  dimension->SetAttribute("height", Fixed(plane->GetHeight()));
  dimension->SetAttribute("width", Fixed(plane->GetWidth()));

  const int visu = result ? result->GetResultVisuMode() : 1;
  // The units digit holds the fill and the tens digit the clash detection. 11 writes both as true,
  // 1 writes filled alone, and 10 writes both as false because clash detection counts only
  // together with fill.
  const bool filled = visu % 10 == 1;
  NUVLightXmlElement* spec = root.AddChild("sec:ResultSpecification");
  spec->SetAttribute("xsi:type", "sec:ResultSpecificationType");
  spec->SetAttribute("filled", filled ? "true" : "false");
  spec->SetAttribute("clash2DDetection", filled && visu / 10 == 1 ? "true" : "false");

  NUVLightXmlElement* graphics = root.AddChild("sec:GraphicProperties");
  graphics->SetAttribute("xsi:type", "GraphicPropertiesType");
  NUVIVisProperties_var props(result ? result->GetImpl() : nullptr);
  if (props) {
    NUVVisPropertiesValues L, S;
    props->GetPropertiesAtt(L, NUVPropertyWidth, NUVGeomLine);
    props->GetPropertiesAtt(L, NUVPropertyLineType, NUVGeomLine);
    props->GetPropertiesAtt(L, NUVPropertyShow, NUVGeomObject);
    bool transparent = false;
    // Looks for an interference whose lines have opacity 0. One is enough to leave the line colour
    // out of the fetched values below, while width, line type and show state are taken in either
    // case.
    NUVListValNUVISpecObject_var interferences;
    int count = 0;
    if (SUCCEEDED(result->GetInterferences(interferences, count)))
      for (const auto& i : interferences) {
        NUVISiInterference_var interference(i.get());
        NUVIVisProperties_var ip(i.get());
        if (!interference || !ip) continue;
        NUVVisPropertiesValues v;
        ip->GetPropertiesAtt(v, NUVPropertyColor, NUVGeomLine);
        ip->GetPropertiesAtt(v, NUVPropertyOpacity, NUVGeomLine);
        int opacity = -1;
        if (SUCCEEDED(v.GetOpacity(opacity)) && opacity == 0) transparent = true;
      }
    if (!transparent) props->GetPropertiesAtt(L, NUVPropertyColor, NUVGeomLine);
    props->GetPropertiesAtt(S, NUVPropertyColor, NUVGeomMesh);
    auto surface = std::make_unique<NUVLightXmlElement>();
    auto line = std::make_unique<NUVLightXmlElement>();
    auto general = std::make_unique<NUVLightXmlElement>();
    // L serves two elements: its width, line type and colour belong to the lines and its show
    // state to the general attributes, which is why it was filled for both geometry kinds above.
    NUVVZXmlGeneratorServices::CreateVZXmlLineAttributes(L, NUVGeomLine, "LineAttributes", *line);
    NUVVZXmlGeneratorServices::CreateVZXmlGeneralAttributes(L, NUVGeomObject, "GeneralAttributes",
                                                            *general);
    NUVVZXmlGeneratorServices::CreateVZXmlSurfaceAttributes(S, NUVGeomMesh, "SurfaceAttributes",
                                                            *surface);
    graphics->AddChild(std::move(surface));
    graphics->AddChild(std::move(line));
    graphics->AddChild(std::move(general));
  }
  return S_OK;
}

HRESULT ReadPlaneDefinition(const NUVLightXmlElementItf* root, NUVIContainer_var container,
                            NUVISpecObject_var& plane, NUVString& identifier, std::string& error,
                            bool checkOnly) {
  Definition d;
  if (!ReadDefinition(root, d, error)) return E_FAIL;
  identifier = d.identifier;
  // A check ends here: identifier is already set, the container has not been looked at and plane
  // is untouched.
  if (checkOnly) return S_OK;

  NUVISiSectionPlaneFactory_var factory(container.get());
  if (!factory) {
    error = "the receiving container makes no section planes";
    return E_FAIL;
  }
  NUVISpecObject_var feature = factory->CreateSectionPlane("", nullptr, nullptr, nullptr,
                                                           NUVBaseUnknown_var(container.get()));
  NUVISiSectionPlane_var p(feature.get());
  if (!p) {
    error = "cannot make a section plane";
    return E_FAIL;
  }
  NUVSiMuCreateModelEvent(p->GetImpl(), nullptr);
  // The setters get notify 0, so none of them triggers an update of its own; the single Update
  // further down covers them all.
  p->SetHeight(d.height, 0);
  p->SetWidth(d.width, 0);
  p->SetThickness(d.thickness, 0);
  p->SetSectionStyle(d.style);
  p->SetUpdateMode(1);
  p->Set3DCutMode(d.cut);
  // A list the factory already attached is kept. SetList with place 0 stores the link alone; any
  // other place would resize the plane to its products and overwrite the dimensions just read.
  if (!p->GetList())
    if (NUVISiList_var list = NewProductList(p.get())) p->SetList(list, 0);
  // Comes after Set3DCutMode because SetPosition rebuilds the viewer clipping from the cut mode,
  // and after the style and dimensions, which that clipping also uses.
  if (d.hasPosition) p->SetPosition(d.position, 0);
  feature->Update();

  NUVISiSectionResult_var result = p->GetSectionResult();
  NUVString name = d.name;
  if (result) {
    // The name may be changed on the way in, so it is read back from the result afterwards. The
    // plane then gets the name the result really has, or the name from the definition when there
    // is no result.
    NUVZEBVZXmlServices::CheckNameForUnstream(container.get(), result->GetImpl(), name);
    SetExchangeName(result->GetImpl(), name);
    result->SetResultVisuMode(d.fill + d.second);
    name = ExchangeNameOf(result->GetImpl());
  }
  SetExchangeName(p->GetImpl(), name);

  if (NUVIVisProperties_var props{result ? result->GetImpl() : nullptr}) {
    // Each group is applied only if its element was in the definition, so the result keeps its
    // default look for the rest.
    if (d.hasS) props->SetPropertiesAtt(d.S, NUVPropertyColor, NUVGeomMesh, 0, 0);
    if (d.hasL) {
      props->SetPropertiesAtt(d.L, NUVPropertyWidth, NUVGeomLine, 0, 0);
      if (d.lineColour) props->SetPropertiesAtt(d.L, NUVPropertyColor, NUVGeomLine, 0, 0);
      props->SetPropertiesAtt(d.L, NUVPropertyLineType, NUVGeomLine, 0, 0);
    }
    if (d.hasG) props->SetPropertiesAtt(d.G, NUVPropertyShow, NUVGeomObject, 0, 0);
    Notify(result->GetImpl(), NUVGeomMesh, NUVPropertyColor, d.S);
    Notify(result->GetImpl(), NUVGeomLine, NUVPropertyColor, d.L);
    Notify(result->GetImpl(), NUVGeomLine, NUVPropertyWidth, d.L);
    Notify(result->GetImpl(), NUVGeomLine, NUVPropertyLineType, d.L);
  }
  if (result && result->GetNbContours() != 0) {
    result->CreateInterferencesFromContours();
    NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(p);
  }
  NUVSiLaSectionVisuServices::ManagePlaneVisualization(p, 1, 1);
  // 0 is neither of the two forced values 3 and 4, so whether the plane joins the common clipping
  // depends on its result being shown.
  p->SetPlaneModeVisu(0);
  if (result) NUVSiMuModifyModelEvent(result->GetImpl(), nullptr);
  // Assigned last, so the caller's variable is unchanged on every failure return above.
  plane = feature;
  return S_OK;
}

}  // namespace nuv_orv
