/*
 * Builds the path for a selected interference, from the father down to the interference. An object
 * without a father gets a path that holds only itself.
 */
#include "NUVSiLaSectionResult_PathAccess.h"

#include "NUVISiInterference.h"
#include "NUVISpecObject.h"
#include "NUVPathElement.h"

NUVOrvImplementClass(NUVSiLaSectionResult_PathAccess, TransientExtension, NUVIPathAccess,
                     "INTERFERENCE");
NUVOrvBOARow(NUVIPathAccess, NUVSiLaSectionResult_PathAccess);

NUVPathElement* NUVSiLaSectionResult_PathAccess::GetPathElement() {
  NUVBaseUnknown* self = GetImpl();
  // The caller receives this new path; no pointer to it is kept here.
  auto* path = new NUVPathElement();
  if (NUVISiInterference_var interference{self})
    if (NUVISpecObject_var father = interference->GetFather())
      path->AddChildElement(father->GetImpl());
  path->AddChildElement(self);
  return path;
}
