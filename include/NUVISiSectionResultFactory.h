// Factory of a plane's section result, answered by a section plane ("SECTIONPLANE").
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVOrvHostTypes.h"
#include "NUVString.h"

NUVDeclareIID(NUVISiSectionResultFactory, "9c4e27b1-0d5a-4f3e-b812-5e6f71a0c3d5");
class NUVISiSectionResultFactory : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiSectionResultFactory)
  // clang-format on
 public:
  // Instantiates a "SECTION_RESULT" feature in the plane's container, father plane, modes
  // (three entries; 1, 0, 0 when null), default look and window size; announces the creation.
  // The name argument is not used (the host names the result). Null when it cannot be made. The
  // plane's "SectionResult" link is the caller's to write.
  virtual NUVISpecObject_var CreateSectionResult(NUVUnicodeString name, NUVBaseUnknown_var plane,
                                                 const int* modes) = 0;
  // out is emptied, then receives the annotated views (3D markers) of the document's
  // section-plane container.
  virtual void ListAnnotatedViews(NUVListValNUVBaseUnknown_var& out) = 0;
  virtual void List3DMarkers(NUVListValNUVBaseUnknown_var& out) = 0;
  // Creation event of object, then the feature-modification event of its father.
  virtual void NotifyCreation(NUVISpecObject_var object) = 0;
};
NUVDeclareVar(NUVISiSectionResultFactory);
