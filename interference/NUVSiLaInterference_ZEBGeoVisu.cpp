/*
 * Builds what the review viewer shows for an interference, maps picks back to it and restyles its
 * lines. BuildRep picks one of three builders by state; the section builder falls back to the
 * contour one unless filling applies. The contour and surface builders both start from
 * ReviewRecipe, let BuildInterferenceBag make the bag and then append a copy of the stored
 * representation. SetLineGraphicAttribute works later on the finished tree and depends on how its
 * bags are nested.
 */
#include <memory>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DSimpleReps.h"
#include "NUVISiITFClashResult.h"
#include "NUVPathElement.h"
#include "NUVPickPath.h"
#include "NUVSiLaInterfVisuBuilders.h"
#include "NUVSiLaInterference_3DGeoVisu.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVVisManager.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaInterference_ZEBGeoVisu, DataExtension, NUVExtIVisu, "INTERFERENCE");
NUVOrvTIERow(NUVIZEBGeoVisu, NUVSiLaInterference_ZEBGeoVisu);

using namespace nuv_interf_visu;

namespace {

constexpr int kStatePenetration = 8;
constexpr int kStateSection = 13;

// Text is 2D, with the annotation size of the clash result, only when the father is one. With
// another father or none it is 3D and annotationSize keeps the recipe's default.
NUVSiLaInterferenceRecipe ReviewRecipe(NUVISiInterference* interference) {
  NUVSiLaInterferenceRecipe recipe;
  NUVISpecObject_var father = interference->GetFather();
  if (NUVISiITFClashResult_var clash{father ? father->GetImpl() : nullptr}) {
    recipe.text = NUVSiLaInterferenceRecipe::kText2D;
    recipe.annotationSize = clash->GetAnnotationSize();
  } else {
    recipe.text = NUVSiLaInterferenceRecipe::kText3D;
  }
  return recipe;
}

// A copy of rep for the review viewer: bags, custom reps, lines and points are new objects (the
// primitives themselves, which nothing changes, are shared); other kinds are shared.
NUVRep* CopyRep(NUVRep* rep) {
  if (auto* bag = dynamic_cast<NUV3DBagRep*>(rep)) {
    auto* copy = new NUV3DBagRep();
    copy->SetGraphicAttributeSet(bag->GetGraphicAttributeSet());
    if (const NUV4x4Matrix* m = bag->GetMatrix()) copy->SetMatrix(*m);
    // CopyRep hands over one reference, which is released once the bag has the child. A null child
    // gives a null copy and is left out, so child positions can shift against the source.
    for (int i = 0; i < bag->GetChildCount(); ++i)
      if (NUVRep* c = CopyRep(bag->GetChild(i))) {
        copy->AddChild(c);
        c->Release();
      }
    return copy;
  }
  if (auto* custom = dynamic_cast<NUV3DCustomRep*>(rep)) {
    // The surface kind is tested apart because it is also a custom rep: a plain NUV3DCustomRep
    // copy would lose its type for later casts.
    NUV3DCustomRep* copy =
        dynamic_cast<NUVSiSurfRep*>(rep) ? new NUVSiSurfRep() : new NUV3DCustomRep();
    copy->SetGraphicAttributeSet(custom->GetGraphicAttributeSet());
    for (int i = 0; i < custom->GetGPSize(); ++i)
      copy->AddGP(custom->GetGP(i), *custom->GetAttribut(i));
    copy->SetBoundingElement(custom->GetDeclaredBoundingElement());
    return copy;
  }
  if (auto* line = dynamic_cast<NUV3DLineRep*>(rep)) {
    NUVMathPointf a, b;
    line->GetPoints(a, b);
    auto* copy = new NUV3DLineRep(a, b);
    copy->SetGraphicAttributeSet(line->GetGraphicAttributeSet());
    return copy;
  }
  if (auto* point = dynamic_cast<NUV3DPointRep*>(rep)) {
    auto* copy = new NUV3DPointRep(point->GetPoint(), point->GetSymbol());
    copy->SetGraphicAttributeSet(point->GetGraphicAttributeSet());
    return copy;
  }
  // A shared rep gains a reference here, so callers release the result the same way whether it is
  // new or shared. Null comes back only for null.
  if (rep) rep->AddRef();
  return rep;
}

// Writes one property into the attribute set of each primitive. Width and line type reach every
// primitive that has a set; colour passes over planar faces and empty primitive slots, so filled
// areas keep theirs.
void UpdateReviewCustom(NUV3DCustomRep& rep, NUVVisPropertyType type,
                        const NUVVisPropertiesValues& values) {
  for (int i = rep.GetGPSize() - 1; i >= 0; --i) {
    NUVGraphicAttributeSet* a = rep.GetAttribut(i);
    if (!a) continue;
    unsigned v = 0;
    if (type == NUVPropertyWidth) {
      values.GetWidth(v);
      a->SetThickness(v);
    } else if (type == NUVPropertyLineType) {
      values.GetLineType(v);
      a->SetLineType(v);
    } else if (type == NUVPropertyColor && rep.GetGP(i) &&
               !dynamic_cast<const NUV3DPlanarFaceGP*>(rep.GetGP(i))) {
      unsigned r = 255, g = 255, b = 255;
      values.GetColor(r, g, b);
      a->SetColor(NUVGraphicAttributeSet::kOwnColor);
      // Alpha is fixed at 255, so a colour change also makes the primitive opaque.
      a->SetColorRGBA(r, g, b, 255u);
    }
  }
}

}  // namespace

NUVRep* NUVSiLaInterference_ZEBGeoVisu::BuildRep() {
  NUVISiInterference_var interference(GetImpl());
  if (!interference) return nullptr;
  const int state = interference->GetState();
  if (state == kStatePenetration) return BuildSurfaceRep(interference);
  if (state == kStateSection) return BuildSectionRep(interference);
  return BuildContourRep(interference);
}

NUVRep* NUVSiLaInterference_ZEBGeoVisu::BuildContourRep(NUVISiInterference_var interference) {
  if (!interference) return nullptr;
  NUVSiLaInterferenceRecipe recipe = ReviewRecipe(interference.get());
  NUVISpecObject_var father = interference->GetFather();
  NUVBaseUnknown* f = father ? father->GetImpl() : nullptr;
  // Under a section result, lines take the father's width and line type. Each is read on its own,
  // so a failed read leaves that recipe value as it was, while found is set as soon as the father
  // has visual properties.
  if (NUVISiSectionResult_var(f))
    if (NUVIVisProperties_var vp{f}) {
      NUVVisPropertiesValues v;
      if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyWidth, NUVGeomLine, 0, 0)))
        v.GetWidth(recipe.entries.width);
      if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyLineType, NUVGeomLine, 0, 0)))
        v.GetLineType(recipe.entries.lineType);
      recipe.entries.found = 1;
    }
  NUV3DBagRep* bag = BuildInterferenceBag(interference, recipe);
  if (NUVRep* copy = BuildStoredRepCopy(interference)) {
    bag->AddChild(copy);
    copy->Release();
  }
  return bag;
}

NUVRep* NUVSiLaInterference_ZEBGeoVisu::BuildSurfaceRep(NUVISiInterference_var interference) {
  if (!interference) return nullptr;
  NUVSiLaInterferenceRecipe recipe = ReviewRecipe(interference.get());
  // Unlike the contour builder, this one asks for surfaces and ignores the father's line
  // properties.
  recipe.surfaces = true;
  NUV3DBagRep* bag = BuildInterferenceBag(interference, recipe);
  if (NUVRep* copy = BuildStoredRepCopy(interference)) {
    bag->AddChild(copy);
    copy->Release();
  }
  return bag;
}

NUVRep* NUVSiLaInterference_ZEBGeoVisu::BuildSectionRep(NUVISiInterference_var interference) {
  if (!interference) return nullptr;
  int fill = NUVSiLaSectionVisuServices::IsFillModeActivated(interference, "ZEB");
  NUVISpecObject_var father = interference->GetFather();
  NUVISiSectionResult_var result(father ? father->GetImpl() : nullptr);
  if (result) {
    // The position is looked up, not written back: drawing leaves the document as it is.
    const int index = NUVSiLaInterferencePosition(result.get(), interference.get());
    NUVRawCollint kinds;
    result->GetRepType(kinds);
    // The position counts from 0 and the list from 1: position 2 of 3 reads Get(3), and position 3
    // fails the range test. Kind 2 turns filling off for this interference alone; a negative
    // position leaves the fill mode as it was.
    if (index >= 0 && index < kinds.Size() && kinds.Get(index + 1) == 2) fill = 0;
  }
  if (fill == 1) return NUVSiLaSectionVisuServices::BuildSurfacicResult(interference, "ZEB");
  return BuildContourRep(interference);
}

// Returns a new bag that the caller must release, or null when no flag asks for drawing or nothing
// is stored.
NUVRep* NUVSiLaInterference_ZEBGeoVisu::BuildStoredRepCopy(NUVISiInterference_var interference) {
  if (!interference) return nullptr;
  const int n = interference->GetNbEntries();
  const std::unique_ptr<int[]> flags(interference->GetEntryFlags());
  bool drawn = flags && flags[0] != 0;
  // The flags hold n + 1 values: slot 0 counts when nonzero, entry k sits in slot k + 1 and counts
  // only as 1 or -1. With n = 2 and {0, 2, -1}, entry 0 does not count but entry 1 does, so the
  // copy is made.
  for (int k = 0; flags && k < n && !drawn; ++k)
    drawn = flags[std::size_t(k) + 1] == 1 || flags[std::size_t(k) + 1] == -1;
  if (!drawn) return nullptr;
  NUVRep* stored = nullptr;
  float value = 0.0f;
  if (FAILED(interference->GetStoredRep(stored, value)) || !stored) return nullptr;
  auto* copy = new NUV3DBagRep();
  // A stored rep that is not a bag yields an empty bag, not null.
  if (auto* bag = dynamic_cast<NUV3DBagRep*>(stored)) {
    for (int i = 0; i < bag->GetChildCount(); ++i) {
      NUVRep* child = bag->GetChild(i);
      if (!child || !child->IsA3DRep()) continue;
      NUVRep* c = CopyRep(child);
      copy->AddChild(c);
      c->Release();
    }
    // The children are copied without their parent's placement, so its matrix must go onto the new
    // bag to keep them in position.
    if (const NUV4x4Matrix* m = bag->GetMatrix()) copy->SetMatrix(*m);
  }
  return copy;
}

HRESULT NUVSiLaInterference_ZEBGeoVisu::DecodeGraphic(const NUVPickPath& pick,
                                                      NUVPathElement& element) {
  NUVISiInterference_var interference(GetImpl());
  if (!interference) return E_FAIL;
  NUVISpecObject_var father = interference->GetFather();
  // The interference must join the path before the manager decodes further, since elements are
  // appended in order from father to child.
  if (NUVISiSectionResult_var(father ? father->GetImpl() : nullptr))
    element.AddChildElement(interference->GetImpl());
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  return vm ? vm->DecodeNextGraphicElement(pick, element) : E_FAIL;
}

void NUVSiLaInterference_ZEBGeoVisu::SetLineGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                                                             NUVVisPropertiesValues& values) {
  if (!rep || (type != NUVPropertyColor && type != NUVPropertyLineType && type != NUVPropertyWidth))
    return;
  auto* top = dynamic_cast<NUV3DBagRep*>(rep);
  if (!top || !top->GetChildren()) return;
  // Two shapes are matched: a custom rep directly under the top bag, and one that is the sole
  // child of a bag two levels down. For example, top, bag, bag, custom is restyled, but top, bag,
  // custom is not.
  std::vector<NUVVar<NUVRep>> targets;
  for (NUVRep* child : *top->GetChildren()) {
    if (dynamic_cast<NUV3DCustomRep*>(child)) {
      targets.emplace_back(child);
    } else if (auto* bag = dynamic_cast<NUV3DBagRep*>(child); bag && bag->GetChildren()) {
      for (NUVRep* g : *bag->GetChildren())
        if (auto* inner = dynamic_cast<NUV3DBagRep*>(g);
            inner && inner->GetChildCount() == 1 &&
            dynamic_cast<NUV3DCustomRep*>(inner->GetChild(0)))
          targets.emplace_back(inner->GetChild(0));
    }
  }
  // The static cast holds because each target passed a dynamic cast to NUV3DCustomRep when it was
  // collected.
  for (const auto& t : targets)
    UpdateReviewCustom(*static_cast<NUV3DCustomRep*>(t.get()), type, values);
}
