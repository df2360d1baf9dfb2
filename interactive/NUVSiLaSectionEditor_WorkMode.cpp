// The editor's subscription to the product structure's work-mode changes and to its product
// list: a work-mode change cancels the editing.
#include "NUVPrdWorkModeServices.h"
#include "NUVSiLaFillList.h"
#include "NUVSiLaSectionEditor.h"

void NUVSiLaSectionEditor::SubscribeWorkMode() {
  if (_WorkModeCB) return;
  // The editor keeps its own reference to the dispatcher: nothing process-wide is overwritten.
  NUVEventPublisher* dispatcher = NUVPrdGetRootEventDispatcher();
  if (!dispatcher) return;
  _WorkModeDispatcher = NUVBaseUnknown_var(dispatcher);
  _WorkModeCB = AddCallback(dispatcher, NUVPrdSetWorkModeNotification(),
                            [this](NUVCallbackEvent, NUVBaseUnknown*, NUVNotification*,
                                   NUVSubscriberData, NUVCallback) { OnWorkModeChange(); });
}

void NUVSiLaSectionEditor::DropWorkMode() {
  if (_WorkModeCB && _WorkModeDispatcher) ::RemoveCallback(_WorkModeCB);
  _WorkModeCB = 0;
  _WorkModeDispatcher = nullptr;
}

void NUVSiLaSectionEditor::OnWorkModeChange() {
  DropWorkMode();
  // The command ends the editing as on Cancel.
  Notify(GetDiaCANCELNotification());
}

void NUVSiLaSectionEditor::RemoveListCallback() {
  if (_FillList) RemoveAnalyseNotificationCB(_FillList, "NUVSiLaListNotification");
}
