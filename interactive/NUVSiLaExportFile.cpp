/*
 * Takes an export from the file dialog to the saved file. NUVSiLaExportTargetFromBox settles path
 * and type from the typed name and the filter, and NUVSiLaSaveExported writes the document and
 * drops it from the session. Failures come back as false with a text for the user, which
 * NUVSiLaShowExportMessage can display.
 */
#include "NUVSiLaExportFile.h"

#include <climits>
#include <filesystem>

#include "NUVDlgDialog.h"
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVDrawingModeler.h"
#include "NUVFmuServices.h"
#include "NUVIFmuDialogBox.h"
#include "NUVMRUManager.h"
#include "NUVMsgCatalog.h"

namespace {

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool NUVSiLaIsDrawingType(const std::string& type) {
  return type == "NUVDrawing" || type == "dxf" || type == "dwg";
}

std::string NUVSiLaExportText(const char* key, const std::string& p1, const std::string& p2) {
  NUVMsgCatalog catalog;
  catalog.LoadMsgCatalog("NUVSiLaSectionCommand");
  const NUVUnicodeString params[2] = {NUVUnicodeString(p1.c_str()), NUVUnicodeString(p2.c_str())};
  return catalog.GetCatalogMsg(key, 2, params).str();
}

// With filter dxf and the name cut.DWG, an offered dwg wins and the filter is switched to it. With
// filter igs and the name cut.v2, where v2 is not offered, the path becomes cut.v2.igs. Path and
// type are filled in only after the name check passes.
bool NUVSiLaExportTargetFromBox(NUVIFmuDialogBox* box, NUVSiLaExportTarget& target,
                                std::string& why) {
  target = NUVSiLaExportTarget();
  if (!box) {
    why = NUVSiLaExportText("ExportNoFileDialog");
    return false;
  }
  std::string path = box->GetChosenPath().str();
  const std::string filterType =
      NUVFmuServices::GetExtensionFromFilter(box->GetCurrentFilter()).str();
  if (path.empty() || filterType.empty()) {
    why = NUVSiLaExportText("ExportNoFileName");
    return false;
  }
  std::string ext = std::filesystem::path(path).extension().string();
  // Drops the leading dot, since the filter types are compared without one.
  if (!ext.empty()) ext.erase(0, 1);
  std::string type = filterType;
  if (Lower(ext) != Lower(filterType)) {
    std::string offered;
    for (int i = 0; i < box->GetFileTypeCount(); ++i) {
      const std::string t = NUVFmuServices::GetExtensionFromFilter(box->GetFileTypeFilter(i)).str();
      // Keeps the dialog's own spelling of the type, not the user's, because later comparisons
      // with "dxf" and "dwg" are case-sensitive.
      if (!t.empty() && Lower(t) == Lower(ext)) offered = t;
    }
    if (!offered.empty()) {
      type = offered;
      box->SetCurrentFilter(NUVUnicodeString(("*." + offered).c_str()));
      target.notice = NUVSiLaExportText("ExportTypeFromName", offered, filterType);
    } else {
      path += "." + filterType;
    }
  } else {
    type = filterType;
  }
  // A name the system cannot take is refused before anything is made.
  const std::string name = std::filesystem::path(path).filename().string();
  NUVUnicodeString message;
  // The length test uses >= because PATH_MAX includes the terminating null. It runs first, so
  // message is filled only when the name check itself fails.
  if (path.size() >= PATH_MAX || CheckFileName(NUVUnicodeString(name.c_str()), &message, 0) != 0) {
    why = NUVSiLaExportText("ExportBadFileName", path.size() >= PATH_MAX
                                                     ? "the path is longer than the system takes"
                                                     : message.str());
    return false;
  }
  target.path = path;
  target.type = type;
  return true;
}

bool NUVSiLaSaveExported(NUVDocument*& document, const NUVSiLaExportTarget& target,
                         bool placeAtOrigin, const std::string& fallback, std::string& error) {
  if (!document) {
    error = fallback;
    return false;
  }
  if (NUVSiLaIsDrawingType(target.type)) {
    const double origin[2] = {0.0, 0.0};
    // A "NUVDrawing" file gets the scale but a null position, even when placeAtOrigin is set.
    const bool atOrigin = placeAtOrigin && (target.type == "dxf" || target.type == "dwg");
    NUVDrawingModeler::PlaceActiveView(document, 1.0, atOrigin ? origin : nullptr);
  }
  // Clears old errors so that the text read after the save belongs to this save. That text is
  // fetched before the document is removed.
  NUVFmuServices::ResetSessionErrors();
  const HRESULT saved =
      NUVDocumentServices::SaveAs(document, target.path.c_str(), target.type.c_str(), 1);
  const std::string hostError = NUVFmuServices::GetSaveLoadErrorText().str();
  NUVDocumentServices::Remove(document, 1);
  // The caller's pointer is cleared as well, since it is passed by reference and the document has
  // just been removed.
  document = nullptr;
  if (FAILED(saved)) {
    error = hostError.empty() ? fallback : hostError;
    return false;
  }
  NUVMRUManager::GetMRUManager()->SetMRU(NUVUnicodeString(target.path.c_str()));
  return true;
}

void NUVSiLaShowExportMessage(NUVDialog* parent, const char* kind, const std::string& text) {
  auto* box = new NUVDlgNotify(parent, kind, 0x8100200);
  box->SetTitle(NUVUnicodeString(kind));
  box->SetText(NUVUnicodeString(text.c_str()));
  box->SetVisibility(NUVDlgShow);  // answered at once; the message ends itself
}
