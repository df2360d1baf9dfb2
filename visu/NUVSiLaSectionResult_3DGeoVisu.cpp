/*
 * Builds the graphic representations of a section result for the 3D scene and for the section
 * viewer, and turns picks on them back into model paths. Both BuildRep methods take a base bag
 * from NUVSiLaSectionVisuServices, then AddMembers appends the representations of the result's
 * members, with a fallback that draws a record when an interference builds nothing. The viewer
 * class also remembers in records_ which representation stands for which record. Its DecodeGraphic
 * looks the picked representation up there to find the cut product, so it depends on the BuildRep
 * that ran last.
 */
#include "NUVSiLaSectionResult_3DGeoVisu.h"

#include <memory>

#include "NUV3DBagRep.h"
#include "NUVISpecAttrAccess.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVMathAxis.h"
#include "NUVModelForSection.h"
#include "NUVOrvSectionServices.h"
#include "NUVPathElement.h"
#include "NUVPickPath.h"
#include "NUVSiLaResultRecords.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiLaSectionVisuServices_Internal.h"
#include "NUVVisManager.h"
#include "NUVVisProperties.h"

NUVOrvImplementClass(NUVSiLaSectionResult_3DGeoVisu, DataExtension, NUVExtIVisu, "SECTION_RESULT");
NUVOrvTIERow(NUVI3DGeoVisu, NUVSiLaSectionResult_3DGeoVisu);

NUVOrvImplementClass(NUVSiLaSectionResult_ZEBGeoVisu, DataExtension, NUVExtIVisu, "SECTION_RESULT");
NUVOrvTIERow(NUVIZEBGeoVisu, NUVSiLaSectionResult_ZEBGeoVisu);

namespace {

bool MeasureRunning() {
  // The comparison is with S_OK itself: S_FALSE, which SUCCEEDED would accept, counts as no
  // command running.
  return ORV_IsCmdActive() == S_OK;
}

// Members of the result's "SectionResultList", in order (null entries kept as null).
NUVListValNUVBaseUnknown_var Members(NUVISiSectionResult* result) {
  // A null result, or one without attribute access, gives an empty list, so callers can loop over
  // it without a test.
  NUVListValNUVBaseUnknown_var out;
  NUVISpecAttrAccess_var attr(result ? result->GetImpl() : nullptr);
  if (attr)
    attr->GetLinkList(NUVKeySetNUVSiMuStUpDocument::GetKeySECTION_RESULTSectionResultList(), out);
  return out;
}

// Line look used when the result supplies nothing: width 1, line type 1, white. A colourFlag of 0
// means the result has no colour of its own, and the polyline fallback then takes the colour of
// the record.
struct Look {
  unsigned width = 1, lineType = 1, colourFlag = 0;
  unsigned red = 255, green = 255, blue = 255;
};
Look LookOf(NUVISiSectionResult* result) {
  Look look;
  NUVIVisProperties_var vp(result ? result->GetImpl() : nullptr);
  if (!vp) return look;
  NUVVisPropertiesValues v;
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyWidth, NUVGeomLine))) v.GetWidth(look.width);
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyLineType, NUVGeomLine)))
    v.GetLineType(look.lineType);
  // An opacity of exactly 20 acts as a marker for "use the result's own colour". With any other
  // opacity, or when the colour cannot be read, colourFlag stays 0; callers must test the flag and
  // not the colour values.
  unsigned opacity = 0;
  if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyOpacity, NUVGeomLine)) &&
      SUCCEEDED(v.GetOpacity(opacity)) && opacity == 20 &&
      SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyColor, NUVGeomLine)) &&
      SUCCEEDED(v.GetColor(look.red, look.green, look.blue)))
    look.colourFlag = 20;
  return look;
}

// Takes over the caller's reference: after the call the child must be kept alive by the bag or by
// another counted pointer.
void AddAndRelease(NUV3DBagRep* bag, NUVRep* child) {
  if (!child) return;
  bag->AddChild(child);
  child->Release();
}

// Puts the pick's cursor back before rep, so that the host's decoding meets rep again.
void StepBackTo(NUVPickPath& pick, const NUVRep* rep) {
  // With rep at position 2 the cursor goes back to the top and advances twice, so the next
  // NextChildRep returns position 2. A rep that is not in the pick leaves the cursor at the end.
  int position = 0;
  while (position < pick.GetSize() && pick.GetRep(position) != rep) ++position;
  pick.InitToTopRep();
  for (int i = 0; i < position; ++i) pick.NextChildRep();
}

// True when rep stands for a model object of its own (not a bare curve of the section).
bool OwnedByModel(const NUVRep* rep) {
  // A bare curve has no controller, or a controller that is itself a representation. DecodeGraphic
  // relies on this test to choose between leaving the element to the host and wrapping the curve.
  NUVBaseUnknown* id = rep ? rep->GetControllerId() : nullptr;
  return id && !dynamic_cast<NUVRep*>(id->GetImpl());
}

// The interference members' representations through iid; a kept section's interference that
// builds none is drawn from its record by fallback(k).
template <class Fallback>
void AddMembers(NUV3DBagRep* bag, NUVISiSectionResult* result, const IID& iid, bool everyMember,
                const NUVSiLaResultRecords& records, Fallback&& fallback,
                std::vector<NUVVar<NUVRep>>* recordReps) {
  NUVVisManager* vm = NUVVisManager::GetVisManager();
  // Counts interferences only, so that it matches the record index. For members {null,
  // interference, other, interference} the two interferences get k = 0 and k = 1; counting the
  // skipped entries would draw the wrong record.
  int k = 0;
  for (const NUVBaseUnknown_var& member : Members(result)) {
    if (!member) continue;
    const bool interference = NUVISiInterference_var(member.get()) != nullptr;
    if (!interference && !everyMember) continue;
    NUVRep* rep = vm->BuildRep(NUVModelIdentificator(member.get()), iid);
    // The bound on k is what lets the fallbacks dereference records.Get(k) without a test of their
    // own.
    if (!rep && interference && records.FromInterferences() && k < records.Count()) {
      NUVRep* own = fallback(k);
      // Pushed even when own is null, so that entry k of recordReps keeps standing for record k.
      if (recordReps) recordReps->push_back(NUVVar<NUVRep>(own));
      AddAndRelease(bag, own);
    } else if (rep) {
      if (interference && records.FromInterferences() && recordReps)
        recordReps->push_back(NUVVar<NUVRep>(rep));
      // Added without a Release, unlike the fallback's representation, which this code creates
      // itself and hands over through AddAndRelease.
      bag->AddChild(rep);
    }
    if (interference) ++k;
  }
}

}  // namespace

// ---- 3D --------------------------------------------------------------------------------------

NUVRep* NUVSiLaSectionResult_3DGeoVisu::BuildRep() {
  NUVISiSectionResult_var result(GetImpl());
  if (!result) return nullptr;
  NUVISiSectionPlane_var plane = result->GetFather();
  const Look look = LookOf(result);
  // Without a plane there is no frame to fill in: polylines.
  const bool filled = plane && plane->Get3DCutMode() == 1 && plane->GetSectionStyle() == 1 &&
                      plane->GetVolumeCutMode() == 0;
  NUV3DBagRep* bag = filled ? NUVSiLaSectionVisuServices::BuildSurfacicResult(
                                  result, 1, 0, look.colourFlag, look.red, look.green, look.blue)
                            : NUVSiLaSectionVisuServices::BuildPolylineRep(
                                  result, look.width, look.lineType, look.colourFlag, look.red,
                                  look.green, look.blue);
  if (!bag) return nullptr;
  // The records decide whether AddMembers may use its fallback: without records made from
  // interferences, the bag built above already holds what there is to draw, and only the
  // representations that the interferences build themselves are added.
  const NUVSiLaResultRecords records(result);
  // GetPosition hands over an axis that this method owns. It must outlive the AddMembers call,
  // because the fallback uses the raw pointer.
  const std::unique_ptr<NUVMathAxis> axis(plane ? plane->GetPosition() : nullptr);
  AddMembers(
      bag, result, IID_NUVI3DGeoVisu, false, records,
      [&](int k) -> NUVRep* {
        const NUVSiLaResultRecords::Record& r = *records.Get(k);
        // The fallback follows the same filled or polyline choice as the main bag, so both kinds
        // of sections look alike in the scene.
        if (!filled)
          return nuv_orv_visu::PolylineRecordBag(r, look.width, look.lineType,
                                                 look.colourFlag ? look.red : unsigned(r.red),
                                                 look.colourFlag ? look.green : unsigned(r.green),
                                                 look.colourFlag ? look.blue : unsigned(r.blue));
        float* points = nullptr;
        int* sizes = nullptr;
        int nbContours = 0, nbFloats = 0, pure = 0, near = 0;
        nuv_orv_visu::Accumulator acc{points, sizes, nbContours, nbFloats, pure, near};
        return nuv_orv_visu::SurfacicRecordBag(result, r, k, axis.get(), 1, false, true,
                                               look.colourFlag, look.red, look.green, look.blue,
                                               int(look.width), int(look.lineType), acc);
      },
      nullptr);
  return bag;
}

HRESULT NUVSiLaSectionResult_3DGeoVisu::BuildRepPath(const NUVPathElement& element,
                                                     NUVRepPath& path) {
  return BuildHighlightLook(element, path);
}

HRESULT NUVSiLaSectionResult_3DGeoVisu::BuildHighlightLook(const NUVPathElement& element,
                                                           NUVRepPath& path) {
  // The result's last built representation comes first and is added whether or not a command runs;
  // the later steps only append to the path.
  if (NUVRep* rep = GiveRep()) path.AddRep(rep, 0);
  NUVISiSectionResult_var result(GetImpl());
  if (!MeasureRunning() || !result || NUVSiLaResultRecords(result).Count() == 0) return S_OK;
  // The element after the result: the picked curve's wrapper.
  auto& e = const_cast<NUVPathElement&>(element);
  // Walking the path moves its internal cursor, hence the const_cast. The walk starts again from
  // the top because the cursor may have been left anywhere.
  e.InitToTopElement();
  bool afterResult = false;
  while (NUVBaseUnknown* o = e.NextChildElement()) {
    // Only the element directly after the result is looked at. For a path {part, result, wrapper}
    // the flag is set on the second step and the wrapper is handled on the third.
    if (afterResult) {
      if (auto* model = dynamic_cast<NUVModelForRep*>(o->GetImpl()); model && model->GiveRep())
        path.AddRep(model->GiveRep(), 0);
      break;
    }
    afterResult = NUVIsSameObject(o, result.get());
  }
  return S_OK;
}

HRESULT NUVSiLaSectionResult_3DGeoVisu::DecodeGraphic(const NUVPickPath& pick,
                                                      NUVPathElement& element) {
  NUVISiSectionResult_var result(GetImpl());
  if (!result) return E_FAIL;
  element.AddChildElement(result->GetImpl());
  auto& path = const_cast<NUVPickPath&>(pick);
  // The cursor is advanced only in this case; otherwise the host continues from where it stood.
  if (MeasureRunning() && NUVSiLaResultRecords(result).Count() > 0) {
    if (NUVRep* rep = path.NextChildRep()) {
      if (OwnedByModel(rep)) {
        // NextChildRep has already consumed rep, and without the step back the host would miss
        // this object and continue below it.
        StepBackTo(path, rep);
      } else {
        // Adopt takes the reference that new created, so the count is not raised a second time and
        // the local pointer gives it back at the end of the block.
        NUVVar<NUVModelForRep3D> wrapper = NUVVar<NUVModelForRep3D>::Adopt(new NUVModelForRep3D());
        wrapper->SetRep(rep);
        element.AddChildElement(wrapper.get());
      }
    }
  }
  return NUVVisManager::GetVisManager()->DecodeNextGraphicElement(pick, element);
}

// ---- section viewer ----------------------------------------------------------------------

NUVRep* NUVSiLaSectionResult_ZEBGeoVisu::BuildRep() {
  // Cleared before the early returns, so that a failed build leaves no entries of an older
  // representation for DecodeGraphic to match.
  records_.clear();
  NUVISiSectionResult_var result(GetImpl());
  if (!result) return nullptr;
  const int fillMode = result->GetFillMode();
  NUV3DBagRep* bag = NUVSiLaSectionVisuServices::BuildSurfacicResult(
      result, fillMode, result->GetFillStyle(), 0, 255, 255, 255);
  if (!bag) return nullptr;
  const NUVSiLaResultRecords records(result);
  // Without kept interferences the bag's first children are the records, in order. They must be
  // collected before AddMembers appends more children. With kept interferences AddMembers fills
  // records_ instead, so just one of the two sources is used.
  if (!records.FromInterferences())
    for (int k = 0; k < records.Count() && k < bag->GetChildCount(); ++k)
      records_.push_back(NUVVar<NUVRep>(bag->GetChild(k)));
  NUVISiSectionPlane_var plane = result->GetFather();
  const std::unique_ptr<NUVMathAxis> axis(plane ? plane->GetPosition() : nullptr);
  int width = 1, lineType = 1;
  if (NUVIVisProperties_var vp(result->GetImpl()); vp) {
    NUVVisPropertiesValues v;
    if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyWidth, NUVGeomLine))) v.GetWidth(width);
    if (SUCCEEDED(vp->GetPropertiesAtt(v, NUVPropertyLineType, NUVGeomLine)))
      v.GetLineType(lineType);
  }
  // Passing true for everyMember brings in members that are not interferences as well; these never
  // enter records_.
  AddMembers(
      bag, result, IID_NUVIZEBGeoVisu, true, records,
      [&](int k) -> NUVRep* {
        float* points = nullptr;
        int* sizes = nullptr;
        int nbContours = 0, nbFloats = 0, pure = 0, near = 0;
        nuv_orv_visu::Accumulator acc{points, sizes, nbContours, nbFloats, pure, near};
        return nuv_orv_visu::SurfacicRecordBag(result, *records.Get(k), k, axis.get(), fillMode,
                                               false, true, 0, 255, 255, 255, width, lineType, acc);
      },
      &records_);
  // Computed last, since the bounding element has to cover the children that AddMembers added.
  bag->ComputeBoundingElement(1);
  return bag;
}

HRESULT NUVSiLaSectionResult_ZEBGeoVisu::BuildRepPath(const NUVPathElement& element,
                                                      NUVRepPath& path) {
  return BuildHighlightLook(element, path);
}

HRESULT NUVSiLaSectionResult_ZEBGeoVisu::DecodeGraphic(const NUVPickPath& pick,
                                                       NUVPathElement& element) {
  NUVISiSectionResult_var result(GetImpl());
  if (!result) return E_FAIL;
  element.AddChildElement(result->GetImpl());
  auto& path = const_cast<NUVPickPath&>(pick);
  const NUVSiLaResultRecords records(result);
  NUVRep* rep = records.Count() > 0 ? path.NextChildRep() : nullptr;
  // An object of its own is left to the host, but a kept interference also needs its cut product,
  // which is why records_ is searched here too. The match is by pointer identity.
  if (rep && OwnedByModel(rep)) {
    StepBackTo(path, rep);
    // A kept section's interference decodes itself; its cut product follows it in the path.
    int index = 0;
    while (index < int(records_.size()) && records_[std::size_t(index)].get() != rep) ++index;
    if (records.FromInterferences() && index < int(records_.size())) {
      // The host decodes first so that the interference precedes the wrapper in the path; its
      // result code is returned even when no product is found.
      const HRESULT hr = NUVVisManager::GetVisManager()->DecodeNextGraphicElement(pick, element);
      if (NUVBaseUnknown_var product = records.GetProduct(index)) {
        NUVVar<NUVModelForSection> wrapper =
            NUVVar<NUVModelForSection>::Adopt(new NUVModelForSection());
        wrapper->SetRep(rep);
        wrapper->SetProduct(product.get());
        element.AddChildElement(wrapper.get());
      }
      return hr;
    }
  } else if (rep) {
    // The curve's position in records_ is its record number. If the picked curve is the third
    // entry, index is 2 and the product of record 2 goes into the wrapper.
    int index = 0;
    while (index < int(records_.size()) && records_[std::size_t(index)].get() != rep) ++index;
    NUVBaseUnknown_var product = records.GetProduct(index);
    if (!product) return E_FAIL;
    NUVVar<NUVModelForSection> wrapper =
        NUVVar<NUVModelForSection>::Adopt(new NUVModelForSection());
    wrapper->SetRep(rep);
    wrapper->SetProduct(product.get());
    element.AddChildElement(wrapper.get());
  }
  return NUVVisManager::GetVisManager()->DecodeNextGraphicElement(pick, element);
}
