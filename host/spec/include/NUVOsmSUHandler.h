// Instantiation of features from a start-up of a start-up catalog.
#pragma once

#include "NUVISpecObject.h"

class NUVOsmSUHandler {
 public:
  // startUp: the start-up name ("SECTIONPLANE"); clientId: a free text kept with the feature;
  // catalog: the catalog file name ("NUVSiMuStUpDocument.feat").
  NUVOsmSUHandler(const char* startUp, const char* clientId, const char* catalog);

  // A new feature of the start-up's late type, with the start-up's attributes and defaults,
  // appended to container under name. S_OK with out set; E_FAIL, with out null and nothing
  // created, when the container is missing, is no container of an open document, or the
  // catalog or start-up cannot be found.
  HRESULT Instanciate(NUVISpecObject_var& out, NUVBaseUnknown* container,
                      const NUVUnicodeString& name = NUVUnicodeString());

 private:
  NUVString startUp_, clientId_, catalog_;
};
