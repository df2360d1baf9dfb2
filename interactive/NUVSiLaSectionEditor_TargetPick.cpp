// Target picks: the selector laid on the products while "PositionTarget" is on, and the target
// indicators.
#include <cstring>
#include <memory>

#include "NUV3DBagRep.h"
#include "NUV3DCustomRep.h"
#include "NUV3DManipulator.h"
#include "NUV3DPrimitives.h"
#include "NUV3DSimpleReps.h"
#include "NUVDocument.h"
#include "NUVFrmLayout.h"
#include "NUVIModelEvents.h"
#include "NUVIProduct.h"
#include "NUVIVisu.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVViewer.h"
#include "NUVVisManager.h"

namespace {

const char* const kTarget = "TargetIndicateur";
const char* const kTarget1 = "TargetIndicateur 1";
const char* const kTarget2 = "TargetIndicateur 2";
const char* const kGeneratrice = "Generatrice";

// Dispatches the laying or the taking off of the selector through the object's model events; an
// object without them gets none.
void Dispatch(NUVBaseUnknown* object, NUVAddManipulatorOnPath* n) {
  NUVVar<NUVAddManipulatorOnPath> hold = NUVVar<NUVAddManipulatorOnPath>::Adopt(n);
  if (NUVIModelEvents_var events{object}) events->Dispatch(n);
}

NUV3DBagRep* NewArrow(NUV3DPlanRep* plan, const char* text) {
  auto* arrow = new NUV3DFixedArrowGP(NUVMathPointf(0, 0, 0), NUVMathVectorf(0, 0, -1), 10, 3, 0);
  if (text) arrow->AssociateText(text);
  NUVGraphicAttributeSet a;
  a.SetColor(255);
  a.SetColorRGBA(170, 170, 170, 255);
  a.SetThickness(1);
  auto* custom = new NUV3DCustomRep(arrow, a);
  arrow->Release();
  auto* bag = new NUV3DBagRep();
  bag->AddChild(custom);
  custom->Release();
  bag->AddChild(plan);
  return bag;
}

std::unique_ptr<NUVPickPath> NewIndicatorPath(NUV3DBagRep* bag) {
  auto path = std::make_unique<NUVPickPath>(bag);
  path->SetFurtive(1);
  path->SetZBuffer(2);
  return path;
}

}  // namespace

void NUVSiLaSectionEditor::StartTargetPicks() {
  NUVFrmEditor* editor = NUVFrmEditor::GetCurrentEditor();
  if (NUVDocument* doc = editor ? editor->GetDocument() : nullptr) {
    std::unique_ptr<NUVListValNUVBaseUnknown_var> roots(doc->GiveDocRoots());
    if (roots)
      for (const auto& r : *roots)
        if (NUVIProduct_var(r.get())) _RootProducts.push_back(r);
    // The compound container carries a selector too in a process document: added once here, not
    // at each attachment.
    if (doc->GetType() && std::strcmp(doc->GetType(), "NUVProcess") == 0)
      if (NUVBaseUnknown* compound = doc->GetCompoundContainer())
        _RootProducts.emplace_back(compound);
  }
  // The 3D window the editor works in: the layout's current graphic window.
  if (!GetViewer3D())
    if (NUVFrmLayout* layout = NUVFrmLayout::GetCurrentLayout())
      if (auto* w = dynamic_cast<NUVFrmNavigGraphicWindow*>(layout->GetCurrentWindow()))
        SetViewer3D(dynamic_cast<NUV3DViewer*>(w->GetViewer()));
  _Selector = new NUVSelector(this, "selector");
  CreateIndicators();
}

void NUVSiLaSectionEditor::EndTargetPicks() {
  RemoveProductSelectors();
  RemoveIndicators();
  if (NUVSelector* selector = _Selector) {
    _Selector = nullptr;
    selector->Destroy();  // hands the editor's reference over
  }
  _RootProducts.clear();
}

void NUVSiLaSectionEditor::SubscribeSelector(bool on) {
  for (NUVCallback id : _SelectorCBs) RemoveCallback(_Selector, id);
  _SelectorCBs.clear();
  if (!on || !_Selector) return;
  auto route = [this](NUVCallbackEvent, NUVBaseUnknown* sender, NUVNotification* n,
                      NUVSubscriberData, NUVCallback) { OnSelectorNotification(sender, n); };
  for (const char* kind : {"NUVMove", "NUVActivate", "NUVPreactivate", "NUVEndPreactivate"})
    _SelectorCBs.push_back(AddCallback(_Selector, kind, route));
}

void NUVSiLaSectionEditor::AttachProductSelectors(int on) {
  if (_RootProducts.empty() || !_Selector) return;
  if (!on) {
    HideTargetIndicators();
    RemoveProductSelectors();
    return;
  }
  AttachResultSelector(1);
  // A second attachment while attached only routes the notifications again.
  if (_ProductPaths.empty())
    for (const auto& product : _RootProducts) {
      _ProductPaths.emplace_back(product.get());
      Dispatch(product.get(),
               new NUVAddManipulatorOnPath(_ProductPaths.back(), _Selector, IID_NUVI3DGeoVisu));
    }
  SubscribeSelector(true);
  SubscribeViewerKeyboard(1);
}

void NUVSiLaSectionEditor::RemoveProductSelectors() {
  if (_RootProducts.empty() || !_Selector) return;
  SubscribeViewerKeyboard(0);
  AttachResultSelector(0);
  SubscribeSelector(false);
  for (auto it = _ProductPaths.rbegin(); it != _ProductPaths.rend(); ++it)
    Dispatch(it->GetLeafElement(),
             new NUVRemoveManipulatorOnPath(*it, _Selector, IID_NUVI3DGeoVisu));
  // The paths go with the attachment: a later one makes its own.
  _ProductPaths.clear();
}

void NUVSiLaSectionEditor::OnSelectorNotification(NUVBaseUnknown*, NUVNotification* n) {
  ProcessTargetEvent(n, 0);
}

void NUVSiLaSectionEditor::CreateIndicators() {
  if (_TargetRep) return;
  // One plane symbol shared by the three arrows: each bag holds a reference, the editor none.
  auto* plan = new NUV3DPlanRep(NUVMathPointf(0, 0, 0), NUVMathVectorf(1, 0, 0),
                                NUVMathVectorf(0, 1, 0), 8.0f);
  plan->SetColor(255);
  plan->SetPickMode(1);
  plan->SetColorRGBA(255, 170, 170, 255);
  plan->SetThickness(2);
  _TargetRep = NewArrow(plan, nullptr);
  _Target1Rep = NewArrow(plan, "1");
  _Target2Rep = NewArrow(plan, "2");
  plan->Release();
  auto* line = new NUV3DLineRep(NUVMathPointf(100, 0, 0), NUVMathPointf(-100, 0, 0));
  line->SetThickness(2);
  line->SetColor(1);
  line->SetLineType(4);
  _GeneratriceRep = new NUV3DBagRep();
  _GeneratriceRep->AddChild(line);
  line->Release();
  // Indicators are never picked: a click on a shown arrow lands on the product under it.
  for (NUV3DBagRep* bag : {_TargetRep, _Target1Rep, _Target2Rep, _GeneratriceRep})
    bag->SetPickMode(1);
  _TargetPath = NewIndicatorPath(_TargetRep);
  _Target1Path = NewIndicatorPath(_Target1Rep);
  _Target2Path = NewIndicatorPath(_Target2Rep);
  _GeneratricePath = NewIndicatorPath(_GeneratriceRep);
  SetIndicatorRep(kTarget, _TargetRep);
  SetIndicatorRep(kTarget1, _Target1Rep);
  SetIndicatorRep(kTarget2, _Target2Rep);
  SetIndicatorRep(kGeneratrice, _GeneratriceRep);
}

void NUVSiLaSectionEditor::RemoveIndicators() {
  for (const char* name : {kTarget, kTarget1, kTarget2, kGeneratrice})
    SetIndicatorRep(name, nullptr);
  _TargetPath.reset(), _Target1Path.reset(), _Target2Path.reset(), _GeneratricePath.reset();
  for (NUV3DBagRep** bag : {&_TargetRep, &_Target1Rep, &_Target2Rep, &_GeneratriceRep}) {
    if (*bag) (*bag)->Destroy();
    *bag = nullptr;
  }
}

void NUVSiLaSectionEditor::HideTargetIndicators() {
  for (const char* name : {kTarget, kTarget1, kTarget2, kGeneratrice}) SetIndicatorHidden(name, 1);
}

NUV3DBagRep* NUVSiLaSectionEditor::GetIndicatorBag(const char* name) const {
  if (!name) return nullptr;
  if (std::strcmp(name, kTarget) == 0) return _TargetRep;
  if (std::strcmp(name, kTarget1) == 0) return _Target1Rep;
  if (std::strcmp(name, kTarget2) == 0) return _Target2Rep;
  if (std::strcmp(name, kGeneratrice) == 0) return _GeneratriceRep;
  return nullptr;
}
