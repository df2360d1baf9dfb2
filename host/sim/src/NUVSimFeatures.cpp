// The simulation framework's features: lists, axis objects and measures.
#include <memory>

#include "NUVCallbackManager.h"
#include "NUVDocument.h"
#include "NUVExtISiList.h"
#include "NUVISiDimension.h"
#include "NUVISpecAttrAccess.h"
#include "NUVOsmSUHandler.h"
#include "NUVSiMuSpecServices.h"
#include "NUVSiSimServices.h"
#include "NUVSimRegistration.h"

// Keeps lists, axis objects and measures as features whose data lives in catalog attributes, so
// the extension objects hold no state of their own. Methods reach those attributes through the
// feature behind GetImpl(), with keys looked up by start-up and attribute name. The catalog text
// must be loaded before a key is looked up or a feature is created. Creation finds a container in
// the document, instantiates the feature there, then sets it up through its own interface. Changes
// to a list are announced by NotifyListChange, a moved axis through the callback manager.
NUVImplementInterface(NUVISiAxis, NUVBaseUnknown);
NUVImplementInterface(NUVISiMeasure, NUVBaseUnknown);
NUVImplementInterface(NUVISiDimension, NUVBaseUnknown);

namespace {
const char* const kCatalogText = R"(
startup NUVSiList
  autoname "List"
  string ListName = ""
  int ListType = 1
  link[] ListObjects
  int ListExplicit = 0
  int ListTemporary = 0
  # 1 while the list waits to be rebuilt from its type
  int ListRebuild = 0
  string ListSearch = ""
end

startup NUVSiAxis
  autoname "Axis"
  # first, second, third direction, origin
  double[] AxisPosition = 1 0 0  0 1 0  0 0 1  0 0 0
end

startup MEASURE
  autoname "Measure"
  link Father
  link[] MeasureElements
end
)";

// The constant exists for its initialiser: the catalog is loaded during static initialisation, and
// the comma operator makes the value true. Key and Instanciate look things up under the same
// catalog name.
const bool nuv_sim_catalog = (NUVSpecCatalog::LoadText(NUVSiSimCatalogName, kCatalogText), true);

// Both names must be spelled exactly as in kCatalogText, since the key is found by text at each
// call.
const NUVSpecAttrKey* Key(const char* startUp, const char* attribute) {
  return NUVSpecCatalog::FindKey(NUVSiSimCatalogName, startUp, attribute);
}

// Answers null for a null document, a container that is not found or a failed instantiation, so
// the creators below need only one test on the interface they query.
NUVISpecObject_var Instanciate(NUVDocument* document, const char* startUp, const char* container,
                               const NUVUnicodeString& name) {
  if (!document) return nullptr;
  NUVIContainer_var cont = NUVSiMuFindContainers(document, "", container, 1);
  if (!cont) return nullptr;
  NUVISpecObject_var out;
  NUVOsmSUHandler handler(startUp, "", NUVSiSimCatalogName);
  if (FAILED(handler.Instanciate(out, cont.get(), name))) return nullptr;
  return out;
}

// AddObject and RemoveObject share this test, so what counts as a duplicate is exactly what can be
// removed.
bool SameObject(const NUVBaseUnknown_var& a, NUVBaseUnknown* b) {
  return NUVIsSameObject(a.get(), b);
}

// ---- Lists
// ---------------------------------------------------------------------------------------

class NUVSiListObject : public NUVExtISiList,
                        public NUVISiListExplicit,
                        public NUVISiListSearchable,
                        public NUVISiTemporaryObject {
  // One class answers four interfaces over the same attributes, so a value set through one
  // interface is seen through the others.
  NUVDeclareClass
 public:
  NUVUnicodeString GetListName() override {
    NUVUnicodeString name;
    if (auto a = Attr()) a->GetString(Key("NUVSiList", "ListName"), name);
    return name;
  }
  // The notification follows a successful write, so listeners read the new name; a failed write
  // sends nothing.
  HRESULT SetListName(const NUVUnicodeString& name) override {
    auto a = Attr();
    if (!a || FAILED(a->SetString(Key("NUVSiList", "ListName"), name))) return E_FAIL;
    NotifyListChange(true);
    return S_OK;
  }
  // A rebuild postponed by MarkForRebuild(0) is carried out here, on the first read. Later reads
  // find the flag cleared and only fetch the links.
  void GetListOfObjects(NUVListValNUVBaseUnknown_var& out) override {
    auto a = Attr();
    if (!a) return;
    int pending = 0;
    a->GetInteger(Key("NUVSiList", "ListRebuild"), pending);
    // Must come before the links are read, or the caller would get the objects from before the
    // rebuild.
    if (pending) Rebuild();
    NUVListValNUVBaseUnknown_var objects;
    a->GetLinkList(Key("NUVSiList", "ListObjects"), objects);
    // Appends, so entries already in the caller's list stay: 2 entries plus 3 linked objects give
    // 5.
    out.Append(objects);
  }
  // An explicit list answers S_OK without being marked, which protects its chosen objects.
  // Otherwise the flag is set first and, when immediate is not 0, Rebuild clears it again in the
  // same call.
  HRESULT MarkForRebuild(int immediate) override {
    auto a = Attr();
    if (!a) return E_FAIL;
    if (GetExplicit()) return S_OK;
    a->SetInteger(Key("NUVSiList", "ListRebuild"), 1);
    if (immediate) Rebuild();
    return S_OK;
  }
  int GetType() override {
    int type = NUVSiListExplicitType;
    if (auto a = Attr()) a->GetInteger(Key("NUVSiList", "ListType"), type);
    return type;
  }
  // Writes only the type: the linked objects stay and no rebuild is marked. A caller that wants
  // the new type to take effect on the contents calls MarkForRebuild afterwards, as CreateList
  // does.
  HRESULT SetType(int type) override {
    auto a = Attr();
    if (!a || FAILED(a->SetInteger(Key("NUVSiList", "ListType"), type))) return E_FAIL;
    NotifyListChange(true);
    return S_OK;
  }

  // NUVISiListExplicit
  HRESULT SetExplicit(int on) override {
    // Any value other than 0 is stored as 1. While it is 1, MarkForRebuild leaves the list alone.
    auto a = Attr();
    if (!a) return E_FAIL;
    return a->SetInteger(Key("NUVSiList", "ListExplicit"), on ? 1 : 0);
  }
  int GetExplicit() override {
    int on = 0;
    if (auto a = Attr()) a->GetInteger(Key("NUVSiList", "ListExplicit"), on);
    return on;
  }
  // An object already in the list gives S_FALSE and no notification. The links are read directly
  // rather than through GetListOfObjects, so adding does not trigger a pending rebuild.
  HRESULT AddObject(NUVBaseUnknown* object) override {
    auto a = Attr();
    if (!a) return E_FAIL;
    if (!object) return E_INVALIDARG;
    NUVListValNUVBaseUnknown_var objects;
    a->GetLinkList(Key("NUVSiList", "ListObjects"), objects);
    for (const auto& o : objects)
      if (SameObject(o, object)) return S_FALSE;
    HRESULT hr = a->AppendLink(Key("NUVSiList", "ListObjects"), object);
    if (FAILED(hr)) return E_INVALIDARG;
    NotifyListChange(true);
    return S_OK;
  }
  HRESULT RemoveObject(NUVBaseUnknown* object) override {
    auto a = Attr();
    if (!a) return E_FAIL;
    NUVListValNUVBaseUnknown_var objects;
    a->GetLinkList(Key("NUVSiList", "ListObjects"), objects);
    // Positions in the list start at 1, so 3 objects are tried as 3, 2, 1. The method returns
    // after the first match, so the shifted positions are not used again.
    for (int i = objects.Size(); i >= 1; --i)
      if (SameObject(objects[i], object)) {
        a->RemoveAt(Key("NUVSiList", "ListObjects"), i);
        NotifyListChange(true);
        return S_OK;
      }
    return S_FALSE;
  }
  // Notifies even when the list was already empty. The type, search text and rebuild flag are
  // untouched.
  HRESULT RemoveAllObjects() override {
    auto a = Attr();
    if (!a) return E_FAIL;
    a->Unset(Key("NUVSiList", "ListObjects"));
    NotifyListChange(true);
    return S_OK;
  }

  // NUVISiListSearchable: the objects are the document's roots whose name holds the text.
  NUVUnicodeString GetSearchString() override {
    NUVUnicodeString text;
    if (auto a = Attr()) a->GetString(Key("NUVSiList", "ListSearch"), text);
    return text;
  }
  // The text is stored before the rebuild because Rebuild reads it back. On an explicit list the
  // text is kept but the objects do not change.
  HRESULT SetSearchString(const NUVUnicodeString& text) override {
    auto a = Attr();
    if (!a || FAILED(a->SetString(Key("NUVSiList", "ListSearch"), text))) return E_FAIL;
    return MarkForRebuild(1);
  }

  // NUVISiTemporaryObject
  int IsTemporary() override {
    int on = 0;
    if (auto a = Attr()) a->GetInteger(Key("NUVSiList", "ListTemporary"), on);
    return on;
  }
  HRESULT SetTemporary(int on) override {
    auto a = Attr();
    if (!a) return E_FAIL;
    return a->SetInteger(Key("NUVSiList", "ListTemporary"), on ? 1 : 0);
  }

 private:
  // Queried afresh for each call and possibly null, which is why the callers test it: getters then
  // answer their initial value, setters E_FAIL.
  NUVISpecAttrAccess_var Attr() { return NUVISpecAttrAccess_var(GetImpl()); }

  // Lists of type 4 take every root of the document; a search text keeps the roots whose name
  // holds it. Other types keep their objects.
  void Rebuild() {
    auto a = Attr();
    if (!a) return;
    // Cleared before the work, so a listener that calls GetListOfObjects during the notification
    // below does not start another rebuild.
    a->SetInteger(Key("NUVSiList", "ListRebuild"), 0);
    NUVUnicodeString search = GetSearchString();
    // An all-products list goes on with or without a text, and another type goes on only with one.
    // Clearing the text of such a list therefore leaves its last objects in place.
    if (GetType() != NUVSiListAllProductsType && search.IsEmpty()) return;
    NUVILinkableObject_var linkable(GetImpl());
    NUVDocument* document = linkable ? linkable->GetDocument() : nullptr;
    if (!document) return;
    // The list of roots belongs to the caller, so the unique_ptr deletes it. A null list counts as
    // no roots and ends in an empty object list.
    std::unique_ptr<NUVListValNUVBaseUnknown_var> roots(document->GiveDocRoots());
    NUVListValNUVBaseUnknown_var objects;
    if (roots)
      for (const auto& r : *roots) {
        if (!search.IsEmpty()) {
          NUVISpecObject_var spec(r.get());
          // A negative position means the text was not found. With a search text, a root that does
          // not answer NUVISpecObject is dropped too, since it has no name to test; without one it
          // is kept.
          if (!spec || spec->GetName().Search(search) < 0) continue;
        }
        objects.Append(r);
      }
    // Replaces the whole link list, so a search without hits empties it.
    a->SetLinkList(Key("NUVSiList", "ListObjects"), objects);
    NotifyListChange(true);
  }
};
// Binds the class to the late type; each interface it answers then needs its own row below.
NUVSimImplementExtension(NUVSiListObject, NUVExtISiList, "NUVSiList");
NUVSimRow(NUVISiList, NUVSiListObject);
NUVSimRow(NUVISiListExplicit, NUVSiListObject);
NUVSimRow(NUVISiListSearchable, NUVSiListObject);
NUVSimRow(NUVISiTemporaryObject, NUVSiListObject);

// The documents' list factory.
class NUVSiListFactoryObject : public NUVISiListFactory {
  NUVDeclareClass
 public:
  // Uses the document this extension sits on. Without one, null is passed on and the result is
  // null.
  NUVISiList_var CreateList(const NUVUnicodeString& name, int type, int rebuildNow) override {
    NUVILinkableObject_var linkable(GetImpl());
    return NUVSiSimServices::CreateList(linkable ? linkable->GetDocument() : nullptr, name, type,
                                        rebuildNow);
  }
};
NUVSimImplementExtension(NUVSiListFactoryObject, NUVISiListFactory, "NUVDocument");
NUVSimRow(NUVISiListFactory, NUVSiListFactoryObject);

// ---- Axis objects
// ------------------------------------------------------------------------------

class NUVSiAxisObject : public NUVISiAxis {
  NUVDeclareClass
 public:
  HRESULT GetPosition(NUVMathAxis& axis) override {
    NUVISpecAttrAccess_var a(GetImpl());
    NUVRawColldouble v;
    // The attribute must hold exactly 12 numbers, three directions and an origin of 3 each.
    // Otherwise axis is left unchanged.
    if (!a || FAILED(a->GetDoubleList(Key("NUVSiAxis", "AxisPosition"), v)) || v.Size() != 12)
      return E_FAIL;
    axis.SetValues(v.Values().data());
    return S_OK;
  }
  // Stores the 12 values first, then notifies, so subscribers read the new position. A feature
  // without a callback manager still gives S_OK, as the position is already stored.
  HRESULT SetPosition(const NUVMathAxis& axis) override {
    NUVISpecAttrAccess_var a(GetImpl());
    if (!a) return E_FAIL;
    double values[12];
    axis.GetValues(values);
    if (FAILED(a->SetDoubleList(Key("NUVSiAxis", "AxisPosition"), NUVRawColldouble(values, 12))))
      return E_FAIL;
    NUVBaseUnknown* object = GetImpl();
    if (NUVCallbackManager* m = NUVGetCallbackManager(object)) {
      // Holds a reference while the callbacks run, since a subscriber may release the object.
      NUVVar<NUVBaseUnknown> hold(object);
      m->DispatchCallbacks(GetModifyNotification(), nullptr, object);
    }
    return S_OK;
  }
  const char* GetModifyNotification() override { return "NUVSiAxisModify"; }
};
NUVSimImplementExtension(NUVSiAxisObject, NUVISiAxis, "NUVSiAxis");
NUVSimRow(NUVISiAxis, NUVSiAxisObject);

// ---- Measures
// ------------------------------------------------------------------------------------

class NUVSiMeasureObject : public NUVISiMeasure {
  NUVDeclareClass
 public:
  int GetNbElements() override {
    NUVISpecAttrAccess_var a(GetImpl());
    return a ? a->GetListSize(Key("MEASURE", "MeasureElements")) : 0;
  }
  // index starts at 0 while links start at 1: index 0 reads link 1, index 4 reads link 5. A
  // negative index gives null without a lookup.
  NUVBaseUnknown_var GetElement(int index) override {
    NUVISpecAttrAccess_var a(GetImpl());
    NUVBaseUnknown_var e;
    if (a && index >= 0) a->GetLink(Key("MEASURE", "MeasureElements"), e, index + 1);
    return e;
  }
  // Unlike the list's AddObject, this does not look for duplicates, so one element can be entered
  // twice. Any failure to append is reported as E_INVALIDARG.
  HRESULT AddElement(NUVBaseUnknown* element) override {
    NUVISpecAttrAccess_var a(GetImpl());
    if (!a) return E_FAIL;
    return FAILED(a->AppendLink(Key("MEASURE", "MeasureElements"), element)) ? E_INVALIDARG : S_OK;
  }
};
NUVSimImplementExtension(NUVSiMeasureObject, NUVISiMeasure, "MEASURE");
NUVSimRow(NUVISiMeasure, NUVSiMeasureObject);

}  // namespace

NUVISiList_var NUVSiSimServices::CreateList(NUVDocument* document, const NUVUnicodeString& name,
                                            int type, int rebuildNow) {
  NUVISpecObject_var feature = Instanciate(document, "NUVSiList", "NUVSiListCont", name);
  NUVISiList_var list(feature.get());
  if (!list) return nullptr;
  // The type must be set before the rebuild, which reads it. A new list has ListExplicit 0, so the
  // mark is accepted; with rebuildNow 0 the roots are collected at the first GetListOfObjects.
  list->SetType(type);
  if (type == NUVSiListAllProductsType) list->MarkForRebuild(rebuildNow);
  return list;
}

NUVISiAxis_var NUVSiSimServices::CreateAxis(NUVDocument* document, const NUVMathAxis& axis,
                                            const NUVUnicodeString& name) {
  NUVISpecObject_var feature = Instanciate(document, "NUVSiAxis", "NUVSiSimCont", name);
  NUVISiAxis_var result(feature.get());
  // Goes through SetPosition, so creating an axis also sends its modify notification.
  if (result) result->SetPosition(axis);
  return result;
}

NUVISiMeasure_var NUVSiSimServices::CreateMeasure(NUVDocument* document,
                                                  const NUVUnicodeString& name) {
  NUVISpecObject_var feature = Instanciate(document, "MEASURE", "NUVSiSimCont", name);
  return NUVISiMeasure_var(feature.get());
}
