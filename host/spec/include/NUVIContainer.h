// A feature container: features of any late type, in insertion order. Containers live in a
// document; every feature lives in exactly one container.
#pragma once

#include "NUVBaseUnknown.h"
#include "NUVList.h"

NUVDeclareIID(NUVIContainer, "18f4ec79-6ca0-43c4-87d3-5e9b8cbf3a08");
class NUVIContainer : public virtual NUVBaseUnknown {
  NUVDeclareInterface(NUVIContainer) public :
      // The members that answer the interface called interfaceName (its class name, as
      // "NUVISpecObject"; null or "" for every member), in insertion order. Each element is the
      // member itself with one reference added for the caller, who releases every element and
      // deletes the list (NUVReleaseMemberList does both). An unknown interface name gives an empty
      // list. Never null.
      virtual NUVListPtr<NUVBaseUnknown>* ListMembersHere(const char* interfaceName) = 0;
  virtual NUVListPtr<NUVBaseUnknown>* ListMembersHere(const IID& iid) = 0;
  // The same as counted references.
  virtual void ListMembers(NUVListValNUVBaseUnknown_var& out,
                           const char* interfaceName = nullptr) = 0;
  virtual int GetMemberCount() = 0;
  // The container's name (its user identifier).
  virtual NUVUnicodeString GetContainerName() = 0;
};
NUVDeclareVar(NUVIContainer);

// Releases every element of a list from ListMembersHere and deletes the list; null is allowed.
void NUVReleaseMemberList(NUVListPtr<NUVBaseUnknown>* list);
