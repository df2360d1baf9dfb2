/*
 * Checks two products against each other and leaves the result open in a review window. Each
 * product becomes a group of one, the computation runs on both groups, and the first pair found is
 * kept as the interference the window shows. On every failure why is filled and result is null.
 */
#include "NUVReviewJournalClash.h"

#include "NUVClashServices.h"
#include "NUVDocument.h"
#include "NUVReviewClash.h"
#include "NUVZEBWindow.h"

int NUVRunJournalClash(NUVDocument* doc, NUVFrmEditor* editor, NUVBaseUnknown* first,
                       NUVBaseUnknown* second, NUVISpecObject_var& result, std::string& why) {
  result = nullptr;
  NUVListValNUVBaseUnknown_var g1, g2;
  g1.Append(NUVBaseUnknown_var(first));
  g2.Append(NUVBaseUnknown_var(second));
  NUVISpecObject_var interference;
  // Distance is tried only when the clash run finds no pair. The first kind with a pair ends the
  // loop, even if keeping that pair fails.
  for (int kind : {NUVClashServices::kClash, NUVClashServices::kDistance}) {
    NUVISpecObject_var computation = NUVClashServices::CreateComputation(doc, kind, g1, g2);
    if (!computation) {
      why = "cannot make a clash computation";
      return 1;
    }
    const std::vector<NUVClashPairResult> found = NUVClashServices::Run(computation);
    if (found.empty()) continue;
    result = NUVClashServices::GetResult(computation);
    interference = kind == NUVClashServices::kClash ? NUVKeepClashPair(result.get(), found[0])
                                                    : NUVKeepDistancePair(result.get(), found[0]);
    break;
  }
  if (!interference) {
    // result is set only after a pair was found, so it tells a failed keep from an empty search.
    why = result ? "cannot keep the result as an interference" : "no clash and no distance found";
    result = nullptr;
    return 1;
  }
  std::string name = result->GetName().str();
  if (name.empty()) name = result->GetDisplayName().str();
  auto* window = new NUVZEBWindow(editor, nullptr, NUVString(name.c_str()));
  window->SetWindowTitle(result->GetImpl());
  if (FAILED(window->AttachModel(interference->GetImpl(), 1))) {
    why = "the result's window cannot show the interference";
    window->DeleteWindow();
    result = nullptr;
    return 1;
  }
  window->SetVisibility(NUVDlgShow);
  window->Reframe();
  return 0;
}
