// Export file names and the publish box of the export commands.
#include <string>

#include "NUVApplicationFrame.h"
#include "NUVIFmuDialogBox.h"
#include "NUVINavigateObject.h"
#include "NUVISiSectionResult.h"
#include "NUVMsgCatalog.h"
#include "NUVSiLaSectionVisuServices.h"

namespace {
constexpr const char* kTypeNames[] = {"NUVPart", "NUVDrawing", "dxf", "dwg",
                                      "igs",     "model",      "stp", "wrl"};
constexpr int kPublishBoxStyle = 0x1801200;
}  // namespace

// Proposes the result's alias as the file name and does nothing without a box or an alias.
void NUVSiLaSectionVisuServices::GenerateDefaultName(NUVISiSectionResult_var result,
                                                     NUVIFmuDialogBox*& box) {
  if (!box) return;
  NUVIAlias_var alias(result.get());
  if (!alias) return;
  NUVUnicodeString name = alias->GetAlias();
  // Dots go before the check, so Section.1 is tested and proposed as Section_1.
  name.ReplaceAll(".", "_");
  NUVUnicodeString message;
  if (CheckFileName(NUVUnicodeString(name), &message, 1) != 0) {
    // A name that the check refuses is replaced by one made from the current time. The numbers are
    // not padded: 9:05:07 gives Section_9_5_7.
    const NUVTime now = NUVTime::GetCurrentTime(0);
    name = NUVUnicodeString("Section") + "_" + ConvToStr(now.GetHour()) + "_" +
           ConvToStr(now.GetMinute()) + "_" + ConvToStr(now.GetSecond());
  }
  box->SetDefaultFileName(name);
}

NUVIFmuDialogBox* NUVSiLaSectionVisuServices::OnCreatePublishBox() {
  NUVUnicodeString names[8], filters[8];
  // The two arrays run in parallel, so the type dxf gets the filter *.dxf. Their size, this bound
  // and the count given to SetFileTypes must all change together with kTypeNames.
  for (int i = 0; i < 8; ++i) {
    names[i] = NUVUnicodeString(kTypeNames[i]);
    filters[i] = NUVUnicodeString(std::string("*.") + kTypeNames[i]);
  }
  NUVApplicationFrame* frame = NUVApplicationFrame::GetFrame();
  // Returns null without a frame to attach the box to, and also when the box cannot be created, so
  // callers must test the result.
  if (!frame) return nullptr;
  NUVIFmuDialogBox* box =
      NUVFileMenuMethods::CreateCurrentDocEnvDialogBox(frame, "PublishPanel", kPublishBoxStyle);
  if (!box) return nullptr;
  box->SetFileTypes(names, filters, 8);
  NUVMsgCatalog catalog;
  catalog.LoadMsgCatalog("NUVSiLaSectionCommand");
  box->SetTitle(catalog.GetCatalogMsg("SaveBoxTitle"));
  return box;
}
