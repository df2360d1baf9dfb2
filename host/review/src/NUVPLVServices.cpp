/*
 * Gives a document its product list view: a manager extension that creates one compound on first
 * use and hands it out both as container and as publisher of the change notification. The compound
 * stores no members itself; it passes container calls on to the document's own compound container.
 * GetPLV goes from an object to its document, then to the manager and the compound.
 * NotifyCompoundChanged takes the same manager and dispatches on the compound, so subscribers must
 * register on that object under the manager's notification name.
 */
#include "NUVPLVServices.h"

#include "NUVCallbackManager.h"
#include "NUVDocument.h"
#include "NUVILinkableObject.h"

NUVImplementInterface(NUVIPLVManager, NUVBaseUnknown);

// The compound: the document's containers, seen by the review as one structure.
class NUVPLVCompound : public NUVIContainer, public NUVEventPublisher {
  NUVDeclareClass
 public:
  explicit NUVPLVCompound(NUVDocument* document = nullptr) : document_(document) {}
  NUVListPtr<NUVBaseUnknown>* ListMembersHere(const char* name) override {
    NUVIContainer_var c = Compound();
    // Without a compound container the caller still gets a list, newly made and empty, so the
    // result needs no null check on that path.
    return c ? c->ListMembersHere(name) : new NUVListPtr<NUVBaseUnknown>();
  }
  NUVListPtr<NUVBaseUnknown>* ListMembersHere(const IID& iid) override {
    NUVIContainer_var c = Compound();
    return c ? c->ListMembersHere(iid) : new NUVListPtr<NUVBaseUnknown>();
  }
  void ListMembers(NUVListValNUVBaseUnknown_var& out, const char* name) override {
    if (NUVIContainer_var c = Compound()) c->ListMembers(out, name);
  }
  int GetMemberCount() override {
    NUVIContainer_var c = Compound();
    return c ? c->GetMemberCount() : 0;
  }
  NUVUnicodeString GetContainerName() override { return "PLVCompound"; }

 protected:
  ~NUVPLVCompound() override = default;

 private:
  // Looked up again on each call rather than kept, so the compound follows the document if its
  // container is made later or replaced. Null when there is no document.
  NUVIContainer_var Compound() const {
    return NUVIContainer_var(document_ ? document_->GetCompoundContainer() : nullptr);
  }
  NUVDocument* document_;  // the document owns its manager, which owns the compound
};

class NUVPLVManager : public NUVIPLVManager {
  NUVDeclareClass
 public:
  NUVPLVManager() = default;
  NUVBaseUnknown* GetNotificationPublisher() override { return Compound(); }
  const char* GetNotificationName() override { return "NUVPLVCompoundModified"; }
  NUVIContainer_var GetContainer() override { return NUVIContainer_var(Compound()); }

 protected:
  ~NUVPLVManager() override = default;

 private:
  // Made on the first request and then kept, so that subscribers and NotifyCompoundChanged meet on
  // the same publisher. The document is also read just once, here: a compound made while none is
  // found stays empty.
  NUVBaseUnknown* Compound() {
    if (!compound_) {
      NUVILinkableObject_var linkable(GetImpl());
      auto* compound = new NUVPLVCompound(linkable ? linkable->GetDocument() : nullptr);
      // Adopt takes over the reference that comes with new, leaving compound_ as the owner.
      compound_ = NUVVar<NUVPLVCompound>::Adopt(compound);
    }
    return static_cast<NUVIContainer*>(compound_.get());
  }
  NUVVar<NUVPLVCompound> compound_;
};

NUVImplementHostClass(NUVPLVCompound, NUVBaseUnknown);
NUVImplementExtensionClass(NUVPLVManager, DataExtension, NUVIPLVManager, "NUVDocument");

namespace {
IUnknown* CreatePLVManager(NUVBaseUnknown* object, NUVBaseUnknown*) {
  return NUVCreateTIEAdapter(object, NUVPLVManager::MetaObject(), IID_NUVIPLVManager,
                             &NUVPLVManager::CreateItself);
}
const bool nuv_plv_row = [] {
  NUVFillDictionary(NUVPLVManager::MetaObject(), NUVIPLVManager::MetaObject(), &CreatePLVManager,
                    nullptr, 1);
  return true;
}();
}  // namespace

HRESULT NUVPLVServices::GetPLV(NUVBaseUnknown* object, NUVIContainer_var& out) {
  // Cleared first, so that a failing return does not leave the caller with an earlier compound.
  out = nullptr;
  NUVILinkableObject_var linkable(object ? object->GetImpl() : nullptr);
  NUVDocument* document = linkable ? linkable->GetDocument() : nullptr;
  // A null document gives a null manager, so a missing object, link or document ends in the same
  // E_FAIL below.
  NUVIPLVManager_var manager(static_cast<NUVBaseUnknown*>(document));
  if (!manager) return E_FAIL;
  out = manager->GetContainer();
  return out ? S_OK : E_FAIL;
}

void NUVPLVServices::NotifyCompoundChanged(NUVDocument* document) {
  NUVIPLVManager_var manager(static_cast<NUVBaseUnknown*>(document));
  if (!manager) return;
  // Asking for the publisher creates the compound if nobody has used it yet. When it has no
  // callback manager, nothing is dispatched.
  if (NUVCallbackManager* m = NUVGetCallbackManager(manager->GetNotificationPublisher()))
    m->DispatchCallbacks(manager->GetNotificationName(), nullptr);
}
