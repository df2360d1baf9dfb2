// Information of an object of the simulation framework (a plane, a result, an interference): the
// name the framework shows, the editing of the object, and its place in the framework's object
// tree.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVString.h"

class NUVPathElement;

NUVDeclareIID(NUVISiInfos, "c47a9e15-3b02-4d8f-a6e9-2f5d1b08c3a7");
class NUVISiInfos : public virtual NUVBaseUnknown {
 public:
  // name := the name shown for the object.
  virtual void GetName(NUVUnicodeString& name) = 0;
  // Edits the object picked along path (may be null). 0 when nothing was started.
  virtual HRESULT Edit(NUVPathElement* path) = 0;
  // New lists (delete), or null when the object has none.
  virtual NUVListValNUVBaseUnknown_var* GetParents() = 0;
  virtual NUVListValNUVBaseUnknown_var* GetChildren() = 0;

  NUVDeclareInterface(NUVISiInfos)
};
NUVDeclareVar(NUVISiInfos);
