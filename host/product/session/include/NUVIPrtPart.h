// A part: the shape shared by every instance of one product definition, with its bodies.
//
// Parts are features ("NUVPrtPart") of the document's container "NUVPartCont"; they answer
// NUVISpecEvents, and dispatch their update stamp when their geometry is replaced. The bodies of
// a part made from a B-rep file are its solids (then one body for the faces outside any solid);
// a part made from a mesh file has no bodies.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVString.h"

class NUVRep;

NUVDeclareIID(NUVIPrtPart, "7b41d0e2-93c6-4a58-b2f7-0d6e15c9a385");
class NUVIPrtPart : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIPrtPart)
 public:
  virtual NUVUnicodeString GetPartName() = 0;
  virtual int GetBodyCount() = 0;
  // The colours of the faces of body (0-based), in face order, red, green and blue 0-255 in
  // three lists of the same size (emptied first). Faces whose file gave no colour (none of their
  // own, their body's or the part's) are left out. E_FAIL for a body out of range.
  virtual HRESULT GetColorsOnFaces(int body, NUVRawCollint& reds, NUVRawCollint& greens,
                                   NUVRawCollint& blues) = 0;
  // The part's representation (its surfacic representation), no reference added; null when the
  // part has no geometry.
  virtual NUVRep* GetPartRep() = 0;
};
NUVDeclareVar(NUVIPrtPart);
