/*
 * Removes interferences and sub-interferences together with their delete events, and answers name,
 * object list and position queries for an interference. Removal works from the inside out: the
 * sub-interferences go first, then the event is sent while the feature can still give its father,
 * and the base class removal comes last. The name and the object list are both derived from the
 * two products and accept that either is missing. The position queries read nothing from the
 * feature.
 */
#include "NUVSiLaInterferenceExtensions.h"

#include <memory>

#include "NUVIAsmNavigateStruct.h"
#include "NUVIProduct.h"
#include "NUVISiInterference.h"
#include "NUVISiSubInterference.h"
#include "NUVISpecAttrAccess.h"
#include "NUVISpecObject.h"
#include "NUVKeySetNUVSiMuStUpDocument.h"
#include "NUVSiMuModelEvents.h"
#include "NUVSiMuSpecServices.h"

NUVOrvImplementClass(NUVSiLaInterference_LifeCycleObject, CodeExtension, NUVSpecLifeCycleObjectExt,
                     "INTERFERENCE");
NUVOrvTIERow(LifeCycleObject, NUVSiLaInterference_LifeCycleObject);
NUVOrvImplementClass(NUVSiLaInterference_SiInfos, DataExtension, NUVBaseUnknown, "INTERFERENCE");
NUVOrvTIERow(NUVISiInfos, NUVSiLaInterference_SiInfos);
NUVOrvImplementClass(NUVSiLaInterference_SiList, DataExtension, NUVExtISiList, "INTERFERENCE");
NUVOrvTIERow(NUVISiList, NUVSiLaInterference_SiList);
NUVOrvImplementClass(NUVSiLaInterference_SiMovable, CodeExtension, NUVBaseUnknown, "INTERFERENCE");
NUVOrvTIERow(NUVIMovable, NUVSiLaInterference_SiMovable);
NUVOrvImplementClass(NUVSiLaSubInterference_LifeCycleObject, CodeExtension,
                     NUVSpecLifeCycleObjectExt, "SUBINTERFERENCE");
NUVOrvTIERow(LifeCycleObject, NUVSiLaSubInterference_LifeCycleObject);

namespace {
// No delete event from a clipboard's container.
bool InClipboard(NUVBaseUnknown* feature) {
  // A feature without a spec interface or a container counts as outside a clipboard, so its delete
  // event is not held back.
  NUVISpecObject_var spec(feature);
  if (!spec) return false;
  NUVIContainer_var container = spec->GetFeatContainer();
  return container && NUVSpecIsClipSource(container.get());
}

NUVUnicodeString ProductName(NUVBaseUnknown* product) {
  NUVIAsmNavigateStruct_var nav(product);
  if (!nav) return NUVUnicodeString();
  // The list becomes ours and is freed on return. It counts from 1, and its first entry serves as
  // the name.
  std::unique_ptr<NUVListValNUVUnicodeString> names(nav->GetIdentificators());
  return names && names->Size() > 0 ? (*names)[1] : NUVUnicodeString();
}

}  // namespace

void NUVSiLaInterference_LifeCycleObject::RemoveSubInterferences(int) {
  NUVISpecAttrAccess_var a(GetImpl());
  const NUVSpecAttrKey* key = NUVKeySetNUVSiMuStUpDocument::GetKeyINTERFERENCEListOfSubInterfs();
  if (!a || !key) return;
  NUVListValNUVBaseUnknown_var subs;
  if (FAILED(a->GetLinkList(key, subs))) return;
  // Mode 0 is passed whatever mode the interference itself is removed with, so each
  // sub-interference outside a clipboard still announces its own deletion.
  for (int i = subs.Size(); i >= 1; --i) {
    NUVISpecObject_var s(subs[i].get());
    if (LifeCycleObject_var lc{s.get()}) lc->remove(0);
  }
}

void NUVSiLaInterference_LifeCycleObject::remove(int mode) {
  RemoveSubInterferences(0);
  if (mode == 0 && !InClipboard(GetImpl())) {
    NUVISiInterference_var interference(GetImpl());
    NUVISpecObject_var father = interference ? interference->GetFather() : nullptr;
    if (father) NUVSiMuDeleteModelEvent(GetImpl(), father->GetImpl());
  }
  // Runs in every mode, also when no event was sent, and has to stay last because the father is
  // read through the feature.
  NUVSpecLifeCycleObjectExt::remove(mode);
}

void NUVSiLaSubInterference_LifeCycleObject::remove(int mode) {
  if (mode == 0 && !InClipboard(GetImpl())) {
    NUVISiSubInterference_var sub(GetImpl());
    NUVISpecObject_var father = sub ? sub->GetFather() : nullptr;
    if (father) NUVSiMuDeleteModelEvent(GetImpl(), father->GetImpl());
  }
  NUVSpecLifeCycleObjectExt::remove(mode);
}

void NUVSiLaInterference_SiInfos::GetName(NUVUnicodeString& name) {
  name = NUVUnicodeString();
  NUVISiInterference_var interference(GetImpl());
  if (!interference) return;
  NUVIProduct_var p1(interference->GetFirstProduct().get());
  NUVIProduct_var p2(interference->GetSecondProduct().get());
  // Two products give "A / B", one alone gives just its name without the separator, and none gives
  // an empty string.
  if (p1) {
    name = ProductName(p1.get());
    if (p2) name += " / ";
  }
  if (p2) name += ProductName(p2.get());
}

void NUVSiLaInterference_SiList::GetListOfObjects(NUVListValNUVBaseUnknown_var& out) {
  NUVISiInterference_var interference(GetImpl());
  NUVILinkableObject_var p1, p2;
  if (interference) p1 = interference->GetFirstProduct(), p2 = interference->GetSecondProduct();
  // Both entries are appended unconditionally, so the second product always follows the first by
  // one place.
  out.Append(NUVBaseUnknown_var(p1.get()));
  out.Append(NUVBaseUnknown_var(p2.get()));
}

NUVMathTransformation NUVSiLaInterference_SiMovable::GetPositionRelativeTo(
    NUVMathTransformation& out, NUVIMovable*) {
  // The other object is ignored: the answer is the identity relative to anything.
  GetPosition(out);
  return out;
}

HRESULT NUVSiLaInterference_SiMovable::GetPosition(NUVMathTransformation& out) {
  out = NUVMathTransformation();
  return S_OK;
}
