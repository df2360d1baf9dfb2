// Factory of section planes, answered by a document ("NUVDocument") and by its section-plane
// container ("contsectionplane").
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVOrvHostTypes.h"
#include "NUVString.h"

NUVDeclareIID(NUVISiSectionPlaneFactory, "9c4e27b1-0d5a-4f3e-b812-5e6f71a0c3d4");
class NUVISiSectionPlaneFactory : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiSectionPlaneFactory)
  // clang-format on
 public:
  // Instantiates a "SECTIONPLANE" feature named name in container (the document's section-plane
  // container, made when needed, when container is null) with modes (four entries; 1, 0, 0, 1
  // when null), thickness 10.0 and, when given, the axis object and the product list linked.
  // Null when the container cannot be had or the instantiation fails; no half-made plane is
  // left behind. No event is sent: NotifyCreation announces the plane.
  virtual NUVISpecObject_var CreateSectionPlane(const NUVUnicodeString& name,
                                                NUVBaseUnknown_var axis,
                                                NUVBaseUnknown_var productList, const int* modes,
                                                NUVBaseUnknown_var container) = 0;
  // out is emptied, then receives the document's planes (results), in container order.
  virtual void ListSectionPlanes(NUVListValNUVBaseUnknown_var& out) = 0;
  virtual void ListSectionResults(NUVListValNUVBaseUnknown_var& out) = 0;
  // Creation event of object, then the feature-modification event of its father.
  virtual void NotifyCreation(NUVISpecObject_var object) = 0;
};
NUVDeclareVar(NUVISiSectionPlaneFactory);
