/*
 * Exports a section result into a new part or drawing document that the user picks from a two-line
 * list. The constructor builds the list, hooks the notifications and shows the dialog; on OK,
 * OnOpen calls Open, which chooses the export by list row and hands back either a document or a
 * text for the user. A document that gets no window is removed again, and one that does is
 * remembered in a pointer shared by all dialogs of the class. OK, Cancel and the close box end in
 * OnClose, where _Ending keeps destruction from being requested twice.
 */
#include "NUVDlgOpenExportedSection.h"

#include "NUVApplicationFrame.h"
#include "NUVDlgControls.h"
#include "NUVDlgSelectorList.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiSectionPlane.h"
#include "NUVModelerWindow.h"
#include "NUVMsgCatalog.h"
#include "NUVSettingRepository.h"
#include "NUVSiLaExportFile.h"

NUVImplementHostClass(NUVDlgOpenExportedSection, NUVDlgDialog);

namespace {
// Returned by reference so that OnOpen can write the same static that GetLastOpened reads. It is
// written only after a successful open, so a failed OK leaves the earlier document in place.
NUVDocument*& LastOpened() {
  static NUVDocument* document = nullptr;
  return document;
}

std::string Text(const char* key) {
  NUVMsgCatalog catalog;
  catalog.LoadMsgCatalog("NUVDlgOpenExportedSection");
  return catalog.GetCatalogMsg(key).str();
}
}  // namespace

NUVDocument* NUVDlgOpenExportedSection::GetLastOpened() {
  return LastOpened();
}

NUVDlgOpenExportedSection::NUVDlgOpenExportedSection(NUVDialog* parent,
                                                     NUVISiSectionResult_var result)
    : NUVDlgDialog(parent, "DlgOpenSection", 0x2000000 | NUVDlgBtnOK | NUVDlgBtnCancel),
      _ParentWindow(parent),
      _Result(result) {
  SetTitle(NUVUnicodeString(Text("Title").c_str()));
  BuildDialog();
  AddAnalyseNotificationCB(this, GetDiaOKNotification(),
                           [this](NUVBaseUnknown*, NUVNotification*, void*) { OnOpen(); });
  // Cancel and the close box are separate notifications, so both are hooked to the same handler.
  for (NUVNotification* n : {static_cast<NUVNotification*>(GetDiaCANCELNotification()),
                             static_cast<NUVNotification*>(GetWindCloseNotification())})
    AddAnalyseNotificationCB(this, n,
                             [this](NUVBaseUnknown*, NUVNotification*, void*) { OnClose(); });
  SetVisibility(NUVDlgShow);
}

NUVDlgOpenExportedSection::~NUVDlgOpenExportedSection() {
  _TypeList = nullptr;
  _Label = nullptr;
  _ParentWindow = nullptr;
}

// Each class level takes one step off: level 0 names this class's resource, level 1 asks the base
// class for its level 0.
NUVString NUVDlgOpenExportedSection::GetResourceFilename(int level) const {
  if (level <= 0) return "NUVDlgOpenExportedSection";
  return NUVDlgDialog::GetResourceFilename(level - 1);
}

void NUVDlgOpenExportedSection::BuildDialog() {
  auto* labelFrame = new NUVDlgFrame(this, "LabelFrame", 0x80000);
  _Label = new NUVDlgLabel(labelFrame, "LabelOpenDlg", 0x100000);
  _Label->SetTitle(NUVUnicodeString(Text("LabelOpenDlg.Title").c_str()));
  auto* listFrame = new NUVDlgFrame(this, "ListFrame", 0x40000);
  SetHorizontalAttachment(0, 5, {labelFrame, listFrame});
  SetVerticalAttachment(0, 5, {labelFrame});
  SetVerticalAttachment(1, 5, {listFrame});
  _TypeList = new NUVDlgSelectorList(listFrame, "TypeDocMList", 0);
  _TypeList->SetVisibleTextWidth(10);
  _TypeList->SetVisibleLineCount(2);
  _TypeList->ClearSelect();
  _TypeList->ClearLine();
  // The order fixes the row numbers that Open tests: row 0 is the part, row 1 the drawing.
  const NUVUnicodeString lines[2] = {NUVUnicodeString(Text("Part").c_str()),
                                     NUVUnicodeString(Text("Drawing").c_str())};
  _TypeList->SetLine(lines, 2, 0x80, 0x40);
}

bool NUVDlgOpenExportedSection::Open(NUVDocument*& document, std::string& why) {
  document = nullptr;
  int row = -1;
  // Exactly one line must be selected, and it must be readable into row. The empty text makes
  // OnOpen close without a message.
  if (!_TypeList || _TypeList->GetSelectCount() != 1 || _TypeList->GetSelect(&row, 1) != 1) {
    why = "";  // nothing chosen: nothing to do
    return false;
  }
  // A result removed since the dialog opened has lost its plane: nothing of it is left to open.
  if (!_Result || !_Result->GetFather()) {
    why = NUVSiLaExportText("ExportNothing");
    return false;
  }
  HRESULT hr = E_FAIL;
  if (row == 0) {
    NUVApplicationFrame* frame = NUVApplicationFrame::GetFrame();
    if (frame && frame->GetApplicationName().str() == "ZEB") {
      why = Text("PartOpenNotPossible");
      return false;
    }
    // Value 1 stands when there is no repository or the read fails. Only a stored 0 selects
    // ExportRepToPart; any other number selects ExportToPart.
    int kind = 1;
    if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository"))
      if (FAILED(repo->ReadSetting("SectionExportType", &kind, 1))) kind = 1;
    hr = kind == 0 ? _Result->ExportRepToPart(document, nullptr) : _Result->ExportToPart(document);
  } else {
    hr = _Result->ExportToDrawing(document);
  }
  // A success code without a document counts as a failure too, because the caller needs a document
  // to open a window on.
  if (FAILED(hr) || !document) {
    why = NUVSiLaExportText("ExportNothing");
    return false;
  }
  return true;
}

void NUVDlgOpenExportedSection::OnOpen() {
  if (_Ending) return;
  NUVDocument* document = nullptr;
  std::string why;
  bool opened = Open(document, why);
  // The document goes with its window: without one the user could not reach it.
  if (opened && !NUVOpenModelerWindow(document, why)) {
    NUVDocumentServices::Remove(document);
    opened = false;
  }
  if (opened) LastOpened() = document;
  if (!opened && !why.empty()) {
    auto* box = new NUVDlgNotify(nullptr, Text("Error").c_str(), 0x400);
    box->SetTitle(NUVUnicodeString(Text("Error").c_str()));
    box->SetText(NUVUnicodeString(why.c_str()));
    box->SetVisibility(NUVDlgShow);  // answered at once; the message ends itself
  }
  OnClose();
}

void NUVDlgOpenExportedSection::OnClose() {
  if (_Ending) return;
  // Set before destruction is requested, so a further OK or close notification returns at once.
  // The destruction is a delayed one because this code runs inside the dialog's own callback.
  _Ending = true;
  _TypeList = nullptr;
  _Label = nullptr;
  RequestDelayedDestruction();
}
