/*
 * Answers the information lists' questions about a section result by walking from the feature to
 * its plane, the plane's product list and the objects linked to the result. GetParents and
 * GetChildren share the helpers below: Members reads the links, LateTypeIs sorts them by type name
 * and Append builds the answer. A product list counts as parent or child depending on whether it
 * is searchable. Both methods hand a new list to the caller, or null when nothing was found.
 */
#include "NUVSiLaSectionResult_SiInfos.h"

#include <cstring>
#include <memory>

#include "NUVINavigateObject.h"
#include "NUVISiAxis.h"
#include "NUVISiDimension.h"
#include "NUVISiInterference.h"
#include "NUVISiList.h"
#include "NUVISiMeasure.h"
#include "NUVISiSectionPlane.h"
#include "NUVISiSectionResult.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVPathElement.h"
#include "NUVSiLaSectionPlane_SimAdapters.h"

NUVOrvImplementClass(NUVSiLaSectionResult_SiInfos, TransientExtension, NUVISiInfos,
                     "SECTION_RESULT");
NUVOrvBOARow(NUVISiInfos, NUVSiLaSectionResult_SiInfos);

namespace {

using Keys = NUVKeySetNUVSiMuStUpDocument;

// Without attribute access the list is returned just as it was constructed.
NUVListValNUVBaseUnknown_var Members(NUVBaseUnknown* result) {
  NUVListValNUVBaseUnknown_var members;
  if (NUVISpecAttrAccess_var a{result})
    a->GetLinkList(Keys::GetKeySECTION_RESULTSectionResultList(), members);
  return members;
}

// Compares the exact type name, so a derived type with another name does not match. A null object
// or name gives false.
bool LateTypeIs(NUVBaseUnknown* object, const char* type) {
  const char* own = object ? object->IsA() : nullptr;
  return own && std::strcmp(own, type) == 0;
}

// The list is created with the first object, which is why an empty answer is null and not an empty
// list.
void Append(std::unique_ptr<NUVListValNUVBaseUnknown_var>& list, NUVBaseUnknown* object) {
  if (!object) return;
  if (!list) list = std::make_unique<NUVListValNUVBaseUnknown_var>();
  list->Append(NUVBaseUnknown_var(object));
}

}  // namespace

void NUVSiLaSectionResult_SiInfos::GetName(NUVUnicodeString& name) {
  NUVISpecObject_var spec(GetImpl());
  name = spec ? spec->GetDisplayName() : NUVUnicodeString();
}

HRESULT NUVSiLaSectionResult_SiInfos::Edit(NUVPathElement* path) {
  // Only a null path stops here; a path without a section result still reaches the start function,
  // with a null plane.
  if (!path) return 0;
  NUVISiSectionResult_var result(path->SearchObject("NUVISiSectionResult"));
  NUVISiSectionPlane_var plane = result ? result->GetFather() : nullptr;
  return NUVSiLaStartSectionCommandOn(plane.get());
}

NUVListValNUVBaseUnknown_var* NUVSiLaSectionResult_SiInfos::GetParents() {
  NUVBaseUnknown_var hold(GetImpl());
  std::unique_ptr<NUVListValNUVBaseUnknown_var> parents;
  NUVISiSectionResult_var result(hold.get());
  if (NUVISiSectionPlane_var plane = result ? result->GetFather() : nullptr)
    if (NUVISiList_var list = plane->GetList()) {
      // A plane with an axis makes its list count as navigable even when the list itself is not.
      const bool navigable = NUVINavigateObject_var(list.get()) || plane->GetAxis();
      const bool searchable = static_cast<bool>(NUVISiListSearchable_var(list.get()));
      const int type = list->GetType();
      // All tests must hold: a navigable, searchable list of type 3 is still left out.
      if (navigable && searchable && type != 3 && type != 4) Append(parents, list->GetImpl());
    }
  const NUVListValNUVBaseUnknown_var members = Members(hold.get());
  for (int i = 1; i <= members.Size(); ++i) {
    NUVBaseUnknown* m = members[i].get();
    // What passes this filter, a measure for example, is listed as a parent and also among the
    // children.
    if (!m || NUVISiInterference_var(m) || LateTypeIs(m, "NUV2DMarker") ||
        LateTypeIs(m, "DIMENSION"))
      continue;
    Append(parents, m);
  }
  return parents.release();
}

NUVListValNUVBaseUnknown_var* NUVSiLaSectionResult_SiInfos::GetChildren() {
  NUVBaseUnknown_var hold(GetImpl());
  NUVISiSectionResult_var result(hold.get());
  NUVISiSectionPlane_var plane = result ? result->GetFather() : nullptr;
  // Without a plane there are no children at all, even if objects are linked to the result.
  if (!plane) return nullptr;
  std::unique_ptr<NUVListValNUVBaseUnknown_var> children;
  Append(children, plane->GetImpl());
  const NUVListValNUVBaseUnknown_var members = Members(hold.get());
  for (int i = 1; i <= members.Size(); ++i) {
    NUVBaseUnknown* m = members[i].get();
    if (!m) continue;
    Append(children, m);
    if (!LateTypeIs(m, "MEASURE")) continue;
    if (NUVISiMeasure_var measure{m})
      for (int e = 0, n = measure->GetNbElements(); e < n; ++e) {
        NUVBaseUnknown_var element = measure->GetElement(e);
        if (element && NUVISiDimension_var(element.get())) Append(children, element.get());
      }
  }
  // The reverse of the searchable test in GetParents, so the plane's list is not taken for both
  // sides.
  if (NUVISiList_var list = plane->GetList())
    if (!NUVISiListSearchable_var(list.get())) Append(children, list->GetImpl());
  return children.release();
}
