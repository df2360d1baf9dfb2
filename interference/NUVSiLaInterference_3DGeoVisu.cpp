/*
 * Builds the 3D representation of an interference, resolves picks on it and spreads visual
 * property changes over its primitives. BuildRep chooses by state; the contour and surface
 * builders then turn the type of the father result into a recipe and leave the drawing to
 * BuildInterferenceBag. A property change first collects its targets, then updates each one, and
 * writes the resulting colour to the visual properties only at the end. The colour and width flags
 * live on between calls, so the effect of a change depends on the changes that came before it.
 */
#include "NUVSiLaInterference_3DGeoVisu.h"

#include <memory>
#include <vector>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DFaceGP.h"
#include "NUV3DSimpleReps.h"
#include "NUVCommandHeader.h"
#include "NUVISiITFClashResult.h"
#include "NUVPathElement.h"
#include "NUVPickPath.h"
#include "NUVSiLaInterfVisuBuilders.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVVisManager.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaInterference_3DGeoVisu, DataExtension, NUVExtIVisu, "INTERFERENCE");
NUVOrvTIERow(NUVI3DGeoVisu, NUVSiLaInterference_3DGeoVisu);

using namespace nuv_interf_visu;

namespace {

constexpr int kStatePenetration = 8;
constexpr int kStateSection = 13;
// The interference's own visualisation set the property: stored on it, not passed on to its
// result.
constexpr int kOwnVisuMarker = 666;

bool IsWhite(int r, int g, int b) {
  return r == 255 && g == 255 && b == 255;
}

void ReadColour(const NUVVisPropertiesValues& values, int colour[3]) {
  // White is preset, so it is what remains when the values carry no colour and GetColor leaves its
  // arguments alone.
  colour[0] = colour[1] = colour[2] = 255;
  values.GetColor(colour[0], colour[1], colour[2]);
}

int ReadOpacity(const NUVVisPropertiesValues& values) {
  int o = 0;
  values.GetOpacity(o);
  return o;
}

}  // namespace

int NUVSiLaInterferencePosition(NUVISiSectionResult* result, NUVISiInterference* interference) {
  if (!result || !interference) return -1;
  NUVListValNUVISpecObject_var list;
  int count = 0;
  if (FAILED(result->GetInterferences(list, count))) return -1;
  int position = 0;
  for (const NUVISpecObject_var& member : list) {
    // Other members take up no position: in a list of interference, other object, interference,
    // the last one is at 1, not 2.
    if (!NUVISiInterference_var(member.get())) continue;
    if (NUVIsSameObject(member.get(), interference)) return position;
    ++position;
  }
  return -1;
}

NUVRep* NUVSiLaInterference_3DGeoVisu::BuildRep() {
  NUVISiInterference_var interference(GetImpl());
  if (!interference) return nullptr;
  const int state = interference->GetState();
  if (state == kStatePenetration) return BuildSurfaceRep(interference);
  // Only an answer of exactly 1 selects the filled section; with anything else a state 13
  // interference falls through to its contours.
  if (state == kStateSection &&
      NUVSiLaSectionVisuServices::IsFillModeActivated(interference, "3D") == 1)
    return NUVSiLaSectionVisuServices::BuildSurfacicResult(interference, "3D");
  return BuildContourRep(interference);
}

NUVRep* NUVSiLaInterference_3DGeoVisu::BuildContourRep(NUVISiInterference_var interference) {
  if (!interference) return nullptr;
  NUVISpecObject_var father = interference->GetFather();
  // Without a father all the result tests below fail, and the recipe keeps its default attributes
  // and text setting.
  NUVBaseUnknown* f = father ? father->GetImpl() : nullptr;
  const bool section = NUVISiSectionResult_var(f) != nullptr;
  const bool distance = NUVISiDistanceResult_var(f) != nullptr;
  NUVISiITFClashResult_var clash(f);
  NUVSiLaInterferenceRecipe recipe;
  if (section || distance) ReadFatherLineAttributes(father, recipe.entries);
  // Copied after the father's attributes were read, so that distance marks look like the entries;
  // copied earlier they would keep the defaults.
  recipe.distance = recipe.entries;
  if (section || distance) {
    recipe.text = NUVSiLaInterferenceRecipe::kText3D;
  } else if (clash) {
    recipe.text = NUVSiLaInterferenceRecipe::kText2D;
    recipe.annotationSize = clash->GetAnnotationSize();
  }
  return BuildInterferenceBag(interference, recipe);
}

NUVRep* NUVSiLaInterference_3DGeoVisu::BuildSurfaceRep(NUVISiInterference_var interference) {
  if (!interference) return nullptr;
  NUVISpecObject_var father = interference->GetFather();
  NUVBaseUnknown* f = father ? father->GetImpl() : nullptr;
  NUVSiLaInterferenceRecipe recipe;
  recipe.surfaces = true;
  // Unlike the contour case, only the distance marks take the father's line attributes here; the
  // entries keep the recipe's defaults.
  if (NUVISiDistanceResult_var(f)) ReadFatherLineAttributes(father, recipe.distance);
  if (NUVISiITFClashResult_var clash{f}) {
    recipe.text = NUVSiLaInterferenceRecipe::kText2D;
    recipe.annotationSize = clash->GetAnnotationSize();
  } else {
    // Every father that is not a clash result ends here, and so does an interference without a
    // father.
    recipe.text = NUVSiLaInterferenceRecipe::kText3D;
  }
  return BuildInterferenceBag(interference, recipe);
}

HRESULT NUVSiLaInterference_3DGeoVisu::DecodeGraphic(const NUVPickPath& pick,
                                                     NUVPathElement& element) {
  NUVISiInterference_var interference(GetImpl());
  if (!interference) return E_FAIL;
  NUVISpecObject_var father = interference->GetFather();
  // While the hide/show command of planes runs (state 1), section interferences stay out of
  // 3D picks.
  const NUVCommandHeader* swap = NUVCommandHeader::GetHeaderFromList("SwapHideShow", 1);
  if (NUVISiSectionResult_var(father ? father->GetImpl() : nullptr) &&
      !(swap && swap->GetCmdState() == 1))
    element.AddChildElement(interference->GetImpl());
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  return vm ? vm->DecodeNextGraphicElement(pick, element) : E_FAIL;
}

// Reads the interference's colour once and then answers from the copy, so a later change of that
// colour goes unnoticed until type 11 arrives or remembered_ is cleared. Without an interference
// it hands out whatever the copy holds, at first 0, 0, 0.
void NUVSiLaInterference_3DGeoVisu::Remembered(NUVISiInterference* interference, int colour[3]) {
  if (!remembered_ && interference) {
    interference->GetColor(rememberedColour_[0], rememberedColour_[1], rememberedColour_[2]);
    remembered_ = true;
  }
  for (int i = 0; i < 3; ++i) colour[i] = rememberedColour_[i];
}

void NUVSiLaInterference_3DGeoVisu::UpdateCustomRep(NUV3DCustomRep& rep, NUVVisPropertyType type,
                                                    const NUVVisPropertiesValues& values,
                                                    NUVISiInterference* interference) {
  // Raised before the walk, so a width change itself never reaches the branch that puts the
  // remembered colour back.
  if (type == NUVPropertyWidth) widthApplied_ = true;
  int w = 0, l = 0;
  values.GetWidth(w);
  values.GetLineType(l);
  int colour[3];
  ReadColour(values, colour);
  const int o = ReadOpacity(values);
  // Opacity values 20 and 30 mark a colour change, so they are handled like one; any other opacity
  // leads to the restoring branch instead.
  const bool colourChange =
      type == NUVPropertyColor || (type == NUVPropertyOpacity && (o == 30 || o == 20));
  for (int i = rep.GetGPSize() - 1; i >= 0; --i) {
    NUVGraphicAttributeSet* a = rep.GetAttribut(i);
    // Filled faces keep the colour of their product.
    if (!a || dynamic_cast<const NUV3DPlanarFaceGP*>(rep.GetGP(i))) continue;
    if (type == NUVPropertyWidth) a->SetThickness(NUVLimitThickness(w));
    if (type == NUVPropertyLineType) a->SetLineType(NUVLimitLineType(l));
    if (colourChange) {
      a->SetColor(NUVGraphicAttributeSet::kOwnColor);
      // White under opacity 20 switches the primitive's colour off and stores nothing. Under 30,
      // or with any other colour, the value is painted and queued for storing.
      if (o == 20 && IsWhite(colour[0], colour[1], colour[2])) {
        a->SetColor(NUVGraphicAttributeSet::kNoColor);
      } else {
        a->SetColorRGBA(unsigned(colour[0]), unsigned(colour[1]), unsigned(colour[2]), 255u);
        if (!colourSaved_) {
          // The interference's own colour, for the changes that put it back.
          remembered_ = false;
          int own[3];
          Remembered(interference, own);
          colourSaved_ = true;
        }
        pendingStore_ = true;
        for (int c = 0; c < 3; ++c) pendingColour_[c] = colour[c];
      }
    } else if (!widthApplied_) {
      // Reached by line type changes and by opacities other than 20 and 30, as long as no width
      // change is in force. A remembered 255, 255, 255 means no own colour, so it is not painted
      // as white.
      int back[3];
      Remembered(interference, back);
      if (IsWhite(back[0], back[1], back[2])) {
        a->SetColor(NUVGraphicAttributeSet::kNoColor);
      } else {
        a->SetColor(NUVGraphicAttributeSet::kOwnColor);
        a->SetColorRGBA(unsigned(back[0]), unsigned(back[1]), unsigned(back[2]), 255u);
      }
      pendingStore_ = true;
      for (int c = 0; c < 3; ++c) pendingColour_[c] = back[c];
    }
  }
}

// Handles plain line and point representations, which carry a single attribute set of their own.
// It never queues a colour for storing, so a walk that meets only such representations writes no
// property.
void NUVSiLaInterference_3DGeoVisu::UpdateOwnAttribute(NUVRep& rep, NUVVisPropertyType type,
                                                       const NUVVisPropertiesValues& values,
                                                       NUVISiInterference* interference) {
  NUVGraphicAttributeSet& a = rep.GetGraphicAttributeSet();
  int v = 0;
  switch (type) {
    case NUVPropertyWidth:
      // A width that cannot be read becomes 1, and so does a line type below.
      if (FAILED(values.GetWidth(v))) v = 1;
      a.SetThickness(NUVLimitThickness(v));
      return;
    case NUVPropertyLineType:
      if (FAILED(values.GetLineType(v))) v = 1;
      a.SetLineType(NUVLimitLineType(v));
      return;
    case NUVPropertyColor:
    case NUVPropertyOpacity: {
      int colour[3];
      const int o = ReadOpacity(values);
      // An opacity change carries no colour: unless it is the father's colour marker, the marks
      // go back to the interference's colour rather than to white.
      if (type == NUVPropertyColor || o == 20 || o == 30)
        ReadColour(values, colour);
      else
        Remembered(interference, colour);
      a.SetColor(NUVGraphicAttributeSet::kOwnColor);
      a.SetColorRGBA(unsigned(colour[0]), unsigned(colour[1]), unsigned(colour[2]), 255u);
      return;
    }
    default:
      return;
  }
}

void NUVSiLaInterference_3DGeoVisu::SetLineGraphicAttribute(NUVRep* rep, NUVVisPropertyType type,
                                                            NUVVisPropertiesValues& values) {
  if (!rep) return;
  NUVISiInterference_var interference(GetImpl());
  if (type == 11) {
    // Type 11 only refreshes the remembered colour, also when one is already held, and changes
    // nothing on the representation.
    if (interference) {
      interference->GetColor(rememberedColour_[0], rememberedColour_[1], rememberedColour_[2]);
      remembered_ = true;
    }
    return;
  }
  if (type != NUVPropertyColor && type != NUVPropertyOpacity && type != NUVPropertyLineType &&
      type != NUVPropertyWidth)
    return;
  auto* top = dynamic_cast<NUV3DBagRep*>(rep);
  if (!top || !top->GetChildren()) return;

  // Everything to change is collected first and held: the property write at the end may
  // rebuild the representation, and nothing may change under the walk.
  struct Target {
    NUVVar<NUVRep> rep;
    bool custom;
    bool top;
  };
  std::vector<Target> targets;
  for (NUVRep* child : *top->GetChildren()) {
    // Lines, points and custom representations are looked for one bag below the top. Inside a
    // further bag only custom representations count, and nothing deeper is visited.
    if (auto* bag = dynamic_cast<NUV3DBagRep*>(child); bag && bag->GetChildren()) {
      for (NUVRep* g : *bag->GetChildren()) {
        if (dynamic_cast<NUV3DLineRep*>(g) || dynamic_cast<NUV3DPointRep*>(g)) {
          targets.push_back({NUVVar<NUVRep>(g), false, false});
        } else if (auto* c = dynamic_cast<NUV3DCustomRep*>(g);
                   c && !dynamic_cast<NUVSiSurfRep*>(g)) {
          targets.push_back({NUVVar<NUVRep>(g), true, false});
        } else if (auto* inner = dynamic_cast<NUV3DBagRep*>(g); inner && inner->GetChildren()) {
          for (NUVRep* cc : *inner->GetChildren()) {
            auto* custom = dynamic_cast<NUV3DCustomRep*>(cc);
            if (!custom) continue;
            // One primitive that is not a planar face is enough to take the representation in.
            // Filled faces mixed with it are passed over later by UpdateCustomRep.
            bool lines = false;
            for (int i = 0; i < custom->GetGPSize() && !lines; ++i)
              lines = custom->GetGP(i) && !dynamic_cast<NUV3DPlanarFaceGP*>(custom->GetGP(i));
            if (lines) targets.push_back({NUVVar<NUVRep>(cc), true, false});
          }
        }
      }
    }
    // Custom representations directly under the top bag are flagged, because only they can end the
    // effect of an earlier width change.
    if (dynamic_cast<NUV3DCustomRep*>(child) && !dynamic_cast<NUVSiSurfRep*>(child))
      targets.push_back({NUVVar<NUVRep>(child), true, true});
  }

  pendingStore_ = false;
  const NUVVisPropertiesPrivateValues c(values);
  for (const Target& t : targets) {
    if (t.custom)
      UpdateCustomRep(*static_cast<NUV3DCustomRep*>(t.rep.get()), type, c, interference.get());
    else
      UpdateOwnAttribute(*t.rep, type, c, interference.get());
    // Lowered after the target was updated, so it acts on the targets and calls that follow. For
    // width, line type, opacity, line type, the first line type change leaves the colours alone
    // and the last one puts the remembered colour back.
    if (t.top && type == NUVPropertyOpacity) widthApplied_ = false;
  }

  if (pendingStore_ && interference) {
    // Lowered before the write, so the flag is already down if the write leads back into this
    // object.
    pendingStore_ = false;
    if (NUVIVisProperties_var vp{interference->GetImpl()}) {
      // The incoming values may belong to a line type or opacity change, so the colour is replaced
      // in a copy and the write is made as a colour property.
      NUVVisPropertiesPrivateValues store(values);
      store.SetColor(unsigned(pendingColour_[0]), unsigned(pendingColour_[1]),
                     unsigned(pendingColour_[2]), 0);
      vp->SetPropertiesAtt(store, NUVPropertyColor, NUVGeomLine, 0, kOwnVisuMarker);
    }
  }
}
