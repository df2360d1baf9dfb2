// Lists of the simulation framework: a named set of objects (mostly products) that lives in a
// document and that other objects link to.
//
// List types: 1 explicit (the objects put in it), 2 a named group of objects, 3 a selection
// snapshot, 4 every root product of the document (filled from the document's roots when it is
// rebuilt). A list announces changes of its contents with the events named by
// GetModifyNotification (validated changes) and GetModifyNoValidateNotification (every change),
// dispatched on the list object's callback manager.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVString.h"

inline constexpr int NUVSiListExplicitType = 1;
inline constexpr int NUVSiListGroupType = 2;
inline constexpr int NUVSiListSelectionType = 3;
inline constexpr int NUVSiListAllProductsType = 4;

NUVDeclareIID(NUVISiList, "5f0c3b1e-8a47-4d29-b6e1-90a2c7d4e311");
class NUVISiList : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiList)
  // clang-format on
 public:
  virtual NUVUnicodeString GetListName() = 0;
  virtual HRESULT SetListName(const NUVUnicodeString& name) = 0;
  // Appends the list's objects to out, in list order (a list marked for rebuild is rebuilt
  // first).
  virtual void GetListOfObjects(NUVListValNUVBaseUnknown_var& out) = 0;
  // Appends the document's root products that are not in the list.
  virtual void GetComplementaryListOfObjects(NUVListValNUVBaseUnknown_var& out) = 0;
  // immediate 0: the list is rebuilt at its next read; otherwise now.
  virtual HRESULT MarkForRebuild(int immediate) = 0;
  virtual int GetType() = 0;
  virtual HRESULT SetType(int type) = 0;
  virtual const char* GetModifyNotification() = 0;
  virtual const char* GetModifyNoValidateNotification() = 0;
};
NUVDeclareVar(NUVISiList);

// Explicit lists: their objects are edited one by one. The explicit flag, once 1, keeps the list
// from being rebuilt from its type.
NUVDeclareIID(NUVISiListExplicit, "5f0c3b1e-8a47-4d29-b6e1-90a2c7d4e312");
class NUVISiListExplicit : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiListExplicit)
  // clang-format on
 public:
  virtual HRESULT SetExplicit(int on) = 0;
  virtual int GetExplicit() = 0;
  // Appends object (once); E_INVALIDARG for null or an object that lives in no document.
  virtual HRESULT AddObject(NUVBaseUnknown* object) = 0;
  virtual HRESULT RemoveObject(NUVBaseUnknown* object) = 0;
  virtual HRESULT RemoveAllObjects() = 0;
};
NUVDeclareVar(NUVISiListExplicit);

// Lists whose contents come from a search (a text matched against product names).
NUVDeclareIID(NUVISiListSearchable, "5f0c3b1e-8a47-4d29-b6e1-90a2c7d4e313");
class NUVISiListSearchable : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiListSearchable)
  // clang-format on
 public:
  virtual NUVUnicodeString GetSearchString() = 0;
  virtual HRESULT SetSearchString(const NUVUnicodeString& text) = 0;
};
NUVDeclareVar(NUVISiListSearchable);

// Objects made for the time of a command; the command makes them permanent or removes them.
NUVDeclareIID(NUVISiTemporaryObject, "5f0c3b1e-8a47-4d29-b6e1-90a2c7d4e314");
class NUVISiTemporaryObject : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiTemporaryObject)
  // clang-format on
 public:
  virtual int IsTemporary() = 0;
  virtual HRESULT SetTemporary(int on) = 0;
};
NUVDeclareVar(NUVISiTemporaryObject);

// Creator of lists, answered by documents.
NUVDeclareIID(NUVISiListFactory, "5f0c3b1e-8a47-4d29-b6e1-90a2c7d4e315");
class NUVISiListFactory : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVISiListFactory)
  // clang-format on
 public:
  // A new list of type in the document's list container; rebuildNow != 0 fills a list of type 4
  // at once. Null when the document cannot hold one.
  virtual NUVISiList_var CreateList(const NUVUnicodeString& name, int type, int rebuildNow) = 0;
};
NUVDeclareVar(NUVISiListFactory);
