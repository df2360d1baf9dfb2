/*
 * Turns a section result into a new document and saves it under the type named by the path's
 * extension. The extension picks the route: drawing types go through the drawing export, the
 * others through one of two part exports chosen by a setting. The new document exists only between
 * export and save, and failures are reported on stderr with return value 1.
 */
#include "NUVReviewSectionExport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVDrawingModeler.h"
#include "NUVISiSectionResult.h"
#include "NUVSettingRepository.h"

namespace {

// The type of a file name: its extension as the writers name it ("stp", "NUVPart").
std::string TypeOf(const std::string& path) {
  // "out/cut.stp" gives "stp" and a name without an extension gives an empty string. Case is kept,
  // so "cut.STP" is refused by the checks below.
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return ext;
}

bool IsDrawingType(const std::string& t) {
  return t == "NUVDrawing" || t == "dxf";
}
bool IsPartType(const std::string& t) {
  return t == "NUVPart" || t == "stp" || t == "igs" || t == "wrl";
}

}  // namespace

const char* NUVSectionExportTypes() {
  return ".NUVPart .NUVDrawing .dxf .igs .stp .wrl";
}

bool NUVCheckSectionExportPath(const std::string& path, std::string& why) {
  const std::string type = TypeOf(path);
  if (IsPartType(type) || IsDrawingType(type)) return true;
  if (type == "dwg" || type == "model")
    why = "--export " + path + ": \"" + type + "\" files cannot be written here";
  else
    why = "--export " + path + ": the extension must be one of " + NUVSectionExportTypes();
  return false;
}

int NUVExportSection(NUVISiSectionResult* result, const std::string& path) {
  std::string why;
  // Checked before the export starts, so a refused path creates no document.
  if (!NUVCheckSectionExportPath(path, why)) {
    std::fprintf(stderr, "nuvreview: %s; nothing was written\n", why.c_str());
    return 1;
  }
  if (!result) {
    std::fprintf(stderr, "nuvreview: --export: no section to export\n");
    return 1;
  }
  const std::string type = TypeOf(path);
  NUVDocument* doc = nullptr;
  HRESULT made = E_FAIL;
  if (IsDrawingType(type)) {
    made = result->ExportToDrawing(doc);
    // Drawings are written at full size; a DXF also in place, its origin the plane's.
    const double origin[2] = {0.0, 0.0};
    if (SUCCEEDED(made))
      NUVDrawingModeler::PlaceActiveView(doc, 1.0, type == "dxf" ? origin : nullptr);
  } else {
    // "SectionExportType" 0: the section's 3D representation (its points and wires on fitted
    // curves); any other value its contours as sketches.
    int kind = 1;
    // Without the repository, or when the setting cannot be read, kind is 1 and the contours are
    // exported as sketches.
    if (NUVSettingRepository* repo = NUVSettingRepository::GetRepository("SectioningRepository"))
      if (FAILED(repo->ReadSetting("SectionExportType", &kind, 1))) kind = 1;
    made = kind == 0 ? result->ExportRepToPart(doc, nullptr) : result->ExportToPart(doc);
  }
  if (FAILED(made) || !doc) {
    std::fprintf(stderr, "nuvreview: --export %s: the section gave nothing to export\n",
                 path.c_str());
    return 1;
  }
  const HRESULT saved = NUVDocumentServices::SaveAs(doc, path.c_str(), type.c_str());
  // The message is copied before the document is removed, so that it still describes the save. The
  // removal comes before the check because both outcomes need it.
  const std::string error = NUVDocumentServices::GetLastError().str();
  NUVDocumentServices::Remove(doc);
  if (FAILED(saved)) {
    std::fprintf(stderr, "nuvreview: --export: %s\n", error.c_str());
    return 1;
  }
  std::printf("exported %s\n", path.c_str());
  return 0;
}
