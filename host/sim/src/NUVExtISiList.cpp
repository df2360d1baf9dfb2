/*
 * Keeps a list's name and type, announces their changes and works out which document roots the
 * list lacks. The complement is built on the virtual GetListOfObjects, so a derived class that
 * overrides only that method gets a matching complement. Both setters store first and notify
 * afterwards, so callbacks read the new value.
 */
#include "NUVExtISiList.h"

#include <memory>
#include "NUVCallbackManager.h"

#include "NUVDocument.h"
#include "NUVILinkableObject.h"

NUVImplementInterface(NUVISiList, NUVBaseUnknown);
NUVImplementInterface(NUVISiListExplicit, NUVBaseUnknown);
NUVImplementInterface(NUVISiListSearchable, NUVBaseUnknown);
NUVImplementInterface(NUVISiTemporaryObject, NUVBaseUnknown);
NUVImplementInterface(NUVISiListFactory, NUVBaseUnknown);
NUVImplementHostClass(NUVExtISiList, NUVISiList);

HRESULT NUVExtISiList::SetListName(const NUVUnicodeString& name) {
  name_ = name;
  NotifyListChange(true);
  return S_OK;
}

void NUVExtISiList::GetListOfObjects(NUVListValNUVBaseUnknown_var&) {}

void NUVExtISiList::GetComplementaryListOfObjects(NUVListValNUVBaseUnknown_var& out) {
  NUVILinkableObject_var linkable(GetImpl());
  NUVDocument* document = linkable ? linkable->GetDocument() : nullptr;
  if (!document) return;
  // The returned list is owned here and freed on return.
  std::unique_ptr<NUVListValNUVBaseUnknown_var> all(document->GiveDocRoots());
  if (!all) return;
  NUVListValNUVBaseUnknown_var mine;
  GetListOfObjects(mine);
  for (const auto& r : *all) {
    bool in = false;
    // Compares object identity, since two pointers to one object may differ.
    for (const auto& m : mine) in = in || NUVIsSameObject(m.get(), r.get());
    if (!in) out.Append(r);
  }
}

HRESULT NUVExtISiList::SetType(int type) {
  type_ = type;
  NotifyListChange(true);
  return S_OK;
}

void NUVExtISiList::NotifyListChange(bool validated) {
  NUVBaseUnknown* object = GetImpl();
  NUVCallbackManager* m = NUVGetCallbackManager(object);
  if (!m) return;
  // A callback may drop the last other reference to the object.
  NUVVar<NUVBaseUnknown> hold(object);
  m->DispatchCallbacks(ModifyNoValidateEvent(), nullptr, object);
  if (validated) m->DispatchCallbacks(ModifyEvent(), nullptr, object);
}
