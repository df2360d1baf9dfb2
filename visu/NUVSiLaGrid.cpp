/*
 * Connects the grid rep with the user: the manipulator over the rep sends notifications, and the
 * callbacks registered here turn them into an editor dialog, two contextual menu items or a
 * coordinate read-out on the rep. The editor's own notifications come back to CallEditCB. The
 * pointer callbacks exist only while coordinatesMode_ is 1. On destruction the callbacks and the
 * editor go first, then the manipulator, the notification and the rep.
 */
#include "NUVSiLaGrid.h"

#include <cmath>

#include "NUV3DManipulator.h"
#include "NUVDlgControls.h"
#include "NUVISiSectionResult.h"
#include "NUVMsgCatalog.h"
#include "NUVSiLaGridEditor.h"
#include "NUVSiLaGridRep.h"
#include "NUVSiLaSectionViewer.h"
#include "NUVViewer.h"

NUVOrvImplementClass(NUVSiLaGrid, Implementation, NUVCommand, "");

NUVSiLaGrid::NUVSiLaGrid(NUVDialog* dialog, NUVCommand* father, float firstExtent,
                         float secondExtent, float firstStep, float secondStep, int orientation,
                         NUVSiLaSectionViewer* viewer)
    : NUVCommand("Grid", father), dialog_(dialog), viewer_(viewer) {
  NUVMsgCatalog catalog("NUVSiLaGridEditor");
  coordTitle_ = catalog.GetCatalogMsg("CoordinatesItem");
  cleanTitle_ = catalog.GetCatalogMsg("CleanItem");
  // Steps of about zero (and steps that are no number) fall back to 100.
  if (!(std::abs(double(firstStep)) >= 0.0001)) firstStep = 100;
  // Negating the comparison also catches NaN, which compares false with everything. Only the size
  // counts, so a step of -50 is kept as it is.
  if (!(std::abs(double(secondStep)) >= 0.0001)) secondStep = 100;
  rep_ = new NUVSiLaGridRep(firstStep, secondStep, firstExtent, secondExtent, orientation);
  manipulator_ = new NUV3DManipulator(this, "ManipGrid", rep_, 0, 0);
  // Adapts a member function to the callback signature. A sender that is no command arrives as
  // null, which CallEditCB and CallContextCB tolerate because they look only at the notification.
  auto call = [this](void (NUVSiLaGrid::*m)(NUVCommand*, NUVNotification*, void*)) {
    return [this, m](NUVBaseUnknown* s, NUVNotification* n, void* d) {
      (this->*m)(dynamic_cast<NUVCommand*>(s), n, d);
    };
  };
  AddAnalyseNotificationCB(manipulator_, manipulator_->GetRUREdit(),
                           call(&NUVSiLaGrid::CallEditCB));
  AddAnalyseNotificationCB(manipulator_, manipulator_->GetRURContext(),
                           call(&NUVSiLaGrid::CallContextCB));
  AddAnalyseNotificationCB(manipulator_, manipulator_->GetRUREndContext(),
                           call(&NUVSiLaGrid::CallContextCB));
  modify_ = new NUVNotification();
}

NUVSiLaGrid::~NUVSiLaGrid() {
  // Needs manipulator_ and rep_ alive: it takes off the pointer callbacks and ends the furtive
  // coordinates in the rep.
  if (coordinatesMode_ == 1) ActivateFurtiveCoord(0);
  RemoveSubscriberCallbacks(manipulator_);
  // The editor goes before the notification it sends with.
  DestroyGridEditor();
  if (manipulator_) manipulator_->Release();
  if (modify_) modify_->Release();
  if (rep_) rep_->Destroy();
  manipulator_ = nullptr, modify_ = nullptr, rep_ = nullptr;
}

void NUVSiLaGrid::Tell() {
  if (GetFather() && modify_) SendNotification(GetFather(), modify_);
}

NUVSiLaGridEditor* NUVSiLaGrid::BuildGridEditor() {
  if (editor_) return editor_;
  editor_ = new NUVSiLaGridEditor(dialog_, this, this);
  editor_->SetVisibility(NUVDlgShow);
  auto cb = [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
    CallEditCB(dynamic_cast<NUVCommand*>(s), n, d);
  };
  if (editor_->GetModifyNotification())
    AddAnalyseNotificationCB(editor_, editor_->GetModifyNotification(), cb);
  // The editor sends this one for OK and Cancel too, so CallEditCB sees a single kind of ending.
  AddAnalyseNotificationCB(editor_, editor_->GetWindCloseNotification(), cb);
  return editor_;
}

void NUVSiLaGrid::DestroyGridEditor() {
  if (!editor_) return;
  NUVSiLaGridEditor* e = editor_;
  // Cleared before the dialog is hidden, so a nested call returns at the first test and the editor
  // is not given up twice.
  editor_ = nullptr;
  e->SetVisibility(NUVDlgHide);
  RemoveSubscriberCallbacks(e);
  // Without parent the grid made the only reference; with one, the parent holds it.
  e->RequestDelayedDestruction();
}

// The order is fixed: coordinate mode, style, display mode, first step, second step. Absolute
// coordinates, lines, thinning and steps of 100 give 0, 0, 1, 100, 100.
double* NUVSiLaGrid::RetrieveGridInfo() const {
  if (!rep_) return nullptr;
  float s1 = 0, s2 = 0;
  rep_->GetStepsGrid(s1, s2);
  return new double[5]{double(rep_->GetCoordMode()), double(rep_->GetStyle()),
                       double(rep_->GetDisplayMode()), double(s1), double(s2)};
}

void NUVSiLaGrid::ActivateFurtiveCoord(int on) {
  if (!manipulator_) return;
  auto cb = [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
    ActivateCoordsCB(dynamic_cast<NUVCommand*>(s), n, d);
  };
  // Only a real change of mode acts: a repeated 1 would register the pointer callbacks twice, and
  // values other than 0 and 1 are ignored.
  if (on == 1 && coordinatesMode_ == 0) {
    coordinatesMode_ = 1;
    AddAnalyseNotificationCB(manipulator_, "NUVMove", cb);
    AddAnalyseNotificationCB(manipulator_, "NUVActivate", cb);
  } else if (on == 0 && coordinatesMode_ == 1) {
    coordinatesMode_ = 0;
    RemoveAnalyseNotificationCB(manipulator_, "NUVMove");
    RemoveAnalyseNotificationCB(manipulator_, "NUVActivate");
    if (rep_) rep_->EndFurtivesCoordinates();
  }
}

void NUVSiLaGrid::ActionGridCB(NUVCommand* sender, NUVNotification* notification, void*) {
  // The null test also protects the comparisons below: outside a menu both items are null and
  // would equal a null sender.
  if (!notification || !sender) return;
  if (sender == coordItem_) {
    ActivateFurtiveCoord(coordItem_->IsChecked() ? 1 : 0);
  } else if (sender == cleanItem_) {
    if (rep_) rep_->CleanCoordinates();
    Tell();
  }
}

void NUVSiLaGrid::ActivateCoordsCB(NUVCommand* sender, NUVNotification* notification, void*) {
  if (!sender || !notification || coordinatesMode_ != 1) return;
  NUVBaseUnknown* object =
      manipulator_->SendCommandSpecificObject("NUVGraphicElementIntersection", notification);
  // Without an intersection the rep gets no new point, yet the father is still told below.
  if (auto* hit = dynamic_cast<NUVGraphicElementIntersection*>(object); hit && rep_) {
    const NUVMathPointf p(float(hit->point.x), float(hit->point.y), float(hit->point.z));
    if (dynamic_cast<NUVMove*>(notification))
      rep_->SetFurtivesCoordinates(p);
    else
      rep_->SetCoordinates(p);
  }
  if (object) object->Release();
  Tell();
}

void NUVSiLaGrid::CallContextCB(NUVCommand*, NUVNotification* notification, void*) {
  if (!notification) return;
  auto cb = [this](NUVBaseUnknown* s, NUVNotification* n, void* d) {
    ActionGridCB(dynamic_cast<NUVCommand*>(s), n, d);
  };
  if (auto* c = dynamic_cast<NUVContext*>(notification)) {
    menu_ = c->GetContextualMenu();
    if (!menu_) return;
    coordItem_ = new NUVDlgCheckItem(menu_, "Gridcoord");
    coordItem_->SetTitle(coordTitle_);
    coordItem_->SetFather(this);
    cleanItem_ = new NUVDlgPushItem(menu_, "Gridclean");
    cleanItem_->SetTitle(cleanTitle_);
    cleanItem_->SetFather(this);
    // Set before the callback is attached, so that showing the current mode cannot switch it.
    if (coordinatesMode_ == 1) coordItem_->SetState(NUVDlgCheck, 0);
    AddAnalyseNotificationCB(coordItem_, "NUVDlgChkIModifyNotification", cb);
    AddAnalyseNotificationCB(cleanItem_, "NUVDlgMenuIActivateNotification", cb);
  } else if (dynamic_cast<NUVEndContext*>(notification)) {
    if (coordItem_) {
      RemoveAnalyseNotificationCB(coordItem_, "NUVDlgChkIModifyNotification");
      coordItem_->SetFather(menu_);
    }
    if (cleanItem_) {
      RemoveAnalyseNotificationCB(cleanItem_, "NUVDlgMenuIActivateNotification");
      cleanItem_->SetFather(menu_);
    }
    // The items now have the menu as father and are forgotten here, so a late notification no
    // longer matches them in ActionGridCB.
    coordItem_ = nullptr, cleanItem_ = nullptr;
  }
}

void NUVSiLaGrid::CallEditCB(NUVCommand*, NUVNotification* notification, void*) {
  if (!notification) return;
  // Keeps the grid alive to the end of the method, whatever closing the editor or telling the
  // father releases.
  NUVVar<NUVSiLaGrid> self(this);
  if (dynamic_cast<NUVEdit*>(notification)) {
    BuildGridEditor();
    return;
  }
  if (dynamic_cast<NUVDlgWindCloseNotification*>(notification)) {
    if (viewer_) {
      NUVISiSectionResult_var result = viewer_->GetResult();
      std::unique_ptr<double[]> values(RetrieveGridInfo());
      if (result && values) result->SetGridValues(values.get());
    }
    DestroyGridEditor();
  }
  // Edits made in the open dialog take only this step, as the rep already holds them.
  Tell();
}
