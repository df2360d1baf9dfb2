// The root objects of a document (its root products): filled by the product structure, read by
// whoever needs the document's top object.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"

NUVDeclareIID(NUVIDocRoots, "c3a9f724-1d5b-4e7f-b2e8-0f4c3d6a8b53");
class NUVIDocRoots : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIDocRoots) public :
      // A new list of the roots in the order they were added, owned by the caller (delete); null
      // when the document has no root.
      virtual NUVListValNUVBaseUnknown_var* GiveDocRoots() = 0;
  // Adds a root (the object must live in a document; once per object: S_FALSE again).
  virtual HRESULT AddRoot(NUVBaseUnknown* root) = 0;
  virtual HRESULT RemoveRoot(NUVBaseUnknown* root) = 0;
};
NUVDeclareVar(NUVIDocRoots);
