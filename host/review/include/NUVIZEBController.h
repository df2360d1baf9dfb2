// The review controller of a document: the document keeps track of which objects (section
// results, markers, ...) depend on which products, and tells them when products change.
//
// Reached by querying a document (late type "NUVDocument") for NUVIZEBController; one controller
// per document, living as long as the document.
//
// Declarations. DeclareObject(object, null, flags) declares object with a flag word; declaring it
// again replaces the word (one declaration per object). DeclareObject(object, related, flags)
// declares object too and links it to related (one link per pair; the flags of a link declared
// again are replaced). A flag word holding NUVZEBWithdraw ends the object's declaration with all
// its links. The controller does not keep declared or related objects alive: an object that dies
// leaves the controller with its declaration or links.
//
// Changes. NotifyChange(changed, flags) calls NUVIZEBListener::OnModification(flags) of every
// declared object that is linked to changed, and of every declared object that has no links
// (such an object hears every change); with changed null, of every declared object. Change
// flags: NUVZEBChangeReset (0: drop computed data), 0x10 product added, 0x20 removed, 0x40 moved,
// 0x80 a part's contents updated. NotifyTransaction(names) calls
// NUVIZEBListener::OnTransaction(&names) of every declared object. Objects that do not answer
// NUVIZEBListener are skipped. Listeners are called in declaration order; a listener may declare
// or withdraw objects (itself too) while it runs: objects declared during a call are not called by
// it, objects withdrawn before their turn are not called.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"
#include "NUVString.h"

inline constexpr int NUVZEBChangeReset = 0;
inline constexpr int NUVZEBChangeAdded = 0x10;
inline constexpr int NUVZEBChangeRemoved = 0x20;
inline constexpr int NUVZEBChangeMoved = 0x40;
inline constexpr int NUVZEBChangeUpdated = 0x80;
// Declaration flag bits.
inline constexpr int NUVZEBProductLink = 0x8000;
inline constexpr int NUVZEBWithdraw = 0x10000;

NUVDeclareIID(NUVIZEBController, "e1d7c5a4-2b9f-4c61-8a03-7f5e9b2d1c41");
class NUVIZEBController : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIZEBController)
  // clang-format on
 public:
  // E_INVALIDARG for a null object (or for related equal to object).
  virtual HRESULT DeclareObject(NUVBaseUnknown* object, NUVBaseUnknown* related, int flags) = 0;
  virtual int IsDeclared(NUVBaseUnknown* object) = 0;
  // Flag word of object's declaration; -1 when it is not declared.
  virtual int GetDeclarationFlags(NUVBaseUnknown* object) = 0;
  // Number of declared objects (live ones).
  virtual int GetDeclaredCount() = 0;
  // Number of links of object (live related objects); 0 when not declared.
  virtual int GetLinkCount(NUVBaseUnknown* object) = 0;
  // Flags of the link object -> related; -1 when there is no such link.
  virtual int GetLinkFlags(NUVBaseUnknown* object, NUVBaseUnknown* related) = 0;

  // Returns the number of listeners called.
  virtual int NotifyChange(NUVBaseUnknown* changed, int flags) = 0;
  virtual int NotifyTransaction(const NUVListValNUVString& names) = 0;
};
NUVDeclareVar(NUVIZEBController);

// Listener of a declared object.
NUVDeclareIID(NUVIZEBListener, "e1d7c5a4-2b9f-4c61-8a03-7f5e9b2d1c42");
class NUVIZEBListener : public virtual NUVBaseUnknown {
  // clang-format off
  NUVDeclareInterface(NUVIZEBListener)
  // clang-format on
 public:
  virtual HRESULT OnModification(int flags) = 0;
  virtual HRESULT OnTransaction(NUVListValNUVString* transactionNames) = 0;
};
NUVDeclareVar(NUVIZEBListener);
