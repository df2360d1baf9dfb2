// A section recomputed while a plane is being edited lives in its result's records, which are
// not stored; every path that recomputes converts them in the end, but a save can come first.
// Before a document is written, the records of each result become its interferences.
#include "NUVDocument.h"
#include "NUVDocumentServices.h"
#include "NUVISiSectionPlaneFactory.h"
#include "NUVISiSectionResult.h"
#include "NUVList.h"

namespace {

void KeepRecordsAsInterferences(NUVDocument* document) {
  if (!document) return;
  NUVILinkableObject& root = *document;
  NUVISiSectionPlaneFactory_var factory(static_cast<NUVBaseUnknown*>(&root));
  if (!factory) return;
  NUVListValNUVBaseUnknown_var results;
  factory->ListSectionResults(results);
  for (const auto& r : results)
    if (NUVISiSectionResult_var result{r.get()})
      if (result->GetNbContours() != 0) result->UpdateFromContours();
}

// Entered when the module is loaded and taken out when it is unloaded.
struct Registration {
  Registration() { NUVDocumentServices::AddSaveHook(&KeepRecordsAsInterferences); }
  ~Registration() { NUVDocumentServices::RemoveSaveHook(&KeepRecordsAsInterferences); }
} registration;

}  // namespace
