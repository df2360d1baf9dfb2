#include "NUVSiLaSectionPlane_3DGeoVisu.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "NUV3DBagRep.h"
#include "NUV3DBoundingSphere.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVDocument.h"
#include "NUVFrmLayout.h"
#include "NUVGraphicAttributeSet.h"
#include "NUVIContainer.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecObject.h"
#include "NUVPLVServices.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaClipEntries.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaPlaneLook.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionPlane_ZEBSnap.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSurfacicRep.h"
#include "NUVSystem.h"
#include "NUVUILevelManager.h"
#include "NUVViewer.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaSectionPlane_3DGeoVisu, DataExtension, NUVExtIVisu, "SECTIONPLANE");
NUVOrvTIERow(NUVI3DGeoVisu, NUVSiLaSectionPlane_3DGeoVisu);

namespace {
constexpr unsigned kPlaneColor = 247;

NUVGraphicAttributeSet Palette(int thickness) {
  NUVAttributeFields f;
  f.colorRule = NUVColorRule::kPalette;
  f.paletteIndex = kPlaneColor;
  f.thickness = thickness;
  return NUVMakeGraphicAttributeSet(f);
}

NUVGraphicAttributeSet Wall(uint32_t extraBits) {
  NUVAttributeFields f;
  f.display = 2;
  f.colorRule = NUVColorRule::kPalette;
  f.paletteIndex = kPlaneColor;
  f.transparent = true;
  f.extraBits = extraBits;
  return NUVMakeGraphicAttributeSet(f);
}

bool SwapHeightWidth() {
  return nuv_orv::SwapHeightWidthOn();
}

// There is no section command in this system: its header is never found.
bool SectionCommandHeaderFound() {
  return false;
}

int PlaneInNoShow() {
  int value = 0;
  const NUVSettingRepository* repo =
      NUVSettingRepository::GetRepository("SectioningRepository", 1, 0);
  if (!repo || repo->ReadSetting("PlaneInNoShow", &value, 1) != 1) return 0;
  return value;
}

// The colour of the result's surfaces; yellow when there is none.
void ResultColor(NUVISiSectionPlane* plane, unsigned& r, unsigned& g, unsigned& b) {
  r = 255, g = 255, b = 0;
  NUVISiSectionResult_var result = plane->GetSectionResult();
  NUVIVisProperties_var vp(result ? result->GetImpl() : nullptr);
  if (!vp) return;
  NUVVisPropertiesValues values;
  unsigned cr = 0, cg = 0, cb = 0;
  if (SUCCEEDED(vp->GetPropertiesAtt(values, NUVPropertyColor, NUVGeomMesh)) &&
      SUCCEEDED(values.GetColor(cr, cg, cb)))
    r = cr, g = cg, b = cb;
}

struct Corners {
  std::array<NUVMathPointf, 4> near, far;
};

void Store(float* out, const NUVMathPointf& p) {
  out[0] = p.GetX(), out[1] = p.GetY(), out[2] = p.GetZ();
}

NUVSurfacicRep* FaceRep(const std::array<NUVMathPointf, 4>& v, const float* normal,
                        const NUVGraphicAttributeSet& attribute, const NUVMathPointf& centre,
                        float radius, int show) {
  float xyz[12];
  for (int i = 0; i < 4; ++i) Store(xyz + 3 * i, v[i]);
  const int strip[4] = {0, 3, 6, 9};
  const int stripSize[1] = {4};
  auto* face = new NUV3DPlanarFaceGP(xyz, 12, normal, nullptr, 0, strip, 1, stripSize, nullptr, 0,
                                     nullptr, nullptr, 3, 21);
  auto* rep = new NUVSurfacicRep();
  rep->GetGraphicAttributeSet().SetType(2);
  rep->AddGeomFace(face, attribute);
  face->Release();
  rep->SetBoundingElement(NUV3DBoundingSphere(centre, radius));
  rep->SetShowMode(show, 0);
  return rep;
}

NUVMathPointf Mid(const NUVMathPointf& a, const NUVMathPointf& b) {
  return NUVMathPointf((a.GetX() + b.GetX()) / 2, (a.GetY() + b.GetY()) / 2,
                       (a.GetZ() + b.GetZ()) / 2);
}

}  // namespace

NUVSiLaSectionPlane_3DGeoVisu::NUVSiLaSectionPlane_3DGeoVisu() {
  if (NUVISiSectionPlane_var plane{GetImpl()}) {
    thickness_ = plane->GetThickness();
    height_ = plane->GetHeight();
    width_ = plane->GetWidth();
  }
}

void NUVSiLaSectionPlane_3DGeoVisu::SubscribeToCompound() {
  // Made at first use: while it is constructed the extension is not yet attached to its plane.
  if (compoundCallback_) return;
  NUVIContainer_var plv;
  if (FAILED(NUVPLVServices::GetPLV(GetImpl(), plv)) || !plv ||
      !plv->GetImpl()->IsAKindOf("NUVPLVCompound") || !NUVFrmLayout::GetCurrentLayout())
    return;
  NUVIPLVManager_var manager(static_cast<NUVBaseUnknown*>(nuv_orv::DocumentOf(GetImpl())));
  NUVBaseUnknown* publisher = manager ? manager->GetNotificationPublisher() : nullptr;
  const char* name = manager ? manager->GetNotificationName() : nullptr;
  if (!publisher || !name) return;
  compoundCallback_ =
      AddCallback(nullptr, publisher, name,
                  [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*, NUVSubscriberData,
                         NUVCallback) { OnCompoundNotification(); });
}

NUVSiLaSectionPlane_3DGeoVisu::~NUVSiLaSectionPlane_3DGeoVisu() {
  look_ = 0;
  thickness_ = height_ = width_ = 0.0;
  if (compoundCallback_) RemoveCallback(compoundCallback_);
  compoundCallback_ = 0;
}

NUVIContainer_var NUVSiLaSectionPlane_3DGeoVisu::GetCompoundOfDocument(NUVDocument* document) {
  if (!document) return nullptr;
  if (NUVIPLVManager_var manager{static_cast<NUVBaseUnknown*>(document)})
    return manager->GetContainer();
  return NUVIContainer_var(document->GetCompoundContainer());
}

void NUVSiLaSectionPlane_3DGeoVisu::OnCompoundNotification() {
  NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout();
  NUVDocument* document = nuv_orv::DocumentOf(GetImpl());
  if (!layout || !document) return;
  NUVIContainer_var compound = GetCompoundOfDocument(document);
  NUVIContainer_var plv;
  if (compound && compound->GetImpl()->IsAKindOf("NUVPLVCompound") &&
      SUCCEEDED(NUVPLVServices::GetPLV(GetImpl(), plv)) && plv &&
      NUVIsSameObject(plv->GetImpl(), compound->GetImpl())) {
    Apply3DCut(0);
    return;
  }
  for (NUVFrmWindow* w : layout->GetWindowList())
    if (auto* viewer = dynamic_cast<NUV3DViewer*>(w ? w->GetViewer() : nullptr))
      viewer->RemoveClippingPlane();
}

NUVRep* NUVSiLaSectionPlane_3DGeoVisu::BuildRep() {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return nullptr;
  SubscribeToCompound();
  const int cut = plane->Get3DCutMode();
  const int style = plane->GetSectionStyle();
  const float h = float(plane->GetHeight() * 0.5);
  const float w = float(plane->GetWidth() * 0.5);
  NUVISiSectionResult_var result = plane->GetSectionResult();
  if (result && result->GetFreezeMode() == 0) {
    thickness_ = plane->GetThickness();
    height_ = plane->GetHeight();
    width_ = plane->GetWidth();
  }
  NUVSiLaPlaneVisuMode mode = 0;
  NUVSiLaSectionVisuServices::GetPlaneVisualizationMode(plane, mode);
  const int show = mode != 0 ? 1 : 0;

  auto* bag = new NUV3DBagRep();
  if (!SectionCommandHeaderFound()) {
    Apply3DCut(0);
    if (PlaneInNoShow() == 0 && show == 1) return bag;
  }

  look_ = nuv_orv::AlternativeLookOn() ? 1 : 0;

  const float t = float(plane->GetThickness());
  Corners c;
  if (!SwapHeightWidth())
    c.near = {NUVMathPointf(-h, -w, 0), NUVMathPointf(h, -w, 0), NUVMathPointf(-h, w, 0),
              NUVMathPointf(h, w, 0)};
  else
    c.near = {NUVMathPointf(-w, -h, 0), NUVMathPointf(-w, h, 0), NUVMathPointf(w, -h, 0),
              NUVMathPointf(w, h, 0)};
  for (int i = 0; i < 4; ++i) c.far[i] = NUVMathPointf(c.near[i].GetX(), c.near[i].GetY(), t);

  // Triad: the U rep carries the rotation about W, V about U, W about V.
  const NUVMathVectorf axes[3] = {NUVMathVectorf(1, 0, 0), NUVMathVectorf(0, 1, 0),
                                  NUVMathVectorf(0, 0, 1)};
  const char* labels[3] = {"U", "V", "W"};
  const NUVMathPointf origin(0, 0, 0);
  // The handles the editor's manipulators react on (Hand-over below).
  NUVRep* triads[3] = {nullptr, nullptr, nullptr};
  NUVRep* edges[4] = {nullptr, nullptr, nullptr, nullptr};
  NUVRep* diagonals[2] = {nullptr, nullptr};
  NUVRep* wallReps[4] = {nullptr, nullptr, nullptr, nullptr};
  NUVRep *mainFace = nullptr, *farOutline = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* arrow = new NUV3DFixedArrowGP(origin, axes[i], 15, 3, 0);
    arrow->AssociateText(labels[i]);
    auto* arc = new NUV3DArcCircleGP(origin, axes[(i + 2) % 3], axes[i], float(120.0 / 7.0), 0.0f,
                                     1.5714f, 0);
    arc->FixArcGP(1);
    auto* triad = new NUV3DCustomRep();
    triad->AddGP(arrow, Palette(i == 2 ? 3 : 1));
    triad->AddGP(arc, Palette(1));
    arrow->Release();
    arc->Release();
    triad->SetShowMode(show, 0);
    bag->AddChild(triad);
    triads[i] = triad;
    triad->Release();
  }

  auto addLine = [&](const NUVMathPointf& a, const NUVMathPointf& b, bool lineDisplay) -> NUVRep* {
    auto* line = new NUV3DLineRep(a, b);
    line->SetThickness(2);
    line->SetColor(kPlaneColor);
    if (lineDisplay) line->GetGraphicAttributeSet().SetType(1);
    line->SetShowMode(show, 0);
    bag->AddChild(line);
    line->Release();
    return line;
  };
  const auto& n = c.near;
  const auto& f = c.far;
  NUVRep* const rim[4] = {addLine(n[0], n[1], look_ == 1), addLine(n[1], n[3], look_ == 1),
                          addLine(n[3], n[2], look_ == 1), addLine(n[2], n[0], look_ == 1)};
  // Lowest U, highest U, lowest V, highest V: the corners trade extents with the swap.
  if (!SwapHeightWidth())
    edges[0] = rim[3], edges[1] = rim[1], edges[2] = rim[0], edges[3] = rim[2];
  else
    edges[0] = rim[0], edges[1] = rim[2], edges[2] = rim[3], edges[3] = rim[1];

  std::unique_ptr<NUVMathAxis> position(plane->GetPosition());
  const NUV4x4Matrix matrix = position ? NUV4x4Matrix(*position) : NUV4x4Matrix();

  const NUVMathPointf centre = Mid(n[0], n[3]);
  const float dx = n[0].GetX() - n[3].GetX(), dy = n[0].GetY() - n[3].GetY();
  const float radius = std::sqrt(dx * dx + dy * dy) / 2;
  const float zNormal[3] = {0, 0, 1};
  if (cut != 0) {
    diagonals[0] = addLine(n[0], n[3], look_ == 1);
    diagonals[1] = addLine(n[1], n[2], look_ == 1);
  } else {
    unsigned r = 255, g = 255, b = 0;
    ResultColor(plane.get(), r, g, b);
    NUVAttributeFields fields;
    fields.display = 2;
    fields.colorRule = NUVColorRule::kAlways;
    fields.red = int(r), fields.green = int(g), fields.blue = int(b), fields.alpha = 128;
    fields.transparent = true;
    NUVSurfacicRep* face =
        FaceRep(n, zNormal, NUVMakeGraphicAttributeSet(fields), centre, radius, show);
    bag->AddChild(face);
    face->Release();
    mainFace = face;
  }

  if (style >= 2) {
    if (cut == 0) {
      NUVSurfacicRep* farFace = FaceRep(
          f, zNormal, Wall(5u), NUVMathPointf(centre.GetX(), centre.GetY(), t), radius, show);
      bag->AddChild(farFace);
      farFace->Release();
    }
    float xyz[15];
    const int order[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 5; ++i) Store(xyz + 3 * i, f[order[i]]);
    auto* polyline = new NUV3DPolylineGP(xyz, 5, 1);
    auto* outline = new NUV3DCustomRep();
    outline->AddGP(polyline, Palette(0));
    polyline->Release();
    outline->SetShowMode(show, 0);
    bag->AddChild(outline);
    outline->Release();
    farOutline = outline;
  }

  if (style == 3) {
    for (int i = 0; i < 4; ++i) addLine(n[i], f[i], false);
    if (cut == 0) {
      const float nx[3] = {1, 0, 0}, ny[3] = {0, 1, 0};
      const std::array<std::array<NUVMathPointf, 4>, 4> walls = {{{n[0], n[2], f[0], f[2]},
                                                                  {n[1], n[3], f[1], f[3]},
                                                                  {n[0], n[1], f[0], f[1]},
                                                                  {n[2], n[3], f[2], f[3]}}};
      for (int i = 0; i < 4; ++i) {
        NUVSurfacicRep* wall = FaceRep(walls[i], i < 2 ? nx : ny, Wall(4u),
                                       Mid(walls[i][0], walls[i][3]), radius, show);
        bag->AddChild(wall);
        wall->Release();
        wallReps[i] = wall;
      }
    }
  }

  // Hand-over to the editor working on the plane.
  if (NUVSiLaSectionEditor* editor = plane->GetEditor()) {
    editor->AttachHandleRepsToManipulators(
        triads[0], triads[1], triads[2], mainFace, edges[0], edges[1], edges[2], edges[3],
        diagonals[0], diagonals[1], farOutline, wallReps[0], wallReps[1], wallReps[2], wallReps[3]);
    editor->PlaceManipulators();
    if (const NUV4x4Matrix* m = editor->GetPlaneRepMatrix()) planeRepMatrix_ = *m;
  }

  Apply3DCut(0);

  if (look_ == 1) {
    // The triad and the diagonals give way to the corner marks, read-out and ruler.
    for (int i = 0; i < 3; ++i) bag->GetChild(i)->SetShowMode(1, 0);
    if (cut != 0)
      for (int i = 7; i < 9; ++i) bag->GetChild(i)->SetShowMode(1, 0);
    nuv_look::AddAlternativeLook(bag, c.near, h, w, NUVIZEBSnap_var(GetImpl()));
    // The snap state shows on the faces only: the plane's stored colour stays the user's.
    unsigned r = 0, g = 0, b = 0;
    if (NUVSiLaSectionPlane_ZEBSnap::StateColour(GetImpl(), r, g, b)) {
      NUVVisPropertiesValues colour;
      colour.SetColor(r, g, b);
      SetMeshGraphicAttribute(bag, NUVPropertyColor, colour);
    }
  }

  bag->SetMatrix(matrix);
  return bag;
}

void NUVSiLaSectionPlane_3DGeoVisu::SetMeshGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                                                            NUVVisPropertiesValues& values) {
  auto* bag = dynamic_cast<NUV3DBagRep*>(rep);
  if (!rep || !bag) {
    NUVExtIVisu::SetMeshGraphicAttribute(rep, type, values);
    return;
  }
  unsigned r = 0, g = 0, b = 0;
  if (FAILED(values.GetColor(r, g, b))) return;
  for (int i = 0; i < bag->GetChildCount(); ++i) {
    auto* surface = dynamic_cast<NUVSurfacicRep*>(bag->GetChild(i));
    if (!surface) continue;
    for (int k = surface->GeomNumberOfFaces() - 1; k >= 0; --k) {
      const NUVGraphicAttributeSet* current = surface->GeomFaceAttribut(k);
      if (!current) continue;
      NUVGraphicAttributeSet a = *current;
      a.SetColorRGBA(r, g, b, 128);
      a.SetColor(NUVGraphicAttributeSet::kOwnColor);
      a.SetTransparentMode(1);
      surface->SetGeomFaceAttribut(k, a);
    }
  }
}

void NUVSiLaSectionPlane_3DGeoVisu::SetShowGraphicAttribute(NUVRep* rep,
                                                            NUVVisPropertiesValues& values) {
  NUVExtIVisu::SetShowGraphicAttribute(rep, values);
}

// ---- 3D cut ---------------------------------------------------------------------------------

NUVSiLaSectionPlane_3DGeoVisu* NUVSiLaSectionPlane_3DGeoVisu::Of(NUVBaseUnknown* plane) {
  NUVI3DGeoVisu_var visu(plane);
  auto* own = dynamic_cast<NUVSiLaSectionPlane_3DGeoVisu*>(visu.get());
  if (own) own->SubscribeToCompound();
  return own;
}

namespace {

bool IsFrozen(NUVISiSectionPlane* plane) {
  NUVISiSectionResult_var result = plane->GetSectionResult();
  return result && result->GetFreezeMode() == 1;
}

// The size a plane clips with: its own cached size while its result is frozen, else its live
// size. False for a plane without result (it has no volume to clip with).
struct ClipSize {
  double height = 0, width = 0, thickness = 0;
};
bool SizeForCut(NUVISiSectionPlane* plane, ClipSize& size) {
  NUVISiSectionResult_var result = plane->GetSectionResult();
  if (!result) return false;
  NUVSiLaSectionPlane_3DGeoVisu* visu =
      result->GetFreezeMode() == 1 ? NUVSiLaSectionPlane_3DGeoVisu::Of(plane) : nullptr;
  if (visu) {
    size = {visu->GetCachedHeight(), visu->GetCachedWidth(), visu->GetCachedThickness()};
  } else {
    size = {plane->GetHeight(), plane->GetWidth(), plane->GetThickness()};
  }
  return true;
}

// The frame a box clips with: its own placement, or the editor's matrix it kept while its result
// is frozen (directions normalised, a null one becomes x).
bool BoxFrame(NUVISiSectionPlane* plane, nuv_orv::ClipFrame& frame) {
  std::unique_ptr<NUVMathAxis> position(plane->GetPosition());
  NUVMathAxis axis = position ? *position : NUVMathAxis();
  NUVSiLaSectionPlane_3DGeoVisu* visu =
      IsFrozen(plane) ? NUVSiLaSectionPlane_3DGeoVisu::Of(plane) : nullptr;
  if (visu && position) {
    const NUV4x4Matrix& m = visu->GetPlaneRepMatrix();
    auto dir = [&m](int c) {
      NUVMathVector d(m.Get(0, c), m.Get(1, c), m.Get(2, c));
      const double n = d.Norm();
      return n > 0 && std::isfinite(n) ? d * (1.0 / n) : NUVMathVector(1, 0, 0);
    };
    axis = NUVMathAxis(NUVMathPoint(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3)), dir(0), dir(1), dir(2));
  }
  frame = nuv_orv::FrameOf(axis);
  return true;
}

void AddBox(nuv_orv::ClipEntries& entries, NUVISiSectionPlane* plane, const ClipSize& size) {
  nuv_orv::ClipFrame frame;
  BoxFrame(plane, frame);
  const float margin = nuv_orv::kClipMargin;
  entries.ClearEntries();
  nuv_orv::AddBoxEntries(entries, frame, float(size.height * 0.5 + margin),
                         float(size.width * 0.5 + margin), float(size.thickness + margin),
                         nuv_orv::SwapHeightWidthOn());
}

bool ShowsDocument(NUVFrmWindow* w, NUVDocument* document) {
  NUVFrmEditor* editor = w ? w->GetEditor() : nullptr;
  return editor && editor->GetDocument() == document;
}

// The 3D viewer of the first window of the current layout that shows the document.
NUV3DViewer* MainViewerOf(NUVBaseUnknown* plane) {
  NUVDocument* document = nuv_orv::DocumentOf(plane);
  NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout();
  if (!document || !layout) return nullptr;
  NUVFrmWindow* chosen = nullptr;
  for (NUVFrmWindow* w : layout->GetWindowList())
    if (ShowsDocument(w, document)) {
      chosen = w;
      break;
    }
  if (!chosen) return nullptr;
  if (chosen->IsAKindOf("NUVNewInventorySpaceWnd") &&
      ShowsDocument(layout->GetCurrentWindow(), document))
    chosen = layout->GetCurrentWindow();
  return dynamic_cast<NUV3DViewer*>(chosen->GetViewer());
}

}  // namespace

int NUVSiLaSectionPlane_3DGeoVisu::IsPlaneShownForCut(NUVISiSectionPlane_var plane) {
  if (!plane) return 0;
  const int visu = plane->GetPlaneModeVisu();
  if (visu == 3) return 0;
  if (visu == 4) {
    NUVDocument* document = nuv_orv::DocumentOf(plane.get());
    NUVIVisProperties_var compound(document ? document->GetCompoundContainer() : nullptr);
    NUVVisPropertiesValues values;
    int show = NUVShow;
    if (compound && SUCCEEDED(compound->GetPropertiesAtt(values, NUVPropertyShow, NUVGeomObject)) &&
        SUCCEEDED(values.GetShow(show)) && show == NUVNoShow)
      return 0;
    return 1;
  }
  NUVISiSectionResult_var result = plane->GetSectionResult();
  NUVIGraphicProperties_var graphic(result ? result->GetImpl() : nullptr);
  return graphic && graphic->GetShowState() != 0 ? 1 : 0;
}

void NUVSiLaSectionPlane_3DGeoVisu::Apply3DCut(int) {
  NUVISiSectionPlane_var plane(GetImpl());
  if (!plane) return;
  // The section window and the main 3D view each get the cut.
  NUV3DViewer* section = dynamic_cast<NUV3DViewer*>(plane->GetViewer());
  NUV3DViewer* main = MainViewerOf(GetImpl());
  for (NUV3DViewer* viewer : {section, main == section ? nullptr : main}) {
    if (!viewer) continue;
    viewer->RemoveClippingPlane();
    if (NUVUILevelManager::SA_MASK3D()) viewer->RemoveMask();
    CutInto(viewer, plane.get());
  }
}

void NUVSiLaSectionPlane_3DGeoVisu::CutInto(NUV3DViewer* viewer, NUVISiSectionPlane* plane) {
  using nuv_orv::ClipEntries;
  ClipEntries entries;
  const int ownVisu = plane->GetPlaneModeVisu();
  if (plane->GetSectionStyle() == 3 && ownVisu != 0) {
    const int cut = plane->Get3DCutMode();
    ClipSize size;
    if (!IsPlaneShownForCut(plane) || (cut != 1 && cut != 2) || !SizeForCut(plane, size)) return;
    AddBox(entries, plane, size);
    if (cut == 1) {
      entries.ApplyClip(viewer, 1);
    } else if (NUVUILevelManager::SA_MASK3D()) {
      entries.ReverseNormals();
      entries.ApplyMask(viewer);
    }
    return;
  }

  NUVISpecObject_var spec(GetImpl());
  NUVIContainer_var container = spec ? spec->GetFeatContainer() : nullptr;
  if (!container) return;
  NUVListValNUVBaseUnknown_var members;
  container->ListMembers(members, "NUVISiSectionPlane");
  for (int i = members.Size(); i >= 1; --i) {
    NUVISiSectionPlane_var p(members[i].get());
    if (!p || !IsPlaneShownForCut(p)) continue;
    const int cut = p->Get3DCutMode();
    const int style = p->GetSectionStyle();
    if (cut == 1 && style == 1) entries.FlagNext(1);
    if (cut == 0) continue;
    if ((style == 3 && ownVisu != 0) || style + entries.Count() > ClipEntries::kMax) break;
    ClipSize size;
    if (style == 3) {
      // A box without result has no volume: it does not take part.
      if (!SizeForCut(p.get(), size)) continue;
      AddBox(entries, p.get(), size);
      continue;
    }
    std::unique_ptr<NUVMathAxis> position(p->GetPosition());
    if (!position) continue;
    const nuv_orv::ClipFrame f = nuv_orv::FrameOf(nuv_orv::ShiftedForContainer(*position));
    if (style == 1) {
      nuv_orv::AddPlaneEntry(entries, f);
    } else if (style == 2) {
      const double t = SizeForCut(p.get(), size) ? size.thickness : p->GetThickness();
      nuv_orv::AddSliceEntries(entries, f, float(t));
    }
  }
  const int volume =
      plane->GetSectionStyle() >= 1 && (plane->GetVolumeCutMode() != 0 || entries.AnyUnflagged())
          ? 1
          : 0;
  entries.ApplyClip(viewer, volume);
}
