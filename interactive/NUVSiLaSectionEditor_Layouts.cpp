// The two control trees of the section editor: tabbed (default) and plain (the old design).
#include <cstring>
#include <string>

#include "NUVDlgControls.h"
#include "NUVSiLaFillList.h"
#include "NUVSiLaSectionEditor.h"

namespace {

// Builds the section editor's controls from one of two tables. BuildLayout walks the chosen table
// once from top to bottom, finds each row's parent by name and lets Make turn the kind into a
// control, so a parent's row must stand before those of its children. Icons and hiding are settled
// row by row; the name frame, the product list and the starting states follow once the controls
// exist. The control names are also what the event handler looks up and compares, so renaming a
// row cuts it off from its action. _PlainLayout keeps the choice for SetUpdateModeControls, which
// treats the two layouts differently.
enum class Kind {
  TabContainer,
  TabPage,
  Frame,
  IconBox,
  Check,
  Radio,
  Push,
  Label,
  Separator,
  ProductList
};

// One control to create. The name serves later lookups, and the style is handed to the control's
// constructor. The icon is a base name that BuildLayout prefixes, so SectionCut becomes
// I_SectionCut, IP_SectionCut and IF_SectionCut.
struct Row {
  const char* name;
  Kind kind;
  const char* parent;  // "" for the dialog
  const char* icon;    // the entry icon's base name, "" for none
  int style;
};

// Hidden spacers: labels, separators and the "Invisible" buttons.
bool IsSpacer(const Row& r) {
  // The numbered names are matched by prefix, so iconRempli1 to iconRempli4 all pass; each length
  // must equal its prefix's length. "Invisible" is compared whole. Labels with other names, such
  // as PlaneNormaleLabel and labelFleche, are not spacers and stay visible.
  return r.kind == Kind::Separator || std::strncmp(r.name, "iconRempli", 10) == 0 ||
         std::strncmp(r.name, "spaceLabel", 10) == 0 ||
         std::strncmp(r.name, "InvisibleLabel", 14) == 0 || std::strcmp(r.name, "Invisible") == 0;
}

// Four pages hang on one tab container. The update mode is a choice of three radios in
// pageOutputFrame, while the plane normals have a frame of their own, which keeps the two groups
// of radios apart. The buttons to lock, rotate and swap the 2D view have no rows here.
const Row kTabbed[] = {
    {"TabContSection", Kind::TabContainer, "", "", 0},
    {"FrameDefinition", Kind::TabPage, "TabContSection", "", 0},
    {"myFirstFrameDefinition", Kind::Frame, "FrameDefinition", "", 0x80000},
    {"mySecondFrameDefinition", Kind::Frame, "FrameDefinition", "", 0x80000},
    {"FrameDimensions", Kind::TabPage, "TabContSection", "", 0},
    {"FrameResult", Kind::TabPage, "TabContSection", "", 0},
    {"myFirstLineFrameResult", Kind::Frame, "FrameResult", "", 0x80000},
    {"mySecondLineFrameResult", Kind::Frame, "FrameResult", "", 0},
    {"iconRempli1", Kind::Label, "mySecondLineFrameResult", "", 0},
    {"iconRempli2", Kind::Label, "mySecondLineFrameResult", "", 0},
    {"PlaneNormaleFrame", Kind::Frame, "FrameDimensions", "", 0x80000},
    {"PlaneNormaleLabel", Kind::Label, "FrameDimensions", "", 0},
    {"PlaneNormaleX", Kind::Radio, "PlaneNormaleFrame", "", 0},
    {"PlaneNormaleY", Kind::Radio, "PlaneNormaleFrame", "", 0},
    {"PlaneNormaleZ", Kind::Radio, "PlaneNormaleFrame", "", 0},
    {"name", Kind::Frame, "myFirstFrameDefinition", "", 0x80000},
    {"FillList", Kind::ProductList, "myFirstFrameDefinition", "", 0},
    {"iconRempli3", Kind::Label, "myFirstLineFrameResult", "", 0},
    {"iconRempli4", Kind::Label, "myFirstLineFrameResult", "", 0},
    {"labelFleche", Kind::Label, "myFirstLineFrameResult", "", 0},
    {"FrameOutput", Kind::TabPage, "TabContSection", "", 0},
    {"ExportOptions", Kind::IconBox, "myFirstLineFrameResult", "", 0},
    {"OpenExport", Kind::Push, "ExportOptions", "SectionOpen", 0},
    {"PublishSection", Kind::Push, "ExportOptions", "SectionExportAs", 0},
    {"ExportInExistingPart", Kind::Push, "ExportOptions", "SectionExportInExistingPart", 0},
    {"pageOutputFrame", Kind::Frame, "FrameOutput", "", 0x80000},
    {"ManualUpdate", Kind::Radio, "pageOutputFrame", "", 0},
    {"AutoUpdate", Kind::Radio, "pageOutputFrame", "", 0},
    {"FreezeBut", Kind::Radio, "pageOutputFrame", "", 0},
    {"Sep11", Kind::Separator, "FrameOutput", "", 0},
    {"Sep12", Kind::Separator, "FrameOutput", "", 0},
    {"Sep13", Kind::Separator, "FrameOutput", "", 0},
    {"Sep14", Kind::Separator, "FrameOutput", "", 0},
    {"Sep15", Kind::Separator, "FrameOutput", "", 0},
    {"Sep16", Kind::Separator, "FrameOutput", "", 0},
    {"NewViewer", Kind::Check, "myFirstLineFrameResult", "SectionViewer", 0},
    {"SectionFilled", Kind::Check, "mySecondLineFrameResult", "SectionFilled", 0},
    {"ClashDetection", Kind::Check, "mySecondLineFrameResult", "SectionFilledClash", 0},
    {"SectionGrid", Kind::Check, "mySecondLineFrameResult", "SectionGrid", 0},
    {"SectionGridEditor", Kind::Check, "myFirstLineFrameResult", "SectionGridOptions", 0},
    {"CutOrCulling", Kind::IconBox, "mySecondFrameDefinition", "", 0},
    {"Section3DCut", Kind::Check, "CutOrCulling", "SectionCut", 0},
    {"SectionMask", Kind::Check, "CutOrCulling", "SectionMask", 0},
    {"spaceLabel1", Kind::Label, "mySecondFrameDefinition", "", 0},
    {"spaceLabel2", Kind::Label, "mySecondFrameDefinition", "", 0},
    {"PositionTarget", Kind::Check, "FrameDimensions", "PositionTargetCylinder", 0},
    {"Position3Points", Kind::Check, "FrameDimensions", "Section3Points_V2", 0},
    {"PositionInvert", Kind::Push, "FrameDimensions", "PositionInvert", 0},
    {"PositionEditor", Kind::Check, "FrameDimensions", "PositionDialog", 0},
    {"PositionReset", Kind::Push, "FrameDimensions", "PositionHome", 0},
    {"InvisibleLabel0", Kind::Label, "FrameDimensions", "", 0},
    {"InvisibleLabel1", Kind::Label, "FrameDimensions", "", 0},
    {"InvisibleLabel2", Kind::Label, "FrameDimensions", "", 0},
    {"InvisibleLabel3", Kind::Label, "FrameDimensions", "", 0},
    {"InvisibleLabel4", Kind::Label, "FrameDimensions", "", 0},
    {"SectionStyleIconBox", Kind::IconBox, "mySecondFrameDefinition", "", 0},
    {"SectionOnePlane", Kind::Check, "SectionStyleIconBox", "SectionSimple", 0},
    {"SectionSlice", Kind::Check, "SectionStyleIconBox", "SectionSlice", 0},
    {"SectionClippBox", Kind::Check, "SectionStyleIconBox", "SectionBox", 0},
    {"Sep1", Kind::Separator, "FrameDefinition", "", 0},
    {"Sep2", Kind::Separator, "FrameDefinition", "", 0},
    {"Sep3", Kind::Separator, "FrameDefinition", "", 0},
    {"Sep4", Kind::Separator, "FrameDefinition", "", 0},
};

// There are no tabs: three top frames hang directly on the dialog. AutoUpdate and FreezeBut are
// separate check buttons here, and there is no ManualUpdate, so manual mode shows as AutoUpdate
// unchecked. Four rows share the name "Invisible", which means a lookup by that name cannot tell
// them apart.
const Row kPlain[] = {
    {"FrameDefinition", Kind::Frame, "", "", 0},
    {"FrameDimensions", Kind::Frame, "", "", 0},
    {"PlaneNormaleFrame", Kind::Frame, "FrameDimensions", "", 0x80000},
    {"PlaneNormaleLabel", Kind::Label, "FrameDimensions", "", 0},
    {"PlaneNormaleX", Kind::Radio, "PlaneNormaleFrame", "", 0},
    {"PlaneNormaleY", Kind::Radio, "PlaneNormaleFrame", "", 0},
    {"PlaneNormaleZ", Kind::Radio, "PlaneNormaleFrame", "", 0},
    {"name", Kind::Frame, "FrameDefinition", "", 0x80000},
    {"FillList", Kind::ProductList, "FrameDefinition", "", 0},
    {"ExportOptions", Kind::IconBox, "FrameDefinition", "", 0},
    {"OpenExport", Kind::Push, "ExportOptions", "SectionOpen", 0},
    {"PublishSection", Kind::Push, "ExportOptions", "SectionExportAs", 0},
    {"ExportInExistingPart", Kind::Push, "ExportOptions", "SectionExportInExistingPart", 0},
    {"GeneralOptions", Kind::IconBox, "FrameDefinition", "", 0},
    {"AutoUpdate", Kind::Check, "GeneralOptions", "SectionAutoUpdate", 0},
    {"FreezeBut", Kind::Check, "GeneralOptions", "Freeze", 0},
    {"SectionViewerOptions", Kind::IconBox, "FrameDefinition", "", 0},
    {"NewViewer", Kind::Check, "FrameDefinition", "SectionViewer", 0},
    {"SectionFilled", Kind::Check, "SectionViewerOptions", "SectionFilled", 0},
    {"ClashDetection", Kind::Check, "FrameDefinition", "", 0},
    {"SectionGrid", Kind::Check, "SectionViewerOptions", "SectionGrid", 0},
    {"SectionGridEditor", Kind::Check, "SectionViewerOptions", "SectionGridOptions", 0},
    {"Section3DCut", Kind::Check, "FrameDefinition", "SectionCut", 0},
    {"Invisible", Kind::Push, "FrameDefinition", "", 0},
    {"PositionTarget", Kind::Check, "FrameDimensions", "PositionTargetCylinder", 0},
    {"PositionInvert", Kind::Push, "FrameDimensions", "PositionInvert", 0},
    {"PositionEditor", Kind::Check, "FrameDimensions", "PositionDialog", 0},
    {"PositionReset", Kind::Push, "FrameDimensions", "PositionHome", 0},
    {"Invisible", Kind::Push, "FrameDimensions", "", 0},
    {"Invisible", Kind::Push, "FrameDimensions", "", 0},
    {"Invisible", Kind::Push, "FrameDimensions", "", 0},
    {"SectionStyleIconBox", Kind::IconBox, "FrameDefinition", "", 0},
    {"SectionOnePlane", Kind::Check, "SectionStyleIconBox", "SectionSimple", 0},
    {"SectionSlice", Kind::Check, "SectionStyleIconBox", "SectionSlice", 0},
    {"SectionClippBox", Kind::Check, "SectionStyleIconBox", "SectionBox", 0},
    {"SectionToolBar", Kind::Frame, "", "", 0},
    {"Lock2DView", Kind::Check, "SectionToolBar", "", 0},
    {"RotateViewIconBox", Kind::IconBox, "SectionToolBar", "", 0},
    {"RotateViewRight", Kind::Push, "RotateViewIconBox", "", 0},
    {"RotateViewLeft", Kind::Push, "RotateViewIconBox", "", 0},
    {"SwapViewIconBox", Kind::IconBox, "SectionToolBar", "", 0},
    {"SwapViewHoriz", Kind::Push, "SwapViewIconBox", "", 0},
    {"SwapViewVertic", Kind::Push, "SwapViewIconBox", "", 0},
};

// Creates the control under the given parent; the caller uses the pointer only to set the icon and
// the visibility. The switch names each kind and has no default, so a compiler can warn when a new
// Kind has no case.
NUVDialog* Make(Kind kind, NUVDialog* parent, const char* name, int style) {
  switch (kind) {
    case Kind::TabContainer:
      return new NUVDlgTabContainer(parent, name, style);
    case Kind::TabPage:
      return new NUVDlgTabPage(parent, name, style);
    case Kind::Check:
      return new NUVDlgCheckButton(parent, name, style);
    case Kind::Radio:
      return new NUVDlgRadioButton(parent, name, style);
    case Kind::Push:
      return new NUVDlgPushButton(parent, name, style);
    case Kind::Label:
    // A separator is an ordinary label, which IsSpacer then picks out for hiding.
    case Kind::Separator:
      return new NUVDlgLabel(parent, name, style);
    case Kind::ProductList:
      return new NUVSiLaFillList(parent, name, nullptr, style);
    case Kind::Frame:
    case Kind::IconBox:
      break;
  }
  // Frames and icon boxes both arrive here. An icon box adds the grid flag to its row's style,
  // while a frame passes its style on unchanged, for example 0x80000.
  return new NUVDlgFrame(parent, name, style | (kind == Kind::IconBox ? NUVDlgGridLayout : 0));
}

}  // namespace

// A non-zero value picks the plain table. Nothing here removes controls made earlier, so a second
// call on the same editor would add a second set.
void NUVSiLaSectionEditor::BuildLayout(int plain) {
  _PlainLayout = plain;
  const Row* rows = plain ? kPlain : kTabbed;
  const size_t count = plain ? std::size(kPlain) : std::size(kTabbed);
  for (size_t i = 0; i < count; ++i) {
    const Row& r = rows[i];
    // An empty parent name means the dialog itself. A name that is not found ends up there too, so
    // the control is still created, only in another place.
    NUVDialog* parent = *r.parent ? FindDialog(r.parent) : this;
    if (!parent) parent = this;
    NUVDialog* control = Make(r.kind, parent, r.name, r.style);
    if (*r.icon) {
      const std::string base = r.icon;
      // "OpenExport" takes its pressed and focused looks in the other order.
      const bool swapped = std::strcmp(r.name, "OpenExport") == 0;
      // The usual order is normal, pressed, focused. For OpenExport the call gets I_SectionOpen,
      // IF_SectionOpen, IP_SectionOpen; NewViewer gets I_SectionViewer, IP_SectionViewer,
      // IF_SectionViewer.
      control->SetIconName(("I_" + base).c_str(), ((swapped ? "IF_" : "IP_") + base).c_str(),
                           ((swapped ? "IP_" : "IF_") + base).c_str(), "");
    }
    // The toolbar is no spacer but starts hidden as well. Its buttons are still created, so they
    // can be found and subscribed before it is shown.
    if (IsSpacer(r) || std::strcmp(r.name, "SectionToolBar") == 0)
      control->SetVisibility(NUVDlgHide);
  }
  // One icon is set on whichever "Invisible" button the lookup returns; the other buttons of that
  // name keep none. The tabbed table has no such button.
  if (plain)
    if (NUVDialog* invisible = FindDialog("Invisible"))
      invisible->SetIconName("I_SectionAutoUpdate");
  // The name frame and the product list: a label and an editor each.
  if (NUVDialog* frame = FindDialog("name")) {
    new NUVDlgLabel(frame, "Label");
    new NUVDlgEditor(frame, "Editor");
  }
  BuildProductList();
  // Clash display starts disabled in both layouts. This and the update mode controls are found by
  // name, so these steps must stay after the loop that creates them.
  if (NUVDialog* clash = FindDialog("ClashDetection")) clash->SetSensitivity(NUVDlgDisable);
  SetDefaultButton(0);
  SetUpdateModeControls();
}

// Without notification: the editor is not complete while its layout is built, and a handler
// reached now would see a half-made editor. The freeze mode is read only when there is a result.
void NUVSiLaSectionEditor::SetUpdateModeControls() {
  // A missing plane or result counts as off. An editor with neither starts on ManualUpdate in the
  // tabbed layout and with both checks off in the plain one.
  const int automatic = _Plane && _Plane->GetUpdateMode() == 1;
  const int frozen = _Result && _Result->GetFreezeMode() == 1;
  // A name that is missing, or whose control has no checked state, is passed over.
  auto set = [this](const char* name, bool on) {
    if (auto* c = dynamic_cast<NUVDlgStateControl*>(FindDialog(name)))
      c->SetState(on ? NUVDlgCheck : NUVDlgUncheck, 0);
  };
  if (_PlainLayout) {
    set("AutoUpdate", automatic);
    set("FreezeBut", frozen);
    // The two checks are independent, so automatic and frozen can both show at once here.
    return;
  }
  // The radios can show one mode only, and automatic wins: with update mode 1 and freeze mode 1,
  // AutoUpdate is chosen and the freeze does not show. Just the chosen radio is set; the others
  // are not turned off here.
  const char* on = automatic ? "AutoUpdate" : frozen ? "FreezeBut" : "ManualUpdate";
  set(on, true);
}
