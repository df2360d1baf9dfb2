// The editor's product list: the control, its activation, a new list chosen, the list's content
// changed.
#include <memory>

#include "NUVDlgControls.h"
#include "NUVDocument.h"
#include "NUVISiAxis.h"
#include "NUVISiList.h"
#include "NUVISpecObject.h"
#include "NUVMathAxis.h"
#include "NUVSiLaFillList.h"
#include "NUVSiLaModelTools.h"
#include "NUVSiLaSectionEditor.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"
#include "NUVStateCommand.h"

namespace {
// Product lists only (a typed query: its reference is released through the right type).
class ListFilter : public NUVAcquisitionFilter {
 public:
  bool Test(NUVPathElementAgent*, NUVBaseUnknown* object) override {
    return NUVISiList_var(object) != nullptr;
  }
};
}  // namespace

unsigned char NUVSiLaSectionEditor::ValidateListObject(NUVBaseUnknown* candidate,
                                                       NUVBaseUnknown* plane) {
  NUVBaseUnknown* a = candidate ? candidate->GetImpl() : nullptr;
  NUVBaseUnknown* b = plane ? plane->GetImpl() : nullptr;
  return a == b ? 0 : 1;
}

void NUVSiLaSectionEditor::BuildProductList() {
  NUVDialog* frame = FindDialog("FillList");
  _FillList = dynamic_cast<NUVSiLaFillList*>(frame);
  _ActiveNotification = NUVVar<NUVSiLaActiveNotification>::Adopt(new NUVSiLaActiveNotification());
  if (!_FillList) return;
  NUVISiList_var list = _Plane ? _Plane->GetList() : nullptr;
  _FillList->SetListFactory(static_cast<NUVBaseUnknown*>(nuv_orv::DocumentOf(_Plane.get())));
  _FillList->Desactivate(this, nullptr);
  _FillList->SetValidationFunction(&NUVSiLaSectionEditor::ValidateListObject,
                                   _Plane ? _Plane->GetImpl() : nullptr);
  _FillList->SetObjectFilter(NUVVar<ListFilter>::Adopt(new ListFilter()).get());
  if (list) _FillList->SetListText(list->GetListName());
  AddAnalyseNotificationCB(
      _FillList, _FillList->GetObjectChangeNotification(),
      [this](NUVBaseUnknown*, NUVNotification* n, void*) { OnProductListChange(n); });
  AddAnalyseNotificationCB(
      _FillList, _FillList->GetActivateNotification(),
      [this](NUVBaseUnknown*, NUVNotification* n, void*) { OnFillListActivate(n); });
}

void NUVSiLaSectionEditor::SubscribeToList(NUVISiList* list) {
  UnsubscribeFromList();
  if (!list) return;
  _ListModifyPublisher = list->GetImpl();
  _ListModifyCB = AddCallback(_ListModifyPublisher.get(), list->GetModifyNoValidateNotification(),
                              [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                     NUVSubscriberData, NUVCallback) { OnProductListModified(); });
}

// The subscription ends on the publisher it was made on, whatever list the plane has now; a
// second removal of the same id does nothing.
void NUVSiLaSectionEditor::UnsubscribeFromList() {
  if (_ListModifyCB) RemoveCallback(_ListModifyPublisher.get(), _ListModifyCB);
  _ListModifyCB = 0;
  _ListModifyPublisher = nullptr;
}

void NUVSiLaSectionEditor::OnProductListChange(NUVNotification* notification) {
  if (!_Plane) return;
  _Result = _Plane->GetSectionResult();
  auto* change = dynamic_cast<NUVSiLaListNotification*>(notification);
  if (!change) return;
  UnsubscribeFromList();
  NUVBaseUnknown* changed = change->GetChangedObject();
  if (!changed) return;
  // Only a list can be the plane's list: anything else leaves the plane's list as it is.
  NUVISiList_var list(changed);
  if (!list) return;
  _Plane->SetList(list, 0);
  if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
  _Result = _Plane->GetSectionResult();
  if (_Result) {
    NUVSiMuModifSpecEvent(_Result->GetImpl());
    NUVSiMuModify3DRepEvent(_Result->GetImpl());
  }
  if (_FillList) _FillList->SetListText(list->GetListName());
  SubscribeToList(list.get());
  if (!_Plane->GetAxis()) return;
  // A plane on an axis object follows the axis of a clash or distance result chosen as its list.
  NUVISiList_var productList = _Plane->GetProductList();
  NUVISiAxis_var axisObject(productList ? productList.get() : nullptr);
  if (!axisObject) axisObject = NUVISiAxis_var(list.get());
  NUVMathAxis position;
  if (axisObject && SUCCEEDED(axisObject->GetPosition(position))) {
    const NUV4x4Matrix m(position);
    SetPlaneMatrix(&m);
    UpdateAfterMatrixChange();
    if (!_SectionViewer || _SectionViewer->IsLocked()) AlignViewpointOnPlane(nullptr);
  }
  if (_FillList) _FillList->Desactivate(this, nullptr);
}

void NUVSiLaSectionEditor::OnFillListActivate(NUVNotification* notification) {
  if (!_FillList || !_ActiveNotification || notification != _FillList->GetActivateNotification())
    return;
  // The editor's own notification: the command's agent hears it.
  Notify(_ActiveNotification.get());
}

void NUVSiLaSectionEditor::OnProductListModified() {
  if (!_Plane) return;
  if (NUVISpecObject_var spec{_Plane.get()}) spec->Update();
  _Result = _Plane->GetSectionResult();
  if (_Result) NUVSiMuModify3DRepEvent(_Result->GetImpl());
  NUVSiLaSectionVisuServices::DeclarePlaneToZEBController(_Plane);
}

int NUVSiLaSectionEditor::Activate(NUVCommand*, NUVNotification*) {
  if (_FillList) _FillList->Activate(this, nullptr);
  return 0;
}

int NUVSiLaSectionEditor::Desactivate(NUVCommand*, NUVNotification*) {
  if (_FillList) _FillList->Desactivate(this, nullptr);
  return 0;
}

void NUVSiLaSectionEditor::CleanProductList() {
  _ActiveNotification = nullptr;
  UnsubscribeFromList();
  if (_FillList) {
    RemoveSubscriberCallbacks(_FillList);
    _FillList->Clean();
    _FillList = nullptr;
  }
}
