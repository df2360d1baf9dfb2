/*
 * Carries out the menu commands on section results. Fill and open act on the result itself, while
 * hide/show and update behaviour go through its father plane and leave a result without one
 * untouched. Product selection works differently: it keeps the selected results in BuildGraph,
 * does nothing for each single result and rewrites the selection in AfterWalk. The behaviour
 * command is the only one whose factory takes an argument, which decides what it does.
 */
#include "NUVSiLaSectionResult_Commands.h"

#include "NUVCSO.h"
#include "NUVIContainer.h"
#include "NUVIModelEvents.h"
#include "NUVIProduct.h"
#include "NUVISiInterference.h"
#include "NUVISiList.h"
#include "NUVISpecObject.h"
#include "NUVOrvRegistration.h"
#include "NUVSiLaSectionVisuServices.h"
#include "NUVSiMuModelEvents.h"

NUVImplementHostClass(NUVSiLaSectionResult_ADSectionFillCmd, NUVSiLaResultCommand);
NUVImplementHostClass(NUVSiLaSectionResult_HideShowPlaneVisu, NUVSiLaResultCommand);
NUVImplementHostClass(NUVSiLaSectionResult_OpenCmd, NUVSiLaResultCommand);
NUVImplementHostClass(NUVSiLaSectionResult_ProdSelectionCmd, NUVSiLaResultCommand);
NUVImplementHostClass(NUVSiLaSectionResult_SectionBehaviorCmd, NUVSiLaResultCommand);

NUVBaseUnknown* fctCreateNUVSiLaSectionResult_ADSectionFillCmd() {
  return new NUVSiLaSectionResult_ADSectionFillCmd();
}
NUVBaseUnknown* fctCreateNUVSiLaSectionResult_HideShowPlaneVisu() {
  return new NUVSiLaSectionResult_HideShowPlaneVisu();
}
NUVBaseUnknown* fctCreateNUVSiLaSectionResult_OpenCmd() {
  return new NUVSiLaSectionResult_OpenCmd();
}
NUVBaseUnknown* fctCreateNUVSiLaSectionResult_ProdSelectionCmd() {
  return new NUVSiLaSectionResult_ProdSelectionCmd();
}
// argument: the header's argument text (const char*), "Manual", "Automatic" or "Freeze".
NUVBaseUnknown* fctCreateNUVSiLaSectionResult_SectionBehaviorCmd(void* argument) {
  // A null argument becomes an empty text, so the string is never built from a null pointer.
  const char* text = static_cast<const char*>(argument);
  return new NUVSiLaSectionResult_SectionBehaviorCmd(NUVString(text ? text : ""));
}
NUVOrvRegisterCommand(NUVSiLaSectionResult_ADSectionFillCmd)
    NUVOrvRegisterCommand(NUVSiLaSectionResult_HideShowPlaneVisu)
        NUVOrvRegisterCommand(NUVSiLaSectionResult_OpenCmd)
            NUVOrvRegisterCommand(NUVSiLaSectionResult_ProdSelectionCmd)
                NUVOrvRegisterCommand(NUVSiLaSectionResult_SectionBehaviorCmd)

    // ---- fill

    NUVSiLaSectionResult_ADSectionFillCmd::NUVSiLaSectionResult_ADSectionFillCmd()
    : NUVSiLaResultCommand("NUVSiLaSectionResult_ADSectionFillCmd",
                           "NUVSiLaSectionResult_ExportToPartCmd",
                           "NUVSiLaSectionResult_ADSectionFillCmd") {}

void NUVSiLaSectionResult_ADSectionFillCmd::ApplyToResult(NUVISiSectionResult* result) {
  // Flips the flag between 0 and 1, so running the command twice restores the first state.
  const int fill = 1 - result->GetFillMode();
  result->SetFillMode(fill);
  // The visualisation value packs both settings: fill in the units, style in the tens. A style of
  // 3 gives 13 when filled and 3 when not.
  result->SetResultVisuMode(fill + 10 * result->GetFillStyle());
  NUVListValNUVISpecObject_var list;
  int count = 0;
  // When the interferences cannot be read, the result itself is announced as modified, so the
  // change of fill is still signalled.
  if (FAILED(result->GetInterferences(list, count))) {
    NUVSiMuModifyModelEvent(result->GetImpl(), nullptr);
    return;
  }
  // The host's lists count from 1, hence the inclusive upper bound.
  for (int i = 1; i <= list.Size(); ++i) {
    NUVISiInterference_var interference(list[i].get());
    // An object that is not an interference gives a null handle and is passed over; interferences
    // in state 14 get no event either.
    if (interference && interference->GetState() != 14)
      NUVSiMuModifyModelEvent(interference->GetImpl(), nullptr);
  }
}

// ---- hide / show plane

NUVSiLaSectionResult_HideShowPlaneVisu::NUVSiLaSectionResult_HideShowPlaneVisu()
    : NUVSiLaResultCommand("NUVSiLaSectionResult_HideShowPlaneVisu",
                           "NUVSiLaSectionResult_ExportToPartCmd",
                           "NUVSiLaSectionResult_HideShowPlaneVisu") {}

void NUVSiLaSectionResult_HideShowPlaneVisu::ApplyToResult(NUVISiSectionResult* result) {
  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return;
  // Only display mode 1 counts as shown, so any other value takes the showing branch below. Both
  // branches give the display mode and the hide/show state the same value; changing one without
  // the other would leave the two settings at odds.
  if (plane->GetPlaneModeVisu() == 1) {
    plane->SetPlaneModeVisu(0);
    plane->SetHideShowState(0);
    NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 1, 1);
    return;
  }
  plane->SetPlaneModeVisu(1);
  plane->SetHideShowState(1);
  if (NUVISpecObject_var spec(plane->GetImpl()); spec) {
    // A plane being shown is announced as created and its container as modified. The hiding branch
    // sends neither of these events itself.
    NUVSiMuCreateModelEvent(plane->GetImpl(), nullptr);
    if (NUVIContainer_var container = spec->GetFeatContainer())
      NUVSiMuModifSpecEvent(container->GetImpl());
  }
  // The second argument runs opposite to the display mode: 0 when the plane is shown, 1 when it is
  // hidden.
  NUVSiLaSectionVisuServices::ManagePlaneVisualization(plane, 0, 1);
}

// ---- open

NUVSiLaSectionResult_OpenCmd::NUVSiLaSectionResult_OpenCmd()
    : NUVSiLaResultCommand("NUVSiLaSectionResult_OpenCmd", "NUVSiLaSectionResult_OpenCmd", "") {}

// Created on the first call and shared by all later open commands.
NUVCommand* NUVSiLaSectionResult_OpenCmd::GetWindowReceiver() {
  // Reachable for the whole process: windows opened by one-shot commands keep a live receiver.
  static NUVCommand* receiver = new NUVCommand("NUVSiLaSectionResult_OpenCmd.Windows");
  return receiver;
}

void NUVSiLaSectionResult_OpenCmd::ApplyToResult(NUVISiSectionResult* result) {
  // A result whose window is open keeps it (S_FALSE): its link is not overwritten.
  result->OpenViewer(GetWindowReceiver());
}

// ---- product selection

NUVSiLaSectionResult_ProdSelectionCmd::NUVSiLaSectionResult_ProdSelectionCmd()
    : NUVSiLaResultCommand("NUVSiLaSectionResult_ProdSelectionCmd",
                           "NUVSiLaSectionResult_ProdSelectionCmd", "") {}

// The results are copied out of the selection before the base class builds its graph, because
// AfterWalk later empties that selection. Selected objects that are not section results are not
// kept.
void NUVSiLaSectionResult_ProdSelectionCmd::BuildGraph() {
  NUVCSO& cso = NUVGetCSO();
  for (int i = 1; i <= cso.GetSize(); ++i)
    if (NUVISiSectionResult_var result(cso.GetElement(i)); result)
      _Results.Append(NUVISpecObject_var(result->GetImpl()));
  NUVSiLaResultCommand::BuildGraph();
}

void NUVSiLaSectionResult_ProdSelectionCmd::AfterWalk() {
  NUVCSO& cso = NUVGetCSO();
  // Emptied before the loop, so the old selection is gone even when no kept result leads to a
  // product. From here on _Results is the only record of what was selected.
  cso.Empty();
  for (int i = 1; i <= _Results.Size(); ++i) {
    NUVISiSectionResult_var result(_Results[i].get());
    NUVISiSectionPlane_var plane = result ? result->GetFather() : nullptr;
    NUVISiList_var list = plane ? plane->GetList() : nullptr;
    // A result without a plane, or a plane without a product list, adds nothing; the remaining
    // results are still handled.
    if (!list) continue;
    NUVListValNUVBaseUnknown_var objects;
    list->GetListOfObjects(objects);
    // Objects in the list that are not products are left out. A product found in the lists of two
    // results is passed to AddElement twice, as no duplicates are filtered here.
    for (int j = 1; j <= objects.Size(); ++j)
      if (NUVIProduct_var product(objects[j].get()); product) cso.AddElement(objects[j].get());
  }
}

// ---- update behaviour

NUVSiLaSectionResult_SectionBehaviorCmd::NUVSiLaSectionResult_SectionBehaviorCmd(
    const NUVString& argument)
    : NUVSiLaResultCommand("NUVSiLaSectionResult_SectionBehaviorCmd",
                           "NUVSiLaSectionResult_SectionBehaviorCmd", ""),
      _Argument(argument) {}

void NUVSiLaSectionResult_SectionBehaviorCmd::ApplyToResult(NUVISiSectionResult* result) {
  NUVISiSectionPlane_var plane = result->GetFather();
  if (!plane) return;
  const std::string& a = _Argument.str();
  const bool manual = a == "Manual", automatic = a == "Automatic", freeze = a == "Freeze";
  if (manual || automatic) {
    // Leaving the frozen state comes first, for both behaviours, before any recomputation.
    result->SetFreezeMode(0);
    // Only an out-of-date plane is recomputed. From mode 0 or 1 the command just switches the mode
    // and redraws.
    if (plane->GetUpdateMode() == 2) {
      if (NUVISpecObject_var spec(plane->GetImpl()); spec) spec->Update();
      if (result->GetNbContours() != 0) result->CreateInterferencesFromContours();
      NUVSiMuModify3DRepEvent(result->GetImpl());
    }
    // Set after the test above, which still needs to see mode 2. Manual gives 0 and Automatic 1,
    // so either choice also clears the out-of-date mark.
    plane->SetUpdateMode(manual ? 0 : 1);
  } else if (freeze) {
    // The contours are those already present: freezing converts them without updating the plane,
    // so an out-of-date section is kept as it stands.
    if (result->GetNbContours() != 0) result->CreateInterferencesFromContours();
    result->SetFreezeMode(1);
    // A plane in mode 1 drops to 0 and stops being automatic. One in mode 2 keeps it, so a later
    // Manual or Automatic finds the plane out of date and recomputes it.
    if (plane->GetUpdateMode() != 2) plane->SetUpdateMode(0);
  }
  // Also reached with an argument that is none of the three texts; the result is then redrawn with
  // nothing changed.
  if (NUVIRedrawEvent_var redraw(result->GetImpl()); redraw) redraw->Redraw();
}
